// The Eval and RTOS Tasks windows: one expression evaluated on request,
// with its side effects written to the target when asked; the RTOS tasks'
// control blocks and the current task.
#pragma once

#include "ide/debugger/udebugbase.h"
#include "ide/debugger/udebugformeval_model.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace debugger {

class TDebugFormEval final : public TDebugDockForm {
 public:
    TDebugFormEval(QWidget* parent, TDbgFormModel& session);

    TDebugFormEvalModel& Model() { return model_; }
    // "Eval"; the snapshot writer calls it too.
    void Evaluate();

    QGroupBox* evalbx;
    QLineEdit* eexpr;
    QPlainTextEdit* evalue;
    QPushButton* evalbut;
    QCheckBox* esideeffects;

    // A result is computed on request only.
    void RefreshData() override {}
    bool LoadSettings(const platform::TIniFile& ini) override;
    bool SaveSettings(platform::TIniFile& ini) override;

 private:
    TDebugFormEvalModel model_;
};

class TDebugFormTasks final : public TDebugDockForm {
 public:
    TDebugFormTasks(QWidget* parent, TDbgFormModel& session);

    TDebugFormTasksModel& Model() { return model_; }

    QComboBox* taskselection;
    QLabel* ctasklbl;
    QLabel* ctaskvlbl;
    QPlainTextEdit* tasktext;

    bool Started() override;
    void RefreshData() override { model_.TaskSelectionChange(); }

 private:
    void Show();
    TDebugFormTasksModel model_;
    bool filling_ = false;
};

}  // namespace debugger
