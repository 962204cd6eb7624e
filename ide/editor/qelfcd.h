// The "Compare Files" dialog: two files, the file type with the listing's
// ignore choices and the case option; Compare writes compare.$$$ beside the
// first file. A thin form over TfqelfcdModel; it closes with mrYes when
// the result is to be shown; a comparison that cannot run keeps it open
// with the names typed until the user closes it.
#pragma once

#include <QDialog>
#include <string>

#include "ide/editor/qelfcd_model.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace editor {

class Tfqelfcd final : public QDialog {
 public:
    explicit Tfqelfcd(QWidget* parent = nullptr);
    TfqelfcdModel& Model() { return model_; }
    // compare.$$$ of the last comparison, kept after the dialog closed.
    const std::string& OutputFile() const { return model_.OutputFile(); }

 private:
    void Browse(QLineEdit* edit);
    void FileEdited(QLineEdit* edit);
    void Sync();

    TfqelfcdModel model_;
    QLineEdit* file1_;
    QLineEdit* file2_;
    QButtonGroup* fileType_;
    QGroupBox* ignoreBox_;
    QCheckBox* romcheck_;
    QCheckBox* ramcheck_;
    QCheckBox* ignoreMOVLB_;
    QCheckBox* ignoreMOVLW_;
    QCheckBox* ignoreCase_;
    bool syncing_ = false;
};

}  // namespace editor
