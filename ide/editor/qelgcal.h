// The "Extract Calibration Data" dialog: the HEX file read back from a
// windowed part, the device, and the include file to write. A thin form over
// TfqelgcalModel.
#pragma once

#include <QDialog>
#include <string>

#include "ide/editor/qelgcal_model.h"

class QButtonGroup;
class QLineEdit;

namespace editor {

class Tfqelgcal final : public QDialog {
 public:
    explicit Tfqelgcal(QWidget* parent = nullptr);
    TfqelgcalModel& Model() { return model_; }

 private:
    void BrowseInput();
    void BrowseOutput();

    TfqelgcalModel model_;
    QLineEdit* inputfile_;
    QLineEdit* outfile_;
    QButtonGroup* device_;
};

// Shows the dialog modally; the include file written, empty when cancelled.
// An OK that fails keeps the dialog open.
std::string ShowCalibrationDialog(QWidget* parent = nullptr);

}  // namespace editor
