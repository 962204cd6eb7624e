// The PIC Wizard ("New project"), made once at start-up and kept for the
// life of the program, so that its settings carry from one use to the next.
// The window shows the pages of TPicWizard (qelwizard_model.h): each widget
// is bound to its field, and every handler is the model's routine.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "ide/wizards/qelwizard_model.h"

class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableView;
class QComboBox;

namespace fuseselection {
class TOtherFusesFrame;
}

namespace wizards {

class TWizardBinder;

class Tfqelwizard final : public QDialog {
 public:
    // iniFilePath: where the code style is kept (qel.ini by default).
    explicit Tfqelwizard(QWidget* parent = nullptr, std::function<std::string()> iniFilePath = {});
    // Keeps the code style in qel.ini.
    ~Tfqelwizard() override;

    // The form made at start-up; nullptr before and after.
    static Tfqelwizard* Instance();

    TPicWizard& Model() { return model_; }
    // A run of the wizard (RunPicWizard of the model) with this window.
    void Run(std::string& cFile, std::string& hFile, const std::string& includeDirs);
    // Shows the model's state in every control.
    void ShowModel();

    QPushButton* OKBtn() const { return okBtn_; }
    QPushButton* CancelBtn() const { return cancelBtn_; }
    QPushButton* HelpBtn() const { return helpBtn_; }
    QPushButton* np_view() const { return npView_; }
    QTabBar* TabSet() const { return tabSet_; }
    QStackedWidget* Notebook() const { return notebook_; }
    QTableView* pintable() const { return pintable_; }
    // "More Options" of the Other page's PWM settings.
    QPushButton* ccp1new() const { return ccp1new_; }
    fuseselection::TOtherFusesFrame* OtherFusesFrame1() const { return fuses_; }

 protected:
    // OK closes the wizard only once the run's OK has written the project;
    // else the wizard stays open with every entry, showing the page of a
    // field that cannot be written.
    void accept() override;

 private:
    QWidget* GeneralPage();
    QWidget* TimersPage();
    QWidget* FerixTimersPage();
    QWidget* DriversPage();
    QWidget* IoPinsPage();
    QWidget* CommunicationsPage();
    QWidget* SpiLcdPage();
    QWidget* AnalogPage();
    QWidget* OtherPage();
    QWidget* InterruptsPage();
    QWidget* VoltagePage();
    QWidget* OscillatorPage();
    QWidget* HeaderFilesPage();
    // Asks for the PWM frequency and offers the periods for it.
    void ccp1newClick();
    void TabSetClick(int index);
    void np_viewClick();

    TPicWizard model_;
    // The OK of the run under way; none outside a run.
    TWizardOk ok_;
    TWizardBinder* binder_;
    QPushButton* okBtn_;
    QPushButton* cancelBtn_;
    QPushButton* helpBtn_;
    QPushButton* npView_;
    QTabBar* tabSet_;
    QStackedWidget* notebook_;
    QTableView* pintable_ = nullptr;
    QPushButton* ccp1new_ = nullptr;
    fuseselection::TOtherFusesFrame* fuses_ = nullptr;
};

// On OK writes <name>.c, <name>.h and the project file and returns the two
// file names; both are empty when the wizard is cancelled. Runs the form
// made at start-up, or one made for the call when there is none.
void RunPicWizard(std::string& cFile, std::string& hFile, const std::string& includeDirs);

}  // namespace wizards
