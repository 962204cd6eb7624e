#include "ide/editor/qelprgm.h"

namespace editor {

Tfqelprgm::Tfqelprgm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fqelprgm"));
    setWindowTitle(QStringLiteral("Device Programmer/Debugger Options"));
}

}  // namespace editor
