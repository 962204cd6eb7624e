// The Watches window: a table of watch expressions and their values at the
// last halt, with the entry row last, the "Add" and "Delete" buttons, its
// pop-up menu and the watch dialog.
#pragma once

#include <functional>

#include "ide/debugger/udebugbase.h"
#include "ide/debugger/udebugformwatches_model.h"

class QAbstractTableModel;
class QLabel;
class QMenu;
class QTableView;
class QToolButton;

namespace debugger {

class Tfqeldbgwatch;
class TZuvTCString;

class TDebugFormWatches final : public TDebugDockForm {
 public:
    TDebugFormWatches(QWidget* parent, TDbgFormModel& session);
    ~TDebugFormWatches() override;

    TDebugFormWatchesModel& Model() { return model_; }
    // Runs the dialog modally; tests answer it.
    std::function<bool(Tfqeldbgwatch&)> ExecDialog;

    void RefreshValues() { model_.RefreshValues(); }
    void AddWatch(const std::string& text) { model_.AddWatch(text); }
    void DeleteWatch(int index) { model_.DeleteWatch(index); }
    void DeleteAll() { model_.DeleteAll(); }
    int WatchCount() const { return model_.WatchCount(); }
    const TWatchElement& Watch(int index) const { return model_.Watch(index); }
    void EnableButtons(bool enable);
    void AddWatchDialog();
    void EditWatchDialog();

    QTableView* watchtable;
    QToolButton* addbut;
    QToolButton* subbut;
    QMenu* PopupMenu1;
    TZuvTCString* ZuvTCString1;  // the values
    TZuvTCString* ZuvTCString2;  // counts and expressions

    void RefreshData() override;
    bool Started() override;
    void Stopped() override;
    bool LoadSettings(const platform::TIniFile& ini) override;
    bool SaveSettings(platform::TIniFile& ini) override;

 protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

 private:
    int ActiveRow() const;
    void Popup(const QPoint& at);
    bool RunDialog(Tfqeldbgwatch& dialog);

    TDbgFormModel& session_;
    TDebugFormWatchesModel model_;
    QAbstractTableModel* table_;
};

}  // namespace debugger
