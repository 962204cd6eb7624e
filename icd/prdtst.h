// "Production Test", a thin form over TPrdTstModel, opened modally by the
// main window's hidden production test key.
#pragma once

#include <QDialog>

#include "icd/prdtst_model.h"

class QLabel;
class QPlainTextEdit;
class QSpinBox;

namespace icd {

class TprdTst final : public QDialog, public TPrdTstModel {
 public:
    explicit TprdTst(QWidget* parent = nullptr);

    void reject() override;

 protected:
    void ViewChanged() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

 private:
    QLabel* model_ = nullptr;
    QSpinBox* spin_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
};

}  // namespace icd
