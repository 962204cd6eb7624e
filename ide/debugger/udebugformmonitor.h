// The Monitor window: a terminal on the target's user stream in a black
// window with a white fixed font.
#pragma once

#include <QPlainTextEdit>

#include "ide/debugger/udebugbase.h"
#include "ide/debugger/udebugformmonitor_model.h"

namespace debugger {

// The terminal: keys go to the model first; what it does not take is
// ordinary typing.
class TMonitorEdit final : public QPlainTextEdit {
 public:
    explicit TMonitorEdit(TDebugFormMonitorModel& model);

 protected:
    void keyPressEvent(QKeyEvent* event) override;

 private:
    TDebugFormMonitorModel& model_;
};

class TDebugFormMonitor final : public TDebugDockForm {
 public:
    TDebugFormMonitor(QWidget* parent, TDbgFormModel& session);
    ~TDebugFormMonitor() override;

    TDebugFormMonitorModel& Model() { return model_; }
    TMonitorEdit* Editor() const { return editor_; }
    void SetFontSize(int size);

    bool Started() override;
    // The text stays across halts.
    void RefreshData() override {}

 private:
    void ShowText();
    TDebugFormMonitorModel model_;
    TMonitorEdit* editor_;
    bool showing_ = false;
};

}  // namespace debugger
