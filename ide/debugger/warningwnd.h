// The dialog through which the driver's warnings reach the user: the
// warning's text, "Show Warnings", "Continue" and "Stop".
#pragma once

#include <QDialog>

#include "ide/debugger/warningwnd_model.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace debugger {

class Twarningdlg final : public QDialog, public IWarningDialog {
 public:
    explicit Twarningdlg(QWidget* parent = nullptr);

    TWarningReply Execute(const std::string& caption, const std::string& text) override;

    QPlainTextEdit* Memo() const { return memo_; }
    QCheckBox* ShowWarnings() const { return show_; }
    QPushButton* ContinueButton() const { return continue_; }
    QPushButton* StopButton() const { return stop_; }

 private:
    QPlainTextEdit* memo_;
    QCheckBox* show_;
    QPushButton* continue_;
    QPushButton* stop_;
};

}  // namespace debugger
