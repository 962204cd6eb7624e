// The Manual Project Create window ("Manual Project Create") over its model
// (qelmnew_model.h): made for each use, closed with "Create" or Cancel.
#pragma once

#include <QDialog>

#include "ide/shell/qelmnew_model.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace shell {

class Tfqelmnew final : public QDialog {
 public:
    explicit Tfqelmnew(qelmnew::TQelMnewModel& model, QWidget* parent = nullptr);

    QLineEdit* MainFile() const { return mainfile_; }
    QComboBox* Target() const { return target_; }
    // Button1 "...", BitBtn1 "Create", BitBtn2 Cancel, BitBtn3 the include list.
    QPushButton* Button(const char* name) const;

 protected:
    void showEvent(QShowEvent* event) override;

 private:
    // The edits' texts into the model: the device is the list entry whose
    // name the combo box shows, none when its text names no entry.
    void Take();

    qelmnew::TQelMnewModel& model_;
    QLineEdit* mainfile_;
    QComboBox* target_;
};

// Shows the window modally over parent.
qelmnew::TQelMnewShow QtManualProjectDialog(QWidget* parent);

}  // namespace shell
