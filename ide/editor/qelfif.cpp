#include "ide/editor/qelfif.h"

namespace editor {

Tfqelfif::Tfqelfif(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fqelfif"));
    setWindowTitle(QStringLiteral("Find in Files"));
}

}  // namespace editor
