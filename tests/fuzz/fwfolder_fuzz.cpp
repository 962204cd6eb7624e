// The firmware finder over a folder the input fills: each file is a name
// length byte, the name, a two-byte size and that many bytes. Loose HEX
// files and the HEX members of firmware archives are listed, each
// reference names a file of the folder, and every reference is described.
#include <filesystem>
#include <string>
#include <vector>

#include "common/fwarchive.h"
#include "common/fwfinder.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    fuzzsupport::TInput in(data, size);
    const fs::path folder = fuzzsupport::Scratch() / "fw";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    for (int files = 0; files < 8 && !in.Empty(); ++files) {
        std::string name;
        for (uint8_t c : in.Take(in.Byte() % 24))
            name += c == '/' || c == 0 ? '_' : static_cast<char>(c);
        const auto body = in.Take(in.U16());
        if (name.empty() || name == "." || name == "..") continue;
        fuzzsupport::WriteFile("fw/" + name, body);
    }

    const icd::TFirmwareFinder& finder = icd::FirmwareFinder();
    std::vector<std::string> list;
    try {
        finder.ScanFolder(folder.string(), list);
    } catch (const icd::EFWArchiveError&) {
        return 0;
    }
    for (const std::string& reference : list) {
        Expect(reference.starts_with(folder.string() + "/"));
        const std::string file = reference.substr(0, reference.find('|'));
        Expect(fs::is_regular_file(file, ec));
        try {
            finder.ReadFirmwareInfo(reference);
            finder.Describe(reference);
            finder.IsCompatible(reference, 0x60, false, icd::ttPic16 | icd::ttPic18);
        } catch (const std::runtime_error&) {
        }
    }
    std::vector<std::string> described;
    try {
        finder.DescribeAll(list, described);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
