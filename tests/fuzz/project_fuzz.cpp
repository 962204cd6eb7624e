// Project files as the IDE and zuvc read them: the units a build compiles
// (zuvc's build reads them the same way), the Files tree with its units,
// outputs and documentation, the opening of the project ([Target Data], the
// main file and [Opened Files]) and its include folders. The tree is built
// again after the units were read, as the IDE does after a build.
#include <cstdint>
#include <string>

#include "compiler/buildunits.h"
#include "ide/shell/qelinc_model.h"
#include "tests/fuzz/idefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietUi();
    const fuzzsupport::TInScratch inScratch;
    const auto pjt = fuzzsupport::WriteFile("prog.pjt", std::span(data, size));
    fuzzsupport::WriteFile("prog.c", "void main(void) {}\r\n");
    const std::string base = (fuzzsupport::Scratch() / "prog").string();

    std::string hex;
    shell::TStringList compile, objects, link;
    shell::CollectBuildUnits(base + ".c", hex, compile, false, objects, link);
    fuzzsupport::Expect(!objects.empty() && compile.size() <= objects.size());

    fuzzsupport::TIde ide(fuzzsupport::Scratch() / "qel.ini");
    ide.navigate.buildprojecttree(base);
    fuzzsupport::Expect(ide.navigate.Root() != nullptr);
    ide.model.doopenproject(pjt.string());
    std::string includes;
    bool ticked = false;
    shell::edit_include_dirs(pjt.string(), "Include", ticked, includes,
                             [](shell::TQelIncModel&) { return true; });
    ide.navigate.buildprojecttree(base);
    return 0;
}
