// "Device Selection Tool": the devices of the database that pass a set of
// filters, one row each with a summary of its features (cesel_model.h).
// A dialog of the device list window, or partedit's only window when it is
// started to select a device.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "partedit/cesel_model.h"

class QAbstractTableModel;
class QCheckBox;
class QLabel;
class QRadioButton;
class QTableView;

namespace fnpnumericedit {
class TFnpNumericEdit;
}

namespace partedit {

class Tfcesel final : public QDialog {
 public:
    explicit Tfcesel(QWidget* parent = nullptr);
    ~Tfcesel() override;

    TSelectionModel& Model() { return model_; }
    // Reads the filters from the controls and lists the devices again; only
    // while the form is visible.
    void SIOClick();
    // Opens the record behind a table row (from 1) in its editor.
    void TableDblClick(int row);

    // Opens a device's editor; set by the device list window.
    std::function<void(const std::string& name)> OnEditDevice;

 protected:
    void showEvent(QShowEvent* event) override;

 private:
    // The columns as wide as the widest texts any filter can list, so that
    // no filter moves them.
    void FitColumns();

    TSelectionModel model_;
    std::unique_ptr<QAbstractTableModel> tableModel_;
    QTableView* table_ = nullptr;
    std::array<QCheckBox*, 5> family_{};
    std::array<QRadioButton*, 6> sio_{};
    fnpnumericedit::TFnpNumericEdit* sram_ = nullptr;
    fnpnumericedit::TFnpNumericEdit* srom_ = nullptr;
    std::array<QCheckBox*, 7> features_{};
    QCheckBox* skipRevisions_ = nullptr;
    QCheckBox* skipObsolete_ = nullptr;
    QLabel* selected_ = nullptr;
    bool fitted_ = false;
};

}  // namespace partedit
