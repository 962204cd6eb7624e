// Firmware archives: the input is a .fw file. Its members are listed (all,
// and the .HEX ones), the first few copied out, looked up and released, and
// the firmware finder scans the folder that holds it and reads the header
// of each .HEX member through its own copies. Copies are made only in the
// temporary folder, none outlives its release, and nothing is written
// beside the archive.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fwarchive.h"
#include "common/fwfinder.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

namespace fs = std::filesystem;
using fuzzsupport::Expect;

constexpr size_t kMaxCopies = 4;

const fs::path& TempFolder() {
    static const fs::path folder = [] {
        fs::path f = fuzzsupport::Scratch() / "tmp";
        fs::create_directories(f);
        ::setenv("TMPDIR", f.c_str(), 1);
        return f;
    }();
    return folder;
}

size_t Entries(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

bool EndsWithHex(const std::string& name) {
    std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
    std::transform(tail.begin(), tail.end(), tail.begin(), ::toupper);
    return tail == ".HEX";
}

// Lists the members; a damaged archive throws and adds nothing.
bool List(icd::TFWArchiveAccess& access, const std::string& archive,
          std::vector<std::string>& all) {
    const std::vector<std::string> before{"kept"};
    std::vector<std::string> hex = before;
    all = before;
    try {
        access.ListMembers(archive, all, false);
    } catch (const icd::EFWArchiveError&) {
        Expect(all == before);
        return false;
    }
    access.ListMembers(archive, hex, true);  // read once without fault: again too
    all.erase(all.begin());
    hex.erase(hex.begin());
    std::vector<std::string> expected;
    std::copy_if(all.begin(), all.end(), std::back_inserter(expected), EndsWithHex);
    Expect(hex == expected);
    return true;
}

void CopyOut(icd::TFWArchiveAccess& access, const std::string& archive,
             const std::vector<std::string>& members) {
    std::vector<std::string> copies;
    for (const std::string& member : members) {
        if (copies.size() == kMaxCopies) break;
        std::string copy;
        try {
            copy = access.Extract(archive, member);
        } catch (const icd::EFWArchiveError&) {
            Expect(Entries(TempFolder()) == copies.size());  // a failed copy is gone
            continue;
        }
        if (std::find(copies.begin(), copies.end(), copy) != copies.end()) continue;
        Expect(fs::path(copy).parent_path() == TempFolder() && fs::is_regular_file(copy));
        Expect(access.Extract(archive, member) == copy);
        // A name holding "|" cannot be written as a reference.
        if (member.find('|') == std::string::npos)
            Expect(access.GetLocalFile(archive + "|" + member) == copy);
        Expect(access.ArchiveOfLocalFile(copy) == archive);
        Expect(access.ReferenceOfLocalFile(copy) == archive + "|" + member + "|" + copy);
        copies.push_back(copy);
    }
    Expect(access.CacheSize() == copies.size());
    if (!copies.empty()) {
        access.Release(access.ReferenceOfLocalFile(copies.front()));
        Expect(!fs::exists(copies.front()));
    }
    access.CleanUp();
    Expect(access.CacheSize() == 0 && Entries(TempFolder()) == 0);
}

void Scan(const fs::path& folder) {
    std::vector<std::string> references;
    try {
        icd::FirmwareFinder().ScanFolder(folder.string(), references);
    } catch (const icd::EFWArchiveError&) {
        return;
    }
    if (references.size() > kMaxCopies) references.resize(kMaxCopies);
    for (const std::string& reference : references) {
        try {
            icd::FirmwareFinder().ReadFirmwareInfo(reference);
            icd::FirmwareFinder().IsCompatible(reference, 0x20, false, icd::ttPic16);
        } catch (const icd::EFWArchiveError&) {
        }
    }
    icd::FWArchiveAccess().CleanUp();
    Expect(Entries(TempFolder()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TempFolder();
    const fs::path folder = fuzzsupport::Scratch() / "scan";
    fs::create_directories(folder);
    const std::string archive = fuzzsupport::WriteFile("scan/fw.fw", std::span(data, size));
    {
        icd::TFWArchiveAccess access;
        std::vector<std::string> members;
        if (List(access, archive, members)) CopyOut(access, archive, members);
    }
    Scan(folder);
    Expect(Entries(folder) == 1);
    return 0;
}
