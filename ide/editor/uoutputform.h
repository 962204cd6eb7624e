// The Output window ("Output"): a dockable tool window with the compiler
// list and the find list, switched by the "Compiler" and "Find" tabs at its
// bottom, and a pop-up menu on the compiler list. Made by the main window
// and docked through its docking library; qel.ini [OutputForm] keeps its
// place.
#pragma once

#include "ide/editor/uoutputform_model.h"
#include "ide/shell/dockform.h"

class QAction;
class QMenu;
class QTabBar;

namespace editor {

class TErrorList;
class TFindResultsList;

class TOutputForm final : public shell::TDockForm {
 public:
    TOutputForm(QWidget* owner, shell::TDockingLib& docking);
    ~TOutputForm() override;

    // The main window, which opens the rows' files.
    void SetSite(TOutputSite* site);

    TErrorListModel& Errors() { return errors_; }
    TFindResultsModel& FindResults() { return found_; }
    TErrorList* ErrorList() const { return errorList_; }
    TFindResultsList* FindResultsList() const { return findList_; }
    QTabBar* TabSet() const { return tabSet_; }
    QMenu* PopupMenu() const { return popup_; }

    // 0 the compiler list, 1 the find list.
    int ShownTab() const { return shownTab_; }
    void SelectTab(int index);

    // "Find Source Line": only with a selected row.
    void FindSourceLine1Click();
    // "Help on this message".
    void Helponthismessage1Click();

 private:
    TErrorListModel errors_;
    TFindResultsModel found_;
    TErrorList* errorList_;
    TFindResultsList* findList_;
    QTabBar* tabSet_;
    QMenu* popup_;
    int shownTab_ = 0;
};

}  // namespace editor
