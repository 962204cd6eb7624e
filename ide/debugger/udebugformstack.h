// The Stack window: the halted target's call chain as text lines, one
// function a line; a double click opens the source of the function a line
// starts with.
#pragma once

#include "ide/debugger/udebugbase.h"
#include "ide/debugger/udebugformstack_model.h"

class QListWidget;

namespace debugger {

class TDebugFormStack final : public TDebugDockForm {
 public:
    TDebugFormStack(QWidget* parent, TDbgFormModel& session);

    TDebugFormStackModel& Model() { return model_; }
    QListWidget* List() const { return stacklist_; }
    // The RAM window the watch library reads parameters through.
    void SetRamWindow(IRamWindow* ram) { ram_ = ram; }

    void RefreshData() override;

 private:
    void stacklistDblClick();

    TDebugFormStackModel model_;
    IRamWindow* ram_ = nullptr;
    QListWidget* stacklist_;
};

}  // namespace debugger
