#include "ide/editor/qeldef.h"

namespace editor {

Tfqeldef::Tfqeldef(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fqeldef"));
    setWindowTitle(QStringLiteral("Global Defines"));
}

}  // namespace editor
