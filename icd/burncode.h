// The modal "Download to Taget Prompt": the value to burn into the chip,
// entered or confirmed by the user before the download.
#pragma once

#include <QDialog>

#include "icd/burncode_model.h"

class QLabel;
class QLineEdit;

namespace icd {

class Tburncode final : public QDialog, public TBurnPrompt {
 public:
    explicit Tburncode(QWidget* parent = nullptr);

    bool Prompt(const std::string& text, const std::string& value, std::string& newValue,
                bool numericOnly) override;
    // "Ok": closes unless a number is wanted and the field holds none.
    void Button1Click();

 private:
    QLabel* label_;
    QLineEdit* edit_;
    bool numericOnly_ = false;
};

}  // namespace icd
