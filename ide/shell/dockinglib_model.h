// The docking layout of the IDE's tool windows, without a display: the three
// dock panels of the main window, where every dockable window sits (floating,
// in a panel, on a page of a tab host, side by side in a conjoin host, or in a
// site of its own such as the Debug window's pages), the drop rules, closing,
// showing, captions, and the layout kept in qel.ini. The Qt side
// (dockinglib.h) shows what this model decides and reports what the user does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {
class TIniFile;
}

namespace shell {

struct TDockPoint {
    int x = 0, y = 0;
    bool operator==(const TDockPoint&) const = default;
};

struct TDockRect {
    int left = 0, top = 0, width = 0, height = 0;
    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    // Right and bottom edges excluded.
    bool Contains(TDockPoint p) const {
        return p.x >= left && p.x < Right() && p.y >= top && p.y < Bottom();
    }
    bool operator==(const TDockRect&) const = default;
};

enum class TDockSide { None, Left, Top, Right, Bottom, Client };
// How a window sits beside its neighbours in a site: Horizontal when they are
// stacked (split by a horizontal line), Vertical when side by side.
enum class TDockOrientation { None = 0, Horizontal = 1, Vertical = 2 };
enum class TCloseAction { None, Hide, Free };

constexpr int kLeftPanelTag = 0, kBottomPanelTag = 1, kRightPanelTag = 2;
constexpr int kSplitterSize = 3;
// The window system's coordinates are 16-bit: a stored place or size
// beyond them is damage, and reads as the default.
constexpr int kMaxWindowCoordinate = 32767;
// The qel.ini sections of the IDE's layout: the Output window, the Debug
// window, the Project Tree and the three panels; each debug window uses its
// class name.
constexpr const char* kOutputFormSection = "OutputForm";
constexpr const char* kDebugFormSection = "fqeldebug";
constexpr const char* kProjectTreeSection = "fqelnavigate";
constexpr const char* kDockSitesSection = "Dock Sites";
// A panel takes a drop this many pixels beyond its edges, so a panel of
// width 0 can still be reached.
constexpr int kPanelInfluence = 10;

struct TDockSideAt {
    TDockSide side = TDockSide::None;
    TDockRect outline;  // in the window's client coordinates
};
// The five drop zones of a window's client area of Width x Height.
TDockSideAt DockSideAt(int width, int height, TDockPoint point);

// Numbers of the tab and conjoin hosts, process-wide; 1 at start.
int& TabHostCount();
int& ConjoinHostCount();
void ResetHostCounters();

// Panel layouts travel in qel.ini as two upper-case hex digits per byte.
std::string BytesToHex(const std::vector<uint8_t>& bytes);
// Pairs of hex digits; an odd last digit is ignored; any bad pair empties all.
std::vector<uint8_t> HexToBytes(std::string_view text);
// A value that may be longer than a fixed profile buffer.
std::string ReadLongIniString(const platform::TIniFile& ini, std::string_view section,
                              std::string_view key);

class TDockClientModel;
class TDockFormModel;
class TTabDockHostModel;
class TConjoinDockHostModel;
class TDockPanelModel;
class TDockSiteModel;
class TDockingLibModel;

// A panel's or conjoin host's arrangement: a leaf holds one client, a split
// holds zones stacked (Horizontal) or side by side (Vertical).
struct TDockZone {
    TDockOrientation orientation = TDockOrientation::None;
    TDockClientModel* client = nullptr;
    int size = 0;  // extent along the parent split
    std::vector<TDockZone> children;

    bool Empty() const { return client == nullptr && children.empty(); }
    // Clients of the leaves, first to last.
    std::vector<TDockClientModel*> Leaves() const;
};

// Who raised a show notification: the window itself, or the page control
// whose active page it became.
using TDockSender = std::variant<TDockFormModel*, TDockSiteModel*>;
using TDockNotify = std::function<void(const TDockSender&)>;

// A place windows dock into.
class TDockSiteModel {
 public:
    enum class Kind { Panel, PageControl, Conjoin, Custom };
    explicit TDockSiteModel(Kind kind) : kind_(kind) {}
    virtual ~TDockSiteModel() = default;
    TDockSiteModel(const TDockSiteModel&) = delete;
    TDockSiteModel& operator=(const TDockSiteModel&) = delete;

    Kind SiteKind() const { return kind_; }
    // Pages: a tab host's page control or a custom site.
    bool IsPages() const { return kind_ == Kind::PageControl || kind_ == Kind::Custom; }
    // Docking order; for pages also the page order.
    const std::vector<TDockClientModel*>& DockClients() const { return clients_; }
    int VisibleDockClientCount() const;
    const TDockZone& Zones() const { return zones_; }
    TDockZone& Zones() { return zones_; }
    TDockClientModel* ActivePage() const { return active_; }
    // The tab host that owns this page control, or the form owning a custom site.
    TTabDockHostModel* TabHost() const { return tabHost_; }
    TDockFormModel* OwnerForm() const { return ownerForm_; }

    int tag = 0;
    // Takes drops (its dock-site role); pages of a window's own switch it
    // off while the window handles a press on their tabs.
    bool dockSite = true;

 private:
    friend class TDockingLibModel;
    friend class TTabDockHostModel;
    Kind kind_;
    std::vector<TDockClientModel*> clients_;
    TDockZone zones_;
    TDockClientModel* active_ = nullptr;
    TTabDockHostModel* tabHost_ = nullptr;
    TDockFormModel* ownerForm_ = nullptr;
};

// Something that docks: a dockable window or a tab host.
class TDockClientModel {
 public:
    enum class Kind { Form, TabHost };
    explicit TDockClientModel(Kind kind) : kind_(kind) {}
    virtual ~TDockClientModel() = default;
    TDockClientModel(const TDockClientModel&) = delete;
    TDockClientModel& operator=(const TDockClientModel&) = delete;

    Kind ClientKind() const { return kind_; }
    TDockFormModel* AsForm();
    TTabDockHostModel* AsTabHost();
    const TDockFormModel* AsForm() const;
    const TTabDockHostModel* AsTabHost() const;

    const std::string& Caption() const { return caption_; }
    bool Visible() const { return visible_; }
    // The site it is docked in; none while it floats.
    TDockSiteModel* HostDockSite() const { return host_; }
    bool Floating() const { return host_ == nullptr; }
    TDockOrientation DockOrientation() const { return orientation_; }

    // Floating: its window on the screen. Docked: its place in the site.
    TDockRect bounds;
    // Screen position of its client origin, kept current by the view.
    TDockPoint screenOrigin;
    // Size it floats with after leaving a site.
    int undockWidth = 200, undockHeight = 200;
    int tag = 0;

 protected:
    friend class TDockingLibModel;
    std::string caption_;
    bool visible_ = false;
    TDockSiteModel* host_ = nullptr;
    TDockOrientation orientation_ = TDockOrientation::None;

 private:
    Kind kind_;
};

// The base of every dockable tool window.
class TDockFormModel : public TDockClientModel {
 public:
    // name: the window's object name, which names it in a saved panel layout.
    TDockFormModel(std::string name, std::string caption);
    ~TDockFormModel() override;

    const std::string& Name() const { return name_; }
    void SetCaption(std::string caption);
    TDockingLibModel* DockingLib() const { return lib_; }

    // Takes drops itself (its own dock-site role).
    bool dockSite = false;
    // Drops go to StandardDockClient instead of the side and centre rules.
    bool StandardDocking = false;
    TDockNotify OnDockShow;
    bool constraintsCleared = false;

    virtual void DockFormClose(TCloseAction& action);
    virtual bool RefusesTabDock(const TDockClientModel& dockClient);
    // Its own rule for a client dragged over it, or over a custom site it
    // owns: whether it takes the client at all (every client by default).
    virtual bool AcceptsDockClient(const TDockClientModel& client) const;
    // The outline it offers an accepted client, in its client coordinates;
    // none lets the side and centre zones decide.
    virtual std::optional<TDockRect> OfferedDockRect() const;
    virtual bool ShowInHost();
    virtual bool RestoreCustomDock(int top, int left, int height, int width, int tag, bool visible);
    // The ordinary handling of a drop while StandardDocking is on: into
    // StandardSite when it is set and the client is not there already.
    virtual void StandardDockClient(TDockClientModel& dropped);
    TDockSiteModel* StandardSite = nullptr;

 private:
    friend class TDockingLibModel;
    std::string name_;
    TDockingLibModel* lib_ = nullptr;
};

// A tabbed host: a page control with one page per docked window.
class TTabDockHostModel : public TDockClientModel {
 public:
    TTabDockHostModel();
    TDockSiteModel& PageControl1() { return pageControl_; }
    const TDockSiteModel& PageControl1() const { return pageControl_; }

 private:
    friend class TDockingLibModel;
    TDockSiteModel pageControl_{TDockSiteModel::Kind::PageControl};
};

// A side-by-side host; always floats.
class TConjoinDockHostModel : public TDockSiteModel {
 public:
    TConjoinDockHostModel();
    const std::string& Caption() const { return caption_; }
    bool Visible() const { return visible_; }
    TDockRect bounds;

 private:
    friend class TDockingLibModel;
    std::string caption_ = "ConjoinDockHost";
    bool visible_ = false;
};

// One of the main window's dock panels.
class TDockPanelModel : public TDockSiteModel {
 public:
    explicit TDockPanelModel(int panelTag);
    bool Vertical() const { return tag != kBottomPanelTag; }  // left and right
    const char* PanelName() const;
    // Its size along the docking direction (width, or height for the bottom).
    int Size() const { return Vertical() ? width : height; }

    int width = 0, height = 0;
    // The size it gets back when shown.
    int remembered = 0;
    bool splitterVisible = false;
    // The splitter's x (left, right) or y (bottom), and the bottom panel's top.
    int splitterPos = 0;
    int panelTop = 0;
};

// The view: told when the layout changed and when a close request waits.
class TDockingObserver {
 public:
    virtual ~TDockingObserver() = default;
    virtual void LayoutChanged() = 0;
    virtual void MessagePosted() = 0;
    // A host is about to be freed.
    virtual void HostFreed(const void* host) = 0;
};

class TDockingLibModel {
 public:
    TDockingLibModel();
    ~TDockingLibModel();
    TDockingLibModel(const TDockingLibModel&) = delete;
    TDockingLibModel& operator=(const TDockingLibModel&) = delete;

    void SetObserver(TDockingObserver* observer) { observer_ = observer; }
    void SetMainClientSize(int width, int height);
    int MainClientWidth() const { return mainWidth_; }
    int MainClientHeight() const { return mainHeight_; }

    TDockPanelModel& LeftPanel() { return left_; }
    TDockPanelModel& BottomPanel() { return bottom_; }
    TDockPanelModel& RightPanel() { return right_; }
    TDockPanelModel* PanelByTag(int tag);
    TDockPanelModel* PanelOf(const TDockClientModel& client) const;
    int LeftWidth() const { return left_.remembered; }
    int RightWidth() const { return right_.remembered; }
    int BottomHeight() const { return bottom_.remembered; }

    // Registers a window created docked: dockable, its own dock site,
    // StandardDocking off, no show notification. It starts floating, hidden.
    void CreateDocked(TDockFormModel& form);
    void Unregister(TDockFormModel& form);
    const std::vector<TDockFormModel*>& Forms() const { return forms_; }
    TDockFormModel* FindForm(std::string_view name) const;
    std::vector<TTabDockHostModel*> TabHosts() const;
    std::vector<TConjoinDockHostModel*> ConjoinHosts() const;
    const std::vector<std::unique_ptr<TDockSiteModel>>& CustomSites() const { return custom_; }

    // A tab host made by a drop: ++TabHostCount names its page control.
    TTabDockHostModel& NewTabDockHost();
    // A conjoin host made by a drop: ++ConjoinHostCount names it.
    TConjoinDockHostModel& NewConjoinDockHost();
    // A site of a window's own (the Debug window's pages).
    TDockSiteModel& NewCustomSite(TDockFormModel& owner, int tag);
    TTabDockHostModel* FindTabHost(int tag) const;
    TConjoinDockHostModel* FindConjoinHost(int tag) const;

    // Docking itself: leaves the old site (its undock handler runs), joins
    // the new one at a side of Near (its drop handler runs).
    void ManualDock(TDockClientModel& client, TDockSiteModel& site,
                    TDockSide side = TDockSide::Client, TDockClientModel* near = nullptr);
    void ManualFloat(TDockClientModel& client, TDockRect screen);
    // Floats a client at its client origin with its undocked size.
    void FloatClient(TDockClientModel& client);
    void SetVisible(TDockClientModel& client, bool visible);
    void SetHostVisible(TConjoinDockHostModel& host, bool visible);
    // PageControl1Change: a page became the active one.
    void SetActivePage(TDockSiteModel& pages, TDockClientModel* page);
    void SetPanelSize(TDockPanelModel& panel, int size);
    void SetCaption(TDockClientModel& client, std::string caption);

    void ShowPanel(TDockPanelModel& panel, bool show, TDockFormModel* form = nullptr);
    void ShowDockForm(TDockFormModel& form);
    bool IsDockFormVisible(const TDockFormModel& form) const;

    // Drag and drop. The drop outline of a panel, relative to the panel.
    TDockRect PanelDockOutline(const TDockPanelModel& panel) const;
    static bool PanelGetSiteInfo(const TDockClientModel& client);
    // A window's dock-over: the outline for an accepted client, in its client
    // coordinates (the window's offered rectangle, else the zone's); none
    // when the window refuses the client or the point is outside the zones.
    std::optional<TDockRect> DockOver(const TDockFormModel& target, const TDockClientModel& dragged,
                                      TDockPoint point) const;
    // A client dropped onto a window at point (client coordinates).
    void CMDockClient(TDockFormModel& target, TDockClientModel& dropped, TDockPoint point);
    // Whether pages (a tab host's or a custom site) take client: their
    // dock-site role on, a window not yet on them, and for a custom site
    // one its owner accepts.
    bool PageControl1GetSiteInfo(const TDockSiteModel& pages, const TDockClientModel& client) const;
    static bool ConjoinGetSiteInfo(const TDockClientModel& client);
    // Drops that end on a panel, a page control or a conjoin host.
    void DropOnPanel(TDockPanelModel& panel, TDockClientModel& client);
    void DropOnPages(TDockSiteModel& pages, TDockClientModel& client);
    void DropOnConjoin(TConjoinDockHostModel& host, TDockClientModel& client, TDockSide side,
                       TDockClientModel* near);

    // The close box of a window or host.
    void CloseForm(TDockFormModel& form);
    void CloseTabHost(TTabDockHostModel& host);
    void CloseConjoinHost(TConjoinDockHostModel& host);
    bool HasPostedMessages() const { return !posted_.empty(); }
    // Runs the close requests posted by the handlers, in order.
    void DeliverPostedMessages();

    void UpdateCaption(TTabDockHostModel& host, const TDockClientModel* exclude);
    void UpdateHostCaption(TConjoinDockHostModel& host, const TDockClientModel* exclude);

    void SaveDockForm(platform::TIniFile& ini, TDockFormModel& form, std::string_view section);
    bool LoadDockForm(const platform::TIniFile& ini, TDockFormModel& form,
                      std::string_view section);
    void SavePanels(platform::TIniFile& ini, std::string_view section);
    void LoadPanels(const platform::TIniFile& ini, std::string_view section);

    // A panel's arrangement as our own tagged stream, and back; a stream that
    // is not ours or is damaged gives false and changes nothing.
    std::vector<uint8_t> SavePanelStream(const TDockPanelModel& panel) const;
    bool LoadPanelStream(TDockPanelModel& panel, const std::vector<uint8_t>& stream);

    // The name the saved layout gives a site's kind.
    static const char* SiteClassName(const TDockSiteModel& site);

 private:
    class TChange;
    void Changed();
    void Post(const void* host);
    void FreeTabHost(TTabDockHostModel& host);
    void FreeConjoinHost(TConjoinDockHostModel& host);
    void Remove(TDockSiteModel& site, TDockClientModel& client);
    void Insert(TDockSiteModel& site, TDockClientModel& client, TDockSide side,
                TDockClientModel* near);
    void UnDock(TDockSiteModel& site, TDockClientModel& client, const TDockSiteModel* newTarget);
    void DockDrop(TDockSiteModel& site, TDockClientModel& client);
    void TabHostFormClose(TTabDockHostModel& host);
    void ConjoinFormClose(TConjoinDockHostModel& host);
    void DockFormCloseBase(TDockFormModel& form);
    TDockPanelModel* SitePanel(TDockSiteModel* site);
    static void SetOrientations(const TDockZone& zone, TDockOrientation parent);
    static std::string JoinCaptions(const TDockSiteModel& site, const TDockClientModel* exclude);

    friend class TDockFormModel;
    TDockingObserver* observer_ = nullptr;
    int mainWidth_ = 0, mainHeight_ = 0;
    TDockPanelModel left_{kLeftPanelTag}, bottom_{kBottomPanelTag}, right_{kRightPanelTag};
    std::vector<TDockFormModel*> forms_;
    std::vector<std::unique_ptr<TTabDockHostModel>> tabHosts_;
    std::vector<std::unique_ptr<TConjoinDockHostModel>> conjoinHosts_;
    std::vector<std::unique_ptr<TDockSiteModel>> custom_;
    std::vector<const void*> posted_;
    int depth_ = 0;
    bool dirty_ = false;
};

}  // namespace shell
