#include "ide/editor/qeltools.h"

#include <QMainWindow>
#include <QToolBar>

namespace editor {

Tfqeltools::Tfqeltools(QMainWindow& mainWindow, QWidget* parent)
    : QDialog(parent), main_(mainWindow) {
    setObjectName(QStringLiteral("fqeltools"));
    setWindowTitle(QStringLiteral("Customize Window"));
}

QToolBar* Tfqeltools::Toolbar(const std::string& name) const {
    return main_.findChild<QToolBar*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly);
}

void Tfqeltools::BuildToolbars(const platform::TIniFile&) {}

void Tfqeltools::SaveToolbars(platform::TIniFile&) {}

void Tfqeltools::ShowToolbar(bool visible, const std::string& name) {
    if (QToolBar* bar = Toolbar(name)) bar->setVisible(visible);
}

bool Tfqeltools::IsToolbarVisible(const std::string& name) const {
    // Asked before the main window is shown too: the bar's own state counts.
    const QToolBar* bar = Toolbar(name);
    return bar != nullptr && !bar->isHidden();
}

void Tfqeltools::DisableToolbar(const std::string& name, bool disable) {
    if (QToolBar* bar = Toolbar(name)) bar->setEnabled(!disable);
}

}  // namespace editor
