// qel, the IDE. Its windows need a display (an X or Wayland display, or a
// Qt platform such as offscreen named in QT_QPA_PLATFORM); without one it
// says so and ends with exit code 1, as it has no command-line mode.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "common/pc_dirs.h"
#include "common/qelhelp.h"
#include "compiler/compilertable.h"
#include "ide/shell/dockinglib_model.h"
#include "ide/shell/printfile_model.h"
#include "ide/shell/qelapp.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelstart.h"
#include "platform/display.h"
#include "platform/filelimit.h"
#include "platform/qtui/guardedapp.h"
#include "platform/qtui/qtui.h"
#include "platform/signals.h"
#include "platform/ui.h"
#include "widgets/qelutils_ui.h"

namespace {

int Run(int argc, char** argv) {
    // What the modules set up before the command line is read.
    shell::SetDebugLogLevel(shell::kTraceOff);
    shell::InitProductTable();
    shell::ResetHostCounters();
    shell::set_print_lines(0);

    const std::vector<std::string> params(argv + 1, argv + argc);
    const std::string startFile = shell::ReadCommandLine(params);
    if (!platform::HasDisplay()) {
        std::fprintf(stderr, "qel: the IDE's windows need a display\n");
        return 1;
    }

    shell::DebugLog("A");
    platform::ui::TGuardedApplication app(argc, argv);
    platform::ui::RegisterQtMessagePump();
    platform::ui::TQtUi qtUi;
    shell::TDesktopHelpViewer helpViewer;
    // Nothing points at the objects above once they are gone.
    struct TReset {
        ~TReset() {
            platform::ui::SetUi(nullptr);
            qelhelp::SetHelpViewer(nullptr);
        }
    } reset;
    platform::ui::SetUi(&qtUi);
    qelhelp::SetHelpViewer(&helpViewer);
    qelhelp::LoadHtmlHelp();
    // A settings file far larger than one can be is refused before any
    // window reads it, and left as it is. On an install this user cannot
    // write, his own copy takes the settings before any window writes them.
    std::string settingsNotice;
    try {
        pc_dirs::IniFilePath();
        settingsNotice = pc_dirs::TakeUserIniWhenSharedIsReadOnly();
    } catch (const std::exception& e) {
        platform::ui::Ui().MessageBox(e.what(), "ZUV C", platform::ui::TBoxKind::Error);
        return 1;
    }
    shell::DebugLog("B");
    QApplication::setApplicationName(QStringLiteral("ZUV C"));
    shell::DebugLog("D");
    int code = 0;
    {
        shell::TQelApplication windows;
        windows.CreateWindows(startFile);
        // Said once the window is up, where the first show has placed the
        // Output window.
        if (!settingsNotice.empty())
            QTimer::singleShot(0, &windows.Main(), [&windows, &settingsNotice] {
                windows.Main().Model().ShowNotice(settingsNotice);
            });
        code = windows.Run();
    }
    shell::DebugLog("Z");
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    platform::IgnoreFileSizeSignal();
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qel: %s\n", e.what());
        return 1;
    }
}
