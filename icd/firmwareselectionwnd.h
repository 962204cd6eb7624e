// The "Update Firmware" window: the latest compatible versions, every other
// compatible version in a list, any other file with its description, and
// Microchip's MPLAB firmware; a thin form over TFirmwareSelectionModel.
#pragma once

#include <QDialog>
#include <QTimer>

#include "icd/firmwareselectionwnd_model.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace icd {

class Tfirmwareselectionwnd final : public QDialog, public TFirmwareSelectionModel {
 public:
    // How often the form looks at the description timer.
    static constexpr int kPollMs = 50;

    explicit Tfirmwareselectionwnd(QWidget* parent = nullptr);

 protected:
    bool ShowModal() override;
    bool ExecuteOpenDialog(platform::ui::TFileDialog& dialog) override;
    void ViewChanged() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

 private:
    // Sets the exclusive group's buttons without telling the model.
    static void SetChecked(QButtonGroup* group, int id);

    QGroupBox* radioGroup_;
    QVBoxLayout* radioLayout_;
    QButtonGroup* radioItems_;
    QButtonGroup* buttons_;
    std::array<QRadioButton*, fbCount> button_{};
    QComboBox* combo_;
    QWidget* otherPanel_;
    QLineEdit* edit_;
    QPushButton* browse_;
    QLabel* description_;
    QLabel* noFirmware_;
    QLabel* skipped_;
    QPushButton* ok_;
    QTimer timer_;
};

}  // namespace icd
