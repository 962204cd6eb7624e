// "Write One Word": an address and a value, both hexadecimal, and "Write";
// a thin form over TWriteOneModel, shown modally from the advanced window.
#pragma once

#include <QDialog>

#include "icd/writeone_model.h"

class QLineEdit;
class QPushButton;

namespace icd {

class TWriteOne final : public QDialog, public TWriteOneModel {
 public:
    explicit TWriteOne(TAdvancedCtrlModel& window, QWidget* parent = nullptr);

    // "Write": a text that is no number goes to the program's error box.
    void Button1Click();

 protected:
    void WriteEnabledChanged() override;

 private:
    QLineEdit* addressbox_;
    QLineEdit* valuebox_;
    QPushButton* write_;
};

}  // namespace icd
