// The Customize window ("Customize Window"): it builds the IDE's toolbars,
// shows and hides them by name and keeps them in qel.ini. Until its editing
// of toolbars and keys is built it knows the main window's toolbars by their
// object names and stores nothing, so every toolbar starts as the main
// window made it.
#pragma once

#include <QDialog>
#include <string>

class QMainWindow;
class QToolBar;

namespace platform {
class TIniFile;
}

namespace editor {

class Tfqeltools final : public QDialog {
 public:
    explicit Tfqeltools(QMainWindow& mainWindow, QWidget* parent = nullptr);

    void BuildToolbars(const platform::TIniFile& ini);
    void SaveToolbars(platform::TIniFile& ini);
    // Nothing for a name no toolbar has.
    void ShowToolbar(bool visible, const std::string& name);
    // False for a name no toolbar has.
    bool IsToolbarVisible(const std::string& name) const;
    void DisableToolbar(const std::string& name, bool disable);

 private:
    QToolBar* Toolbar(const std::string& name) const;
    QMainWindow& main_;
};

}  // namespace editor
