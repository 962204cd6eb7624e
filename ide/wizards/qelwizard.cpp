#include "ide/wizards/qelwizard.h"

namespace wizards {

Tfqelwizard::Tfqelwizard(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fqelwizard"));
    setWindowTitle(QStringLiteral("New project"));
}

void RunPicWizard(std::string& cFile, std::string& hFile, const std::string&) {
    cFile.clear();
    hFile.clear();
}

}  // namespace wizards
