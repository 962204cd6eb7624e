// The headers of a COFF debug file and the device its processor type names.
// The IDE and icd use this alone to learn a .cof file's target; TCoff
// (coff_dump.h) reads the rest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>

#include "common/devicerecord.h"
#include "common/pc_coff_def.h"

namespace coff {

// Every format error of a COFF file; the text names the file.
class TCoffError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

using pc_chipr::TDeviceRecord;

// Families 12-bit, 14-bit, PIC18, 24-bit and memory devices.
constexpr pc_chipr::TDeviceFamilies kCoffDeviceFamilies = 203;

// A walk over device records: calls back with each device of the family set
// until the callback answers false.
using TDeviceCallback = std::function<bool(const TDeviceRecord&)>;
using TDeviceWalk = std::function<void(pc_chipr::TDeviceFamilies, const TDeviceCallback&)>;

// Points the device database reader at the system's database (devicesp.dat
// when it is newer than devices.dat) and walks it.
TDeviceWalk DefaultDeviceWalk();

// The first device of the COFF families whose MPLAB ID, widened to 32 bits,
// equals procType.
bool FindDeviceByProcType(uint32_t procType, const TDeviceWalk& walk, TDeviceRecord& rec);

class TCoffBase {
 public:
    explicit TCoffBase(TDeviceWalk deviceWalk = DefaultDeviceWalk());
    virtual ~TCoffBase();
    TCoffBase(const TCoffBase&) = delete;
    TCoffBase& operator=(const TCoffBase&) = delete;

    // Reads the file and looks its device up; returns the file position after
    // the last read. Throws TCoffError for a damaged file,
    // std::filesystem::filesystem_error when it cannot be read at all and
    // platform::ENotAFile, before opening it, for a folder, a named pipe or
    // a device.
    virtual uint64_t LoadFromFile(const std::filesystem::path& fileName);
    // A text dump of what was read; nothing unless loaded.
    virtual void Dump(std::ostream& out);

    bool IsLoaded() const { return loaded_; }
    const std::filesystem::path& FileName() const { return fileName_; }
    uint32_t FileSize() const { return fileSize_; }
    const pc_coff_def::TFileHeader& FileHeader() const { return fileHeader_; }
    const pc_coff_def::TOptHeader& OptionalHeader() const { return optHeader_; }
    const TDeviceRecord& Device() const { return device_; }
    bool DeviceFound() const { return deviceFound_; }
    // The target the file was made for; empty when no device matched.
    std::string PartName() const { return deviceFound_ ? device_.Name() : ""; }

 protected:
    // Reads the file's headers; returns the position after the last read.
    virtual uint64_t ReadHeaders();
    // A disassembly of a code section for the dump; data holds its words.
    virtual void DumpListing(std::ostream& out, uint32_t address, uint32_t size,
                             std::span<const uint16_t> data);

    [[noreturn]] void Fail(const std::string& text) const;
    void DumpHeaders(std::ostream& out) const;

    std::filesystem::path fileName_;
    uint32_t fileSize_ = 0;
    bool loaded_ = false;
    pc_coff_def::TFileHeader fileHeader_;
    pc_coff_def::TOptHeader optHeader_;
    TDeviceRecord device_;
    bool deviceFound_ = false;

 private:
    TDeviceWalk deviceWalk_;
};

// What a program file built for a processor type no device of the
// database has is refused with: "was built for processor type 0x876A, which
// the device database does not hold". Its addresses and memory layout are
// that processor's, and nothing here can place them.
std::string UnknownProcessorText(const TCoffBase& file);
// Why a file the linker did not write cannot be programmed: an assembler's
// object file has its sections at addresses the linker is yet to fix.
// Empty for a linked file.
std::string UnlinkedText(const TCoffBase& file);

// Whether a reader exists and holds a loaded file.
inline bool IsLoaded(const TCoffBase* coff) { return coff != nullptr && coff->IsLoaded(); }

// Text helpers shared by the dumps.
std::string Hex(uint32_t value, int digits);

}  // namespace coff
