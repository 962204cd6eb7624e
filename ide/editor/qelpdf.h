// The "View Data Sheet" dialog: the project's device in the device-name
// combo, the other PDFs of the data sheet folder, and the folder itself.
// The first View opens the device's data sheet, the second the chosen PDF.
// A thin form over TfqelpdfModel.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "ide/editor/qelpdf_model.h"

class QComboBox;
class QLineEdit;

namespace myhtcombou {
class TMyHtComboPic;
}

namespace editor {

class Tfqelpdf final : public QDialog {
 public:
    // model reads and writes iniFile; the default data sheet folder lies in
    // baseDir.
    Tfqelpdf(const std::string& iniFile, const std::string& baseDir, QWidget* parent = nullptr);
    TfqelpdfModel& Model() { return model_; }
    // Reads the project's device and the settings and shows them.
    void Load(const std::string& projectFile, bool includeSx);
    // Loads, shows the dialog modally and opens what its View buttons ask
    // for once it has closed.
    void Run(const std::string& projectFile, bool includeSx);

 private:
    void ShowOtherPdfs();
    void PathEdited();
    void Browse();
    void View(int result);

    TfqelpdfModel model_;
    myhtcombou::TMyHtComboPic* target_;
    QComboBox* otherlist_;
    QLineEdit* path_;
};

// Opens a document with the desktop's program for it; false when nothing
// opened it.
bool OpenWithDesktop(const std::string& file);

// The dialog for the device of projectFile's [PROJECT] Processor, with the
// SX devices listed when includeSx; opens what a View button asks for.
void ShowDataSheet(const std::string& projectFile, bool includeSx, QWidget* parent = nullptr);

}  // namespace editor
