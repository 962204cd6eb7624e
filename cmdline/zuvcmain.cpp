// zuvc: the command-line front end of the compilers. It takes its work from
// zuvc.ini, the command line and response files, runs one mode and ends.
// The exit code is 1 when a compile or build reported errors, could not
// read its source or write beside it, or left a file it was asked for not
// written whole (named on standard error), when no file was named to compile,
// when the command line was refused, or when the setup could not write a
// file or find a tool it links, so an unattended run that failed says so;
// otherwise 0.
// Without a display it works without windows: boxes go to standard error
// and nothing waits for a click.
#include <QApplication>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cmdline/zuvcchips.h"
#include "cmdline/zuvcchips_model.h"
#include "cmdline/zuvcmain_model.h"
#include "cmdline/zuvcopts.h"
#include "cmdline/zuvcsetup.h"
#include "cmdline/zuvcsetup_model.h"
#include "common/pc_dirs.h"
#include "common/qelhelp.h"
#include "compiler/compilertable.h"
#include "compiler/enginebinding.h"
#include "compiler/qelcomp.h"
#include "platform/display.h"
#include "platform/filelimit.h"
#include "platform/qtui/qtui.h"
#include "platform/ui.h"
#include "widgets/qelutils_ui.h"
#include "widgets/screenplace.h"

namespace {

// Notepad's place: the desktop's viewer for the file.
class TDesktopLauncher final : public zuvc::TLauncher {
 public:
    void Launch(const std::string&, const std::string& parameter) override {
        if (!parameter.empty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(parameter)));
    }
};

// Without a display the file that would open is named on standard output.
class TConsoleLauncher final : public zuvc::TLauncher {
 public:
    void Launch(const std::string&, const std::string& parameter) override {
        if (!parameter.empty()) std::printf("%s\n", parameter.c_str());
    }
};

int Run(int argc, char** argv) {
    const bool headless = platform::NoDisplay();
    std::unique_ptr<QApplication> app;
    std::unique_ptr<platform::ui::TQtUi> qtUi;
    shell::TDesktopHelpViewer helpViewer;
    TDesktopLauncher desktopLauncher;
    TConsoleLauncher consoleLauncher;
    // Nothing points at the objects above once they are gone.
    struct TReset {
        ~TReset() {
            platform::ui::SetUi(nullptr);
            qelhelp::SetHelpViewer(nullptr);
            zuvc::SetLauncher(nullptr);
        }
    } reset;
    if (headless) {
        zuvc::SetLauncher(&consoleLauncher);
    } else {
        app = std::make_unique<QApplication>(argc, argv);
        widgets::KeepGrowingWindowsOnScreen();
        QApplication::setApplicationName(QString::fromLatin1(zuvc::kProductName));
        platform::ui::RegisterQtMessagePump();
        qtUi = std::make_unique<platform::ui::TQtUi>();
        platform::ui::SetUi(qtUi.get());
        qelhelp::SetHelpViewer(&helpViewer);
        qelhelp::LoadHtmlHelp();
        zuvc::SetLauncher(&desktopLauncher);
    }

    shell::CheckInstallation();
    const std::vector<std::string> args(argv + 1, argv + argc);
    zuvc::LoadCommandOptions(pc_dirs::BaseDir(), args);
    auto& o = zuvc::Options();

    const int refused = zuvc::TerminateRequested() ? 1 : 0;
    if (o.ShowVersions) {
        zuvc::ShowVersionList();
        return refused;
    }
    if (o.OpenExample) {
        zuvc::OpenExampleFile();
        return refused;
    }
    // An option error has been shown; none of the work below runs.
    if (refused) return refused;

    if (o.ShowChips) {
        if (headless) {
            for (const auto& line : zuvc::ChipListLines()) std::printf("%s\n", line.c_str());
            return 0;
        }
        zuvc::Tfzuvcchips chips;
        chips.show();
        app->exec();
        return 0;
    }
    if (o.SetupMode) {
        std::vector<std::string> compilers;
        for (int row : shell::InstalledCompilerRows())
            compilers.push_back(shell::ProductTable()[static_cast<size_t>(row)].ShortName);
        if (headless) {
            // The lines go to standard error; every question is answered No.
            zuvc::TZuvcSetupModel setup(zuvc::InstalledSetupPlaces(), compilers);
            setup.OnLine = [](const std::string& line) {
                std::fprintf(stderr, "%s\n", line.c_str());
            };
            setup.SetupIdle();
            return setup.Failed() ? 1 : 0;
        }
        zuvc::Tfzuvcsetup setup(zuvc::InstalledSetupPlaces(), compilers);
        app->exec();
        return setup.Model().Failed() ? 1 : 0;
    }

    if (!zuvc::AskSourceName()) {
        // Nothing is compiled: a script must not take that for success.
        std::fprintf(stderr, "%s: %s\n", zuvc::kProductName, zuvc::kNoSourceText);
        return 1;
    }
    if (headless) {
        zuvc::DoIt();
        return zuvc::Failed() ? 1 : 0;
    }
    shell::Tfqelcomp status;
    app->setQuitOnLastWindowClosed(false);
    // The first idle moment does the work; nothing may unwind into Qt.
    bool broke = false;
    QTimer::singleShot(0, [&broke] {
        try {
            zuvc::DoIt();
        } catch (const std::exception& e) {
            broke = true;
            zuvc::ReportError(e.what());
        }
        QApplication::quit();
    });
    app->exec();
    return broke || zuvc::Failed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past a file-size limit fails and is told, not the end of zuvc.
    platform::IgnoreFileSizeSignal();
    int exitCode = 1;
    try {
        exitCode = Run(argc, argv);
    } catch (const std::exception& e) {
        zuvc::ReportError(e.what());
    }
    shell::UnloadCompilerDll();
    return exitCode;
}
