// The Debug Configure window: the installed debuggers in a drop-down list,
// the option grid of the IDE's and the chosen debugger's options with the
// selected option's hint under it, "Apply" and abort, and the buttons for
// debug profiles, a target reload and the ICD control program. The options
// are the session's (udebugformconfigure_model.h); the commands that reach
// the driver are the session's too.
#pragma once

#include <vector>

#include "ide/debugger/udebugbase.h"
#include "ide/debugger/udebugformconfigure_model.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace debugger {

class TDebugFormConfigure final : public TDebugDockForm {
 public:
    TDebugFormConfigure(QWidget* parent, TDbgFormModel& session);
    ~TDebugFormConfigure() override;

    TDebugFormConfigureModel& Model() { return session_.Configure(); }
    QComboBox* DebuggerList() const { return cfdebugger_; }
    QTableWidget* Grid() const { return cfparams_; }
    QPlainTextEdit* Hint() const { return cfhint_; }
    QPushButton* ApplyButton() const { return apply_; }
    QPushButton* AbortButton() const { return abort_; }
    QToolButton* LoadProfileButton() const { return load_; }
    QToolButton* SaveProfileButton() const { return save_; }
    QToolButton* ReloadButton() const { return reload_; }
    QToolButton* IcdProgramButton() const { return icd_; }
    // The editor of grid item index (a combo box or a line edit; a
    // read-only item has none).
    QWidget* ItemEditor(int index) const;

    bool Started() override;
    void Stopped() override;
    void RefreshData() override {}
    // Shows the model: the list, the grid's items and the buttons.
    void ShowModel();

    // The profile buttons: a file chosen, then the session's profile call.
    void LoadProfileClick();
    void SaveProfileClick();

 private:
    void BuildGrid();
    void ShowHint(int index);
    bool eventFilter(QObject* watched, QEvent* event) override;

    TDbgFormModel& session_;
    QToolButton* load_;
    QToolButton* save_;
    QToolButton* reload_;
    QToolButton* icd_;
    QComboBox* cfdebugger_;
    QTableWidget* cfparams_;
    QPlainTextEdit* cfhint_;
    QPushButton* apply_;
    QPushButton* abort_;
    // What the grid was built from: captions, kinds and read-only marks.
    std::vector<TOptionItem> shown_;
    bool showing_ = false;
};

}  // namespace debugger
