// The Documentation Description window ("Documentation Description") of the
// project tree, made once at start-up and shown for each document added.
#pragma once

#include <QDialog>

#include "ide/shell/qelgetdocdesc_model.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace shell {

class Tfqelgetdocdesc final : public QDialog {
 public:
    explicit Tfqelgetdocdesc(QWidget* parent = nullptr);

    // Shows the model's values modally; on OK they take what the window
    // shows. False when it was closed another way.
    bool Run(TDocDescModel& model);

    QLineEdit* Desc() const { return desc_; }
    QLineEdit* ExeName() const { return exename_; }
    QPushButton* Browse() const { return browse_; }
    QPushButton* Ok() const { return ok_; }
    // 0 "IDE (text file)", 1 "System default", 2 "Specify Program".
    QRadioButton* OpenWith(int index) const;

 private:
    void ShowProgram();

    TDocDescModel shown_;
    QLineEdit* desc_;
    QButtonGroup* openwith_;
    QLineEdit* exename_;
    QPushButton* browse_;
    QPushButton* ok_;
};

// Runs window, or a window of its own when there is none.
TDocDescShow QtDocumentDialog(Tfqelgetdocdesc* window);

}  // namespace shell
