// The dialog behind the driver's warnings: the warning text, "Continue" or
// "Stop", and "Show Warnings", whose unchecking is confirmed first.
#pragma once

#include <QDialog>

#include "icd/xmessagebox.h"

class QCheckBox;
class QPlainTextEdit;

namespace icd {

class Twarningdlg final : public QDialog, public TWarningDialog {
 public:
    explicit Twarningdlg(QWidget* parent = nullptr);

    bool Execute(const std::string& text, const std::string& caption, bool& showWarnings) override;

 private:
    QPlainTextEdit* text_;
    QCheckBox* showWarnings_;
};

}  // namespace icd
