// The "Start Connection" dialog: the port and baud combos, Connect, Check
// COMM and Abort, a thin form over TCntdlgModel.
#pragma once

#include <QDialog>

#include "icd/cntdlg_model.h"

class QComboBox;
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
    QPushButton* connect_;
    QPushButton* checkComm_;
    QPushButton* abort_;
};

}  // namespace icd
