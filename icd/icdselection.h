// The "ICD Selection" window: a red warning, the list of ICD units, and
// "Continue" or "Cancel"; a thin form over TIcdSelectionModel.
#pragma once

#include <QDialog>

#include "icd/icdselection_model.h"

class QButtonGroup;

namespace icd {

class Ticdselection final : public QDialog, public TIcdSelectionModel {
 public:
    explicit Ticdselection(QWidget* parent = nullptr);

 protected:
    bool ShowModal() override;
    void ViewChanged() override;

 private:
    QButtonGroup* types_;
};

}  // namespace icd
