// The Break Log window: which breakpoint logs ("Break:"), whether it does
// ("Log:"), the expressions, and the results with "Clear" and "Save". The
// logic is the model's (udebugformlog_model.h).
#pragma once

#include "ide/debugger/udebugbase.h"
#include "ide/debugger/udebugformlog_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace debugger {

class TDebugFormLog final : public TDebugDockForm {
 public:
    TDebugFormLog(QWidget* parent, TDbgFormModel& session);
    ~TDebugFormLog() override;

    TDebugFormLogModel& Model() { return log_; }
    QCheckBox* LogBox() const { return lgon_; }
    QSpinBox* BreakBox() const { return lgbreak_; }
    QLineEdit* ExpressionEdit() const { return lgexpr_; }
    QPlainTextEdit* Results() const { return results_; }
    QPushButton* ClearButton() const { return clear_; }
    QPushButton* SaveButton() const { return save_; }

    bool Started() override;
    void Stopped() override;
    // "Save": asks for the file, then writes the results.
    void SaveClick();

 private:
    void ShowModel();

    TDebugFormLogModel log_;
    QLabel* loglbl_;
    QCheckBox* lgon_;
    QSpinBox* lgbreak_;
    QLineEdit* lgexpr_;
    QPlainTextEdit* results_;
    QPushButton* clear_;
    QPushButton* save_;
    bool showing_ = false;
};

}  // namespace debugger
