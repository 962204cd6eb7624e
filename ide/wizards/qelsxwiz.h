// The SX Wizard ("New project"), made once at start-up and kept for the
// life of the program. The window shows the pages of TSxWizard
// (qelsxwiz_model.h): each widget is bound to its field, and every handler
// is the model's routine.
#pragma once

#include <QDialog>
#include <string>

#include "ide/wizards/qelsxwiz_model.h"

class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableView;

namespace wizards {

class TWizardBinder;

class Tfqelsxwiz final : public QDialog {
 public:
    explicit Tfqelsxwiz(QWidget* parent = nullptr);
    ~Tfqelsxwiz() override;

    // The form made at start-up; nullptr before and after.
    static Tfqelsxwiz* Instance();

    TSxWizard& Model() { return model_; }
    // A run of the wizard (RunSxWizard of the model) with this window.
    void Run(std::string& cFile, std::string& hFile);
    // Shows the model's state in every control.
    void ShowModel();

    QPushButton* OKBtn() const { return okBtn_; }
    QPushButton* CancelBtn() const { return cancelBtn_; }
    QPushButton* RzButton1() const { return viewBtn_; }
    QTabBar* TabSet() const { return tabSet_; }
    QStackedWidget* Notebook() const { return notebook_; }
    QTableView* pintable() const { return pintable_; }

 protected:
    // OK closes the wizard only once the run's OK has written the project;
    // else the wizard stays open with every entry, showing the page of a
    // field that cannot be written.
    void accept() override;

 private:
    QWidget* GeneralPage();
    QWidget* CommunicationsPage();
    QWidget* TimersPage();
    QWidget* OtherPage();
    QWidget* InterruptsPage();
    QWidget* DriversPage();
    QWidget* IoPinsPage();
    QWidget* TimerBox(TSxTimerBox& box, int which);
    void TabSetClick(int index);

    TSxWizard model_;
    // The OK of the run under way; none outside a run.
    TWizardOk ok_;
    TWizardBinder* binder_;
    QPushButton* okBtn_;
    QPushButton* cancelBtn_;
    QPushButton* helpBtn_;
    QPushButton* viewBtn_;
    QTabBar* tabSet_;
    QStackedWidget* notebook_;
    QTableView* pintable_ = nullptr;
};

// On OK writes <name>.c and <name>.h and returns their names; both are
// empty when the wizard is cancelled. Runs the form made at start-up, or
// one made for the call when there is none. A file that cannot be written
// keeps the wizard open, another folder offered.
void RunSxWizard(std::string& cFile, std::string& hFile);

}  // namespace wizards
