// The "Start Connection" dialog: the port and baud combos, the line that
// says why the last connection failed, Connect, Check COMM and Abort, a thin
// form over TCntdlgModel.
#pragma once

#include <QDialog>

#include "icd/cntdlg_model.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace icd {

class Tcntdlg final : public QDialog, public TCntdlgModel {
 public:
    // Lists the ports at once, as the dialog is made after the drivers are
    // loaded.
    explicit Tcntdlg(QWidget* parent = nullptr);

 protected:
    bool ShowDialog() override;
    void ViewChanged() override;
    void showEvent(QShowEvent* event) override;

 private:
    QComboBox* comport_;
    QComboBox* baudrate_;
    QLabel* message_;
    QPushButton* connect_;
    QPushButton* checkComm_;
    QPushButton* abort_;
};

}  // namespace icd
