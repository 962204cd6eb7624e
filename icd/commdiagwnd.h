// "ICD Serial Tests", a thin form over TCommDiagModel, shown modally by the
// "+T" run of the program.
#pragma once

#include <QDialog>

#include "icd/commdiagwnd_model.h"

class QPlainTextEdit;
class QSpinBox;

namespace icd {

class Tcommdiagwnd final : public QDialog, public TCommDiagModel {
 public:
    explicit Tcommdiagwnd(QWidget* parent = nullptr);

    void reject() override;

 protected:
    void ViewChanged() override;
    void Pause(int ms) override;
    void ProcessMessages() override;
    bool ChooseSaveFile(std::filesystem::path& file) override;

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

 private:
    QSpinBox* spin_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
};

}  // namespace icd
