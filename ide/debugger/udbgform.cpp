#include "ide/debugger/udbgform.h"

#include <QTabWidget>

#include "ide/shell/dockinglib.h"

namespace debugger {

TDbgForm::TDbgForm(QWidget* owner, shell::TDockingLib& docking)
    : shell::TDockForm(owner, QStringLiteral("fqeldebug"), QStringLiteral("Debug")),
      pages_(new QTabWidget(this)) {
    pages_->setObjectName(QStringLiteral("PageControl"));
    setWidget(pages_);
    CreateDocked(docking);
    // Windows dropped on the Debug window become pages of its page control.
    StandardDocking = true;
    auto& site = docking.Model().NewCustomSite(*this, kDebugPagesTag);
    StandardSite = &site;
    docking.SetCustomSiteWidget(site, pages_);
}

void TDbgForm::StopDebugger(bool hide, const std::function<void()>& continuation) {
    if (hide) HideAllWindows();
    if (continuation) continuation();
}

}  // namespace debugger
