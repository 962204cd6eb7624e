// The Device Programmer/Debugger Options window: the name and command line
// of the two programmer and three debugger entries of the Tools menu. Made
// once at start-up, it holds the live copy of the entries: a Cancel keeps
// the edits for later launches without storing them. Its rules are the
// model's (qelprgm_model.h).
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>

#include "ide/editor/qelprgm_model.h"

class QLineEdit;
class QPushButton;

namespace editor {

class Tfqelprgm final : public QDialog {
 public:
    // iniPath names qel.ini; actions is the window whose tool actions the
    // entries drive (found by object name; nullptr for none).
    Tfqelprgm(std::function<std::string()> iniPath, QWidget* actions, TLaunchSite site,
              QWidget* parent = nullptr);

    TQelPrgmModel& Model() { return model_; }
    QLineEdit* NameEdit(int kind) const { return names_.at(static_cast<size_t>(kind)); }
    QLineEdit* CommandEdit(int kind) const { return commands_.at(static_cast<size_t>(kind)); }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    // Shows the window modally; OK stores the entries and updates the actions.
    void EditProgrammerOptions();
    // Sets the main window's tool actions from the entries.
    void UpdateToolActions();
    void LaunchExternalTool(int kind, const std::string& hexFile, const std::string& projectBase) {
        model_.LaunchExternalTool(kind, hexFile, projectBase);
    }

 private:
    void ShowEntries();

    TQelPrgmModel model_;
    QWidget* actions_;
    std::array<QLineEdit*, kToolEntries> names_{};
    std::array<QLineEdit*, kToolEntries> commands_{};
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace editor
