// The Customize window ("Customize Window"): it builds the IDE's toolbars
// from the main window's menus (one per top-level menu, a button for each
// command with an image), shows and hides them and their buttons, lets the
// user choose which keys run which menu command, and keeps both in qel.ini
// ([Toolbar], [Toolbar Position], [Shortcuts]). The rules are the model's
// (qeltools_model.h).
#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QSet>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "ide/editor/qeltools_model.h"

class QAction;
class QComboBox;
class QKeySequenceEdit;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QMenu;
class QPushButton;
class QToolBar;

namespace platform {
class TIniFile;
}

namespace editor {

// The key's name as qel.ini keeps it ("Ctrl+S", "Shift+Ins", "BkSp",
// "PgUp"); empty for no key.
std::string KeyName(const QKeySequence& key);
// The key of such a name; no key for a name it does not know.
QKeySequence KeyFromName(const std::string& name);

class Tfqeltools final : public QDialog {
 public:
    explicit Tfqeltools(QMainWindow& mainWindow, QWidget* parent = nullptr);
    ~Tfqeltools() override;

    // The qel.ini OK saves to; the main window gives its own.
    std::function<std::string()> IniFilePath;

    // Builds the toolbars and the item list, then applies qel.ini: the
    // toolbars' places and what they show, and the menu commands' keys.
    void BuildToolbars(const platform::TIniFile& ini);
    // Writes the keys, then what every toolbar and button shows and where
    // each toolbar stands.
    void SaveToolbars(platform::TIniFile& ini);
    // By toolbar name; nothing (false) for a name no toolbar has.
    void ShowToolbar(bool visible, const std::string& name);
    bool IsToolbarVisible(const std::string& name) const;
    void DisableToolbar(const std::string& name, bool disable);

    const TToolBarItems& Items() const { return items_; }
    // Whether the item (toolbar or button) shows, as set; false when unknown.
    bool ItemVisible(const std::string& name) const;
    QToolBar* Toolbar(const std::string& name) const;

    // [Shortcuts] and the toolbar flags of [Toolbar], for every menu command.
    void LoadShortcuts(const platform::TIniFile& ini);
    void SaveShortcuts(platform::TIniFile& ini);

 protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

 private:
    struct TCommand {
        std::string key;  // category, a blank and the caption
        std::string category;
        QAction* action;
    };
    std::vector<TCommand> Commands() const;
    QMenu* TopMenu(const std::string& caption) const;
    QAction* MakeButton(QToolBar& bar, QAction& command);
    void SetItemVisible(int index, bool visible);
    void LoadToolbarSettings(const platform::TIniFile& ini);
    // Separators between visible buttons only; an empty toolbar hides.
    void TidyToolbars();
    void PlaceToolbars(const std::vector<std::pair<QToolBar*, TToolbarPlace>>& places);
    // The object names of the main window's toolbars.
    QSet<QString> ToolbarNames() const;
    // The toolbars a drag or a narrower window squeezed get their width
    // back, from room in their rows or in rows of their own.
    void UnsqueezeToolbars();
    // The same, once the events at hand are done.
    void ArrangeToolbarsSoon();

    // The window.
    void MakeWindow();
    void ListToolbarCommands();
    void RefreshToolbarChecks();
    void ListCategoryCommands();
    void ListKeys();
    void AssignKey();
    void RemoveKey();
    void Accept();
    QAction* ChosenCommand() const;

    QMainWindow& main_;
    TToolBarItems items_;
    std::vector<QToolBar*> made_;
    // The toolbars that start a row laid out because the one above was
    // too narrow for them, to join it again once the window is wide enough.
    QSet<QString> wrapped_;
    bool arrangeDue_ = false;
    // A toolbar is held by the mouse.
    bool dragging_ = false;
    // The window size the toolbars were last laid out for, and whether any
    // stands in a column down a side.
    QSize laidOutFor_;
    bool columns_ = false;
    std::vector<bool> buffer_;
    QListWidget* toolbars_ = nullptr;
    QListWidget* commands_ = nullptr;
    QLineEdit* description_ = nullptr;
    QComboBox* category_ = nullptr;
    QListWidget* keyCommands_ = nullptr;
    QListWidget* keys_ = nullptr;
    QKeySequenceEdit* hotKey_ = nullptr;
    QPushButton* assign_ = nullptr;
    QPushButton* remove_ = nullptr;
    bool filling_ = false;
};

}  // namespace editor
