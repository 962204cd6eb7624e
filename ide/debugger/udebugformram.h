// The RAM window: the target's data memory as a table of bytes in
// hexadecimal (udebugformram_model.h holds what it shows), read at every
// halt while "Auto Read" is checked or on "Refresh", one byte at a time
// editable while the target is ready. Unimplemented addresses stay blank;
// a byte the last read changed shows red, the others blue.
//
// For the other debug windows: Model() is the memory source of every watch
// evaluation; pass TDebugFormRAMModel::Reader with &Model() as the context.
#pragma once

#include <QAbstractTableModel>
#include <memory>

#include "ide/debugger/udebugbase.h"
#include "ide/debugger/udebugformram_model.h"

class QCheckBox;
class QTableView;
class QToolButton;

namespace debugger {

// The table over the model: the heading row is the view's own header,
// column 0 the row address, the others the bytes.
class TRamTableModel final : public QAbstractTableModel {
 public:
    explicit TRamTableModel(TDebugFormRAMModel& ram) : ram_(ram) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // The model's shape or contents changed.
    void Reload();

 private:
    TDebugFormRAMModel& ram_;
    int rows_ = -1, columns_ = -1;
};

class TDebugFormRAM final : public TDebugDockForm {
 public:
    TDebugFormRAM(QWidget* parent, TDbgFormModel& session);
    ~TDebugFormRAM() override;

    TDebugFormRAMModel& Model() { return ram_; }
    QTableView* Table() const { return table_; }
    QCheckBox* AutoReadBox() const { return autoRead_; }
    QToolButton* RefreshButton() const { return refresh_; }

    bool Started() override;
    void Stopped() override;
    void RefreshData() override;
    bool LoadSettings(const platform::TIniFile& ini) override;
    bool SaveSettings(platform::TIniFile& ini) override;

 protected:
    void resizeEvent(QResizeEvent* event) override;

 private:
    void ApplyColumns();

    TDebugFormRAMModel ram_;
    std::unique_ptr<TRamTableModel> tableModel_;
    QTableView* table_;
    QCheckBox* autoRead_;
    QToolButton* refresh_;
};

}  // namespace debugger
