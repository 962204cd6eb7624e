// The PIC Wizard ("New project"), made once at start-up. Until its pages are
// built it writes nothing: the wizard answers as cancelled.
#pragma once

#include <QDialog>
#include <string>

namespace wizards {

class Tfqelwizard final : public QDialog {
 public:
    explicit Tfqelwizard(QWidget* parent = nullptr);
};

// On OK writes <name>.c, <name>.h and the project file and returns the two
// file names; both are empty when the wizard is cancelled.
void RunPicWizard(std::string& cFile, std::string& hFile, const std::string& includeDirs);

}  // namespace wizards
