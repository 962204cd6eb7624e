// The "Download" progress window: a percent label, a smooth bar and Cancel,
// above icd's main window while a download runs. It cannot be closed
// while shown; the driver's progress callback drives it.
#pragma once

#include <QDialog>

#include "icd/progressview_model.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace icd {

class Tprogressview final : public QDialog, public TProgressView {
 public:
    explicit Tprogressview(QWidget* parent = nullptr);

 protected:
    void ViewChanged() override;
    void ShowView() override;
    void HideView() override;
    void ProcessMessages() override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

 private:
    QLabel* percent_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

}  // namespace icd
