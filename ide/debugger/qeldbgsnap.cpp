#include "ide/debugger/qeldbgsnap.h"

namespace debugger {

Tfqeldbgsnap::Tfqeldbgsnap(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fqeldbgsnap"));
    setWindowTitle(QStringLiteral("Snapshot of debugger state"));
}

}  // namespace debugger
