// The small "Firmware Selection" window: the compatible images of one
// firmware archive in a list; a thin form over TArchiveSelModel.
#pragma once

#include <QDialog>

#include "icd/archivesel_model.h"

class QComboBox;

namespace icd {

class Tarchivesel final : public QDialog, public TArchiveSelModel {
 public:
    explicit Tarchivesel(QWidget* parent = nullptr);

 protected:
    bool ShowModal() override;
    void ViewChanged() override;

 private:
    QComboBox* combo_;
};

}  // namespace icd
