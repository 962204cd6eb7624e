// "Memory Device": edits a record of the memory-device family (serial
// EEPROMs and the like) on the property sheet. Created once and reused.
#pragma once

#include <QDialog>
#include <string>

#include "partedit/ceemem_model.h"

class QLabel;
class QPushButton;

namespace cegrid {
class TInspectorView;
}

namespace partedit {

class Tfceemem final : public QDialog {
 public:
    explicit Tfceemem(QWidget* parent = nullptr);
    ~Tfceemem() override;

    // Shows the record named name modally and writes it back on OK.
    // resultName is the record's name. True when the record was saved.
    bool EditMemoryDevice(const std::string& name, std::string& resultName);

    TMemoryEditModel& Model() { return model_; }

 private:
    TMemoryEditModel model_;
    QLabel* deviceName_ = nullptr;
    cegrid::TInspectorView* grid_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace partedit
