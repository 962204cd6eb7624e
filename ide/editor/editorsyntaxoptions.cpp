#include "ide/editor/editorsyntaxoptions.h"

namespace editor {

TFrmEditorProperties::TFrmEditorProperties(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmEditorProperties"));
    setWindowTitle(QStringLiteral("Editor Properties"));
}

void TFrmEditorProperties::LoadSettings(const platform::TIniFile&) {}

}  // namespace editor
