// The ROM window: the program memory of the debugged program one word a
// row (address, word, instruction) in a table, taken from the project's
// .hex file; breakpoint rows in red, the program counter's row on yellow and
// kept in view after each halt; a double click opens the row's source line.
#pragma once

#include <memory>
#include <string>

#include "ide/debugger/udebugbase.h"
#include "ide/debugger/udebugformrom_model.h"

class QTableView;

namespace debugger {

class TRomTableModel;

class TDebugFormROM final : public TDebugDockForm {
 public:
    TDebugFormROM(QWidget* parent, TDbgFormModel& session);
    ~TDebugFormROM() override;

    TDebugFormROMModel& Model() { return model_; }
    QTableView* Table() const { return romtable_; }
    // The Breaks window's list, for the red rows (none: no red rows).
    void SetBreakpoints(const IBreakpointList* breaks);

    // Throws when the file cannot be read or is damaged.
    void LoadHexFile(const std::string& fileName);
    std::string RowText(int row);

    // Repaints and brings the program counter's row into view.
    void RefreshData() override;

 private:
    void romtableDblClick();

    TDbgFormModel& session_;
    TDebugFormROMModel model_;
    QTableView* romtable_;
    std::unique_ptr<TRomTableModel> table_;
};

}  // namespace debugger
