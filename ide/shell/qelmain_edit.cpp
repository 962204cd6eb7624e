// The main window's Edit menu: its actions and keys, the bookmark keys, the
// status bar's goto, the Replace dialog and what the find dialog asks of the
// window. The rules are the edit model's (qelmain_edit_model.h).
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>

#include "compiler/buildunits.h"
#include "ide/editor/editorgotoline.h"
#include "ide/editor/editorview.h"
#include "ide/editor/qeldef.h"
#include "ide/editor/qelfif.h"
#include "ide/editor/qelnotebook.h"
#include "ide/editor/sourceeditorview.h"
#include "ide/editor/uoutputform.h"
#include "ide/shell/dockinglib.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelreplace.h"
#include "platform/ui.h"

namespace shell {

namespace {

// Runs a handler for the mouse presses on one control.
class TPressFilter final : public QObject {
 public:
    TPressFilter(QObject* parent, std::function<void(QMouseEvent*)> onPress)
        : QObject(parent), onPress_(std::move(onPress)) {}

 protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) onPress_(static_cast<QMouseEvent*>(event));
        return QObject::eventFilter(watched, event);
    }

 private:
    std::function<void(QMouseEvent*)> onPress_;
};

}  // namespace

// What the find dialog asks of the main window.
class TMainFindHost final : public editor::TFindHost {
 public:
    explicit TMainFindHost(Tfqelmain& main) : main_(main) {}
    bool FindInCurrentPage(const std::string& text, bool matchCase, int mode) override {
        return main_.EditModel().FindInCurrentPage(text, matchCase, mode);
    }
    void FindAllLines(const std::string& text, bool matchCase, int mode) override {
        main_.EditModel().FindAllLines(text, matchCase, mode);
    }
    std::string ProjectBasePath() override { return main_.Model().ProjectBasePath(); }
    std::vector<std::string> ProjectFiles(const std::string& symbolFile) override {
        return ListedFiles(symbolFile);
    }
    std::string IncludeDirs() override { return main_.Model().includedirs; }
    void SaveOpenFile(const std::string& file) override {
        TQelMainModel& model = main_.Model();
        const int page = model.PageOfFile(file);
        if (model.Notebook().IsEditor(page) && model.Notebook().Editor(page).Modified())
            model.SavePage(page);
    }
    editor::TFindResultsModel* FindResults() override {
        return main_.EditModel().FindResults ? main_.EditModel().FindResults() : nullptr;
    }
    void ShowFindResults() override { main_.ShowFindResults(); }

 private:
    Tfqelmain& main_;
};

void Tfqelmain::MakeEditCommands() {
    edit_ = std::make_unique<TQelEditModel>(*pages_);
    findHost_ = std::make_unique<TMainFindHost>(*this);
    edit_->FindResults = [this]() -> editor::TFindResultsModel* {
        auto* form = dynamic_cast<editor::TOutputForm*>(output_.data());
        return form != nullptr ? &form->FindResults() : nullptr;
    };
    edit_->FocusPage = [this] { FocusActivePage(); };
    static const std::unique_ptr<editor::TEditorClipboard> systemClipboard =
        editor::MakeSystemClipboard();
    edit_->ViewerClipboard = systemClipboard.get();
    replace_ = std::make_unique<TReplaceDialog>(*edit_, this);

    auto bind = [this](const char* name, QKeySequence key, std::function<void()> run) {
        QAction* a = actions_.at(name);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, run] {
            run();
            ArmIdle();
        });
    };
    TQelEditModel& e = *edit_;
    bind("ActionEditUndo", QKeySequence(Qt::CTRL | Qt::Key_Z), [&e] { e.Undo(); });
    bind("ActionEditCut", QKeySequence(Qt::SHIFT | Qt::Key_Delete), [&e] { e.Cut(); });
    bind("ActionEditCopy", QKeySequence(), [&e] { e.Copy(); });
    // The menu shows Ctrl+Ins; Ctrl+C copies too.
    actions_.at("ActionEditCopy")
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_C)});
    bind("ActionEditPaste", QKeySequence(Qt::SHIFT | Qt::Key_Insert), [&e] { e.Paste(); });
    bind("ActionEditSelectAll", QKeySequence(), [&e] { e.SelectAll(); });
    bind("ActionEditFind", QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        if (pages_->PageCount() > 0 && find_ != nullptr)
            find_->ShowFindDialog(edit_->ProposedText());
    });
    bind("ActionEditReplace", QKeySequence(Qt::CTRL | Qt::Key_R), [this] {
        if (edit_->WritableEditorPage()) replace_->Open(edit_->ProposedText());
    });
    bind("ActionEditFindNext", QKeySequence(Qt::Key_F3), [&e] { e.FindNext(); });
    bind("ActionEditMatchBrace", QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
         [&e] { e.MatchBrace(false); });
    bind("ActionEditMatchBraceExt", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketRight),
         [&e] { e.MatchBrace(true); });
    bind("ActionEditGotoLine", QKeySequence(Qt::CTRL | Qt::Key_G), [this] { GotoLineCommand(); });
    Act("ActionTabIndent", "Indent Selection");
    Act("ActionUnindentTab", "Unindent Selection");
    bind("ActionTabIndent", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I),
         [&e] { e.IndentSelection(false); });
    bind("ActionUnindentTab", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U),
         [&e] { e.IndentSelection(true); });
    // Ctrl+P stays Print's.
    actions_.at("ActionEditNextWindow")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    for (const char* name : {"ActionEditNextWindow", "ActionEditPrevWindow"})
        connect(actions_.at(name), &QAction::triggered, this, [this] { FocusActivePage(); });
    QList<QAction*> marks;
    for (int n = 0; n <= 9; ++n) {
        const std::string toggle = "ActionToggleBookmark" + std::to_string(n);
        const std::string go = "ActionGotoBookmark" + std::to_string(n);
        const auto digit = static_cast<Qt::Key>(Qt::Key_0 + n);
        marks << Act(toggle.c_str(), ("Toggle Bookmark " + std::to_string(n)).c_str())
              << Act(go.c_str(), ("Goto Bookmark " + std::to_string(n)).c_str());
        bind(toggle.c_str(), QKeySequence(Qt::CTRL | Qt::SHIFT | digit),
             [&e, n] { e.set_marker(n); });
        bind(go.c_str(), QKeySequence(Qt::CTRL | digit), [&e, n] { e.goto_marker(n); });
    }
    addActions(marks);
    addActions({actions_.at("ActionTabIndent"), actions_.at("ActionUnindentTab")});
    connect(actions_.at("ActionProjectFindText"), &QAction::triggered, this,
            [this] { FindTextInProject(); });

    // View > the compiler's output files.
    connect(actions_.at("ActionViewList"), &QAction::triggered, this,
            [this] { model_->CASMList1Click(); });
    connect(actions_.at("ActionViewMap"), &QAction::triggered, this,
            [this] { model_->Symbols1Click(); });
    connect(actions_.at("ActionViewCallTree"), &QAction::triggered, this,
            [this] { model_->CallTree1Click(); });
    connect(actions_.at("ActionViewStatistics"), &QAction::triggered, this,
            [this] { model_->Statistics1Click(); });
    connect(actions_.at("ActionViewBinaryFile"), &QAction::triggered, this,
            [this] { model_->BinaryFile1Click(); });
    connect(actions_.at("ActionViewCOD"), &QAction::triggered, this,
            [this] { model_->CODDebugFile1Click(); });
    connect(actions_.at("ActionViewCOFF"), &QAction::triggered, this,
            [this] { model_->ActionViewCOFFExecute(); });

    for (QAction* menu : menuBar()->actions()) {
        if (menu->menu() == nullptr) continue;
        if (menu->text() == QStringLiteral("&Edit")) {
            menu->menu()->addSeparator();
            menu->menu()->addActions(
                {actions_.at("ActionTabIndent"), actions_.at("ActionUnindentTab")});
        }
    }

    // Copy from file and Paste to file come from the editor's key tables.
    auto previous = notebook_->OnEditorWindow;
    notebook_->OnEditorWindow = [this, previous](editor::TSourceEditorView& view) {
        if (previous) previous(view);
        view.Control().OnUserCommand = [this](uint16_t command) {
            edit_->onusercommand(command);
            ArmIdle();
        };
    };

    // The status bar's first panel (the caret's line and column) asks for a
    // line to go to.
    panels_[0]->installEventFilter(new TPressFilter(this, [this](QMouseEvent* event) {
        const QPoint at = panels_[0]->mapTo(statusBar(), event->position().toPoint());
        if (at.x() >= 75 || pages_->PageCount() == 0) return;
        std::string value;
        if (!platform::ui::Ui().InputQuery("Goto Line", "New line number:", value)) return;
        char* end = nullptr;
        const long line = std::strtol(value.c_str(), &end, 10);
        if (end == value.c_str() || *end != '\0' || line < 1 || line > INT32_MAX) return;
        edit_->GotoLineAnyPage(static_cast<int>(line));
        FocusActivePage();
    }));
}

void Tfqelmain::GotoLineCommand() {
    if (!edit_->EditorPage()) return;
    editor::TGotoLineForm form(this);
    form.SelectAll();
    if (form.exec() != QDialog::Accepted) return;
    edit_->GotoLine(form.LineNumber());
    FocusActivePage();
}

void Tfqelmain::BusyCursor(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void Tfqelmain::ShowFindResults() {
    if (!output_) return;
    docking_->ShowDockForm(*output_);
    if (auto* form = dynamic_cast<editor::TOutputForm*>(output_.data())) form->SelectTab(1);
}

void Tfqelmain::FindTextInProject() {
    model_->SaveAll1Click();
    if (find_ != nullptr) find_->ShowFindInFiles();
}

}  // namespace shell
