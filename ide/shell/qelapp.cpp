#include "ide/shell/qelapp.h"

#include <QApplication>
#include <QPointer>

#include "common/pc_dirs.h"
#include "compiler/qelcomp.h"
#include "ide/debugger/qeldbgsnap.h"
#include "ide/debugger/udbgform.h"
#include "ide/debugger/uformedithint.h"
#include "ide/editor/editorsyntaxoptions.h"
#include "ide/editor/qeldef.h"
#include "ide/editor/qelfif.h"
#include "ide/editor/qelprgm.h"
#include "ide/editor/qeltools.h"
#include "ide/shell/prefer.h"
#include "ide/shell/qelabout.h"
#include "ide/shell/qelgetdocdesc.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelmnew_model.h"
#include "ide/shell/qelstart.h"
#include "ide/wizards/qelsxwiz.h"
#include "ide/wizards/qelwizard.h"

namespace shell {

struct TQelWindows {
    // In the order made; they go in the reverse order.
    std::vector<std::unique_ptr<QWidget>> made;
    Tfqelmain* main = nullptr;
    TQelNeighbours neighbours;
    std::string startFile;

    ~TQelWindows() {
        while (!made.empty()) made.pop_back();
    }
    template <typename T, typename... Args>
    T* Make(Args&&... args) {
        auto window = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = window.get();
        made.push_back(std::move(window));
        return raw;
    }
};

const std::vector<TQelWindowRow>& QelWindowTable() {
    static const std::vector<TQelWindowRow> table = {
        {1, "Tfqelmain", "QEL C Compiler IDE", nullptr,
         [](TQelWindows& w) -> QWidget* {
             w.main = w.Make<Tfqelmain>();
             w.main->Model().startfile = w.startFile;
             return w.main;
         }},
        {2, "Tfqeldbgsnap", "Snapshot of debugger state", nullptr,
         [](TQelWindows& w) -> QWidget* {
             auto* snapshot = w.Make<debugger::Tfqeldbgsnap>();
             w.main->DbgForm().SetSnapshotDialog(snapshot);
             return snapshot;
         }},
        {3, "TFormEditHint", "", nullptr,
         [](TQelWindows& w) -> QWidget* { return w.Make<debugger::TFormEditHint>(); }},
        {4, "Tpreferences", "File Formats", nullptr,
         [](TQelWindows& w) -> QWidget* {
             Tfqelmain* main = w.main;
             return w.neighbours.preferences =
                        w.Make<Tpreferences>([main] { return main->Model().IniFilePath(); });
         }},
        {5, "Tfqelgetdocdesc", "Documentation Description", nullptr,
         [](TQelWindows& w) -> QWidget* {
             return w.neighbours.docdesc = w.Make<Tfqelgetdocdesc>();
         }},
        {6, "Tfqelcomp", "C Compiler", "F",
         [](TQelWindows& w) -> QWidget* {
             // The compile window keeps its place where the main window keeps
             // the settings.
             QPointer<Tfqelmain> main = w.main;
             CompileStatusWindow().SetSettingsFile([main]() -> std::filesystem::path {
                 return main ? main->Model().IniFilePath() : pc_dirs::IniFilePath();
             });
             return w.Make<Tfqelcomp>();
         }},
        {7, "Tfqelabout", "About", "G",
         [](TQelWindows& w) -> QWidget* { return w.neighbours.about = w.Make<Tfqelabout>(); }},
        {8, "Tfqelwizard", "New project", "H",
         [](TQelWindows& w) -> QWidget* {
             Tfqelmain* main = w.main;
             return w.Make<wizards::Tfqelwizard>(nullptr,
                                                 [main] { return main->Model().IniFilePath(); });
         }},
        {9, "Tfqelsxwiz", "New project", "J",
         [](TQelWindows& w) -> QWidget* { return w.Make<wizards::Tfqelsxwiz>(); }},
        {10, "Tfqelfif", "Find in Files", "Q",
         [](TQelWindows& w) -> QWidget* {
             Tfqelmain* main = w.main;
             return w.neighbours.find = w.Make<editor::Tfqelfif>(
                        main->FindHost(), [main] { return main->Model().IniFilePath(); });
         }},
        {11, "Tfqeldef", "Global Defines", "R",
         [](TQelWindows& w) -> QWidget* {
             Tfqelmain* main = w.main;
             return w.neighbours.defines =
                        w.Make<editor::Tfqeldef>([main] { return main->Model().IniFilePath(); },
                                                 [main] { return main->Model().projectdir; });
         }},
        {12, "Tfqelprgm", "Device Programmer/Debugger Options", "U",
         [](TQelWindows& w) -> QWidget* {
             Tfqelmain* main = w.main;
             editor::TLaunchSite site = editor::DefaultLaunchSite();
             site.writeMplabProject = [main](const std::string& base) {
                 qelmnew::WriteMplabProject(base, "c", editor::ProjectProcessor(base + ".pjt"), 1,
                                            main->Model().includedirs);
             };
             return w.neighbours.programmers = w.Make<editor::Tfqelprgm>(
                        [main] { return main->Model().IniFilePath(); }, main, std::move(site));
         }},
        {13, "Tfqeltools", "Customize Window", "W",
         [](TQelWindows& w) -> QWidget* {
             return w.neighbours.tools = w.Make<editor::Tfqeltools>(*w.main);
         }},
        {14, "TFrmEditorProperties", "Editor Properties", "X",
         [](TQelWindows& w) -> QWidget* {
             Tfqelmain* main = w.main;
             return w.neighbours.properties = w.Make<editor::TFrmEditorProperties>(
                        nullptr, [main] { return main->Model().IniFilePath(); });
         }},
    };
    return table;
}

TQelApplication::TQelApplication() : windows_(std::make_unique<TQelWindows>()) {}

TQelApplication::~TQelApplication() = default;

void TQelApplication::CreateWindows(const std::string& startFile) {
    windows_->startFile = startFile;
    for (const auto& row : QelWindowTable()) {
        if (row.trace != nullptr) DebugLog(row.trace);
        row.make(*windows_);
    }
    // The first show reads the settings through these.
    windows_->main->SetNeighbours(windows_->neighbours);
}

Tfqelmain& TQelApplication::Main() { return *windows_->main; }

QWidget* TQelApplication::Window(size_t index) const {
    return index < windows_->made.size() ? windows_->made[index].get() : nullptr;
}

int TQelApplication::Run() {
    windows_->main->show();
    return QApplication::exec();
}

}  // namespace shell
