/*
 * The layout model of the docking system. It keeps the registered forms, the tab hosts, the
 * conjoin hosts, the custom page sites and three panels. Each site holds a client list, and sites
 * other than page sites also hold a zone tree: splits whose leaves name clients. Most mutators
 * open a TChange, so nested calls end in a single LayoutChanged notice to the observer. A move
 * runs UnDock on the old site, then Remove, Insert and DockDrop on the new one; undocks that would
 * leave a host nearly empty Post it, and DeliverPostedMessages later closes or frees it. Layouts
 * persist in an ini file: per-form keys through SaveDockForm/LoadDockForm, and per panel a
 * hex-encoded zone-tree stream that LoadPanelStream matches back to the panel's current clients.
 */
#include "ide/shell/dockinglib_model.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <iterator>

#include "platform/inifile.h"

namespace shell {

namespace {

// Back TabHostCount and ConjoinHostCount. The New*DockHost methods pre-increment them, so the
// first host made gets tag 2. LoadDockForm raises them to the highest loaded tag, so hosts made
// later do not take a stored tag.
int tabHostCount = 1;
int conjoinHostCount = 1;
// The largest host tag a stored layout may name: every drop that makes a
// host counts one up, and no session drops that often.
constexpr long kMaxHostTag = 0xFFFF;

// A stored place or size of a layout, 200 when it is none the window system
// holds; a panel may be closed to nothing.
int WindowCoordinate(const platform::TIniFile& ini, std::string_view section,
                     std::string_view key) {
    // The lower bound lets a place be negative, for a window left of or above the origin.
    // WindowSize below starts at 0, so a collapsed panel's zero size can be saved and read back.
    return static_cast<int>(
        ini.ReadInteger(section, key, 200, -kMaxWindowCoordinate - 1, kMaxWindowCoordinate));
}
int WindowSize(const platform::TIniFile& ini, std::string_view section, std::string_view key) {
    return static_cast<int>(ini.ReadInteger(section, key, 200, 0, kMaxWindowCoordinate));
}

// Our panel stream: a tag and a version, then the zone tree.
constexpr uint8_t kStreamTag[4] = {'Q', 'D', 'Z', 'T'};
// LoadPanelStream rejects a stream whose fifth byte is not this value.
constexpr uint8_t kStreamVersion = 1;
// The first byte of each zone record; WriteZone and TStreamReader::Zone must agree on these
// values.
constexpr uint8_t kLeafForm = 0, kLeafTabHost = 1, kSplit = 2;
// Bounds the recursion of TStreamReader::Zone, so a stream nested deeper than this is rejected and
// reading goes no further.
constexpr int kMaxZoneDepth = 32;

// InsertZone compares this against the parent split's orientation to decide whether the new leaf
// joins that split as a sibling or needs a split of its own. Client and None map to None.
TDockOrientation OrientationFor(TDockSide side) {
    switch (side) {
        case TDockSide::Top:
        case TDockSide::Bottom:
            return TDockOrientation::Horizontal;
        case TDockSide::Left:
        case TDockSide::Right:
            return TDockOrientation::Vertical;
        default:
            return TDockOrientation::None;
    }
}

// Left and Top put the new leaf ahead of its neighbour in the child list; Right and Bottom put it
// after.
bool Before(TDockSide side) { return side == TDockSide::Left || side == TDockSide::Top; }

// The zone holding client, and its parent (null for the root).
bool FindLeaf(TDockZone& zone, const TDockClientModel* client, TDockZone*& leaf,
              TDockZone*& parent) {
    // Depth-first search that matches only childless zones. When the root itself is the leaf,
    // parent keeps the value the caller passed, so callers start it at null.
    if (zone.client == client && zone.children.empty()) {
        leaf = &zone;
        return true;
    }
    for (auto& child : zone.children) {
        if (child.client == client && child.children.empty()) {
            leaf = &child;
            parent = &zone;
            return true;
        }
        if (FindLeaf(child, client, leaf, parent)) return true;
    }
    return false;
}

// A single-child split gives way to its child; a child split that runs the
// same way as its parent merges into it.
void Normalize(TDockZone& zone) {
    // Children are normalized first, so same-way grandchildren are already flat when this level
    // merges them.
    for (auto& child : zone.children) Normalize(child);
    std::vector<TDockZone> merged;
    for (auto& child : zone.children) {
        // A child split running this zone's way gives up its children: V[a, V[b, c]] becomes V[a,
        // b, c], and each moved zone keeps its own size. Leaves whose client was cleared by
        // RemoveZone are dropped here.
        if (!child.children.empty() && child.orientation == zone.orientation) {
            for (auto& grand : child.children) merged.push_back(std::move(grand));
        } else if (!child.Empty()) {
            merged.push_back(std::move(child));
        }
    }
    zone.children = std::move(merged);
    // The lone survivor takes the zone's place but keeps the zone's size, so the space the split
    // had in its own parent is unchanged. Example: a split of size 300 left with one leaf of size
    // 120 becomes a leaf of size 300.
    if (zone.children.size() == 1) {
        TDockZone only = std::move(zone.children.front());
        only.size = zone.size;
        zone = std::move(only);
    }
    // A childless zone is a leaf or empty, so it carries no split orientation.
    if (zone.children.empty()) zone.orientation = TDockOrientation::None;
}

// Adds client as a new leaf beside near on the given side. When near is null or not in the tree,
// the leaf goes beside the whole arrangement.
void InsertZone(TDockZone& root, TDockClientModel& client, TDockSide side, TDockClientModel* near) {
    TDockZone leaf;
    leaf.client = &client;
    // The first client makes the root a plain leaf, with no split.
    if (root.Empty()) {
        root = std::move(leaf);
        return;
    }
    const TDockOrientation orient = OrientationFor(side);
    TDockZone* target = nullptr;
    TDockZone* parent = nullptr;
    if (near == nullptr || !FindLeaf(root, near, target, parent)) {
        // Beside the whole arrangement.
        target = &root;
        parent = nullptr;
    }
    // The parent already splits this way, so the leaf becomes the target's sibling and takes half
    // its size. Example: a target of 301 keeps 151 and the new leaf gets 150.
    if (parent != nullptr && parent->orientation == orient) {
        auto pos = std::find_if(parent->children.begin(), parent->children.end(),
                                [&](const TDockZone& z) { return &z == target; });
        leaf.size = target->size / 2;
        target->size -= leaf.size;
        if (!Before(side)) ++pos;
        parent->children.insert(pos, std::move(leaf));
        return;
    }
    // The root already splits this way, so the leaf is added at the front or the back. It keeps
    // its default size and the existing children are not shrunk.
    if (target == &root && root.orientation == orient && !root.children.empty()) {
        if (Before(side))
            root.children.insert(root.children.begin(), std::move(leaf));
        else
            root.children.push_back(std::move(leaf));
        return;
    }
    // Otherwise the target's slot is replaced in place by a new split of the same size, holding
    // the old zone and the new leaf; the two halve that size, in the order Before gives.
    TDockZone old = std::move(*target);
    TDockZone split;
    split.orientation = orient;
    split.size = old.size;
    leaf.size = old.size / 2;
    old.size -= leaf.size;
    if (Before(side)) {
        split.children.push_back(std::move(leaf));
        split.children.push_back(std::move(old));
    } else {
        split.children.push_back(std::move(old));
        split.children.push_back(std::move(leaf));
    }
    *target = std::move(split);
}

// Does nothing when client has no leaf, which includes page sites, since they keep no tree. A root
// leaf empties the tree. Otherwise the leaf's client is cleared and Normalize drops the empty leaf
// and collapses any split left with one child.
void RemoveZone(TDockZone& root, const TDockClientModel* client) {
    TDockZone* leaf = nullptr;
    TDockZone* parent = nullptr;
    if (!FindLeaf(root, client, leaf, parent)) return;
    if (parent == nullptr) {
        root = TDockZone();
        return;
    }
    leaf->client = nullptr;
    Normalize(root);
}

// Writes v low byte first; TStreamReader::U32 reads the same order.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Record layout. A split is its kind, a 4-byte size, an orientation byte, a child-count byte, then
// its children. A form leaf is its kind, a 4-byte size, a name-length byte and that many name
// bytes, cut at 255. A tab-host leaf is its kind, a 4-byte size and the 4-byte tag of the host's
// page control.
void WriteZone(std::vector<uint8_t>& out, const TDockZone& zone) {
    if (!zone.children.empty()) {
        out.push_back(kSplit);
        PutU32(out, static_cast<uint32_t>(zone.size));
        out.push_back(static_cast<uint8_t>(zone.orientation));
        out.push_back(static_cast<uint8_t>(zone.children.size()));
        for (const auto& child : zone.children) WriteZone(out, child);
        return;
    }
    // SavePanelStream calls this only for a non-empty tree, and Normalize drops leaves without a
    // client, so a leaf reached here names a form or a tab host.
    if (const auto* form = zone.client->AsForm()) {
        out.push_back(kLeafForm);
        PutU32(out, static_cast<uint32_t>(zone.size));
        const std::string& name = form->Name();
        out.push_back(static_cast<uint8_t>(std::min<size_t>(name.size(), 255)));
        out.insert(out.end(), name.begin(), name.begin() + std::min<size_t>(name.size(), 255));
    } else {
        out.push_back(kLeafTabHost);
        PutU32(out, static_cast<uint32_t>(zone.size));
        PutU32(out, static_cast<uint32_t>(zone.client->AsTabHost()->PageControl1().tag));
    }
}

// A zone as read, before its clients are found.
struct TReadZone {
    uint8_t kind = 0;
    int size = 0;
    TDockOrientation orientation = TDockOrientation::None;
    std::string name;
    int hostTag = 0;
    std::vector<TReadZone> children;
};

// A cursor over a byte vector it only references, so the vector must outlive the reader. Each read
// checks the remaining length first; on a shortfall it returns false and neither moves the cursor
// nor touches the output.
class TStreamReader {
 public:
    explicit TStreamReader(const std::vector<uint8_t>& data) : data_(data) {}
    bool Byte(uint8_t& v) {
        if (pos_ >= data_.size()) return false;
        v = data_[pos_++];
        return true;
    }
    bool U32(int& v) {
        // pos_ never passes the size, so this subtraction cannot wrap.
        if (data_.size() - pos_ < 4) return false;
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
        pos_ += 4;
        // The four bytes are read back as a signed value, so a negative int written by PutU32
        // returns as the same negative int.
        v = static_cast<int32_t>(u);
        return true;
    }
    bool Text(std::string& s, size_t n) {
        if (data_.size() - pos_ < n) return false;
        s.assign(data_.begin() + static_cast<long>(pos_),
                 data_.begin() + static_cast<long>(pos_ + n));
        pos_ += n;
        return true;
    }
    // LoadPanelStream requires the whole stream to be used, so trailing bytes make the load fail.
    bool AtEnd() const { return pos_ == data_.size(); }

    // Validates while reading. An unknown kind, an orientation byte other than 1 or 2, truncated
    // data or nesting past kMaxZoneDepth all fail the read. A split whose count is 0 reads as a
    // split with no children.
    bool Zone(TReadZone& zone, int depth) {
        if (depth > kMaxZoneDepth || !Byte(zone.kind) || !U32(zone.size)) return false;
        if (zone.kind == kLeafForm) {
            uint8_t len = 0;
            return Byte(len) && Text(zone.name, len);
        }
        if (zone.kind == kLeafTabHost) return U32(zone.hostTag);
        if (zone.kind != kSplit) return false;
        uint8_t orient = 0, count = 0;
        if (!Byte(orient) || !Byte(count)) return false;
        if (orient != 1 && orient != 2) return false;
        zone.orientation = static_cast<TDockOrientation>(orient);
        // The count is one byte, so a split read back has at most 255 children.
        zone.children.resize(count);
        for (auto& child : zone.children)
            if (!Zone(child, depth + 1)) return false;
        return true;
    }

 private:
    const std::vector<uint8_t>& data_;
    size_t pos_ = 0;
};

}  // namespace

// Gives each client the orientation of the split that holds it; a root leaf gets whatever value
// the caller passes, which is None at every call site. Rerun after each tree change.
void TDockingLibModel::SetOrientations(const TDockZone& zone, TDockOrientation parent) {
    if (zone.client != nullptr) zone.client->orientation_ = parent;
    for (const auto& child : zone.children) SetOrientations(child, zone.orientation);
}

// Splits the target into fifths. The left and right strips of full height are tested first, then
// the top and bottom bands between them, then the middle. Edge outlines cover half the target; the
// Client outline is the middle zone itself. Example with width 500 and height 300: (50,150) gives
// Left with outline {0,0,250,300}, (250,30) gives Top with {0,0,500,150}, and (250,150) gives
// Client with {100,60,300,180}.
TDockSideAt DockSideAt(int width, int height, TDockPoint p) {
    const int w5 = width / 5, h5 = height / 5;
    const int w54 = w5 * 4, h54 = h5 * 4;
    struct Zone {
        TDockRect zone;
        TDockSide side;
        TDockRect outline;
    };
    const Zone zones[] = {
        {{0, 0, w5, height}, TDockSide::Left, {0, 0, width / 2, height}},
        {{w5, 0, w54 - w5, h5}, TDockSide::Top, {0, 0, width, height / 2}},
        {{w54, 0, width - w54, height},
         TDockSide::Right,
         {width / 2, 0, width - width / 2, height}},
        {{w5, h54, w54 - w5, height - h54},
         TDockSide::Bottom,
         {0, height / 2, width, height - height / 2}},
        {{w5, h5, w54 - w5, h54 - h5}, TDockSide::Client, {w5, h5, w54 - w5, h54 - h5}},
    };
    for (const auto& z : zones)
        if (z.zone.Contains(p)) return {z.side, z.outline};
    // A point in no zone gives the default result; callers test for TDockSide::None.
    return {};
}

int& TabHostCount() { return tabHostCount; }
int& ConjoinHostCount() { return conjoinHostCount; }
// Both counters restart at 1, so the next host made gets tag 2.
void ResetHostCounters() { tabHostCount = conjoinHostCount = 1; }

// Two uppercase digits per byte, high nibble first; HexToBytes reverses it.
std::string BytesToHex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Accepts either case. Any non-hex character gives an empty result, which LoadPanels treats as
// nothing to load. A final unpaired digit is left out by the loop bound.
std::vector<uint8_t> HexToBytes(std::string_view text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return {};
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

// Our ini reader has no buffer limit, so the long read is the plain one.
std::string ReadLongIniString(const platform::TIniFile& ini, std::string_view section,
                              std::string_view key) {
    return ini.ReadString(section, key, "");
}

// Lists the clients in pre-order, so the order follows the tree from first child to last.
std::vector<TDockClientModel*> TDockZone::Leaves() const {
    std::vector<TDockClientModel*> out;
    if (client != nullptr) out.push_back(client);
    for (const auto& child : children) {
        auto sub = child.Leaves();
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

// Hidden docked clients are not counted. The panel and host show/hide rules depend on this count.
int TDockSiteModel::VisibleDockClientCount() const {
    return static_cast<int>(std::count_if(clients_.begin(), clients_.end(),
                                          [](const TDockClientModel* c) { return c->Visible(); }));
}

// Checked downcasts on the kind tag: they give null rather than a wrongly typed pointer.
TDockFormModel* TDockClientModel::AsForm() {
    return kind_ == Kind::Form ? static_cast<TDockFormModel*>(this) : nullptr;
}
TTabDockHostModel* TDockClientModel::AsTabHost() {
    return kind_ == Kind::TabHost ? static_cast<TTabDockHostModel*>(this) : nullptr;
}
const TDockFormModel* TDockClientModel::AsForm() const {
    return kind_ == Kind::Form ? static_cast<const TDockFormModel*>(this) : nullptr;
}
const TTabDockHostModel* TDockClientModel::AsTabHost() const {
    return kind_ == Kind::TabHost ? static_cast<const TTabDockHostModel*>(this) : nullptr;
}

// caption_ is assigned in the body because it belongs to the base class.
TDockFormModel::TDockFormModel(std::string name, std::string caption)
    : TDockClientModel(Kind::Form), name_(std::move(name)) {
    caption_ = std::move(caption);
}

// A form destroyed while registered leaves its host and the model's list, so neither keeps a
// pointer to it.
TDockFormModel::~TDockFormModel() {
    if (lib_ != nullptr) lib_->Unregister(*this);
}

// A registered form changes its caption through the model, so the change reaches the observer.
void TDockFormModel::SetCaption(std::string caption) {
    if (lib_ != nullptr)
        lib_->SetCaption(*this, std::move(caption));
    else
        caption_ = std::move(caption);
}

// The base work fixes host captions and may hide a host or collapse a panel; the caller is then
// told to hide the form.
void TDockFormModel::DockFormClose(TCloseAction& action) {
    if (lib_ != nullptr) lib_->DockFormCloseBase(*this);
    action = TCloseAction::Hide;
}

// The default hooks: no refusal of tab docking, acceptance of every client, no offered outline and
// no custom restore. DockOver, CMDockClient and PageControl1GetSiteInfo consult them.
bool TDockFormModel::RefusesTabDock(const TDockClientModel&) { return false; }

bool TDockFormModel::AcceptsDockClient(const TDockClientModel&) const { return true; }

std::optional<TDockRect> TDockFormModel::OfferedDockRect() const { return std::nullopt; }

// Handles forms on a page site only: it shows the form and makes its tab active. Otherwise it
// returns false, and ShowDockForm falls back to a plain SetVisible.
bool TDockFormModel::ShowInHost() {
    TDockSiteModel* site = HostDockSite();
    if (lib_ == nullptr || site == nullptr || !site->IsPages()) return false;
    lib_->SetVisible(*this, true);
    const auto& pages = site->DockClients();
    if (std::find(pages.begin(), pages.end(), this) != pages.end())
        lib_->SetActivePage(*site, this);
    return true;
}

bool TDockFormModel::RestoreCustomDock(int, int, int, int, int, bool) { return false; }

void TDockFormModel::StandardDockClient(TDockClientModel& dropped) {
    // A page dropped back where it came from keeps its place among the tabs.
    if (lib_ != nullptr && StandardSite != nullptr && dropped.HostDockSite() != StandardSite)
        lib_->ManualDock(dropped, *StandardSite);
}

// The page control links back to its tab host, so TabHost() on that site returns this host.
TTabDockHostModel::TTabDockHostModel() : TDockClientModel(Kind::TabHost) {
    caption_ = "TabDockHost";
    pageControl_.tabHost_ = this;
}

TConjoinDockHostModel::TConjoinDockHostModel() : TDockSiteModel(Kind::Conjoin) {}

// The tag picks the panel's name and is what PanelByTag and the saved "Dock Host Tag" use.
TDockPanelModel::TDockPanelModel(int panelTag) : TDockSiteModel(Kind::Panel) { tag = panelTag; }

// Any tag that is neither left nor bottom reads as "Right". SavePanels and LoadPanels prefix their
// ini keys with this name.
const char* TDockPanelModel::PanelName() const {
    return tag == kLeftPanelTag ? "Left" : tag == kBottomPanelTag ? "Bottom" : "Right";
}

// Groups the changes of one operation into one notice to the view.
class TDockingLibModel::TChange {
 public:
    // depth_ counts the operations that are open. Only when the outermost one ends with dirty_ set
    // does the observer get one LayoutChanged, so a CMDockClient that runs several ManualDocks
    // sends one notice.
    explicit TChange(TDockingLibModel& lib) : lib_(lib) { ++lib_.depth_; }
    ~TChange() {
        if (--lib_.depth_ == 0 && lib_.dirty_) {
            lib_.dirty_ = false;
            if (lib_.observer_ != nullptr) lib_.observer_->LayoutChanged();
        }
    }
    TChange(const TChange&) = delete;
    TChange& operator=(const TChange&) = delete;

 private:
    TDockingLibModel& lib_;
};

TDockingLibModel::TDockingLibModel() = default;

// Clears the back-pointers, so forms that outlive the model do not call Unregister on it when they
// are destroyed.
TDockingLibModel::~TDockingLibModel() {
    for (auto* form : forms_) {
        form->lib_ = nullptr;
        form->host_ = nullptr;
    }
}

void TDockingLibModel::Changed() { dirty_ = true; }

// The side panels span the full height and the bottom panel the full width. The stored size feeds
// ShowPanel's default quarter sizes and its splitter positions.
void TDockingLibModel::SetMainClientSize(int width, int height) {
    TChange change(*this);
    mainWidth_ = width;
    mainHeight_ = height;
    left_.height = right_.height = height;
    bottom_.width = width;
    Changed();
}

// Unknown tags give null, and LoadDockForm then leaves the form where it was.
TDockPanelModel* TDockingLibModel::PanelByTag(int tag) {
    switch (tag) {
        case kLeftPanelTag:
            return &left_;
        case kBottomPanelTag:
            return &bottom_;
        case kRightPanelTag:
            return &right_;
        default:
            return nullptr;
    }
}

// An address test: null for a null site and for any site that is not one of the three panels, so
// callers also use it to ask whether a site is a panel.
TDockPanelModel* TDockingLibModel::SitePanel(TDockSiteModel* site) {
    if (site == &left_) return &left_;
    if (site == &bottom_) return &bottom_;
    if (site == &right_) return &right_;
    return nullptr;
}

// The const_cast is harmless here, because SitePanel only compares addresses.
TDockPanelModel* TDockingLibModel::PanelOf(const TDockClientModel& client) const {
    return const_cast<TDockingLibModel*>(this)->SitePanel(client.HostDockSite());
}

// Registering a form twice changes nothing. The current bounds, when positive, become the size the
// form gets back when floated.
void TDockingLibModel::CreateDocked(TDockFormModel& form) {
    TChange change(*this);
    if (form.lib_ == this) return;
    form.lib_ = this;
    form.dockSite = true;
    form.StandardDocking = false;
    form.OnDockShow = nullptr;
    form.undockWidth = form.bounds.width > 0 ? form.bounds.width : form.undockWidth;
    form.undockHeight = form.bounds.height > 0 ? form.bounds.height : form.undockHeight;
    forms_.push_back(&form);
    Changed();
}

void TDockingLibModel::Unregister(TDockFormModel& form) {
    TChange change(*this);
    if (form.host_ != nullptr) Remove(*form.host_, form);
    forms_.erase(std::remove(forms_.begin(), forms_.end(), &form), forms_.end());
    // Custom sites owned by the form lose their owner, and PageControl1GetSiteInfo then skips the
    // owner's acceptance test.
    for (auto& site : custom_)
        if (site->ownerForm_ == &form) site->ownerForm_ = nullptr;
    form.lib_ = nullptr;
    Changed();
}

TDockFormModel* TDockingLibModel::FindForm(std::string_view name) const {
    for (auto* form : forms_)
        if (form->Name() == name) return form;
    return nullptr;
}

// The pointers stay valid until FreeTabHost or FreeConjoinHost destroys that host.
std::vector<TTabDockHostModel*> TDockingLibModel::TabHosts() const {
    std::vector<TTabDockHostModel*> out;
    for (const auto& h : tabHosts_) out.push_back(h.get());
    return out;
}

std::vector<TConjoinDockHostModel*> TDockingLibModel::ConjoinHosts() const {
    std::vector<TConjoinDockHostModel*> out;
    for (const auto& h : conjoinHosts_) out.push_back(h.get());
    return out;
}

TTabDockHostModel& TDockingLibModel::NewTabDockHost() {
    TChange change(*this);
    auto host = std::make_unique<TTabDockHostModel>();
    // A tab host's tag lives on its page control; that is the tag WriteZone stores and
    // SaveDockForm writes.
    host->PageControl1().tag = ++TabHostCount();
    tabHosts_.push_back(std::move(host));
    Changed();
    return *tabHosts_.back();
}

TConjoinDockHostModel& TDockingLibModel::NewConjoinDockHost() {
    TChange change(*this);
    auto host = std::make_unique<TConjoinDockHostModel>();
    host->tag = ++ConjoinHostCount();
    conjoinHosts_.push_back(std::move(host));
    Changed();
    return *conjoinHosts_.back();
}

// The model owns custom sites. The owner link lets PageControl1GetSiteInfo ask the owning form
// whether it accepts a client.
TDockSiteModel& TDockingLibModel::NewCustomSite(TDockFormModel& owner, int tag) {
    auto site = std::make_unique<TDockSiteModel>(TDockSiteModel::Kind::Custom);
    site->tag = tag;
    site->ownerForm_ = &owner;
    custom_.push_back(std::move(site));
    return *custom_.back();
}

// A linear search on the host's own tag, which LoadDockForm sets together with the page control's
// tag.
TTabDockHostModel* TDockingLibModel::FindTabHost(int tag) const {
    for (const auto& h : tabHosts_)
        if (h->tag == tag) return h.get();
    return nullptr;
}

TConjoinDockHostModel* TDockingLibModel::FindConjoinHost(int tag) const {
    for (const auto& h : conjoinHosts_)
        if (h->tag == tag) return h.get();
    return nullptr;
}

// Takes client out of both the list and the zone tree, then rederives orientations. An active
// client hands over to the first one left, or null. No UnDock or DockDrop hooks run here;
// ManualDock runs them around this call.
void TDockingLibModel::Remove(TDockSiteModel& site, TDockClientModel& client) {
    auto& list = site.clients_;
    list.erase(std::remove(list.begin(), list.end(), &client), list.end());
    RemoveZone(site.zones_, &client);
    SetOrientations(site.zones_, TDockOrientation::None);
    if (site.active_ == &client) site.active_ = list.empty() ? nullptr : list.front();
    client.host_ = nullptr;
    client.orientation_ = TDockOrientation::None;
}

// Appends client to the list. Page sites keep no zone tree; the new page just becomes active.
void TDockingLibModel::Insert(TDockSiteModel& site, TDockClientModel& client, TDockSide side,
                              TDockClientModel* near) {
    site.clients_.push_back(&client);
    client.host_ = &site;
    if (site.IsPages()) {
        site.active_ = &client;
        return;
    }
    // Example: a drop on the middle of the left panel places the window below the others, while on
    // the bottom panel it goes to the right of them.
    if (side == TDockSide::Client || side == TDockSide::None) {
        // Into the site's own direction: panels on the left and right stack
        // their windows, the bottom panel and conjoin hosts set them side by side.
        const auto* panel = SitePanel(&site);
        side = panel != nullptr && panel->Vertical() ? TDockSide::Bottom : TDockSide::Right;
        near = nullptr;
    }
    InsertZone(site.zones_, client, side, near);
    Normalize(site.zones_);
    SetOrientations(site.zones_, TDockOrientation::None);
}

// Runs before the client leaves, so counts still include it. newTarget lets a host see that the
// client is coming back to it and stay open.
void TDockingLibModel::UnDock(TDockSiteModel& site, TDockClientModel& client,
                              const TDockSiteModel* newTarget) {
    switch (site.SiteKind()) {
        case TDockSiteModel::Kind::Panel:
            // PanelUnDock: the leaving client is still counted.
            if (site.VisibleDockClientCount() <= 1) ShowPanel(*SitePanel(&site), false);
            break;
        case TDockSiteModel::Kind::PageControl: {
            // PageControl1UnDock
            TTabDockHostModel& host = *site.TabHost();
            if (auto* form = client.AsForm()) form->dockSite = true;
            const bool inPanel = SitePanel(host.HostDockSite()) != nullptr;
            const int docked = static_cast<int>(site.DockClients().size());
            // A floating host with two pages will keep one after this, and one in a panel will
            // keep no visible page. Either way the host is posted and closed later, after the move
            // has finished.
            if (((!inPanel && docked <= 2) || (inPanel && site.VisibleDockClientCount() <= 1)) &&
                newTarget != &site)
                Post(&host);
            UpdateCaption(host, &client);
            break;
        }
        case TDockSiteModel::Kind::Conjoin: {
            // FormUnDock
            auto& host = static_cast<TConjoinDockHostModel&>(site);
            if (auto* form = client.AsForm()) form->dockSite = true;
            // Two members before the undock means one after, so the host is posted to close;
            // ConjoinFormClose then floats the last member.
            if (site.DockClients().size() == 2 && newTarget != &site) Post(&host);
            UpdateHostCaption(host, &client);
            break;
        }
        case TDockSiteModel::Kind::Custom:
            // Out of a window's own pages it hosts windows again.
            if (auto* form = client.AsForm()) form->dockSite = true;
            break;
    }
}

// Runs after Insert, so the new client is counted: a count of one means the panel just got its
// first visible client and opens.
void TDockingLibModel::DockDrop(TDockSiteModel& site, TDockClientModel& client) {
    switch (site.SiteKind()) {
        case TDockSiteModel::Kind::Panel:
            // PanelDockDrop
            if (site.VisibleDockClientCount() == 1) ShowPanel(*SitePanel(&site), true);
            break;
        case TDockSiteModel::Kind::PageControl:
            // PageControl1DockDrop: a window on a tab page takes no drops.
            if (auto* form = client.AsForm()) form->dockSite = false;
            UpdateCaption(*site.TabHost(), nullptr);
            break;
        case TDockSiteModel::Kind::Conjoin:
            UpdateHostCaption(static_cast<TConjoinDockHostModel&>(site), nullptr);
            break;
        case TDockSiteModel::Kind::Custom:
            // On a page of a window's own, as on a tab host's page.
            if (auto* form = client.AsForm()) form->dockSite = false;
            break;
    }
}

// Every dock move goes through here. A floating client's size is kept first, so FloatClient can
// restore it later. Remove runs only if UnDock left the client on its old site.
void TDockingLibModel::ManualDock(TDockClientModel& client, TDockSiteModel& site, TDockSide side,
                                  TDockClientModel* near) {
    TChange change(*this);
    if (auto* host = client.AsTabHost(); host != nullptr && &site == &host->PageControl1())
        return;  // a host never docks into itself
    // Docking beside itself is treated as having no neighbour.
    if (near == &client) near = nullptr;
    if (client.Floating() && client.bounds.width > 0 && client.bounds.height > 0) {
        client.undockWidth = client.bounds.width;
        client.undockHeight = client.bounds.height;
    }
    if (TDockSiteModel* old = client.host_) {
        UnDock(*old, client, &site);
        if (client.host_ == old) Remove(*old, client);
    }
    Insert(site, client, side, near);
    DockDrop(site, client);
    Changed();
}

// The screen rectangle becomes the bounds, the origin and the undock size, so a later FloatClient
// puts the window back exactly here.
void TDockingLibModel::ManualFloat(TDockClientModel& client, TDockRect screen) {
    TChange change(*this);
    if (TDockSiteModel* old = client.host_) {
        UnDock(*old, client, nullptr);
        if (client.host_ == old) Remove(*old, client);
    }
    client.bounds = screen;
    client.screenOrigin = {screen.left, screen.top};
    client.undockWidth = screen.width;
    client.undockHeight = screen.height;
    Changed();
}

// Floats at the last saved origin and undock size.
void TDockingLibModel::FloatClient(TDockClientModel& client) {
    ManualFloat(client, {client.screenOrigin.x, client.screenOrigin.y, client.undockWidth,
                         client.undockHeight});
}

// OnDockShow fires only on a real change to visible, with the form as sender.
void TDockingLibModel::SetVisible(TDockClientModel& client, bool visible) {
    TChange change(*this);
    if (client.visible_ != visible) {
        client.visible_ = visible;
        Changed();
        auto* form = client.AsForm();
        if (visible && form != nullptr && form->OnDockShow) form->OnDockShow(TDockSender(form));
    }
    // Pages show a visible page: a hidden active page (also one that was
    // docked hidden) hands over to the next visible one, else the one
    // before, as a page control does with its tabs.
    TDockSiteModel* site = client.host_;
    if (!visible && site != nullptr && site->IsPages() && site->active_ == &client) {
        const auto& pages = site->clients_;
        const auto at = std::find(pages.begin(), pages.end(), &client);
        // The search starts at the client itself, which is now hidden, so it finds the next
        // visible page. Example: pages [a, b, c] with active b hidden gives c if c is visible,
        // else a. When no page is visible the active page stays as it was.
        auto shown = std::find_if(at, pages.end(), [](auto* c) { return c->Visible(); });
        if (shown == pages.end()) {
            const auto before = std::find_if(std::make_reverse_iterator(at), pages.rend(),
                                             [](auto* c) { return c->Visible(); });
            // before.base() points one past the found element, so prev gives the element itself.
            shown = before == pages.rend() ? pages.end() : std::prev(before.base());
        }
        if (shown != pages.end()) SetActivePage(*site, *shown);
    }
}

void TDockingLibModel::SetHostVisible(TConjoinDockHostModel& host, bool visible) {
    TChange change(*this);
    if (host.visible_ != visible) Changed();
    host.visible_ = visible;
}

// OnDockShow gets the page site as sender here, where SetVisible passes the form.
void TDockingLibModel::SetActivePage(TDockSiteModel& pages, TDockClientModel* page) {
    TChange change(*this);
    if (pages.active_ == page) return;
    pages.active_ = page;
    Changed();
    // PageControl1Change
    auto* form = page != nullptr ? page->AsForm() : nullptr;
    if (form != nullptr && form->OnDockShow) form->OnDockShow(TDockSender(&pages));
}

// Vertical panels (left and right) size their width, and the bottom panel its height.
void TDockingLibModel::SetPanelSize(TDockPanelModel& panel, int size) {
    TChange change(*this);
    if (panel.Vertical())
        panel.width = size;
    else
        panel.height = size;
    // PanelResize; a collapsed panel keeps the size it had, so that showing
    // it again brings that size back.
    if (size > 0) panel.remembered = size;
    Changed();
}

void TDockingLibModel::SetCaption(TDockClientModel& client, std::string caption) {
    TChange change(*this);
    client.caption_ = std::move(caption);
    Changed();
}

// Will not collapse a panel that still shows more than one client. On the first show with no
// remembered size, a panel takes a quarter of the main client width or height.
void TDockingLibModel::ShowPanel(TDockPanelModel& panel, bool show, TDockFormModel* form) {
    TChange change(*this);
    if (!show && panel.VisibleDockClientCount() > 1) return;
    panel.splitterVisible = show;
    if (show) {
        if (panel.remembered == 0)
            panel.remembered = panel.Vertical() ? mainWidth_ / 4 : mainHeight_ / 4;
        if (panel.Vertical())
            panel.width = panel.remembered;
        else
            panel.height = panel.remembered;
        // The splitter lies between the panel and the editor area.
        switch (panel.tag) {
            case kLeftPanelTag:
                panel.splitterPos = kSplitterSize + panel.width;
                break;
            case kRightPanelTag:
                panel.splitterPos = mainWidth_ - panel.width - kSplitterSize - 10;
                break;
            default:
                panel.panelTop = -panel.height;
                panel.splitterPos = panel.panelTop - kSplitterSize;
                break;
        }
    } else {
        // Hiding keeps the size so the next show restores it. The zero size is what
        // IsDockFormVisible tests for panel forms.
        if (panel.Size() > 0) panel.remembered = panel.Size();
        if (panel.Vertical())
            panel.width = 0;
        else
            panel.height = 0;
    }
    Changed();
    // The form is shown after the panel is open and sized.
    if (show && form != nullptr) SetVisible(*form, true);
}

// Brings a form into view according to its site. A tab page shows its host, the host's panel and
// its page. A hidden conjoin host is shown. A collapsed panel is opened. Anything else goes to
// ShowInHost or a plain SetVisible; a form in a visible conjoin host falls through to these.
void TDockingLibModel::ShowDockForm(TDockFormModel& form) {
    TChange change(*this);
    TDockSiteModel* site = form.HostDockSite();
    if (site != nullptr && site->SiteKind() == TDockSiteModel::Kind::PageControl) {
        TTabDockHostModel& host = *site->TabHost();
        SetVisible(host, true);
        if (auto* panel = PanelOf(host)) ShowPanel(*panel, true, &form);
        // The window itself comes into view on its page too, also in a
        // floating host, where no panel shows it.
        SetVisible(form, true);
        SetActivePage(*site, &form);
        UpdateCaption(host, nullptr);
        return;
    }
    if (site != nullptr && site->SiteKind() == TDockSiteModel::Kind::Conjoin) {
        auto& host = static_cast<TConjoinDockHostModel&>(*site);
        if (!host.Visible()) {
            SetHostVisible(host, true);
            UpdateHostCaption(host, nullptr);
            SetVisible(form, true);
            return;
        }
    }
    if (auto* panel = SitePanel(site);
        panel != nullptr && (panel->width <= 0 || panel->height <= 0)) {
        ShowPanel(*panel, true, &form);
        return;
    }
    if (form.ShowInHost()) return;
    SetVisible(form, true);
}

// A panel form counts as visible when its panel has a size; the form's own flag is not consulted.
bool TDockingLibModel::IsDockFormVisible(const TDockFormModel& form) const {
    const TDockSiteModel* site = form.HostDockSite();
    if (site == nullptr) return form.Visible();
    switch (site->SiteKind()) {
        case TDockSiteModel::Kind::PageControl:
            return site->TabHost()->Visible() && form.Visible();
        case TDockSiteModel::Kind::Conjoin:
            return static_cast<const TConjoinDockHostModel*>(site)->Visible() && form.Visible();
        case TDockSiteModel::Kind::Panel: {
            const auto* panel = static_cast<const TDockPanelModel*>(site);
            return panel->width > 0 && panel->height > 0;
        }
        default:
            return false;
    }
}

// The outline drawn over a panel during a drag reaches a quarter of the main area into the editor
// space. Example: in a 1000-wide main area, a collapsed right panel gives {-250, 0, 250, height}.
TDockRect TDockingLibModel::PanelDockOutline(const TDockPanelModel& panel) const {
    switch (panel.tag) {
        case kLeftPanelTag:
            return {0, 0, mainWidth_ / 4, panel.height};
        case kRightPanelTag:
            return {-mainWidth_ / 4, 0, panel.width + mainWidth_ / 4, panel.height};
        default:
            return {0, -mainHeight_ / 4, panel.width, panel.height + mainHeight_ / 4};
    }
}

bool TDockingLibModel::PanelGetSiteInfo(const TDockClientModel&) {
    // Forms and tab hosts are the only clients there are.
    return true;
}

// There is no outline over the dragged client itself or over a target that refuses it. An outline
// the target offers overrides the fifths from DockSideAt.
std::optional<TDockRect> TDockingLibModel::DockOver(const TDockFormModel& target,
                                                    const TDockClientModel& dragged,
                                                    TDockPoint point) const {
    if (&target == &dragged || !target.AcceptsDockClient(dragged)) return std::nullopt;
    if (auto offered = target.OfferedDockRect()) return offered;
    const auto at = DockSideAt(target.bounds.width, target.bounds.height, point);
    if (at.side == TDockSide::None) return std::nullopt;
    return at.outline;
}

// A drop onto a form. The middle makes a new tab host holding both; an edge makes a conjoin host
// when the target floats, or splits the panel beside the target when it is docked.
void TDockingLibModel::CMDockClient(TDockFormModel& target, TDockClientModel& dropped,
                                    TDockPoint point) {
    TChange change(*this);
    if (&target == &dropped || !target.AcceptsDockClient(dropped)) return;
    if (target.StandardDocking) {
        target.StandardDockClient(dropped);
        return;
    }
    const TDockSide side = DockSideAt(target.bounds.width, target.bounds.height, point).side;
    if (side == TDockSide::None) return;
    TTabDockHostModel* droppedHost = dropped.AsTabHost();
    // A dropped tab host gives its pages to the new one, first to last.
    auto moveIn = [&](TTabDockHostModel& host) {
        if (droppedHost == nullptr) {
            ManualDock(dropped, host.PageControl1());
            return;
        }
        // Takes the front each round, because ManualDock removes that page from the old host's
        // list.
        while (!droppedHost->PageControl1().DockClients().empty())
            ManualDock(*droppedHost->PageControl1().DockClients().front(), host.PageControl1());
    };
    TDockPanelModel* panel = PanelOf(target);
    // A floating target gives its own bounds. A docked one gives its screen origin and size, so
    // the new floating host appears where the target was seen.
    const TDockRect place = target.Floating()
                                ? target.bounds
                                : TDockRect{target.screenOrigin.x, target.screenOrigin.y,
                                            target.bounds.width, target.bounds.height};
    if (panel == nullptr) {
        // A floating target's middle: a new tab host at the target's place, with the target as the
        // first page.
        if (side == TDockSide::Client) {
            TTabDockHostModel& host = NewTabDockHost();
            host.bounds = place;
            host.screenOrigin = {place.left, place.top};
            ManualDock(target, host.PageControl1());
            moveIn(host);
            SetVisible(host, true);
        } else {
            // A floating target's edge: a conjoin host at the target's place, holding the dropped
            // client on the chosen side of the target. Both members stop taking drops of their
            // own.
            TConjoinDockHostModel& host = NewConjoinDockHost();
            host.bounds = place;
            ManualDock(target, host);
            target.dockSite = false;
            ManualDock(dropped, host, side, &target);
            if (auto* form = dropped.AsForm()) form->dockSite = false;
            SetHostVisible(host, true);
        }
        return;
    }
    if (side == TDockSide::Client) {
        TTabDockHostModel& host = NewTabDockHost();
        // The host takes the window's place in the panel.
        ManualDock(host, *panel, TDockSide::Bottom, &target);
        // ManualDock placed the host below the target. Swapping the two leaves' clients puts the
        // host in the target's slot, and the target's move onto the host's page then removes the
        // leaf below.
        TDockZone *leafT = nullptr, *leafH = nullptr, *parent = nullptr;
        if (FindLeaf(panel->zones_, &target, leafT, parent) &&
            FindLeaf(panel->zones_, &host, leafH, parent)) {
            leafT->client = &host;
            leafH->client = &target;
        }
        host.bounds = target.bounds;
        host.screenOrigin = target.screenOrigin;
        SetVisible(host, true);
        ManualDock(target, host.PageControl1());
        moveIn(host);
        return;
    }
    // A panel target's edge splits the panel, putting the dropped client beside the target.
    ManualDock(dropped, *panel, side, &target);
}

// The tests run in order: the site takes drops at all, a custom site's owner accepts the client,
// the active page does not refuse it, the client is not already here, and the client is a form,
// which keeps tab hosts out of pages.
bool TDockingLibModel::PageControl1GetSiteInfo(const TDockSiteModel& pages,
                                               const TDockClientModel& client) const {
    if (!pages.dockSite) return false;
    if (pages.SiteKind() == TDockSiteModel::Kind::Custom && pages.OwnerForm() != nullptr &&
        !pages.OwnerForm()->AcceptsDockClient(client))
        return false;
    if (auto* active = pages.ActivePage();
        active != nullptr && active->AsForm() != nullptr &&
        const_cast<TDockFormModel*>(active->AsForm())->RefusesTabDock(client))
        return false;
    if (client.HostDockSite() == &pages) return false;
    return client.AsForm() != nullptr;
}

// Conjoin hosts hold forms only.
bool TDockingLibModel::ConjoinGetSiteInfo(const TDockClientModel& client) {
    return client.AsForm() != nullptr;
}

void TDockingLibModel::DropOnPanel(TDockPanelModel& panel, TDockClientModel& client) {
    // Checks the site's rule before moving the client.
    if (!PanelGetSiteInfo(client)) return;
    ManualDock(client, panel);
}

void TDockingLibModel::DropOnPages(TDockSiteModel& pages, TDockClientModel& client) {
    if (!PageControl1GetSiteInfo(pages, client)) return;
    ManualDock(client, pages);
}

void TDockingLibModel::DropOnConjoin(TConjoinDockHostModel& host, TDockClientModel& client,
                                     TDockSide side, TDockClientModel* near) {
    if (!ConjoinGetSiteInfo(client)) return;
    TChange change(*this);
    ManualDock(client, host, side, near);
    // A conjoin member takes no drops itself; the drop goes to the host.
    if (auto* form = client.AsForm()) form->dockSite = false;
}

// Duplicates may be queued. The observer is told, so the view can call DeliverPostedMessages
// later; the freeing calls remove every entry for a host.
void TDockingLibModel::Post(const void* host) {
    posted_.push_back(host);
    if (observer_ != nullptr) observer_->MessagePosted();
}

// Takes the front each round, because handling an entry can change the queue. An entry whose host
// is already gone matches no host and is skipped.
void TDockingLibModel::DeliverPostedMessages() {
    TChange change(*this);
    while (!posted_.empty()) {
        const void* target = posted_.front();
        posted_.erase(posted_.begin());
        for (const auto& h : tabHosts_)
            if (h.get() == target) {
                TabHostFormClose(*h);
                break;
            }
        for (const auto& h : conjoinHosts_)
            if (h.get() == target) {
                ConjoinFormClose(*h);
                break;
            }
    }
}

// The observer hears first, while the host still exists. Pages leave without UnDock hooks and
// float with their flags unchanged. After the erase the host is destroyed, and any reference to it
// dangles.
void TDockingLibModel::FreeTabHost(TTabDockHostModel& host) {
    TChange change(*this);
    if (observer_ != nullptr) observer_->HostFreed(&host);
    for (auto* c : std::vector<TDockClientModel*>(host.PageControl1().DockClients()))
        Remove(host.PageControl1(), *c);
    if (host.host_ != nullptr) Remove(*host.host_, host);
    posted_.erase(std::remove(posted_.begin(), posted_.end(), &host), posted_.end());
    tabHosts_.erase(std::find_if(tabHosts_.begin(), tabHosts_.end(),
                                 [&](const auto& h) { return h.get() == &host; }));
    Changed();
}

// As FreeTabHost: members leave without hooks before the host is destroyed.
void TDockingLibModel::FreeConjoinHost(TConjoinDockHostModel& host) {
    TChange change(*this);
    if (observer_ != nullptr) observer_->HostFreed(&host);
    for (auto* c : std::vector<TDockClientModel*>(host.DockClients())) Remove(host, *c);
    posted_.erase(std::remove(posted_.begin(), posted_.end(), &host), posted_.end());
    conjoinHosts_.erase(std::find_if(conjoinHosts_.begin(), conjoinHosts_.end(),
                                     [&](const auto& h) { return h.get() == &host; }));
    Changed();
}

// A panel host collapses its panel, which ShowPanel refuses while other clients show, and is then
// hidden, or freed when it is empty. A floating host with one page floats that page at its undock
// place and is freed. Any other floating host is hidden.
void TDockingLibModel::TabHostFormClose(TTabDockHostModel& host) {
    TDockSiteModel& pages = host.PageControl1();
    if (auto* panel = PanelOf(host)) {
        ShowPanel(*panel, false);
        if (!pages.DockClients().empty())
            SetVisible(host, false);
        else
            FreeTabHost(host);
        return;
    }
    if (pages.DockClients().size() == 1) {
        FloatClient(*pages.DockClients().front());
        FreeTabHost(host);
        return;
    }
    // A host emptied by a move of all its pages is gone for good.
    if (pages.DockClients().empty()) {
        FreeTabHost(host);
        return;
    }
    SetVisible(host, false);
}

// One member floats and the host is freed; no members frees it; otherwise it is only hidden.
void TDockingLibModel::ConjoinFormClose(TConjoinDockHostModel& host) {
    if (host.DockClients().size() == 1) {
        FloatClient(*host.DockClients().front());
        FreeConjoinHost(host);
        return;
    }
    if (host.DockClients().empty()) {
        FreeConjoinHost(host);
        return;
    }
    SetHostVisible(host, false);
}

// Public entries that group a close into one change notice.
void TDockingLibModel::CloseTabHost(TTabDockHostModel& host) {
    TChange change(*this);
    TabHostFormClose(host);
}

void TDockingLibModel::CloseConjoinHost(TConjoinDockHostModel& host) {
    TChange change(*this);
    ConjoinFormClose(host);
}

// DockFormClose may set the action to None to keep the form shown.
void TDockingLibModel::CloseForm(TDockFormModel& form) {
    TChange change(*this);
    TCloseAction action = TCloseAction::Hide;
    form.DockFormClose(action);
    if (action != TCloseAction::None) SetVisible(form, false);
}

// Captions are rebuilt without the closing form. A conjoin host hides when no other member would
// show. A tab host losing its last visible page is posted, and the panel test then moves to the
// panel that holds the host.
void TDockingLibModel::DockFormCloseBase(TDockFormModel& form) {
    TChange change(*this);
    TDockSiteModel* site = form.HostDockSite();
    if (site != nullptr && site->SiteKind() == TDockSiteModel::Kind::Conjoin) {
        auto& host = static_cast<TConjoinDockHostModel&>(*site);
        UpdateHostCaption(host, &form);
        if (host.VisibleDockClientCount() <= 1) SetHostVisible(host, false);
    } else if (site != nullptr && site->SiteKind() == TDockSiteModel::Kind::PageControl) {
        TTabDockHostModel& host = *site->TabHost();
        UpdateCaption(host, &form);
        if (site->VisibleDockClientCount() <= 1) {
            Post(&host);
            site = host.HostDockSite();
        }
    }
    if (auto* panel = SitePanel(site)) ShowPanel(*panel, false);
}

// Example: visible clients captioned A and B, with neither excluded, give "A, B"; hidden clients
// are skipped.
std::string TDockingLibModel::JoinCaptions(const TDockSiteModel& site,
                                           const TDockClientModel* exclude) {
    std::string text;
    for (const auto* c : site.DockClients()) {
        if (c == exclude || !c->Visible()) continue;
        if (!text.empty()) text += ", ";
        text += c->Caption();
    }
    return text;
}

void TDockingLibModel::UpdateCaption(TTabDockHostModel& host, const TDockClientModel* exclude) {
    std::string text = JoinCaptions(host.PageControl1(), exclude);
    // An unchanged caption sends no notice.
    if (text == host.caption_) return;
    TChange change(*this);
    host.caption_ = std::move(text);
    Changed();
}

void TDockingLibModel::UpdateHostCaption(TConjoinDockHostModel& host,
                                         const TDockClientModel* exclude) {
    TChange change(*this);
    host.caption_ = JoinCaptions(host, exclude);
    Changed();
}

// These strings are written as "Dock Host" and matched by LoadDockForm, so both must change
// together.
const char* TDockingLibModel::SiteClassName(const TDockSiteModel& site) {
    switch (site.SiteKind()) {
        case TDockSiteModel::Kind::Panel:
            return "TPanel";
        case TDockSiteModel::Kind::PageControl:
            return "TPageControl";
        case TDockSiteModel::Kind::Conjoin:
            return "TConjoinDockHost";
        default:
            return "custom";
    }
}

// A floating form writes Dock Host as 0. A docked form writes its site's class name and tag, plus
// the host's place and visibility for conjoin and tab hosts. A tab host also records its panel's
// tag, or -1 when floating. Orientation is written only for panel forms.
void TDockingLibModel::SaveDockForm(platform::TIniFile& ini, TDockFormModel& form,
                                    std::string_view section) {
    try {
        ini.WriteBool(section, "Docked", !form.Floating());
        if (form.Floating()) {
            ini.WriteInteger(section, "Dock Host", 0);
        } else {
            const TDockSiteModel& site = *form.HostDockSite();
            ini.WriteString(section, "Dock Host", SiteClassName(site));
            ini.WriteInteger(section, "Dock Host Tag", site.tag);
            auto hostKeys = [&](const TDockRect& r, bool visible) {
                ini.WriteInteger(section, "Dock Host Height", r.height);
                ini.WriteInteger(section, "Dock Host Width", r.width);
                ini.WriteInteger(section, "Dock Host Top", r.top);
                ini.WriteInteger(section, "Dock Host Left", r.left);
                ini.WriteBool(section, "Dock Host Visible", visible);
            };
            if (site.SiteKind() == TDockSiteModel::Kind::Conjoin) {
                const auto& host = static_cast<const TConjoinDockHostModel&>(site);
                hostKeys(host.bounds, host.Visible());
            } else if (site.SiteKind() == TDockSiteModel::Kind::PageControl) {
                const TTabDockHostModel& host = *site.TabHost();
                const auto* panel = PanelOf(host);
                ini.WriteInteger(section, "Dock Tab Host Tag", panel != nullptr ? panel->tag : -1);
                hostKeys(host.bounds, host.Visible());
            }
        }
        ini.WriteInteger(section, "Height", form.bounds.height);
        ini.WriteInteger(section, "Width", form.bounds.width);
        ini.WriteInteger(section, "Top", form.bounds.top);
        ini.WriteInteger(section, "Left", form.bounds.left);
        ini.WriteBool(section, "Visible", form.Visible());
        if (PanelOf(form) != nullptr)
            ini.WriteInteger(section, "Orientation", static_cast<int>(form.DockOrientation()));
    } catch (const std::exception&) {
        // One window's place is not worth failing the whole layout for.
    }
}

// Reads every value first; missing keys take the defaults above. An undocked form is restored even
// without a section, but a docked one needs the section, and without it the call returns false.
bool TDockingLibModel::LoadDockForm(const platform::TIniFile& ini, TDockFormModel& form,
                                    std::string_view section) {
    TChange change(*this);
    const int top = WindowCoordinate(ini, section, "Top");
    const int left = WindowCoordinate(ini, section, "Left");
    const int height = WindowSize(ini, section, "Height");
    const int width = WindowSize(ini, section, "Width");
    const std::string dockHost = ini.ReadString(section, "Dock Host", "");
    // Host tags count the hosts a layout made, from 1; a number far past
    // any layout would leave the next host's count beyond an int.
    const int hostTag =
        static_cast<int>(ini.ReadInteger(section, "Dock Host Tag", 1, 0, kMaxHostTag));
    const bool visible = ini.ReadBool(section, "Visible", true);
    const bool docked = ini.ReadBool(section, "Docked", true);
    const TDockRect place{left, top, width, height};

    // A floating form goes straight to its saved place and visibility.
    if (!docked) {
        form.constraintsCleared = true;
        ManualFloat(form, place);
        SetVisible(form, visible);
        return true;
    }
    if (!ini.SectionExists(section)) return false;

    auto hostPlace = [&] {
        return TDockRect{WindowCoordinate(ini, section, "Dock Host Left"),
                         WindowCoordinate(ini, section, "Dock Host Top"),
                         WindowSize(ini, section, "Dock Host Width"),
                         WindowSize(ini, section, "Dock Host Height")};
    };
    const bool hostVisible = ini.ReadBool(section, "Dock Host Visible", false);

    // The form is hidden before docking so that DockDrop does not count it as a visible client;
    // LoadPanels decides later which panels open.
    if (platform::SameText(dockHost, "TPanel")) {
        SetVisible(form, false);
        if (auto* panel = PanelByTag(hostTag)) ManualDock(form, *panel);
        form.bounds = place;
        SetVisible(form, visible);
        return true;
    }
    // The first form naming a tag builds the host from the saved host place and docks it in its
    // panel when the tag says so; later forms with that tag join it. The counter is raised so
    // hosts made later get higher tags.
    if (platform::SameText(dockHost, "TPageControl")) {
        TTabDockHostModel* host = FindTabHost(hostTag);
        if (host == nullptr) {
            tabHosts_.push_back(std::make_unique<TTabDockHostModel>());
            host = tabHosts_.back().get();
            host->tag = hostTag;
            host->PageControl1().tag = hostTag;
            host->bounds = hostPlace();
            host->screenOrigin = {host->bounds.left, host->bounds.top};
            const int panelTag = static_cast<int>(
                ini.ReadInteger(section, "Dock Tab Host Tag", -1, kLeftPanelTag, kRightPanelTag));
            // -1 marks a tab host that floats.
            if (panelTag != -1)
                if (auto* panel = PanelByTag(panelTag)) ManualDock(*host, *panel);
            Changed();
        }
        if (TabHostCount() < hostTag) TabHostCount() = hostTag;
        ManualDock(form, host->PageControl1());
        form.bounds = place;
        SetVisible(form, visible);
        SetVisible(*host, hostVisible);
        UpdateCaption(*host, nullptr);
        return true;
    }
    // As for tab hosts: the first form naming a tag builds the conjoin host, and later ones join
    // it.
    if (platform::SameText(dockHost, "TConjoinDockHost")) {
        TConjoinDockHostModel* host = FindConjoinHost(hostTag);
        if (host == nullptr) {
            conjoinHosts_.push_back(std::make_unique<TConjoinDockHostModel>());
            host = conjoinHosts_.back().get();
            host->tag = hostTag;
            host->bounds = hostPlace();
            Changed();
        }
        if (ConjoinHostCount() < hostTag) ConjoinHostCount() = hostTag;
        ManualDock(form, *host);
        form.dockSite = false;
        form.bounds = place;
        SetVisible(form, visible);
        SetHostVisible(*host, hostVisible);
        UpdateHostCaption(*host, nullptr);
        return true;
    }
    if (platform::SameText(dockHost, "custom"))
        return form.RestoreCustomDock(top, left, height, width, hostTag, visible);
    // An unrecognized or empty host name still counts as loaded; the form keeps its place.
    return true;
}

// Four tag bytes, the version, then a byte of 1 when a zone tree follows or 0 when the panel is
// empty.
std::vector<uint8_t> TDockingLibModel::SavePanelStream(const TDockPanelModel& panel) const {
    std::vector<uint8_t> out(std::begin(kStreamTag), std::end(kStreamTag));
    out.push_back(kStreamVersion);
    out.push_back(panel.Zones().Empty() ? 0 : 1);
    if (!panel.Zones().Empty()) WriteZone(out, panel.Zones());
    return out;
}

// The whole stream is validated before the panel is touched, so any failure returns false and
// leaves the panel unchanged.
bool TDockingLibModel::LoadPanelStream(TDockPanelModel& panel, const std::vector<uint8_t>& stream) {
    if (stream.size() < 6 ||
        !std::equal(std::begin(kStreamTag), std::end(kStreamTag), stream.begin()))
        return false;
    if (stream[4] != kStreamVersion) return false;
    TStreamReader reader(stream);
    uint8_t skip = 0;
    // The tag and the version were checked above; these reads only advance past them.
    for (int i = 0; i < 5; ++i) reader.Byte(skip);
    uint8_t hasZones = 0;
    if (!reader.Byte(hasZones) || hasZones > 1) return false;
    TReadZone read;
    if (hasZones == 1 && !reader.Zone(read, 0)) return false;
    if (!reader.AtEnd()) return false;

    // Leaves name clients that are docked here; the others drop out, and
    // clients the stream does not name keep a place at the end.
    std::vector<TDockClientModel*> placed;
    std::function<TDockZone(const TReadZone&)> build = [&](const TReadZone& r) {
        TDockZone z;
        z.size = r.size;
        if (r.kind == kSplit) {
            z.orientation = r.orientation;
            for (const auto& child : r.children) z.children.push_back(build(child));
            return z;
        }
        for (auto* c : panel.DockClients()) {
            const bool match =
                r.kind == kLeafForm
                    ? c->AsForm() != nullptr && c->AsForm()->Name() == r.name
                    : c->AsTabHost() != nullptr && c->AsTabHost()->PageControl1().tag == r.hostTag;
            // Each live client fills at most one leaf. A second leaf with the same name stays
            // empty, and Normalize drops it.
            if (match && std::find(placed.begin(), placed.end(), c) == placed.end()) {
                z.client = c;
                placed.push_back(c);
                break;
            }
        }
        return z;
    };
    TChange change(*this);
    // An empty stream gives an empty tree, and every docked client is then added back in the
    // panel's own direction.
    TDockZone zones = hasZones == 1 ? build(read) : TDockZone();
    Normalize(zones);
    panel.zones_ = std::move(zones);
    for (auto* c : panel.DockClients())
        if (std::find(placed.begin(), placed.end(), c) == placed.end())
            InsertZone(panel.zones_, *c, panel.Vertical() ? TDockSide::Bottom : TDockSide::Right,
                       nullptr);
    Normalize(panel.zones_);
    SetOrientations(panel.zones_, TDockOrientation::None);
    Changed();
    return true;
}

// Writes "<Name> Width", "<Name> Height" and "<Name> Data" for each of the left, bottom and right
// panels.
void TDockingLibModel::SavePanels(platform::TIniFile& ini, std::string_view section) {
    for (TDockPanelModel* panel : {&left_, &bottom_, &right_}) {
        const std::string name = panel->PanelName();
        ini.WriteInteger(section, name + " Width", panel->width);
        ini.WriteInteger(section, name + " Height", panel->height);
        ini.WriteString(section, name + " Data", BytesToHex(SavePanelStream(*panel)));
    }
}

// The tree is loaded first, then the panel's own dimension; the other one follows the main window.
// The loaded sizes become the remembered ones, so ShowPanel opens each panel at its saved size.
void TDockingLibModel::LoadPanels(const platform::TIniFile& ini, std::string_view section) {
    TChange change(*this);
    for (TDockPanelModel* panel : {&left_, &bottom_, &right_}) {
        const std::string name = panel->PanelName();
        const std::string data = ReadLongIniString(ini, section, name + " Data");
        if (!data.empty()) {
            const auto bytes = HexToBytes(data);
            if (!bytes.empty()) LoadPanelStream(*panel, bytes);
        }
        // The alignment keeps the other dimension at the main window's size.
        if (panel->Vertical())
            panel->width = WindowSize(ini, section, name + " Width");
        else
            panel->height = WindowSize(ini, section, name + " Height");
        Changed();
    }
    left_.remembered = left_.width;
    right_.remembered = right_.width;
    bottom_.remembered = bottom_.height;
    // Panels with a visible client open and the others collapse. A panel saved collapsed remembers
    // 0, so opening it gives a quarter of the main area.
    for (TDockPanelModel* panel : {&left_, &right_, &bottom_})
        ShowPanel(*panel, panel->VisibleDockClientCount() >= 1);
}

}  // namespace shell
