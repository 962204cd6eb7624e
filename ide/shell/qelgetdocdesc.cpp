#include "ide/shell/qelgetdocdesc.h"

namespace shell {

Tfqelgetdocdesc::Tfqelgetdocdesc(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fqelgetdocdesc"));
    setWindowTitle(QStringLiteral("Documentation Description"));
}

}  // namespace shell
