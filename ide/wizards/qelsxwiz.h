// The SX Wizard ("New project"), made once at start-up. Until its pages are
// built it writes nothing: the wizard answers as cancelled.
#pragma once

#include <QDialog>
#include <string>

namespace wizards {

class Tfqelsxwiz final : public QDialog {
 public:
    explicit Tfqelsxwiz(QWidget* parent = nullptr);
};

// On OK writes <name>.c and <name>.h and returns their names; both are
// empty when the wizard is cancelled.
void RunSxWizard(std::string& cFile, std::string& hFile);

}  // namespace wizards
