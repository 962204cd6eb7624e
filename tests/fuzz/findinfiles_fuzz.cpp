// Find in Files over a folder of one file: the input's first line is the
// text looked for (its first byte: case ignored or not), the rest the file.
// Every row names the file and a line the file has, and holds the text.
#include <string>
#include <vector>

#include "ide/editor/qelfif_model.h"
#include "ide/editor/uoutputform_model.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Expect;

namespace {

struct THost final : editor::TFindHost {
    editor::TFindResultsModel results;
    bool FindInCurrentPage(const std::string&, bool, int) override { return false; }
    void FindAllLines(const std::string&, bool, int) override {}
    std::string ProjectBasePath() override { return {}; }
    std::vector<std::string> ProjectFiles(const std::string&) override { return {}; }
    std::string IncludeDirs() override { return {}; }
    void SaveOpenFile(const std::string&) override {}
    editor::TFindResultsModel* FindResults() override { return &results; }
    void ShowFindResults() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    fuzzsupport::InstallQuietUi();
    fuzzsupport::TInput in(data, size);
    const bool ignoreCase = in.Byte() & 1;
    const std::string rest = in.RestText();
    const size_t nl = rest.find('\n');
    if (nl == std::string::npos || nl == 0) return 0;
    const fs::path folder = fuzzsupport::Scratch() / "find";
    fs::create_directories(folder);
    const std::string body = rest.substr(nl + 1);
    fuzzsupport::WriteFile("find/in.c", body);

    THost host;
    editor::TFindModel model(host);
    model.findInFiles = true;
    model.text = rest.substr(0, nl);
    model.ignoreCase = ignoreCase;
    model.searchIn = editor::kSearchFolder;
    model.folder = folder.string();
    model.FindAll();
    size_t lines = 0;
    for (char c : body) lines += c == '\n';
    for (int row = 0; row < host.results.Count(); ++row) {
        Expect(host.results.FileName(row) == (folder / "in.c").string());
        Expect(host.results.Line(row).find(" Line ") != std::string::npos);
    }
    Expect(static_cast<size_t>(host.results.Count()) <= lines + 1);
    return 0;
}
