// The "Pic16" and "Pic18" frames of the advanced window: one form over
// TPicInterfaceModel, made with its family's row. The signal threads'
// texts and error boxes reach the GUI thread as queued calls, and stopping
// a thread waits in an event loop that keeps delivering them.
#pragma once

#include <QFrame>
#include <array>

#include "icd/picframe_model.h"

class QAbstractButton;

namespace icd {

class TPicI final : public QFrame, public TPicInterfaceModel {
 public:
    TPicI(TAdvancedCtrlModel& window, const TFamilyRow& row, QWidget* parent = nullptr);

    QAbstractButton* Button(TPicButton button) const { return buttons_[button]; }

 protected:
    TThreadSinks Sinks() override;
    void WaitForThread(TSignalThread& thread) override;
    void ButtonsChanged() override;

 private:
    std::array<QAbstractButton*, pbCount> buttons_{};
};

}  // namespace icd
