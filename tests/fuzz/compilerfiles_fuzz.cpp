// The compiler's files as the IDE reads them after a compile: the error
// file (its rows in the compiler list, the first error row, the next
// compiler it suggests, each row's source position and help topic, and the
// jump to the selected row), and the .sym and .osym symbol files (project
// files, output files, their ages, the settings they were compiled with,
// the units a build compiles). The first
// two bytes give the length of the .err, the next two that of the .sym; the
// rest is the .osym.
#include <string>
#include <vector>

#include "abi/engine.h"
#include "compiler/buildunits.h"
#include "compiler/compilertable.h"
#include "ide/editor/uoutputform_model.h"
#include "ide/shell/qelmain_model.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

struct TSite final : editor::TOutputSite {
    int doopenfile(const std::string&, char) override { return 0; }
    void GotoPagePosition(int, int, int, int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietUi();
    fuzzsupport::TInput in(data, size);
    const auto err = in.Take(in.U16());
    const auto sym = in.Take(in.U16());
    const auto base = (fuzzsupport::Scratch() / "prog").string();
    fuzzsupport::WriteFile("prog.err", err);
    fuzzsupport::WriteFile("prog.sym", sym);
    fuzzsupport::WriteFile("prog.osym", in.Rest());

    const std::vector<std::string> rows = shell::ReadErrorFile(base + ".err");
    const int first = shell::ErrorLineIndex(rows);
    fuzzsupport::Expect(first >= -1 && first < static_cast<int>(rows.size()));
    if (!rows.empty()) shell::TrySuggestion(rows.front());
    TSite site;
    editor::TErrorListModel list;
    list.SetSite(&site);
    for (const std::string& row : rows) {
        list.AddLine(row);
        editor::TSourcePosition pos;
        std::string error;
        editor::ParseCompilerRow(row, pos, error);
        const int topic = editor::MessageHelpTopic(row);
        fuzzsupport::Expect(topic == -1 || (topic >= 1000 && topic <= 1000 + 999999));
    }
    list.SetSelected(first);
    list.JumpToSource();
    list.HelpTopic();

    shell::TStringList files;
    for (const char* name : {".sym", ".osym", ".c"}) {
        shell::ReadProjectFiles(base + name, files);
        for (const auto& f : files) fuzzsupport::Expect(!f.empty());
    }
    shell::ReadOutputFiles(base, true, files);
    shell::ReadOutputFiles(base, false, files);
    shell::NewestProjectFileAge(base + ".sym");
    // The settings it lists are the compiler's word on its program, read
    // before debugging; whatever they say, a symbol file without the
    // build's own record makes no unit current.
    shell::ReadCompiledSettings(base + ".sym");
    shell::TCompileSettings asked;
    asked.compiler = "calvo";
    asked.debugFormat = 4;
    asked.optionBits = COMPILE_FOR_DEBUG;
    fuzzsupport::Expect(!shell::CompiledAsAsked(base + ".sym", asked));
    fuzzsupport::Expect(!shell::OutputsCurrent(base + ".sym", base + ".sym", &asked));
    std::string hex;
    shell::TStringList compile, objects, link;
    shell::CollectBuildUnits(base + ".c", hex, compile, false, objects, link, true, nullptr,
                             nullptr, &asked);
    fuzzsupport::Expect(!objects.empty() && hex == base + ".hex");
    // Nothing is current without a record: every unit is compiled.
    fuzzsupport::Expect(compile.size() == objects.size());
    return 0;
}
