// qel.ini as the main window restores it at its first show: its place, the
// last folders, the options, the recalled pages, the compiler, the dock
// layout of the Output, Debug and twelve debug windows and the panels, and
// the project list. Then the layout and settings are saved into it and
// restored once more from what was saved.
//
// Then every other number the IDE reads from it, as its reader takes it:
// the printer settings, the compiler options, the editor options, the
// Debug Configure options (the rows of a file's first lines, before any
// section), the data sheet viewer, the encryption seed and the compile
// window. Each lies within what its control offers, whatever the file says.
#include <cmath>
#include <cstdint>

#include "compiler/qelcomp_model.h"
#include "ide/debugger/udebugformconfigure_model.h"
#include "ide/editor/editorbase.h"
#include "ide/editor/editorsyntaxoptions_model.h"
#include "ide/editor/qelpdf_model.h"
#include "ide/shell/dockinglib_model.h"
#include "ide/shell/prefer_model.h"
#include "ide/shell/printfile_model.h"
#include "ide/shell/qelmain_tools_model.h"
#include "platform/inifile.h"
#include "tests/fuzz/idefuzz.h"

namespace {

using fuzzsupport::Expect;

bool Within(double v, double min, double max) { return std::isfinite(v) && v >= min && v <= max; }

void ReadEverySetting(const std::filesystem::path& ini) {
    const platform::TIniFile file(ini);

    shell::TPrinterSettings printer;
    printer.Read(file);
    for (double margin : {printer.MarginLeft, printer.MarginRight, printer.MarginTop,
                          printer.MarginBottom, printer.HeaderMargin, printer.FooterMargin})
        Expect(Within(margin, 0, shell::kMaxMarginInches));
    for (int item :
         {printer.PageNumStyle, printer.PageNumAlign, printer.HeaderAlign, printer.FooterAlign})
        Expect(item >= 0 && item <= 2);

    shell::TPreferencesModel options([&] { return ini.string(); });
    Expect(options.debug_format >= 0 && options.debug_format <= 4);
    Expect(options.error_format >= 0 && options.error_format <= 2);
    Expect(options.object_format >= 0 && options.object_format <= 2);
    Expect(options.list_format >= 0 && options.list_format <= 3);
    Expect(options.noerrors >= 0 && options.noerrors < shell::kStayUpItems);
    Expect(options.onerror >= 0 && options.onerror <= 1);
    options.CompileWindowFlags();

    const editor::TEditorOptions editorOptions = editor::ReadEditorOptions(file);
    Expect(editorOptions.TabSize >= 0 && editorOptions.TabSize <= editor::TEditorBase::kMaxTabSize);
    Expect(editorOptions.LeftMarginWidth >= 0 &&
           editorOptions.LeftMarginWidth <= editor::kMaxLeftMarginWidth);
    Expect(editorOptions.RightMarginWidth >= 0 &&
           editorOptions.RightMarginWidth <= editor::TEditorBase::kMaxColumn);
    Expect(editorOptions.ColorSpeed >= 0 && editorOptions.ColorSpeed < editor::kColorPresetCount);
    Expect(editorOptions.Font.Size > 0 && editorOptions.Font.Size < 1000);
    for (const auto& pair : editorOptions.Colors)
        for (editor::TWinColor c : {pair.Fg, pair.Bg})
            Expect(c <= 0xFFFFFF || c == editor::kNoColor);

    debugger::TDebugFormConfigureModel configure;
    configure.IniFilePath = [&] { return ini.string(); };
    configure.ListDebuggers({});
    configure.LoadOptions(nullptr);
    Expect(configure.MonitorFontSize >= debugger::TDebugFormConfigureModel::kMinMonitorFontSize &&
           configure.MonitorFontSize <= debugger::TDebugFormConfigureModel::kMaxMonitorFontSize);

    editor::TfqelpdfModel sheets(ini.string(), fuzzsupport::Scratch().string());
    sheets.Load("", false);
    Expect(sheets.RunMode() == 0 || sheets.RunMode() == 1);

    const int seed = shell::EncryptSeed(ini.string());
    Expect(seed >= 0 && seed <= 255);

    shell::TCompileStatusModel status;
    status.SetSettingsFile(ini);
    status.FormCreate();
    Expect(status.State().width >= shell::kMinWidth && status.State().width <= shell::kMaxWidth);
}

}  // namespace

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
    ReadEverySetting(ini);
    return 0;
}
