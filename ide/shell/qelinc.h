// The Include Files window ("Include Files") over its model (qelinc_model.h):
// made for each use, closed with "Save" or its close box.
#pragma once

#include <QDialog>

#include "ide/shell/qelinc_model.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace shell {

class Tfqelinc final : public QDialog {
 public:
    explicit Tfqelinc(TQelIncModel& model, QWidget* parent = nullptr);
    ~Tfqelinc() override;

    QListWidget* ListBox() const { return list_; }
    QLineEdit* NewName() const { return newname_; }
    QCheckBox* Box() const { return cbox_; }
    // BitBtn1 "Move Up" ... BitBtn6 "Save".
    QPushButton* Button(int number) const;

 private:
    void ShowLines();
    void Run(void (TQelIncModel::*operation)());

    TQelIncModel& model_;
    QListWidget* list_;
    QLineEdit* newname_;
    QCheckBox* cbox_;
};

// Shows the window modally over parent.
TQelIncShow QtIncludeDialog(QWidget* parent);

}  // namespace shell
