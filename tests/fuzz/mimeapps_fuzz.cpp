// mimeapps.list in the file-association layer: the input is the file. Our
// entry put first and taken away again leaves the other applications of the
// type in their order, and every other type's defaults as they were; taken
// away, it is no longer the default, even where the type is named twice.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fileassoc.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path config = fuzzsupport::Scratch() / "config";
    fs::create_directories(config);
    fuzzsupport::WriteFile("config/mimeapps.list", std::span(data, size));
    platform::TFileAssociations assoc("qel.desktop", "qel", fuzzsupport::Scratch() / "data",
                                      config);
    const std::string ours = "application/x-qel-project", other = "text/x-csrc";
    std::vector<std::string> before = assoc.DefaultApplications(ours);
    const std::vector<std::string> otherBefore = assoc.DefaultApplications(other);
    try {
        assoc.SetDefault(ours);
    } catch (const std::runtime_error&) {
        return 0;
    }
    Expect(assoc.IsDefault(ours));
    Expect(assoc.DefaultApplications(other) == otherBefore);
    assoc.RemoveDefault(ours);
    Expect(!assoc.IsDefault(ours));
    // A type named again further down the section comes into force when
    // its first line held only our entry.
    std::erase(before, "qel.desktop");
    if (!before.empty()) Expect(assoc.DefaultApplications(ours) == before);
    Expect(assoc.DefaultApplications(other) == otherBefore);
    return 0;
}
