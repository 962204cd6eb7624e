#include "ide/shell/prefer.h"

namespace shell {

Tpreferences::Tpreferences(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("preferences"));
    setWindowTitle(QStringLiteral("File Formats"));
}

}  // namespace shell
