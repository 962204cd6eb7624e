// The Data EE window: the target's data EEPROM as a table of hexadecimal
// bytes (8 or 16 a row by the window's width), changed bytes in red, one
// byte at a time editable while the target is halted; "Refresh" reads it
// again, "Auto Read" reads it at the first halt of a session. A device
// without EEPROM shows only a note.
#pragma once

#include <memory>

#include "ide/debugger/udebugbase.h"
#include "ide/debugger/udebugformdataee_model.h"

class QCheckBox;
class QPlainTextEdit;
class QTableView;
class QToolButton;

namespace debugger {

class TEeTableModel;

class TDebugFormDataEE final : public TDebugDockForm {
 public:
    TDebugFormDataEE(QWidget* parent, TDbgFormModel& session);
    ~TDebugFormDataEE() override;

    TDebugFormDataEEModel& Model() { return model_; }
    QTableView* Table() const { return eetable_; }
    QToolButton* RefreshButton() const { return refresh_; }
    QCheckBox* AutoReadBox() const { return autoRead_; }
    QPlainTextEdit* Memo() const { return memo_; }
    QWidget* Panel() const { return panel_; }

    void SetSize(int size);
    bool ReadAll(bool force);

    bool Started() override;
    void RefreshData() override;
    bool LoadSettings(const platform::TIniFile& ini) override;
    bool SaveSettings(platform::TIniFile& ini) override;

 protected:
    void resizeEvent(QResizeEvent* event) override;

 private:
    void ShowSize();

    TDebugFormDataEEModel model_;
    QWidget* panel_;
    QToolButton* refresh_;
    QCheckBox* autoRead_;
    QTableView* eetable_;
    QPlainTextEdit* memo_;
    std::unique_ptr<TEeTableModel> table_;
};

}  // namespace debugger
