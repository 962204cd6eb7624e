// The Replace dialog of Edit > Replace: find and replace texts, match case
// and the direction, with Find Next, Replace, Replace All and Cancel. It
// stays open beside the page; its buttons go to the edit rules.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace shell {

class TQelEditModel;

class TReplaceDialog final : public QDialog {
 public:
    TReplaceDialog(TQelEditModel& edit, QWidget* parent = nullptr);

    // Shows the dialog; a non-empty text becomes its find text.
    void Open(const std::string& findText);

    QLineEdit* FindEdit() const { return find_; }
    QLineEdit* ReplaceEdit() const { return with_; }
    QCheckBox* MatchCase() const { return matchCase_; }
    QRadioButton* Up() const { return up_; }
    QPushButton* FindNextButton() const { return findNext_; }
    QPushButton* ReplaceButton() const { return replace_; }
    QPushButton* ReplaceAllButton() const { return replaceAll_; }

 private:
    void Replace(bool all);
    TQelEditModel& edit_;
    QLineEdit* find_;
    QLineEdit* with_;
    QCheckBox* matchCase_;
    QRadioButton* up_;
    QRadioButton* down_;
    QPushButton* findNext_;
    QPushButton* replace_;
    QPushButton* replaceAll_;
};

}  // namespace shell
