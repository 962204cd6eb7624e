// The setup window "ZUVC Installation": the setup's progress lines above an
// OK button. The first idle moment after it is made runs the setup; it then
// waits modally for OK. Its rules are the model's (zuvcsetup_model.h).
#pragma once

#include <QDialog>

#include "cmdline/zuvcsetup_model.h"

class QListWidget;
class QPushButton;

namespace zuvc {

class Tfzuvcsetup final : public QDialog {
 public:
    Tfzuvcsetup(TSetupPlaces places, const std::vector<std::string>& installedCompilers,
                QWidget* parent = nullptr);

    TZuvcSetupModel& Model() { return model_; }
    QListWidget* ListBox() const { return listBox_; }
    QPushButton* OkButton() const { return ok_; }

    // The whole setup, once; afterwards the window shows modally until OK,
    // which ends the application.
    void SetupIdle();
    bool Done() const { return done_; }

 private:
    TZuvcSetupModel model_;
    QListWidget* listBox_;
    QPushButton* ok_;
    bool done_ = false;
};

}  // namespace zuvc
