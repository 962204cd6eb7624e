// The "Enter Number" dialog: a prompt and a whole-number field.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace fnpnumericedit {
class TFnpNumericEdit;
}

namespace wizards {

class TFenternumber final : public QDialog {
 public:
    explicit TFenternumber(QWidget* parent = nullptr);

    QLabel* Prompt() const { return prompt_; }
    fnpnumericedit::TFnpNumericEdit* Number() const { return number_; }
    QPushButton* OkButton() const { return bitBtn1_; }

 private:
    QLabel* prompt_;
    fnpnumericedit::TFnpNumericEdit* number_;
    QPushButton* bitBtn1_;
};

// Asks for a whole number under prompt and returns the field's value,
// rounded to the nearest integer (halves to even), however the dialog was
// closed.
int enter_number(const std::string& prompt, QWidget* parent = nullptr);

}  // namespace wizards
