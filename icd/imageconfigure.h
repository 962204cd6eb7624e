// The display configuration dialog "Configure": the background picture
// with its "Browse..." chooser and the "Targets Supported Message" group,
// a thin form over TImageConfigureModel.
#pragma once

#include <QDialog>

#include "icd/imageconfigure_model.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace icd {

class Timageconfigure final : public QDialog, public TImageConfigureModel {
 public:
    explicit Timageconfigure(QWidget* parent = nullptr);

    // Takes the target state's values and shows the dialog modally; true
    // when it closed with OK.
    bool Execute();

 protected:
    void ViewChanged() override;
    void done(int result) override;

 private:
    void ReadFields();
    void FollowVisible();

    QLineEdit* image_;
    QCheckBox* visible_;
    QLineEdit* text_;
    QSpinBox* x_;
    QSpinBox* y_;
};

}  // namespace icd
