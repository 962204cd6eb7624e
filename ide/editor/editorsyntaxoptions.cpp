#include "ide/editor/editorsyntaxoptions.h"

#include <algorithm>

namespace editor {

TFrmEditorProperties::TFrmEditorProperties(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmEditorProperties"));
    setWindowTitle(QStringLiteral("Editor Properties"));
}

void TFrmEditorProperties::LoadSettings(const platform::TIniFile&) {}

void TFrmEditorProperties::GetElementColors(int element, TColorPair& pair) const {
    const TColorTable table = ResolveColorTable(options_.Colors);
    pair = table[static_cast<size_t>(std::clamp(element, 0, static_cast<int>(table.size()) - 1))];
}

}  // namespace editor
