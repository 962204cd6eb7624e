// qel.ini as the main window restores it at its first show: its place, the
// last folders, the options, the recalled pages, the compiler, the dock
// layout of the Output, Debug and twelve debug windows and the panels, and
// the project list. Then the layout and settings are saved into it and
// restored once more from what was saved.
#include <cstdint>

#include "ide/shell/dockinglib_model.h"
#include "tests/fuzz/idefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InstallQuietUi();
    const auto ini = fuzzsupport::WriteFile("qel.ini", std::span(data, size));
    for (int pass = 0; pass < 2; ++pass) {
        const fuzzsupport::TInScratch inScratch;
        shell::ResetHostCounters();
        fuzzsupport::TIde ide(ini);
        ide.model.FormShow();
        ide.navigate.LoadProjectList();
        fuzzsupport::Expect(ide.model.CompilerIndex() == -1);
        if (pass == 0) {
            ide.model.saveenv();
            ide.model.SaveDockLayout();
        }
    }
    return 0;
}
