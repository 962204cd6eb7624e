// The comment header of firmware and production hex files. The input up to
// its first zero byte is the hex file, up to the next the file that its burn
// request may name as counter or list (count.txt, list.txt), the rest
// a value burnt. Every part of the header is asked for, the value checked
// against the field, the counter moved on, and the firmware finder's
// description made from the header. A move that fails changes no file, and
// none leaves a file behind.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "common/fwfinder.h"
#include "common/hexcomment.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

namespace fs = std::filesystem;
using fuzzsupport::Expect;

std::string Part(const std::string& text, size_t& start) {
    size_t zero = text.find('\0', start);
    if (zero == std::string::npos) zero = text.size();
    std::string part = start < text.size() ? text.substr(start, zero - start) : std::string();
    start = zero + 1;
    return part;
}

// The folder's files with their contents.
std::map<std::string, std::string> Files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// Counters and lists are moved on only inside the folder: a header may name
// any file of the machine.
bool InFolder(const std::string& file, const fs::path& folder) {
    return fs::path(file).lexically_normal().parent_path() == folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    const std::string hex = Part(text, start);
    const std::string counter = Part(text, start);
    const std::string value = start < text.size() ? text.substr(start) : std::string();

    const fs::path folder = fuzzsupport::Scratch() / "hc";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string path = fuzzsupport::WriteFile("hc/in.hex", hex);
    fuzzsupport::WriteFile("hc/count.txt", counter);
    fuzzsupport::WriteFile("hc/list.txt", counter);

    icd::THexCommentInfo info;
    const bool loaded = info.LoadFromFile(path);
    Expect(loaded == info.RejectedBurnLine.empty());
    for (const std::string& entry : info.KeyValues) {
        const size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;  // a comment line, no key
        Expect(info.HasKey(entry.substr(0, eq)));
        icd::ReadHexNumber(info.KeyValue(entry.substr(0, eq)));
    }
    icd::ReadHexNumber(value);
    Expect(!info.BurnSpecValid || info.BurnFrom <= info.BurnTo);
    info.ValueFits(value);
    if (info.GetSerialValue()) info.ValueFits(info.SerialValue);

    const icd::TFirmwareInfo firmware = icd::FirmwareFinder().ReadFirmwareInfo(path);
    icd::ModelsText(firmware.Revisions);
    const uint8_t revision = value.empty() ? 0x20 : static_cast<uint8_t>(value[0]);
    icd::FirmwareFinder().IsCompatible(path, revision, revision & 1, 0xFFFF);

    if (info.BurnSource == icd::bsNext || InFolder(info.BurnSourceValue, folder)) {
        const auto before = Files(folder);
        const bool moved = info.AdvanceSerial(value);
        const auto after = Files(folder);
        Expect(moved || after == before);
        for (const auto& [name, contents] : after) Expect(before.contains(name));
        Expect(after.size() == before.size());
        if (moved) info.LoadFromFile(path);
    }
    return 0;
}
