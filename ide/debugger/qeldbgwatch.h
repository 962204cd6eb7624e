// The watch dialog "Watch entry": an expression, the variables and
// #defines in scope at the caret to pick from, and the display format.
#pragma once

#include <QDialog>

#include "ide/debugger/udebugformwatches_model.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace debugger {

class Tfqeldbgwatch final : public QDialog {
 public:
    explicit Tfqeldbgwatch(QWidget* parent = nullptr);

    TWatchDialogModel& Model() { return model_; }
    // The model into the controls and back.
    void FromModel();
    void ToModel();

    QLineEdit* watchstring;
    QComboBox* variables;
    QComboBox* defines;
    QToolButton* BitBtn3;
    QToolButton* BitBtn4;
    QRadioButton* format[6];
    QSpinBox* formatplaces;
    QPushButton* BitBtn1;
    QPushButton* CancelButton;

 private:
    void formatClick();
    TWatchDialogModel model_;
};

}  // namespace debugger
