// The main window's smaller menus: the recent files and projects of the two
// Reopen items, the pages' pop-up with its word and include items, and the
// tool-bar area's pop-up. The rules are the models' (qelrecent_model.h,
// qelmain_edit_model.h).
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolBar>

#include "common/qelhelp.h"
#include "ide/editor/editorview.h"
#include "ide/editor/qelfif.h"
#include "ide/editor/qelnotebook.h"
#include "ide/editor/sourceeditorview.h"
#include "ide/shell/qelgetdocdesc.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelnavigate.h"
#include "platform/inifile.h"
#include "widgets/qtext.h"

namespace shell {

namespace {

using widgets::Q;

// Index 0 is the file list and index 1 the project list. These are the settings sections that
// LoadRecentLists reads and SaveRecentLists writes.
constexpr const char* kRecentSections[2] = {"MRU", "MRUP"};
// Name prefixes for the per-slot actions. MakeRecentLists appends the slot number, so slot 3 of
// the project list is "MRUProj3".
constexpr const char* kRecentActions[2] = {"MRUFile", "MRUProj"};

}  // namespace

// ------------------------------------------------------------------ recent lists

void Tfqelmain::MakeRecentLists() {
    // Each of the two lists gets TRecentList::kSize actions that live as long as the window.
    // RefreshReopen only changes their captions, and the Reopen menus forward to them.
    for (int which = 0; which < 2; ++which) {
        for (int i = 0; i < TRecentList::kSize; ++i) {
            const std::string name = kRecentActions[which] + std::to_string(i);
            QAction* a = Act(name.c_str(), "");
            connect(a, &QAction::triggered, this, [this, a, which] {
                // The path is read from the action's caption when it fires, not when it is made,
                // so it is whatever RefreshReopen last wrote into this slot.
                const std::string path = a->text().toStdString();
                // A file opens by the index of the open filter its extension matches.
                // FilterIndexOf gives 0 when none matches, and doopenbytype then decides by the
                // file's contents.
                if (which == 0)
                    model_->doopenbytype(path, FilterIndexOf(path, kOpenFilter));
                else
                    model_->doopenproject(path);
                ArmIdle();
            });
            // Slot i of the action array stands for entry i of the list. RefreshReopen relies on
            // this pairing when it wires menu items to actions.
            recent_[static_cast<size_t>(which)].actions[static_cast<size_t>(i)] = a;
        }
    }
    // The Reopen menus must be found before anything can be shown in them, and FindReopenItems
    // ends by filling both.
    FindReopenItems();
}

// Both links are cleared first, so a menu bar that no longer has a Reopen item leaves that list
// detached. UpdateRecentList, LoadRecentLists and SaveRecentLists then skip it.
void Tfqelmain::FindReopenItems() {
    // An item captioned with "Reopen" under File holds the files, any other
    // the projects.
    for (auto& r : recent_) r.reopen = nullptr;
    for (QAction* top : menuBar()->actions()) {
        if (top->menu() == nullptr) continue;
        // The '&' mnemonic marker is removed so that "&File" still matches "File".
        const bool underFile = top->text().remove('&').contains(QStringLiteral("File"));
        // Every submenu item whose caption contains "Reopen" is taken. When one top menu has
        // several, the last one wins.
        for (QAction* item : top->menu()->actions())
            if (item->menu() != nullptr && item->text().contains(QStringLiteral("Reopen")))
                recent_[underFile ? 0 : 1].reopen = item->menu();
    }
    for (int which = 0; which < 2; ++which) RefreshReopen(which);
}

// A list with no Reopen menu is not updated at all, so nothing is remembered for it.
void Tfqelmain::UpdateRecentList(int which, const std::string& name) {
    TRecentMenu& r = recent_.at(static_cast<size_t>(which));
    if (r.reopen == nullptr) return;
    r.list.Update(name);
    RefreshReopen(which);
}

void Tfqelmain::RefreshReopen(int which) {
    TRecentMenu& r = recent_.at(static_cast<size_t>(which));
    // Captions are written to all kSize actions, including slots beyond Count, even when there is
    // no menu to show them.
    for (int i = 0; i < TRecentList::kSize; ++i)
        r.actions[static_cast<size_t>(i)]->setText(Q(r.list.Name(i)));
    if (r.reopen == nullptr) return;
    // clear deletes the items that addAction made earlier, along with their connections, so an
    // entry never triggers twice after a refresh.
    r.reopen->clear();
    for (int i = 0; i < r.list.Count(); ++i) {
        QAction* item = r.reopen->addAction(Q(r.list.ItemCaption(i)));
        QAction* run = r.actions[static_cast<size_t>(i)];
        // A menu item only forwards to its slot's action, so the open logic stays in the lambda
        // made by MakeRecentLists. The item's caption, from ItemCaption, can differ from the path
        // the action holds.
        connect(item, &QAction::triggered, run, &QAction::trigger);
    }
    // An empty Reopen item has nothing to offer.
    r.reopen->menuAction()->setEnabled(r.list.Count() > 0);
}

void Tfqelmain::AddRecentFile(const std::string& name) { UpdateRecentList(0, name); }

// The project is also given to the navigator's project list, but only when the navigator exists.
void Tfqelmain::RememberProject(const std::string& projectFile) {
    UpdateRecentList(1, projectFile);
    if (navigate_) navigate_->Model().AddToProjectList(projectFile);
}

void Tfqelmain::LoadRecentLists(const platform::TIniFile& ini) {
    for (int which = 0; which < 2; ++which) {
        TRecentMenu& r = recent_[static_cast<size_t>(which)];
        // Only a list that has a menu is read. SaveRecentLists applies the same test, so a list
        // that was never loaded is not written back over the stored one.
        if (r.reopen == nullptr) continue;
        r.list.Load(ini, kRecentSections[which]);
        RefreshReopen(which);
    }
}

void Tfqelmain::SaveRecentLists(platform::TIniFile& ini) {
    for (int which = 0; which < 2; ++which) {
        const TRecentMenu& r = recent_[static_cast<size_t>(which)];
        if (r.reopen != nullptr) r.list.Save(ini, kRecentSections[which]);
    }
}

// ------------------------------------------------------------------ pages' pop-up

QAction* Tfqelmain::PopupItem(const char* name, const char* caption, QAction* runs,
                              std::function<void()> run) {
    // The item is owned by editorPopup_, so MakeEditorPopup must create the menu before it makes
    // any items.
    auto* item = new QAction(QString::fromUtf8(caption), editorPopup_);
    item->setObjectName(QString::fromUtf8(name));
    // An item either mirrors an existing command, taking its enabled state and forwarding its
    // trigger, or runs its own function followed by ArmIdle.
    if (runs != nullptr) {
        // The command's own state, under the pop-up's caption.
        const auto follow = [item, runs] { item->setEnabled(runs->isEnabled()); };
        // The state is copied once now. After that, each changed signal from the command copies it
        // again.
        follow();
        connect(runs, &QAction::changed, item, follow);
        connect(item, &QAction::triggered, runs, &QAction::trigger);
    } else {
        connect(item, &QAction::triggered, this, [this, run] {
            run();
            ArmIdle();
        });
    }
    // popupItems_ is keyed by name. EditorPopupOpening looks items up with at(), which throws for
    // a name not registered here.
    popupItems_[name] = item;
    return item;
}

void Tfqelmain::MakeEditorPopup() {
    editorPopup_ = new QMenu(this);
    editorPopup_->setObjectName(QStringLiteral("EditorPopup"));
    QMenu& m = *editorPopup_;
    m.addAction(PopupItem("PopupCut", "Cut", actions_.at("ActionEditCut")));
    m.addAction(PopupItem("PopupCopy", "Copy", actions_.at("ActionEditCopy")));
    m.addAction(PopupItem("PopupPaste", "Paste", actions_.at("ActionEditPaste")));
    m.addAction(PopupItem("PopupFormatFile", "Format File", actions_.at("ActionFormatFile")));
    m.addSeparator();
    // The four word and include items start with empty captions. EditorPopupOpening sets their
    // captions and visibility each time the pop-up opens.
    m.addAction(PopupItem("PopupFindNext", "", nullptr, [this] {
        if (!popupWord_.empty()) edit_->FindWordNext(popupWord_);
    }));
    m.addAction(PopupItem("PopupFindInProject", "", nullptr, [this] {
        if (find_ != nullptr && !popupWord_.empty()) find_->FindAllInProject(popupWord_);
    }));
    m.addAction(PopupItem("PopupHelpOn", "", nullptr, [this] {
        if (!popupWord_.empty()) qelhelp::ShowHelpTopic(popupWord_);
    }));
    m.addAction(PopupItem("PopupOpenInclude", "", nullptr, [this] {
        if (!popupInclude_.empty()) model_->doopenbyext(popupInclude_, true);
    }));
    m.addAction(
        PopupItem("PopupMatchBrace", "Find next } or )", actions_.at("ActionEditMatchBrace")));
    m.addAction(PopupItem("PopupDataSheet", "Data Sheet", actions_.at("ActionViewDataSheet")));
    m.addAction(
        PopupItem("PopupMakeFileProject", "Make file project", actions_.at("Makefileproject1")));
    m.addSeparator();
    // The breakpoint items are shared with other menus, so addBreakItem_ and removeBreakItem_ must
    // already exist when this runs.
    m.addActions({addBreakItem_, removeBreakItem_});
    m.addSeparator();
    m.addAction(PopupItem("PopupClose", "Close", actions_.at("Close1")));
    m.addAction(PopupItem("PopupCompile", "Compile", actions_.at("ActionCompile")));
    notebook_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(notebook_.get(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Captions, visibility and the caret are settled before popup() shows the menu. Reversing
        // these two calls would show the previous opening's state.
        EditorPopupOpening(notebook_->mapToGlobal(at));
        editorPopup_->popup(notebook_->mapToGlobal(at));
    });
}

void Tfqelmain::EditorPopupOpening(const QPoint& globalAt) {
    const auto item = [this](const char* name) { return popupItems_.at(name); };
    const char* const variable[] = {"PopupFindNext",       "PopupFindInProject", "PopupHelpOn",
                                    "PopupOpenInclude",    "PopupMatchBrace",    "PopupDataSheet",
                                    "PopupMakeFileProject"};
    const char* const pageItems[] = {"PopupClose", "PopupCompile", "PopupCut", "PopupCopy",
                                     "PopupPaste"};
    popupWord_.clear();
    popupInclude_.clear();
    // With no page open, every word and page item is hidden. Only the separators and the
    // breakpoint items remain.
    if (pages_->PageCount() == 0) {
        for (const char* name : variable) item(name)->setVisible(false);
        for (const char* name : pageItems) item(name)->setVisible(false);
        return;
    }
    const int page = pages_->ActivePage();
    // The caret moves to the right-clicked point only when nothing is selected, so Cut and Copy
    // still act on the selection. A click outside the text area, such as on a tab, leaves the
    // caret where it is.
    if (editor::TSourceEditorView* view = notebook_->EditorWindow(page)) {
        auto& control = view->Control();
        if (!control.HasSelection()) {
            const QPoint at = view->viewport()->mapFromGlobal(globalAt);
            if (view->viewport()->rect().contains(at)) {
                const editor::TTextPos pos = view->PosAt(at);
                control.MoveCaretTo(pos.Line, pos.Col, false);
            }
        }
    }
    std::string line;
    // WordAtCaret fills both the caret's whole line and its word. The include name and the
    // captions are then derived from these two values.
    edit_->WordAtCaret(line, popupWord_);
    popupInclude_ = IncludeNameOf(line);
    const TPopupCaptions captions = PopupCaptions(popupWord_, line);
    const std::pair<const char*, const std::string*> texts[] = {
        {"PopupFindNext", &captions.findNext},
        {"PopupFindInProject", &captions.findInProject},
        {"PopupHelpOn", &captions.helpOn},
        {"PopupOpenInclude", &captions.open}};
    // An item whose caption PopupCaptions leaves empty is hidden, so for example no word at the
    // caret means no find or help items.
    for (const auto& [name, text] : texts) {
        item(name)->setText(Q(*text));
        item(name)->setVisible(!text->empty());
    }
    for (const char* name : {"PopupMatchBrace", "PopupDataSheet", "PopupMakeFileProject"})
        item(name)->setVisible(true);
    for (const char* name : pageItems) item(name)->setVisible(true);
    item("PopupClose")->setText(QStringLiteral("Close"));
    // RunIdle runs after the caret move, so states that depend on the caret and the selection are
    // recomputed before the menu appears.
    RunIdle();
}

// ------------------------------------------------------------------ tool-bar area

namespace {

// A small image of one or two letters, for a command with no stock image.
QIcon Glyph(const QString& text, const QColor& colour) {
    // A 16 by 16 pixmap is filled transparent so that only the rounded square is drawn.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(150));
    p.setBrush(colour.lighter(170));
    // The half-pixel offset puts the one-pixel outline on pixel centres, keeping it sharp under
    // antialiasing.
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont font = p.font();
    // Two letters use an 8-pixel font and a single letter an 11-pixel one, so either fits within
    // 16 pixels.
    font.setPixelSize(text.size() > 1 ? 8 : 11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour.darker(200));
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

}  // namespace

void Tfqelmain::GiveToolbarImages() {
    const struct {
        const char* action;
        const char* glyph;
        Qt::GlobalColor colour;
    } images[] = {
        {"SaveAs1", "SA", Qt::blue},
        {"SaveAll1", "S*", Qt::blue},
        {"Close1", "C", Qt::darkRed},
        {"CloseAll1", "C*", Qt::darkRed},
        {"ActionFilePrint", "P", Qt::darkGray},
        {"ActionFilePrinterSetup", "PS", Qt::darkGray},
        {"eXit1", "X", Qt::red},
        {"ActionProjectOpen", "PO", Qt::darkGreen},
        {"ActionProjectOpenAll", "PA", Qt::darkGreen},
        {"ActionProjectClose", "PC", Qt::darkGreen},
        {"ActionProjectFindText", "PF", Qt::darkGreen},
        {"ActionProjectIncludeDirs", "PI", Qt::darkGreen},
        {"ActionProjectPrintAll", "PP", Qt::darkGreen},
        {"ActionEditCut", "Cu", Qt::darkMagenta},
        {"ActionEditCopy", "Co", Qt::darkMagenta},
        {"ActionEditPaste", "Pa", Qt::darkMagenta},
        {"ActionEditSelectAll", "SA", Qt::darkMagenta},
        {"ActionEditReplace", "R", Qt::darkMagenta},
        {"ActionEditFindNext", "N", Qt::darkMagenta},
        {"ActionEditMatchBrace", "{}", Qt::darkMagenta},
        {"ActionEditMatchBraceExt", "{+", Qt::darkMagenta},
        {"ActionEditNextWindow", "W>", Qt::darkMagenta},
        {"ActionEditPrevWindow", "<W", Qt::darkMagenta},
        {"ActionTabIndent", "->", Qt::darkMagenta},
        {"ActionViewList", "L", Qt::darkCyan},
        {"ActionViewMap", "M", Qt::darkCyan},
        {"ActionViewStatistics", "St", Qt::darkCyan},
        {"ActionViewBinaryFile", "01", Qt::darkCyan},
        {"ActionViewCOD", "CD", Qt::darkCyan},
        {"ActionViewCOFF", "CF", Qt::darkCyan},
        {"ActionViewDataSheet", "DS", Qt::darkCyan},
        {"ActionViewFuses", "VF", Qt::darkCyan},
        {"ActionViewInterrupts", "VI", Qt::darkCyan},
        {"Action108", "?", Qt::blue},
        {"Action109", "Ix", Qt::blue},
    };
    // Only an action that ActionNamed finds and that has no icon yet gets a glyph. An existing
    // icon is kept, and an unknown name is skipped.
    for (const auto& image : images)
        if (QAction* a = ActionNamed(image.action); a != nullptr && a->icon().isNull())
            a->setIcon(Glyph(QString::fromUtf8(image.glyph), QColor(image.colour)));
}

// This overrides QMainWindow's pop-up for the tool-bar area and builds a new menu on each call.
// Its actions are the shared View > Toolbars ones, so the check marks match that menu.
QMenu* Tfqelmain::createPopupMenu() {
    // View > Toolbars' commands and Customize.
    auto* menu = new QMenu(this);
    // actions_.at throws if a tool-bar action is missing, so every name in kToolbarNames needs an
    // "ActionToolbars" action.
    for (const char* name : kToolbarNames)
        menu->addAction(actions_.at(std::string("ActionToolbars") + name));
    menu->addAction(actions_.at("ActionToolbarsCompilerSelect"));
    menu->addSeparator();
    menu->addAction(actions_.at("Toolbar1"));
    return menu;
}

}  // namespace shell
