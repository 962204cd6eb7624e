// The "Firmware Message" shown at start after connecting to one of the
// maker's ICDs whose PIC16 and PIC18 firmware are separate. It must be read
// for eight seconds before it closes, unless the user turns it off.
#pragma once

#include <QDialog>
#include <QTimer>

#include "icd/splitfwwnd_model.h"

class QCheckBox;

namespace icd {

class Tsplitfwwnd final : public QDialog {
 public:
    explicit Tsplitfwwnd(QWidget* parent = nullptr);

    // Shows the notice modally when it is due and stores the user's choice;
    // true when it was shown.
    bool ShowIfNeeded();

    const TSplitFwModel& Model() const { return model_; }

 protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

 private:
    void StartTimer();
    void TryClose();

    TSplitFwModel model_;
    QTimer timer_;
    QCheckBox* showOnStartup_;
};

}  // namespace icd
