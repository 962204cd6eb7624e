#include "common/coff_dump_base.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "platform/filelimit.h"

namespace coff {

using namespace pc_coff_def;

std::string Hex(uint32_t value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

TDeviceWalk DefaultDeviceWalk() {
    pc_chipr::SetDeviceDb(pc_dirs::DeviceDbPath(true));
    return [](pc_chipr::TDeviceFamilies families, const TDeviceCallback& callback) {
        pc_chipr::EnumerateChips([&](TDeviceRecord& rec, void*) { return callback(rec); }, families,
                                 nullptr);
    };
}

bool FindDeviceByProcType(uint32_t procType, const TDeviceWalk& walk, TDeviceRecord& rec) {
    bool found = false;
    if (!walk) return false;
    walk(kCoffDeviceFamilies, [&](const TDeviceRecord& candidate) {
        auto family = static_cast<unsigned>(candidate.Family());
        if (family > 7 || !(kCoffDeviceFamilies & (1u << family))) return true;
        if (uint32_t{candidate.MplabId()} != procType) return true;
        rec = candidate;
        found = true;
        return false;
    });
    return found;
}

std::string UnknownProcessorText(const TCoffBase& file) {
    return "was built for processor type 0x" + Hex(file.OptionalHeader().proc_type, 4) +
           ", which the device database does not hold";
}

std::string UnlinkedText(const TCoffBase& file) {
    if (file.FileHeader().f_flags & pc_coff_def::F_EXEC) return {};
    return "is an object file that was never linked (its addresses are not fixed yet): link it "
           "and program the COFF file the linker writes";
}

TCoffBase::TCoffBase(TDeviceWalk deviceWalk) : deviceWalk_(std::move(deviceWalk)) {}

TCoffBase::~TCoffBase() { loaded_ = false; }

void TCoffBase::Fail(const std::string& text) const {
    throw TCoffError("Coff file '" + fileName_.string() + "'" + text);
}

uint64_t TCoffBase::LoadFromFile(const std::filesystem::path& fileName) {
    loaded_ = false;
    fileName_ = fileName;
    uint64_t position = ReadHeaders();
    deviceFound_ = FindDeviceByProcType(optHeader_.proc_type, deviceWalk_, device_);
    if (!deviceFound_) device_ = TDeviceRecord();
    loaded_ = true;
    return position;
}

uint64_t TCoffBase::ReadHeaders() {
    fileHeader_ = {};
    optHeader_ = {};
    // Looked at before the open, which a named pipe would keep waiting.
    platform::CheckIsFile(fileName_);
    std::ifstream in(fileName_, std::ios::binary);
    if (!in)
        throw std::filesystem::filesystem_error("cannot open file", fileName_,
                                                std::error_code(errno, std::generic_category()));
    std::vector<uint8_t> buf(kFileHeaderSize);
    in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
    if (in.gcount() != static_cast<std::streamsize>(kFileHeaderSize))
        Fail(" couldn't read file header.");
    fileHeader_ = DecodeFileHeader(buf);
    if (fileHeader_.f_magic != kMagicMicrochip && fileHeader_.f_magic != kMagicZuv)
        Fail(" does not appear to be a valid COFF file.");
    uint64_t position = kFileHeaderSize;
    if (fileHeader_.f_opthdr == kOptHeaderSize) {
        buf.resize(kOptHeaderSize);
        in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
        if (in.gcount() != static_cast<std::streamsize>(kOptHeaderSize))
            Fail(" could not read optional file header.");
        optHeader_ = DecodeOptHeader(buf);
        position += kOptHeaderSize;
    }
    in.clear();
    in.seekg(0, std::ios::end);
    uint64_t size = static_cast<uint64_t>(in.tellg());
    fileSize_ = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
    return position;
}

void TCoffBase::DumpListing(std::ostream&, uint32_t, uint32_t, std::span<const uint16_t>) {}

void TCoffBase::DumpHeaders(std::ostream& out) const {
    const TFileHeader& f = fileHeader_;
    out << "CoffFile (" << fileName_.string() << "):\n\n";
    out << "File Header:\n"
        << "f_magic=" << f.f_magic << "\n"
        << "f_nscns=" << f.f_nscns << "\n"
        << "f_timdat=" << f.f_timdat << "\n"
        << "f_symptr=0x" << Hex(f.f_symptr, 8) << "\n"
        << "f_nsyms=" << f.f_nsyms << "\n"
        << "f_opthdr=" << f.f_opthdr << "\n"
        << "f_flags=0x" << Hex(f.f_flags, 4) << "\n\n";
    const TOptHeader& o = optHeader_;
    out << "Optional Header:\n"
        << "magic=" << o.magic << "\n"
        << "vstamp=" << o.vstamp << "\n"
        << "proc_type=0x" << Hex(o.proc_type, 8)
        << (deviceFound_ ? " [" + device_.Name() + "]" : " [Unknown Device]") << "\n"
        << "rom_width_bits=" << o.rom_width_bits << "\n"
        << "ram_width_bits=" << o.ram_width_bits << "\n\n";
}

void TCoffBase::Dump(std::ostream& out) {
    if (!loaded_) return;
    DumpHeaders(out);
    out << "Size=" << fileSize_ << "\n";
}

}  // namespace coff
