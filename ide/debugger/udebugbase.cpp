#include "ide/debugger/udebugbase.h"

#include <QCoreApplication>
#include <QEvent>
#include <functional>

#include "ide/shell/dockinglib.h"

namespace debugger {

namespace {

constexpr auto kRefreshEvent = static_cast<QEvent::Type>(DebugRefreshMessage);
static_assert(DebugRefreshMessage >= QEvent::User && DebugRefreshMessage <= QEvent::MaxUser);

}  // namespace

TDebugDockForm::TDebugDockForm(QWidget* parent, const QString& name, const QString& caption)
    : TDockForm(parent, name, caption) {}

void TDebugDockForm::CreateDocked(IDebugSession& session, shell::TDockForm& debugWindow,
                                  shell::TDockingLib& lib) {
    session_ = &session;
    debugWindow_ = &debugWindow;
    TDockForm::CreateDocked(lib);
    OnDockShow = [this](const shell::TDockSender&) { PostRefresh(); };
}

void TDebugDockForm::PostRefresh() {
    if (session_ == nullptr || !session_->IsHalted() || refreshPosted_) return;
    refreshPosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(kRefreshEvent));
}

bool TDebugDockForm::event(QEvent* event) {
    if (event->type() == kRefreshEvent) {
        refreshPosted_ = false;
        // The session may have ended or the target run on while it waited.
        if (session_ != nullptr && session_->DriverLoaded() && session_->IsHalted()) {
            RefreshData();
            return true;
        }
    }
    return TDockForm::event(event);
}

shell::TDockSiteModel* TDebugDockForm::DebugPages() const {
    const shell::TDockingLibModel* lib = DockingLib();
    if (lib == nullptr || debugWindow_ == nullptr) return nullptr;
    const shell::TDockFormModel* owner = debugWindow_.data();
    for (const auto& site : lib->CustomSites())
        if (site->OwnerForm() == owner && site->tag == kDebugPagesTag) return site.get();
    return nullptr;
}

bool TDebugDockForm::InDebugPages() const {
    const shell::TDockSiteModel* site = HostDockSite();
    return site != nullptr && site == DebugPages();
}

bool TDebugDockForm::ShowInHost() {
    shell::TDockingLibModel* lib = DockingLib();
    if (lib == nullptr || !InDebugPages()) return false;
    // Wherever the Debug window is docked: its panel opened, its host shown.
    lib->ShowDockForm(*debugWindow_);
    lib->SetVisible(*this, true);
    lib->SetActivePage(*HostDockSite(), this);
    return true;
}

bool TDebugDockForm::RestoreCustomDock(int, int, int, int, int tag, bool visible) {
    shell::TDockingLibModel* lib = DockingLib();
    shell::TDockSiteModel* pages = DebugPages();
    if (tag != kDebugPagesTag || lib == nullptr || pages == nullptr) return false;
    // A window on a page hosts no other window.
    dockSite = false;
    lib->ManualDock(*this, *pages);
    lib->SetVisible(*this, visible);
    return true;
}

void TDebugDockForm::EnableControls(bool enable) {
    // Our caption bar stands for the window's frame and stays usable, so a
    // stopped window can still be moved and closed; the contents follow the
    // session. Each control is set itself, so Started also enables what a
    // window had switched off on its own.
    std::function<void(QWidget&)> set = [&](QWidget& w) {
        for (QObject* child : w.children())
            if (auto* c = qobject_cast<QWidget*>(child); c != nullptr && !c->isWindow()) set(*c);
        w.setEnabled(enable);
    };
    if (QWidget* contents = widget()) set(*contents);
}

bool TDebugDockForm::IsShowing() const {
    if (InDebugPages()) return debugWindow_->Visible() && Visible();
    const shell::TDockingLibModel* lib = DockingLib();
    return lib != nullptr ? lib->IsDockFormVisible(*this) : isVisible();
}

bool TDebugDockForm::ShowingForRefresh() const {
    if (!IsShowing()) return false;
    const shell::TDockSiteModel* site = HostDockSite();
    return site == nullptr || !site->IsPages() || site->ActivePage() == this;
}

void TDebugDockForm::RefreshData() {}

bool TDebugDockForm::Started() {
    EnableControls(true);
    return true;
}

void TDebugDockForm::Stopped() { EnableControls(false); }

bool TDebugDockForm::LoadSettings(const platform::TIniFile&) { return true; }

bool TDebugDockForm::SaveSettings(platform::TIniFile&) { return true; }

}  // namespace debugger
