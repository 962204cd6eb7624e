// The Peripherals window: a list of the device's peripheral groups and the
// chosen group's registers, bits and decoded bit groups, computed from the
// RAM window's image of target RAM at each halt.
#pragma once

#include "ide/debugger/udebugbase.h"
#include "ide/debugger/udebugformperipherals_model.h"

class QComboBox;
class QPlainTextEdit;

namespace debugger {

class TDebugFormPeripherals final : public TDebugDockForm {
 public:
    TDebugFormPeripherals(QWidget* parent, TDbgFormModel& session);

    TDebugFormPeripheralsModel& Model() { return model_; }
    QComboBox* Selection() const { return prselection_; }
    QPlainTextEdit* Text() const { return periphtext_; }
    // The RAM window whose image is shown (none: nothing is shown).
    void SetRamWindow(IRamWindow* ram) { ram_ = ram; }

    bool Started() override;
    void RefreshData() override;
    bool LoadSettings(const platform::TIniFile& ini) override;
    bool SaveSettings(platform::TIniFile& ini) override;

 private:
    void prselectionChange();
    void FillList();

    TDbgFormModel& session_;
    TDebugFormPeripheralsModel model_;
    IRamWindow* ram_ = nullptr;
    QComboBox* prselection_;
    QPlainTextEdit* periphtext_;
    bool filling_ = false;
};

}  // namespace debugger
