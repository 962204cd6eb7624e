// The fuse selection frame of the PIC Wizard's "Fuses" group: the check
// boxes and drop-down lists of TOtherFusesFrameModel, built anew for each
// device.
#pragma once

#include <QFrame>
#include <vector>

#include "ide/wizards/fuseselection_model.h"

namespace fuseselection {

class TOtherFusesFrame final : public QFrame {
 public:
    explicit TOtherFusesFrame(QWidget* parent = nullptr);

    TOtherFusesFrameModel& Model() { return model_; }

    // Replaces the controls with those of record; throws
    // wizards::EWizardFileError when fuses.txt cannot be read (the controls
    // stay as they were).
    void BuildControls(const pc_chipr::TDeviceRecord& record, const std::string& fuseNames);
    void SelectDefaults(const pc_chipr::TDeviceRecord& record, const std::string& fuseNames);
    void SelectFuse(const std::string& name);
    std::string FuseList(bool includeUnchecked) const { return model_.FuseList(includeUnchecked); }

    // The control that shows model control i.
    QWidget* Control(size_t i) const { return controls_.at(i); }

 private:
    // The controls' states from the model.
    void ShowChoices();

    TOtherFusesFrameModel model_;
    std::vector<QWidget*> controls_;
};

}  // namespace fuseselection
