#include "ide/wizards/qelsxwiz.h"

namespace wizards {

Tfqelsxwiz::Tfqelsxwiz(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fqelsxwiz"));
    setWindowTitle(QStringLiteral("New project"));
}

void RunSxWizard(std::string& cFile, std::string& hFile) {
    cFile.clear();
    hFile.clear();
}

}  // namespace wizards
