// The Breaks window: the session's breakpoints, one line each ("ADDR
// file:line"), with "Add" (at the caret) and "Delete" (the selected one); a
// double click shows the breakpoint's line. The list is the model's
// (udebugformbreaks_model.h).
#pragma once

#include "ide/debugger/udebugbase.h"
#include "ide/debugger/udebugformbreaks_model.h"

class QListWidget;
class QToolButton;

namespace debugger {

class TDebugFormBreaks final : public TDebugDockForm {
 public:
    TDebugFormBreaks(QWidget* parent, TDbgFormModel& session, TDebugShell& shell);
    ~TDebugFormBreaks() override;

    TDebugFormBreaksModel& Model() { return breaks_; }
    QListWidget* List() const { return list_; }
    QToolButton* AddButton() const { return add_; }
    QToolButton* DeleteButton() const { return delete_; }

    bool Started() override;
    void Stopped() override;
    bool LoadSettings(const platform::TIniFile& ini) override;
    bool SaveSettings(platform::TIniFile& ini) override;

 private:
    void ShowList();

    TDebugFormBreaksModel breaks_;
    QListWidget* list_;
    QToolButton* add_;
    QToolButton* delete_;
};

}  // namespace debugger
