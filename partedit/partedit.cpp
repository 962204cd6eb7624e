#include "partedit/partedit.h"

#include <QApplication>
#include <QEventLoop>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "partedit/cemain.h"
#include "partedit/cesel.h"
#include "platform/display.h"
#include "platform/qtui/guardedapp.h"
#include "platform/qtui/qtui.h"
#include "platform/ui.h"
#include "widgets/screenplace.h"

namespace partedit {

namespace {

int RunWindows(const std::string& firstParam) {
    std::string param = firstParam;
    for (char& c : param) c = char(std::toupper(static_cast<unsigned char>(c)));
    Treviewdev main(firstParam);
    QEventLoop loop;
    if (param == "+S") {
        // Selecting only: the list window stays hidden and the program ends
        // with the tool.
        Tfcesel& tool = main.SelectionTool();
        QObject::connect(&tool, &QDialog::finished, &loop, &QEventLoop::quit);
        widgets::FitToScreen(tool);
        tool.show();
    } else {
        main.OnClosed = [&loop] { loop.quit(); };
        main.show();
    }
    loop.exec();
    return 0;
}

}  // namespace

int Run(int argc, char** argv) {
    if (!platform::HasDisplay()) {
        std::fprintf(stderr, "partedit: the Device Table Editor's windows need a display\n");
        return 1;
    }
    std::unique_ptr<QApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        app = std::make_unique<platform::ui::TGuardedApplication>(argc, argv);
        QCoreApplication::setApplicationName(TReviewDevModel::kCaption);
    }
    widgets::KeepGrowingWindowsOnScreen();
    std::unique_ptr<platform::ui::TQtUi> qtUi;
    struct TReset {
        bool installed = false;
        ~TReset() {
            if (installed) platform::ui::SetUi(nullptr);
        }
    } reset;
    if (dynamic_cast<platform::ui::TConsoleUi*>(&platform::ui::Ui()) != nullptr) {
        qtUi = std::make_unique<platform::ui::TQtUi>();
        platform::ui::SetUi(qtUi.get());
        reset.installed = true;
    }
    try {
        return RunWindows(argc > 1 ? argv[1] : "");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "partedit: %s\n", e.what());
        return 1;
    }
}

}  // namespace partedit
