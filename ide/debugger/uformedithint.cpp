#include "ide/debugger/uformedithint.h"

namespace debugger {

TFormEditHint::TFormEditHint(QWidget* parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FormEditHint"));
}

}  // namespace debugger
