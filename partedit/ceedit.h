// "Edit Device" and the form it shares with "Edit 24 bit Device": the
// device's property sheet, its fuse keyword table, RAM map or bank flags,
// port pins, errata and interrupts over one edit model (ceedit_model.h).
// Created once and reused for every record.
#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "partedit/ceedit_model.h"

class QAbstractTableModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;

namespace cegrid {
class TInspectorView;
}

namespace partedit {

class TDeviceEditForm : public QDialog {
 public:
    ~TDeviceEditForm() override;

    // The "ICD" list: entry k names ICD style k.
    void SetIcdStyleNames(std::vector<std::string> names) {
        model_.SetIcdStyleNames(std::move(names));
    }
    TDeviceEditModel& Model() { return model_; }

 protected:
    TDeviceEditForm(TEditorKind kind, const QString& caption, int gridCaption, int gridValue,
                    QWidget* parent);
    // Shows the record modally and saves it on "Save". False, with the form
    // not shown, when the record is not in the database. resultName is the
    // record's name (the form does not rename).
    bool Edit(const std::string& name, std::string& resultName);

 private:
    void Fill();
    void Save();
    void OpcodeClicked(int op);
    void EndTableEdits();

    TDeviceEditModel model_;
    QLabel* deviceName_ = nullptr;
    std::array<QRadioButton*, 6> opcode_{};
    cegrid::TInspectorView* grid_ = nullptr;
    QTableView* fuseTable_ = nullptr;
    QTableView* ramTable_ = nullptr;
    QTableView* bankTable_ = nullptr;
    QStackedWidget* ramPlace_ = nullptr;
    QLabel* ramNote_ = nullptr;
    std::unique_ptr<QAbstractTableModel> fuseModel_, ramModel_, bankModel_;
    std::array<QLineEdit*, TDeviceEditModel::kPorts> ports_{};
    QCheckBox* obsolete_ = nullptr;
    QListWidget* errata_ = nullptr;
    QListWidget* interrupts_ = nullptr;
    QLabel* changed_ = nullptr;
    QLabel* created_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* quit_ = nullptr;
};

// "Edit Device": the 8-bit families and any device the 24-bit form does
// not take.
class Tedit_device final : public TDeviceEditForm {
 public:
    explicit Tedit_device(QWidget* parent = nullptr);
    bool EditDevice(const std::string& name, std::string& resultName) {
        return Edit(name, resultName);
    }
};

}  // namespace partedit
