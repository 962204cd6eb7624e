#include "ide/shell/dockinglib.h"

#include <QApplication>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRubberBand>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>

#include "ide/shell/dockform.h"
#include "ide/shell/dockhosts.h"
#include "ide/shell/mydocktree.h"
#include "platform/inifile.h"
#include "widgets/screenplace.h"

namespace shell {

namespace {

Qt::DockWidgetArea AreaOf(const TDockPanelModel& panel) {
    switch (panel.tag) {
        case kLeftPanelTag:
            return Qt::LeftDockWidgetArea;
        case kBottomPanelTag:
            return Qt::BottomDockWidgetArea;
        default:
            return Qt::RightDockWidgetArea;
    }
}

// Our Horizontal stacks windows, which Qt calls a vertical split.
Qt::Orientation QtSplit(TDockOrientation o) {
    return o == TDockOrientation::Horizontal ? Qt::Vertical : Qt::Horizontal;
}

QRect ToQt(const TDockRect& r) { return QRect(r.left, r.top, r.width, r.height); }
TDockRect FromQt(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

TDockingLib::TDockingLib(QMainWindow& mainForm) : main_(mainForm) {
    main_.setDockNestingEnabled(true);
    model_.SetObserver(this);
    outline_ = new QRubberBand(QRubberBand::Rectangle);
    outline_->setObjectName("DockOutline");
    connect(&main_, &QMainWindow::tabifiedDockWidgetActivated, this, [this](QDockWidget* dock) {
        if (syncing_) return;
        auto* form = dynamic_cast<TDockForm*>(dock);
        if (form == nullptr) return;
        auto it = std::find(forms_.begin(), forms_.end(), form);
        if (it == forms_.end() || form->HostDockSite() == nullptr) return;
        if (form->HostDockSite()->IsPages()) model_.SetActivePage(*form->HostDockSite(), form);
    });
    Sync();
}

TDockingLib::~TDockingLib() {
    model_.SetObserver(nullptr);
    for (auto* form : forms_) {
        form->TitleBar()->onClose = nullptr;
        form->TitleBar()->onDragStart = nullptr;
        form->TitleBar()->onDragMove = nullptr;
        form->TitleBar()->onDragEnd = nullptr;
        // Forms kept by their owner outlive the host windows deleted here.
        if (form->parentWidget() != &main_) {
            form->hide();
            form->setParent(&main_);
        }
    }
    for (auto& [key, window] : hosts_)
        if (window) delete window.data();
    delete outline_;
}

TDockForm* TDockingLib::QtForm(const TDockClientModel* client) const {
    for (auto* f : forms_)
        if (static_cast<const TDockClientModel*>(f) == client) return f;
    return nullptr;
}

void TDockingLib::Register(TDockForm& form) {
    forms_.push_back(&form);
    if (form.parentWidget() != &main_) form.setParent(&main_);
    form.hide();
    TMyDockTree* bar = form.TitleBar();
    // In a panel, a tabbed group's bar stands for its tab host.
    auto grabbed = [this, &form]() -> TDockClientModel* {
        TDockSiteModel* site = form.HostDockSite();
        if (site != nullptr && site->SiteKind() == TDockSiteModel::Kind::PageControl &&
            model_.PanelOf(*site->TabHost()) != nullptr)
            return site->TabHost();
        return &form;
    };
    bar->onClose = [this, &form, grabbed] {
        CaptureGeometry();
        TDockClientModel* client = grabbed();
        if (auto* host = client->AsTabHost())
            model_.CloseTabHost(*host);
        else
            model_.CloseForm(form);
    };
    bar->onDragStart = [this, grabbed](QPoint at) { BeginDrag(*grabbed(), at); };
    bar->onDragMove = [this](QPoint at) { DragMove(at); };
    bar->onDragEnd = [this](QPoint at) { DragDrop(at); };
    model_.CreateDocked(form);
}

void TDockingLib::FormDestroyed(TDockForm& form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), &form), forms_.end());
    places_.erase(&form);
    for (auto& [panel, docks] : panelDocks_)
        docks.erase(std::remove(docks.begin(), docks.end(), &form), docks.end());
    if (dragged_ == &form) {
        dragged_ = nullptr;
        outline_->hide();
    }
    // Out of every host before the model lets go of it, so that no rebuilt
    // splitter or page takes the dying window with it.
    if (form.parentWidget() == &main_) {
        main_.removeDockWidget(&form);
    } else {
        form.hide();
        form.setParent(nullptr);
    }
    model_.Unregister(form);
}

void TDockingLib::ShowPanel(TDockPanelModel& panel, bool show, TDockForm* form) {
    CaptureGeometry();
    model_.ShowPanel(panel, show, form);
}

void TDockingLib::ShowDockForm(TDockForm& form) {
    CaptureGeometry();
    model_.ShowDockForm(form);
}

bool TDockingLib::IsDockFormVisible(TDockForm& form) { return model_.IsDockFormVisible(form); }

void TDockingLib::CloseForm(TDockForm& form) {
    CaptureGeometry();
    model_.CloseForm(form);
}

void TDockingLib::SaveDockForm(platform::TIniFile& ini, TDockForm& form, std::string_view section) {
    CaptureGeometry();
    model_.SaveDockForm(ini, form, section);
}

bool TDockingLib::LoadDockForm(const platform::TIniFile& ini, TDockForm& form,
                               std::string_view section) {
    return model_.LoadDockForm(ini, form, section);
}

void TDockingLib::SavePanels(platform::TIniFile& ini, std::string_view section) {
    CaptureGeometry();
    model_.SavePanels(ini, section);
}

void TDockingLib::LoadPanels(const platform::TIniFile& ini, std::string_view section) {
    model_.LoadPanels(ini, section);
}

void TDockingLib::SetCustomSiteWidget(TDockSiteModel& site, QTabWidget* pages) {
    const bool fresh = pages != nullptr && customPages_[&site] != pages;
    customPages_[&site] = pages;
    if (fresh) {
        // A page the user picks becomes the site's active page, as on a tab
        // host, so that its window is told and the next Sync keeps it.
        connect(pages, &QTabWidget::currentChanged, this, [this, &site, pages](int index) {
            if (syncing_ || index < 0 || customPages_[&site] != pages) return;
            for (auto* c : site.DockClients())
                if (QtForm(c) == pages->widget(index)) model_.SetActivePage(site, c);
        });
    }
    Sync();
}

TTabDockHost* TDockingLib::TabHostWindow(const TTabDockHostModel& host) const {
    auto it = hosts_.find(&host);
    return it == hosts_.end() ? nullptr : static_cast<TTabDockHost*>(it->second.data());
}

TConjoinDockHost* TDockingLib::ConjoinHostWindow(const TConjoinDockHostModel& host) const {
    auto it = hosts_.find(&host);
    return it == hosts_.end() ? nullptr : static_cast<TConjoinDockHost*>(it->second.data());
}

bool TDockingLib::eventFilter(QObject* watched, QEvent* event) {
    if (watched == main_.windowHandle()) {
        if (event->type() == QEvent::Expose && main_.windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { Sync(); });
        }
        return false;
    }
    auto* bar = qobject_cast<QTabBar*>(watched);
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (bar == nullptr || mouse == nullptr) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            if (mouse->button() != Qt::LeftButton) return false;
            const int index = bar->tabAt(mouse->position().toPoint());
            auto* tabs = qobject_cast<QTabWidget*>(bar->parentWidget());
            tabPage_ = nullptr;
            // A tab of a group in a panel carries its dock widget's address,
            // matched against our windows only.
            const auto id =
                index >= 0 && tabs == nullptr ? bar->tabData(index).value<quintptr>() : 0;
            if (index >= 0)
                for (auto* f : forms_)
                    if ((tabs != nullptr && tabs->widget(index) == f) ||
                        (tabs == nullptr &&
                         id == reinterpret_cast<quintptr>(static_cast<QDockWidget*>(f))))
                        tabPage_ = f;
            tabPressed_ = bar;
            tabPressAt_ = mouse->globalPosition().toPoint();
            return false;
        }
        case QEvent::MouseMove: {
            if (bar != tabPressed_ || tabPage_ == nullptr) return false;
            const QPoint at = mouse->globalPosition().toPoint();
            if (dragged_ == nullptr) {
                if ((at - tabPressAt_).manhattanLength() < QApplication::startDragDistance())
                    return false;
                BeginDrag(*tabPage_, tabPressAt_);
            }
            DragMove(at);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (bar != tabPressed_) return false;
            tabPressed_ = nullptr;
            tabPage_ = nullptr;
            if (dragged_ == nullptr) return false;
            // The drop may take the page, and with it this tab bar, away.
            QTimer::singleShot(0, this,
                               [this, at = mouse->globalPosition().toPoint()] { DragDrop(at); });
            return true;
        }
        default:
            return false;
    }
}

void TDockingLib::LayoutChanged() { Sync(); }

void TDockingLib::MessagePosted() {
    if (deliverQueued_) return;
    deliverQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        deliverQueued_ = false;
        model_.DeliverPostedMessages();
    });
}

void TDockingLib::HostFreed(const void* host) {
    auto it = hosts_.find(host);
    if (it == hosts_.end()) return;
    QPointer<TDockHostWindow> window = it->second;
    hosts_.erase(it);
    conjoinShapes_.erase(host);
    applied_.erase(host);
    if (!window) return;
    // The windows on its pages or in its splitters belong to their owners.
    for (auto* form : forms_)
        if (window->isAncestorOf(form)) Detach(*form);
    window->hide();
    window->deleteLater();
}

// The main window's area below its menu and above its status bar.
QRect TDockingLib::DockRegion() const {
    QRect region = main_.rect();
    if (QWidget* menu = main_.menuWidget(); menu != nullptr && menu->isVisible())
        region.setTop(menu->geometry().bottom() + 1);
    if (auto* status = main_.findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
        status != nullptr && status->isVisible())
        region.setBottom(status->geometry().top() - 1);
    return region;
}

QRect TDockingLib::PanelRect(const TDockPanelModel& panel) const {
    const QRect region = DockRegion();
    switch (panel.tag) {
        case kLeftPanelTag:
            return QRect(region.left(), region.top(), panel.width, region.height());
        case kRightPanelTag:
            return QRect(region.right() + 1 - panel.width, region.top(), panel.width,
                         region.height());
        default:
            return QRect(region.left(), region.bottom() + 1 - panel.height, region.width(),
                         panel.height);
    }
}

std::vector<QDockWidget*> TDockingLib::AreaDocks(const TDockPanelModel& panel) const {
    std::vector<QDockWidget*> out;
    for (auto* f : forms_)
        if (f->parentWidget() == &main_ && !f->isFloating() && f->isVisible() &&
            main_.dockWidgetArea(f) == AreaOf(panel))
            out.push_back(f);
    return out;
}

void TDockingLib::CaptureGeometry() {
    if (syncing_) return;
    if (QLayout* layout = main_.layout()) layout->activate();
    const QRect region = DockRegion();
    if (region.width() != model_.MainClientWidth() || region.height() != model_.MainClientHeight())
        model_.SetMainClientSize(region.width(), region.height());
    for (auto* f : forms_) {
        if (!f->isVisible()) continue;
        f->screenOrigin = {f->mapToGlobal(QPoint(0, 0)).x(), f->mapToGlobal(QPoint(0, 0)).y()};
        // A floating window maximised keeps the place it is restored to.
        f->bounds = FromQt(f->isWindow() ? widgets::NormalGeometry(*f) : f->geometry());
        if (f->isWindow()) applied_[f] = f->bounds;
    }
    for (auto& [key, window] : hosts_) {
        if (!window || !window->isVisible()) continue;
        const QRect geometry =
            window->isWindow() ? widgets::NormalGeometry(*window) : window->geometry();
        for (auto* host : model_.TabHosts())
            if (host == key) {
                host->bounds = FromQt(geometry);
                host->screenOrigin = {window->mapToGlobal(QPoint(0, 0)).x(),
                                      window->mapToGlobal(QPoint(0, 0)).y()};
            }
        for (auto* host : model_.ConjoinHosts())
            if (host == key) host->bounds = FromQt(geometry);
        if (window->isWindow()) applied_[key] = FromQt(geometry);
    }
    for (auto* panel : {&LeftPanel(), &BottomPanel(), &RightPanel()}) {
        const auto docks = AreaDocks(*panel);
        if (panel->Size() <= 0 || docks.empty()) continue;
        QRect area;
        for (auto* d : docks) area |= d->geometry();
        // Each window's extent along its split, for the saved arrangement.
        std::function<void(TDockZone&, TDockOrientation)> sizes = [&](TDockZone& z,
                                                                      TDockOrientation parent) {
            if (auto* f = QtForm(z.client); f != nullptr && f->isVisible())
                z.size = parent == TDockOrientation::Horizontal ? f->height() : f->width();
            for (auto& child : z.children) sizes(child, z.orientation);
        };
        sizes(panel->Zones(), TDockOrientation::None);
        // The panel ends where the editor area begins, less the separator.
        int size = panel->Vertical() ? area.width() : area.height();
        if (QWidget* central = main_.centralWidget(); central != nullptr && central->isVisible()) {
            const QRect c = central->geometry();
            const int gap = main_.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent);
            switch (panel->tag) {
                case kLeftPanelTag:
                    size = c.left() - region.left() - gap;
                    break;
                case kRightPanelTag:
                    size = region.right() - c.right() - gap;
                    break;
                default:
                    size = region.bottom() - c.bottom() - gap;
                    break;
            }
        }
        if (size > 0 && size != panel->Size()) {
            panelApplied_[panel] = size;
            model_.SetPanelSize(*panel, size);
        }
    }
}

TDockingLib::TPlace TDockingLib::PlaceOf(const TDockForm& form) const {
    const TDockSiteModel* site = form.HostDockSite();
    if (site == nullptr) return {PlaceKind::Floating, nullptr};
    switch (site->SiteKind()) {
        case TDockSiteModel::Kind::Panel:
            return {PlaceKind::Panel, site};
        case TDockSiteModel::Kind::PageControl: {
            const TTabDockHostModel* host = site->TabHost();
            if (const auto* panel = model_.PanelOf(*host)) return {PlaceKind::Panel, panel};
            return {PlaceKind::Page, site};
        }
        case TDockSiteModel::Kind::Conjoin:
            return {PlaceKind::Split, site};
        case TDockSiteModel::Kind::Custom:
            return {PlaceKind::Page, site};
    }
    return {};
}

// Takes a window out of wherever Qt holds it; it ends hidden on the main window.
void TDockingLib::Detach(TDockForm& form) {
    QWidget* parent = form.parentWidget();
    if (parent == &main_) {
        if (form.isFloating()) form.setFloating(false);
        main_.removeDockWidget(&form);
    } else if (parent != nullptr) {
        for (QWidget* up = parent; up != nullptr; up = up->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
                const int index = tabs->indexOf(&form);
                if (index >= 0) tabs->removeTab(index);
                break;
            }
        form.hide();
        form.setParent(&main_);
    }
    form.hide();
    places_.erase(&form);
}

std::string TDockingLib::PanelSignature(const TDockPanelModel& panel) const {
    std::string s;
    std::function<void(const TDockZone&)> walk = [&](const TDockZone& z) {
        if (z.client != nullptr) {
            s += "(" + std::to_string(reinterpret_cast<uintptr_t>(z.client));
            if (auto* host = z.client->AsTabHost())
                for (auto* page : host->PageControl1().DockClients())
                    s += ":" + std::to_string(reinterpret_cast<uintptr_t>(page));
            s += ")";
        }
        if (!z.children.empty()) {
            s += "[" + std::to_string(static_cast<int>(z.orientation));
            for (const auto& c : z.children) walk(c);
            s += "]";
        }
    };
    walk(panel.Zones());
    return s;
}

std::string TDockingLib::ConjoinSignature(const TConjoinDockHostModel& host) const {
    std::string s;
    std::function<void(const TDockZone&)> walk = [&](const TDockZone& z) {
        if (z.client != nullptr)
            s += "(" + std::to_string(reinterpret_cast<uintptr_t>(z.client)) + ")";
        if (!z.children.empty()) {
            s += "[" + std::to_string(static_cast<int>(z.orientation));
            for (const auto& c : z.children) walk(c);
            s += "]";
        }
    };
    walk(host.Zones());
    return s;
}

void TDockingLib::RebuildPanel(TDockPanelModel& panel) {
    for (QDockWidget* d : panelDocks_[&panel])
        if (auto* f = dynamic_cast<TDockForm*>(d); f != nullptr && f->parentWidget() == &main_)
            main_.removeDockWidget(f);
    std::vector<QDockWidget*> docks;
    const Qt::DockWidgetArea area = AreaOf(panel);
    // The first window of a zone stands for the zone in Qt's splits.
    std::function<TDockForm*(const TDockZone&)> leader = [&](const TDockZone& z) -> TDockForm* {
        if (z.client != nullptr) {
            if (auto* host = z.client->AsTabHost())
                return host->PageControl1().DockClients().empty()
                           ? nullptr
                           : QtForm(host->PageControl1().DockClients().front());
            return QtForm(z.client);
        }
        for (const auto& c : z.children)
            if (auto* f = leader(c)) return f;
        return nullptr;
    };
    auto place = [&](TDockForm* f) {
        if (f->parentWidget() != &main_) Detach(*f);
        if (f->isFloating()) f->setFloating(false);
        docks.push_back(f);
        places_[f] = {PlaceKind::Panel, &panel};
    };
    std::function<void(const TDockZone&, bool)> build = [&](const TDockZone& z, bool placed) {
        TDockForm* first = leader(z);
        if (first == nullptr) return;
        if (!placed) {
            place(first);
            main_.addDockWidget(area, first);
        }
        if (z.client != nullptr) {
            if (auto* host = z.client->AsTabHost()) {
                for (auto* page : host->PageControl1().DockClients())
                    if (auto* f = QtForm(page); f != nullptr && f != first) {
                        place(f);
                        main_.tabifyDockWidget(first, f);
                    }
            }
            return;
        }
        TDockForm* previous = nullptr;
        for (const auto& c : z.children) {
            TDockForm* lead = leader(c);
            if (lead == nullptr) continue;
            if (previous != nullptr) {
                place(lead);
                main_.splitDockWidget(previous, lead, QtSplit(z.orientation));
            }
            previous = lead;
        }
        for (const auto& c : z.children) build(c, true);
    };
    build(panel.Zones(), false);
    panelDocks_[&panel] = docks;
    panelShapes_[&panel] = PanelSignature(panel);
}

void TDockingLib::ApplyPanelSize(TDockPanelModel& panel, bool force) {
    const int size = panel.Size();
    auto it = panelApplied_.find(&panel);
    if (!force && it != panelApplied_.end() && it->second == size) return;
    if (size <= 0) {
        panelApplied_[&panel] = size;
        return;
    }
    // A window that spans the panel across carries its size.
    const TDockZone& root = panel.Zones();
    std::vector<const TDockZone*> candidates;
    if (root.client != nullptr) candidates.push_back(&root);
    const TDockOrientation across =
        panel.Vertical() ? TDockOrientation::Horizontal : TDockOrientation::Vertical;
    if (root.orientation == across)
        for (const auto& c : root.children)
            if (c.client != nullptr) candidates.push_back(&c);
    QList<QDockWidget*> docks;
    QList<int> sizes;
    for (const TDockZone* z : candidates) {
        TDockForm* f = nullptr;
        if (auto* host = z->client->AsTabHost()) {
            for (auto* page : host->PageControl1().DockClients())
                if (auto* q = QtForm(page); q != nullptr && q->isVisibleTo(&main_)) f = q;
        } else {
            f = QtForm(z->client);
        }
        if (f != nullptr && f->isVisibleTo(&main_)) {
            docks << f;
            sizes << size;
            break;
        }
    }
    if (docks.isEmpty()) {
        for (auto* d : panelDocks_[&panel])
            if (d->isVisibleTo(&main_)) {
                docks << d;
                sizes << size;
                break;
            }
    }
    if (docks.isEmpty()) return;
    main_.resizeDocks(docks, sizes, panel.Vertical() ? Qt::Horizontal : Qt::Vertical);
    panelApplied_[&panel] = size;
    if (!force) return;
    // The windows' shares along each split, as the arrangement keeps them.
    std::function<QDockWidget*(const TDockZone&)> shown = [&](const TDockZone& z) -> QDockWidget* {
        if (z.client != nullptr) {
            if (auto* host = z.client->AsTabHost()) {
                for (auto* page : host->PageControl1().DockClients())
                    if (auto* q = QtForm(page); q != nullptr && q->isVisibleTo(&main_)) return q;
                return nullptr;
            }
            auto* f = QtForm(z.client);
            return f != nullptr && f->isVisibleTo(&main_) ? f : nullptr;
        }
        for (const auto& c : z.children)
            if (auto* d = shown(c)) return d;
        return nullptr;
    };
    std::function<void(const TDockZone&)> shares = [&](const TDockZone& z) {
        if (z.children.empty()) return;
        QList<QDockWidget*> along;
        QList<int> extents;
        for (const auto& c : z.children)
            if (auto* d = shown(c); d != nullptr && c.size > 0) {
                along << d;
                extents << c.size;
            }
        if (along.size() > 1) main_.resizeDocks(along, extents, QtSplit(z.orientation));
        for (const auto& c : z.children) shares(c);
    };
    shares(root);
}

void TDockingLib::ShowWindow(QWidget& widget, bool visible) {
    // A floating window shown while the main window is on its way to the
    // screen (its layout is read as it shows) is not kept above it by the
    // window manager: it shows once the main window is exposed.
    if (visible && widget.isWindow() && mainClosed_) {
        widget.hide();
        return;
    }
    QWindow* mainWindow = main_.windowHandle();
    if (visible && widget.isWindow() && main_.isVisible() && mainWindow != nullptr &&
        !mainWindow->isExposed()) {
        widget.hide();
        mainWindow->installEventFilter(this);
        return;
    }
    if (visible && widget.isWindow()) widgets::HoldPlaceWhileMapping(widget);
    widget.setVisible(visible);
}

void TDockingLib::HideFloatingWindows() {
    mainClosed_ = true;
    for (auto* f : forms_)
        if (f->isWindow()) f->hide();
    for (auto& [key, window] : hosts_)
        if (window && window->isWindow()) window->hide();
}

void TDockingLib::ApplyGeometry(QWidget& widget, const void* key, const TDockRect& rect) {
    auto it = applied_.find(key);
    if (it != applied_.end() && it->second == rect) return;
    if (rect.width > 0 && rect.height > 0) {
        QRect place = ToQt(rect);
        // A floating window stands where it was saved or dropped, brought
        // whole onto a screen and cut to it: the monitor it stood on may have
        // gone or been larger. Each place it is given, not only its first:
        // one that floats from its making (the Output window) has had a
        // place before the layout read gives it its own.
        if (widget.isWindow()) place = widgets::PlaceOnScreen(place);
        widget.setGeometry(place);
        // Maximised later, it keeps the place it is restored to.
        if (widget.isWindow())
            widgets::KeepNormalPlace(widget, QRect(widgets::FramePlace(widget), place.size()));
    }
    applied_[key] = rect;
}

void TDockingLib::WireTitleBar(TDockHostWindow& window, TDockClientModel* client,
                               const void* host) {
    TMyDockTree* bar = window.TitleBar();
    window.onClose = [this, host] {
        CaptureGeometry();
        for (auto* h : model_.TabHosts())
            if (h == host) return model_.CloseTabHost(*h);
        for (auto* h : model_.ConjoinHosts())
            if (h == host) return model_.CloseConjoinHost(*h);
    };
    bar->onClose = window.onClose;
    QPointer<TDockHostWindow> guard(&window);
    if (client != nullptr) {
        // A tab host docks like a window.
        bar->onDragStart = [this, client](QPoint at) { BeginDrag(*client, at); };
        bar->onDragMove = [this](QPoint at) { DragMove(at); };
        bar->onDragEnd = [this](QPoint at) { DragDrop(at); };
    } else {
        // A conjoin host only moves.
        auto start = std::make_shared<QPoint>();
        bar->onDragStart = [guard, start](QPoint at) {
            if (guard) *start = at - guard->pos();
        };
        bar->onDragMove = [guard, start](QPoint at) {
            if (guard) guard->move(at - *start);
        };
        bar->onDragEnd = [this](QPoint) { CaptureGeometry(); };
    }
}

void TDockingLib::SyncPages(QTabWidget* pages, const TDockSiteModel& site) {
    if (pages == nullptr) return;
    std::vector<TDockForm*> want;
    for (auto* c : site.DockClients())
        if (auto* f = QtForm(c)) want.push_back(f);
    std::vector<QWidget*> have;
    for (int i = 0; i < pages->count(); ++i) have.push_back(pages->widget(i));
    if (!std::equal(want.begin(), want.end(), have.begin(), have.end())) {
        while (pages->count() > 0) pages->removeTab(0);
        for (auto* f : want) {
            if (f->parentWidget() == &main_) Detach(*f);
            pages->addTab(f, f->windowTitle());
            places_[f] = {PlaceKind::Page, &site};
        }
    }
    for (int i = 0; i < static_cast<int>(want.size()); ++i) {
        want[i]->ShowTitleBar(false, false);
        pages->setTabText(i, want[i]->windowTitle());
        pages->setTabVisible(i, want[i]->Visible());
        if (site.ActivePage() == want[i]) pages->setCurrentIndex(i);
    }
}

void TDockingLib::RebuildConjoin(TConjoinDockHostModel& host, TConjoinDockHost& window) {
    const std::string shape = ConjoinSignature(host);
    if (conjoinShapes_[&host] == shape) return;
    QWidget* area = window.Area();
    // Park the windows, then drop the old splitters.
    for (auto* f : forms_)
        if (area->isAncestorOf(f)) {
            f->hide();
            f->setParent(&main_);
            places_.erase(f);
        }
    for (auto* tabHost : model_.TabHosts())
        if (auto* w = TabHostWindow(*tabHost); w != nullptr && area->isAncestorOf(w)) {
            w->hide();
            w->setParent(&main_);
        }
    for (auto* old : area->findChildren<QSplitter*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    std::function<QWidget*(const TDockZone&, QWidget*)> make = [&](const TDockZone& z,
                                                                   QWidget* parent) -> QWidget* {
        if (z.client != nullptr) {
            if (auto* f = QtForm(z.client)) {
                if (f->parentWidget() == &main_ && !f->isHidden()) Detach(*f);
                if (f->parentWidget() == &main_ && main_.dockWidgetArea(f) != Qt::NoDockWidgetArea)
                    main_.removeDockWidget(f);
                f->setParent(parent);
                f->ShowTitleBar(true, false);
                places_[f] = {PlaceKind::Split, &host};
                return f;
            }
            if (auto* th = z.client->AsTabHost())
                if (auto* w = TabHostWindow(*th)) {
                    w->SetFloatingWindow(false, parent);
                    return w;
                }
            return nullptr;
        }
        auto* split = new QSplitter(QtSplit(z.orientation), parent);
        split->setChildrenCollapsible(false);
        for (const auto& c : z.children)
            if (QWidget* w = make(c, split)) split->addWidget(w);
        return split;
    };
    auto* root = new QSplitter(Qt::Horizontal, area);
    if (QWidget* w = make(host.Zones(), root)) root->addWidget(w);
    area->layout()->addWidget(root);
    conjoinShapes_[&host] = shape;
}

void TDockingLib::SyncHosts() {
    // A window for every host the model has.
    for (auto* host : model_.TabHosts()) {
        if (hosts_.count(host) != 0 && hosts_[host]) continue;
        auto* window = new TTabDockHost(&main_);
        WireTitleBar(*window, host, host);
        QTabWidget* pages = window->PageControl1();
        pages->tabBar()->installEventFilter(this);
        connect(pages, &QTabWidget::currentChanged, this, [this, host](int index) {
            if (syncing_ || index < 0) return;
            const auto& clients = host->PageControl1().DockClients();
            auto* w = TabHostWindow(*host);
            if (w == nullptr) return;
            for (auto* c : clients)
                if (QtForm(c) == w->PageControl1()->widget(index))
                    model_.SetActivePage(host->PageControl1(), c);
        });
        hosts_[host] = window;
    }
    for (auto* host : model_.ConjoinHosts()) {
        if (hosts_.count(host) != 0 && hosts_[host]) continue;
        auto* window = new TConjoinDockHost(&main_);
        WireTitleBar(*window, nullptr, host);
        hosts_[host] = window;
    }
    for (auto* host : model_.TabHosts()) {
        TTabDockHost* window = TabHostWindow(*host);
        const bool inPanel = model_.PanelOf(*host) != nullptr;
        window->TitleBar()->SetCaption(QString::fromStdString(host->Caption()));
        window->setWindowTitle(QString::fromStdString(host->Caption()));
        if (inPanel) {
            window->hide();
            continue;
        }
        SyncPages(window->PageControl1(), host->PageControl1());
        if (host->Floating()) {
            window->SetFloatingWindow(true, &main_);
            ApplyGeometry(*window, host, host->bounds);
        }
        ShowWindow(*window, host->Visible());
    }
    for (auto* host : model_.ConjoinHosts()) {
        TConjoinDockHost* window = ConjoinHostWindow(*host);
        RebuildConjoin(*host, *window);
        window->TitleBar()->SetCaption(QString::fromStdString(host->Caption()));
        window->setWindowTitle(QString::fromStdString(host->Caption()));
        ApplyGeometry(*window, host, host->bounds);
        ShowWindow(*window, host->Visible());
    }
    for (auto& [site, pages] : customPages_) SyncPages(pages, *site);
}

void TDockingLib::Sync() {
    if (syncing_) {
        resync_ = true;
        return;
    }
    syncing_ = true;
    for (int pass = 0; pass < 4; ++pass) {
        resync_ = false;
        // Windows that change their kind of place leave the old one first.
        std::map<const TDockPanelModel*, bool> dirty;
        for (auto* f : forms_) {
            const TPlace want = PlaceOf(*f);
            auto it = places_.find(f);
            const TPlace have = it == places_.end() ? TPlace{} : it->second;
            if (have.kind == PlaceKind::Panel)
                dirty[static_cast<const TDockPanelModel*>(have.container)] |= !(want == have);
            if (want.kind == PlaceKind::Panel)
                dirty[static_cast<const TDockPanelModel*>(want.container)] |= !(want == have);
            if (!(want == have) && have.kind != PlaceKind::None && have.kind != PlaceKind::Panel)
                Detach(*f);
        }
        for (auto* panel : {&LeftPanel(), &BottomPanel(), &RightPanel()}) {
            const bool rebuild = dirty[panel] || panelShapes_[panel] != PanelSignature(*panel);
            if (rebuild) RebuildPanel(*panel);
        }
        for (auto* f : forms_) {
            if (PlaceOf(*f).kind != PlaceKind::Floating) continue;
            if (places_[f].kind != PlaceKind::Floating) {
                if (f->parentWidget() != &main_) Detach(*f);
                if (main_.dockWidgetArea(f) == Qt::NoDockWidgetArea)
                    main_.addDockWidget(Qt::LeftDockWidgetArea, f);
                f->setFloating(true);
                places_[f] = {PlaceKind::Floating, nullptr};
                applied_.erase(f);
            }
            f->ShowTitleBar(true, false);
            ApplyGeometry(*f, f, f->bounds);
            ShowWindow(*f, f->Visible());
        }
        SyncHosts();
        // Windows in the panels: bars, captions, who shows.
        for (auto* panel : {&LeftPanel(), &BottomPanel(), &RightPanel()}) {
            const bool open = panel->width > 0 && panel->height > 0;
            for (auto* c : panel->DockClients()) {
                if (auto* host = c->AsTabHost()) {
                    const QString caption = QString::fromStdString(host->Caption());
                    for (auto* page : host->PageControl1().DockClients())
                        if (auto* f = QtForm(page)) {
                            f->ShowTitleBar(true, !panel->Vertical());
                            f->TitleBar()->SetCaption(caption);
                            f->setVisible(open && host->Visible() && f->Visible());
                        }
                    if (auto* active = QtForm(host->PageControl1().ActivePage());
                        active != nullptr && active->isVisibleTo(&main_))
                        active->raise();
                } else if (auto* f = QtForm(c)) {
                    f->ShowTitleBar(true, !panel->Vertical());
                    f->TitleBar()->SetCaption(f->windowTitle());
                    f->setVisible(open && f->Visible());
                }
            }
            // Shares change with a loaded arrangement or once the panel opens.
            std::string shares = open ? "open" : "shut";
            std::function<void(const TDockZone&)> walk = [&](const TDockZone& z) {
                shares += "," + std::to_string(z.size);
                for (const auto& c : z.children) walk(c);
            };
            walk(panel->Zones());
            const bool sharesChanged = panelShares_[panel] != shares;
            panelShares_[panel] = shares;
            ApplyPanelSize(*panel, dirty[panel] || sharesChanged);
        }
        for (auto* f : forms_)
            if (PlaceOf(*f).kind == PlaceKind::Split) f->setVisible(f->Visible());
        // The tab bars of tabbed groups in the panels let a page be pulled out.
        for (auto* bar : main_.findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
            bar->installEventFilter(this);
        if (!resync_) break;
    }
    syncing_ = false;
}

void TDockingLib::BeginDrag(TDockClientModel& client, QPoint global) {
    CaptureGeometry();
    dragged_ = &client;
    QWidget* widget = QtForm(&client);
    if (auto* host = client.AsTabHost()) {
        if (model_.PanelOf(*host) != nullptr)
            widget = QtForm(host->PageControl1().ActivePage());
        else
            widget = TabHostWindow(*host);
    }
    grabOffset_ = widget != nullptr ? global - widget->mapToGlobal(QPoint(0, 0)) : QPoint();
    grabOffset_.setX(std::clamp(grabOffset_.x(), 0, std::max(0, client.undockWidth - 1)));
    grabOffset_.setY(std::clamp(grabOffset_.y(), 0, std::max(0, client.undockHeight - 1)));
    DragMove(global);
}

void TDockingLib::DragMove(QPoint global) {
    if (dragged_ == nullptr) return;
    const TDropTarget target = FindTarget(global);
    outline_->setGeometry(target.outline);
    outline_->show();
    outline_->raise();
}

void TDockingLib::DragDrop(QPoint global) {
    if (dragged_ == nullptr) return;
    TDockClientModel& client = *dragged_;
    const TDropTarget target = FindTarget(global);
    dragged_ = nullptr;
    outline_->hide();
    switch (target.kind) {
        case TDropTarget::Form:
            model_.CMDockClient(*target.form, client, {target.local.x(), target.local.y()});
            break;
        case TDropTarget::Pages:
            model_.DropOnPages(*target.pages, client);
            break;
        case TDropTarget::Conjoin:
            model_.DropOnConjoin(*target.conjoin, client, target.side, target.near);
            break;
        case TDropTarget::Panel:
            model_.DropOnPanel(*target.panel, client);
            break;
        case TDropTarget::None:
            model_.ManualFloat(client, FromQt(target.outline));
            break;
    }
}

TDockingLib::TDropTarget TDockingLib::FindTarget(QPoint global) {
    TDropTarget t;
    const TDockClientModel* dragged = dragged_;
    const TTabDockHostModel* draggedHost = dragged != nullptr ? dragged->AsTabHost() : nullptr;
    auto ownPage = [&](const TDockClientModel* c) {
        return draggedHost != nullptr && c->HostDockSite() == &draggedHost->PageControl1();
    };
    auto screenRect = [](const QWidget* w) {
        return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    };
    // Nowhere to dock: the client floats where it is dropped.
    auto floating = [&] {
        t = TDropTarget{};
        t.outline = QRect(global - grabOffset_, QSize(std::max(dragged->undockWidth, 50),
                                                      std::max(dragged->undockHeight, 30)));
    };
    auto formTarget = [&](TDockForm* f) -> bool {
        if (static_cast<TDockClientModel*>(f) == dragged || ownPage(f)) return false;
        const QRect r = screenRect(f);
        if (!r.contains(global)) return false;
        const QPoint local = global - r.topLeft();
        if (f->dockSite) {
            f->bounds.width = r.width();
            f->bounds.height = r.height();
            const auto outline = model_.DockOver(*f, *dragged, {local.x(), local.y()});
            // A window that refuses the client offers no outline: it would
            // float there.
            if (!outline) {
                floating();
                return true;
            }
            t.kind = TDropTarget::Form;
            t.form = f;
            t.local = local;
            t.outline = ToQt(*outline).translated(r.topLeft());
            return true;
        }
        TDockSiteModel* site = f->HostDockSite();
        if (site != nullptr && site->IsPages() && model_.PageControl1GetSiteInfo(*site, *dragged) &&
            !(draggedHost != nullptr && site == &draggedHost->PageControl1())) {
            t.kind = TDropTarget::Pages;
            t.pages = site;
            t.outline = r;
            return true;
        }
        return false;
    };
    // Floating windows lie above the main window.
    for (const auto& [key, window] : hosts_) {
        if (!window || !window->isVisible() || !window->isWindow()) continue;
        if (key == draggedHost) continue;
        const QRect r = window->frameGeometry();
        if (!r.contains(global)) continue;
        for (auto* host : model_.TabHosts())
            if (host == key) {
                if (!model_.PageControl1GetSiteInfo(host->PageControl1(), *dragged)) return t;
                t.kind = TDropTarget::Pages;
                t.pages = &host->PageControl1();
                t.outline = screenRect(static_cast<TTabDockHost*>(window.data())->PageControl1());
                return t;
            }
        for (auto* host : model_.ConjoinHosts())
            if (host == key) {
                if (!TDockingLibModel::ConjoinGetSiteInfo(*dragged)) return t;
                t.kind = TDropTarget::Conjoin;
                t.conjoin = host;
                t.side = TDockSide::Right;
                t.outline = r;
                for (auto* c : host->DockClients()) {
                    auto* f = QtForm(c);
                    if (f == nullptr || !f->isVisible() || c == dragged) continue;
                    const QRect fr = screenRect(f);
                    if (!fr.contains(global)) continue;
                    const QPoint local = global - fr.topLeft();
                    const auto at = DockSideAt(fr.width(), fr.height(), {local.x(), local.y()});
                    t.near = c;
                    if (at.side != TDockSide::Client && at.side != TDockSide::None) {
                        t.side = at.side;
                        t.outline = ToQt(at.outline).translated(fr.topLeft());
                    }
                }
                return t;
            }
    }
    for (auto* f : forms_)
        if (f->isWindow() && f->isVisible() && formTarget(f)) return t;
    for (auto* f : forms_)
        if (!f->isWindow() && f->parentWidget() == &main_ && f->isVisible() && formTarget(f))
            return t;
    for (auto* panel : {&model_.LeftPanel(), &model_.RightPanel(), &model_.BottomPanel()}) {
        const QRect r = PanelRect(*panel);
        const QRect influence(
            main_.mapToGlobal(r.topLeft()) - QPoint(kPanelInfluence, kPanelInfluence),
            QSize(r.width() + 2 * kPanelInfluence, r.height() + 2 * kPanelInfluence));
        if (!influence.contains(global)) continue;
        t.kind = TDropTarget::Panel;
        t.panel = panel;
        t.outline =
            ToQt(model_.PanelDockOutline(*panel)).translated(main_.mapToGlobal(r.topLeft()));
        return t;
    }
    floating();
    return t;
}

}  // namespace shell
