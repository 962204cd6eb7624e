// The new-project templates DEFAULT.PJT and DEFAULT.MCP of the compiler
// folder, both the input. A new project file gets one line per template
// line, its placeholders filled; an existing one is kept.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/shellfolders.h"
#include "ide/shell/qelmnew_model.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Expect;

namespace {

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t LineCount(std::string_view text) {
    size_t lines = 0;
    for (size_t at = 0; at < text.size(); ++lines) {
        const size_t nl = text.find('\n', at);
        at = nl == std::string_view::npos ? text.size() : nl + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const bool placed = [] {
        shell::TShellFolders folders;
        folders.baseDir = fuzzsupport::Scratch();
        folders.compilerDir = fuzzsupport::Scratch() / "zorvu";
        fs::create_directories(folders.compilerDir);
        shell::SetShellFolders(folders);
        return true;
    }();
    (void)placed;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzzsupport::WriteFile("zorvu/DEFAULT.PJT", text);
    fuzzsupport::WriteFile("zorvu/DEFAULT.MCP", text);
    const fs::path project = fuzzsupport::Scratch() / "my prog%F";
    std::error_code ec;
    fs::remove(project.string() + ".pjt", ec);
    fs::remove(project.string() + ".mcp", ec);

    qelmnew::WriteProjectFile(project.string(), "c", 0x1234, 2, "/inc;/drv");
    qelmnew::WriteMplabProject(project.string(), "c", 0x1234, 2, "/inc;/drv");
    for (const char* ext : {".pjt", ".mcp"}) {
        const std::string made = Read(project.string() + ext);
        Expect(LineCount(made) == LineCount(text));
    }
    fuzzsupport::WriteFile("my prog%F.pjt", "kept");
    qelmnew::WriteProjectFile(project.string(), "c", 0x1234, 2, "/inc;/drv");
    Expect(Read(project.string() + ".pjt") == "kept");
    return 0;
}
