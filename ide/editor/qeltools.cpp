#include "ide/editor/qeltools.h"

#include <QComboBox>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <exception>
#include <functional>
#include <map>
#include <tuple>
#include <utility>

#include "common/qelutils.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "widgets/qtext.h"
#include "widgets/screenplace.h"

namespace editor {

namespace {

using widgets::Q;
std::string S(const QString& s) { return s.toStdString(); }

// The keys whose names are words; letters, digits and punctuation are
// named by their character, function keys "F1" to "F24".
const std::pair<const char*, Qt::Key> kKeyNames[] = {
    {"BkSp", Qt::Key_Backspace}, {"Tab", Qt::Key_Tab},     {"Enter", Qt::Key_Return},
    {"Esc", Qt::Key_Escape},     {"Space", Qt::Key_Space}, {"PgUp", Qt::Key_PageUp},
    {"PgDn", Qt::Key_PageDown},  {"End", Qt::Key_End},     {"Home", Qt::Key_Home},
    {"Left", Qt::Key_Left},      {"Up", Qt::Key_Up},       {"Right", Qt::Key_Right},
    {"Down", Qt::Key_Down},      {"Ins", Qt::Key_Insert},  {"Del", Qt::Key_Delete},
};
const std::pair<const char*, Qt::KeyboardModifier> kModifierNames[] = {
    {"Shift+", Qt::ShiftModifier},
    {"Ctrl+", Qt::ControlModifier},
    {"Alt+", Qt::AltModifier},
    {"Meta+", Qt::MetaModifier}};

constexpr const char* kNone = "(none)";
// The bit of an action's tag that its [Toolbar] flag keeps.
constexpr int kToolbarFlag = 0x200;
constexpr const char* kTagProperty = "qelTag";
// A button's own visibility, apart from its command's.
constexpr const char* kShownProperty = "qelShown";

bool IsButtonItem(const std::string& name) { return name.find(' ') != std::string::npos; }

// The main window's state ends with its toolbars: a marker, the number of
// rows, and per row its area and the number of its toolbars, then per
// toolbar its name, a shown flag, its offset and its width in the row (-1:
// as wide as it would be) and two words that hold its rectangle when it
// floats (0 when docked), all big-endian.
constexpr quint8 kToolbarStateMarker = 0xfc;
constexpr qint32 kLeftToolBarArea = 0;
constexpr qint32 kRightToolBarArea = 1;
constexpr qint32 kTopToolBarArea = 2;
constexpr qint32 kBottomToolBarArea = 3;
constexpr qint32 kToolBarAreas = 4;

// Lines of toolbars run across the top and bottom as rows, down the sides
// as columns.
bool RunsAcross(qint32 area) { return area == kTopToolBarArea || area == kBottomToolBarArea; }

constexpr std::pair<TToolbarSide, Qt::ToolBarArea> kSideAreas[] = {
    {TToolbarSide::Top, Qt::TopToolBarArea},
    {TToolbarSide::Bottom, Qt::BottomToolBarArea},
    {TToolbarSide::Left, Qt::LeftToolBarArea},
    {TToolbarSide::Right, Qt::RightToolBarArea}};

Qt::ToolBarArea AreaOf(TToolbarSide side) {
    for (const auto& [s, area] : kSideAreas)
        if (s == side) return area;
    return Qt::TopToolBarArea;
}

TToolbarSide SideOf(Qt::ToolBarArea area) {
    for (const auto& [side, a] : kSideAreas)
        if (a == area) return side;
    return TToolbarSide::Top;
}

qint32 StateArea(TToolbarSide side) {
    switch (side) {
        case TToolbarSide::Left:
            return kLeftToolBarArea;
        case TToolbarSide::Right:
            return kRightToolBarArea;
        case TToolbarSide::Bottom:
            return kBottomToolBarArea;
        case TToolbarSide::Top:
            break;
    }
    return kTopToolBarArea;
}

struct TStateToolbar {
    QString name;
    quint8 shown = 1;
    qint32 offset = -1, width = -1;
    quint32 window0 = 0, window1 = 0;
};
struct TStateRow {
    qint32 area = kTopToolBarArea;
    std::vector<TStateToolbar> toolbars;
};

// The floating rectangle's words: the left and top moved by 0x7fff so that
// a place left of or above the first screen stays positive, the width and
// height above them, and the lowest bit of the first set.
void PackFloatingRect(const QRect& r, quint32& first, quint32& second) {
    const auto low = [](int v) { return static_cast<quint32>(std::clamp(v, 0, 0xffff)); };
    first = (low(r.width()) << 16 | low(r.x() + 0x7fff)) << 1 | 1;
    second = low(r.height()) << 16 | low(r.y() + 0x7fff);
}

QByteArray WriteToolbarState(const std::vector<TStateRow>& rows) {
    QByteArray section;
    QDataStream out(&section, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << kToolbarStateMarker << static_cast<qint32>(rows.size());
    for (const TStateRow& row : rows) {
        out << row.area << static_cast<qint32>(row.toolbars.size());
        for (const TStateToolbar& t : row.toolbars)
            out << t.name << t.shown << t.offset << t.width << t.window0 << t.window1;
    }
    return section;
}

// Where the toolbars' part of state starts, and its rows: the one offset
// from which it reads to its very end as rows of the named toolbars; -1
// when none does.
qsizetype ReadToolbarState(const QByteArray& state, const QSet<QString>& names,
                           std::vector<TStateRow>& rows) {
    for (qsizetype at = state.size() - 1; at >= 0; --at) {
        if (static_cast<quint8>(state[at]) != kToolbarStateMarker) continue;
        QDataStream in(state.mid(at));
        in.setVersion(QDataStream::Qt_5_0);
        quint8 marker = 0;
        qint32 count = 0;
        in >> marker >> count;
        bool fits = in.status() == QDataStream::Ok && count >= 0 && count <= state.size();
        rows.clear();
        for (qint32 r = 0; fits && r < count; ++r) {
            TStateRow row;
            qint32 toolbars = -1;
            in >> row.area >> toolbars;
            fits = in.status() == QDataStream::Ok && row.area >= 0 && row.area < kToolBarAreas &&
                   toolbars >= 0 && toolbars <= state.size();
            for (qint32 k = 0; fits && k < toolbars; ++k) {
                TStateToolbar t;
                in >> t.name >> t.shown >> t.offset >> t.width >> t.window0 >> t.window1;
                fits = in.status() == QDataStream::Ok && names.contains(t.name);
                row.toolbars.push_back(std::move(t));
            }
            rows.push_back(std::move(row));
        }
        if (fits && in.atEnd()) return at;
    }
    rows.clear();
    return -1;
}

// The length a docked toolbar takes along its line (its width in a row,
// its height in a column) when nothing stretches it, with every button
// shown. Its own minimum is left out: a lone toolbar's is this length.
int NaturalLength(const QToolBar& bar, bool across) {
    const QSize size =
        bar.sizeHint().expandedTo(bar.minimumSizeHint()).boundedTo(bar.maximumSize());
    return across ? size.width() : size.height();
}
int NaturalWidth(const QToolBar& bar) { return NaturalLength(bar, true); }

// The room lines of toolbars have: rows the window's width, columns the
// height the menu, the status bar and the rows leave.
struct TLineRoom {
    int across = -1, down = -1;
    int Along(qint32 area) const { return RunsAcross(area) ? across : down; }
};

// The toolbars of a row that take room in it (shown and docked): their
// entries and own lengths along it.
struct TRowShown {
    std::vector<size_t> entries;
    std::vector<int> own;
};

TRowShown ShownInToolbarRow(const QMainWindow& main, const TStateRow& row) {
    TRowShown shown;
    for (size_t i = 0; i < row.toolbars.size(); ++i) {
        const TStateToolbar& t = row.toolbars[i];
        const auto* bar = main.findChild<QToolBar*>(t.name);
        // A floating one keeps its place in the row, to dock again into.
        if (bar == nullptr || t.shown == 0 || (t.window0 & 1) != 0) continue;
        shown.entries.push_back(i);
        shown.own.push_back(NaturalLength(*bar, RunsAcross(row.area)));
    }
    return shown;
}

int SumOfWidths(const std::vector<int>& widths) {
    int sum = 0;
    for (const int w : widths) sum += w;
    return sum;
}

// Lays the lines of docked toolbars out for the room the window has: a line
// its toolbars' own lengths do not fit goes on in a line of its own after
// it (the toolbar that starts that line is added to wrapped); such a line
// joins the one before again once both fit; then each row gives up room to
// fit. Whether any line changed.
bool ArrangeToolbarRows(const QMainWindow& main, std::vector<TStateRow>& rows,
                        const TLineRoom& room, QSet<QString>& wrapped) {
    bool changed = false;
    for (size_t r = 1; r < rows.size();) {
        const TRowShown shown = ShownInToolbarRow(main, rows[r]);
        if (rows[r - 1].area == rows[r].area && !shown.entries.empty() &&
            wrapped.contains(rows[r].toolbars[shown.entries.front()].name) &&
            SumOfWidths(ShownInToolbarRow(main, rows[r - 1]).own) + SumOfWidths(shown.own) <=
                room.Along(rows[r].area)) {
            wrapped.remove(rows[r].toolbars[shown.entries.front()].name);
            for (TStateToolbar& t : rows[r].toolbars) {
                t.offset = -1;
                rows[r - 1].toolbars.push_back(std::move(t));
            }
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(r));
            changed = true;
            continue;
        }
        ++r;
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        const int rowWidth = room.Along(rows[r].area);
        TRowShown shown = ShownInToolbarRow(main, rows[r]);
        const std::vector<size_t> breaks = WrapToolbarRow(shown.own, rowWidth);
        if (!breaks.empty()) {
            const size_t at = shown.entries[breaks.front()];
            TStateRow next;
            next.area = rows[r].area;
            const auto from = rows[r].toolbars.begin() + static_cast<std::ptrdiff_t>(at);
            next.toolbars.assign(std::make_move_iterator(from),
                                 std::make_move_iterator(rows[r].toolbars.end()));
            rows[r].toolbars.erase(from, rows[r].toolbars.end());
            for (TStateToolbar& t : next.toolbars) t.offset = t.width = -1;
            wrapped.insert(next.toolbars.front().name);
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(r) + 1, std::move(next));
            shown = ShownInToolbarRow(main, rows[r]);
            changed = true;
        }
        std::vector<int> widths;
        for (size_t k = 0; k < shown.entries.size(); ++k) {
            const int width = rows[r].toolbars[shown.entries[k]].width;
            widths.push_back(width > 0 ? width : shown.own[k]);
        }
        FitToolbarRow(widths, shown.own, rowWidth);
        for (size_t k = 0; k < shown.entries.size(); ++k) {
            TStateToolbar& t = rows[r].toolbars[shown.entries[k]];
            const int width = widths[k] > shown.own[k] ? widths[k] : -1;
            if (std::max(t.width, shown.own[k]) == std::max(width, shown.own[k])) continue;
            t.width = width;
            changed = true;
        }
    }
    return changed;
}

// The size the main window lays its toolbars out in: a window to be
// maximised keeps its normal size until the window manager has maximised it.
QSize LayoutSize(const QMainWindow& main) {
    const QWindow* window = main.windowHandle();
    const QScreen* screen = main.screen();
    if (main.isMaximized() && (window == nullptr || !window->isExposed()) && screen != nullptr)
        return screen->availableGeometry().size();
    return main.size();
}

// The room the lines of toolbars have in the main window: columns have what
// the menu, the status bar and the rows of toolbars leave of its height.
TLineRoom LineRoom(const QMainWindow& main, const std::vector<TStateRow>& rows) {
    const QSize size = LayoutSize(main);
    int down = size.height();
    if (const QWidget* menu = main.menuWidget(); menu != nullptr && !menu->isHidden())
        down -= menu->sizeHint().height();
    if (const auto* status = main.findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
        status != nullptr && !status->isHidden())
        down -= status->sizeHint().height();
    for (const TStateRow& row : rows) {
        if (!RunsAcross(row.area)) continue;
        int thickness = 0;
        for (const size_t i : ShownInToolbarRow(main, row).entries)
            if (const auto* bar = main.findChild<QToolBar*>(row.toolbars[i].name))
                thickness = std::max(thickness, bar->sizeHint().height());
        down -= thickness;
    }
    return {size.width(), std::max(down, 0)};
}

// A toolbar alone in its line cannot go on in another: the window is kept at
// least as long as it, so that none of its buttons hides behind the
// extension button. Toolbars that share a line keep no minimum, so that the
// window can shrink and the line go on in another. Whether any toolbar
// stands in a column.
bool KeepLoneToolbarsWhole(QMainWindow& main, const std::vector<TStateRow>& rows) {
    bool columns = false;
    std::map<QToolBar*, QSize> least;
    for (QToolBar* bar : main.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        least[bar] = QSize(0, 0);
    for (const TStateRow& row : rows) {
        const TRowShown shown = ShownInToolbarRow(main, row);
        if (!RunsAcross(row.area) && !shown.entries.empty()) columns = true;
        if (shown.entries.size() != 1) continue;
        auto* bar = main.findChild<QToolBar*>(row.toolbars[shown.entries.front()].name);
        if (bar == nullptr) continue;
        if (RunsAcross(row.area))
            least[bar].setWidth(shown.own.front());
        else
            least[bar].setHeight(shown.own.front());
    }
    for (const auto& [bar, size] : least)
        if (bar->minimumSize() != size) bar->setMinimumSize(size);
    return columns;
}

}  // namespace

namespace {

// A key the table does not name (Pause, Print, Menu, a letter beyond ASCII)
// goes by Qt's own portable name; empty when it has none.
std::string PortableKeyName(Qt::Key code) {
    // A modifier alone is no key to run a command with.
    if (code == Qt::Key_unknown || code == 0 || code == Qt::Key_Shift || code == Qt::Key_Control ||
        code == Qt::Key_Meta || code == Qt::Key_Alt || code == Qt::Key_AltGr)
        return {};
    const QString text = QKeySequence(code).toString(QKeySequence::PortableText);
    // A name that itself holds a "+" would read back as modifiers.
    if (text.isEmpty() || (text.contains('+') && text != QStringLiteral("+"))) return {};
    return text.toStdString();
}

}  // namespace

std::string KeyName(const QKeySequence& key) {
    if (key.isEmpty()) return {};
    const QKeyCombination combination = key[0];
    const Qt::Key code = combination.key();
    std::string name;
    for (const auto& [text, code2] : kKeyNames)
        if (code2 == code) name = text;
    if (name.empty() && code >= Qt::Key_F1 && code <= Qt::Key_F24)
        name = "F" + std::to_string(code - Qt::Key_F1 + 1);
    if (name.empty() && code > 0x20 && code < 0x7F) name = std::string(1, static_cast<char>(code));
    if (name.empty()) name = PortableKeyName(code);
    if (name.empty()) return {};
    std::string prefix;
    for (const auto& [text, modifier] : kModifierNames)
        if (combination.keyboardModifiers() & modifier) prefix += text;
    return prefix + name;
}

QKeySequence KeyFromName(const std::string& name) {
    std::string_view rest = name;
    Qt::KeyboardModifiers modifiers;
    for (bool more = true; more;) {
        more = false;
        for (const auto& [text, modifier] : kModifierNames) {
            const std::string_view prefix = text;
            if (rest.size() > prefix.size() && rest.starts_with(prefix)) {
                modifiers |= modifier;
                rest.remove_prefix(prefix.size());
                more = true;
            }
        }
    }
    for (const auto& [text, code] : kKeyNames)
        if (rest == text) return QKeySequence(QKeyCombination(modifiers, code));
    if (rest.size() >= 2 && rest.size() <= 3 && rest[0] == 'F') {
        int n = 0;
        for (char c : rest.substr(1)) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : -1000;
        if (n >= 1 && n <= 24)
            return QKeySequence(
                QKeyCombination(modifiers, static_cast<Qt::Key>(Qt::Key_F1 + n - 1)));
    }
    if (rest.size() == 1 && rest[0] > 0x20 && rest[0] < 0x7F) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
        return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(c)));
    }
    // Qt's portable name of a key the table does not name; only a name
    // KeyName itself writes counts ("Insert" is no name of ours).
    if (!rest.empty()) {
        const QKeySequence key = QKeySequence::fromString(
            QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size())),
            QKeySequence::PortableText);
        if (key.count() == 1 && key[0].keyboardModifiers() == Qt::NoModifier &&
            PortableKeyName(key[0].key()) == rest && KeyName(key) == rest)
            return QKeySequence(QKeyCombination(modifiers, key[0].key()));
    }
    return {};
}

// ------------------------------------------------------------------ creation

Tfqeltools::Tfqeltools(QMainWindow& mainWindow, QWidget* parent)
    : QDialog(parent), main_(mainWindow) {
    setObjectName(QStringLiteral("fqeltools"));
    setWindowTitle(QStringLiteral("Customize Window"));
    MakeWindow();
    main_.installEventFilter(this);
}

Tfqeltools::~Tfqeltools() { buffer_.clear(); }

void Tfqeltools::MakeWindow() {
    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));

    auto* bars = new QWidget(pages);
    auto* grid = new QGridLayout(bars);
    toolbars_ = new QListWidget(bars);
    toolbars_->setObjectName(QStringLiteral("lstToolbars"));
    commands_ = new QListWidget(bars);
    commands_->setObjectName(QStringLiteral("lstCommands"));
    description_ = new QLineEdit(bars);
    description_->setObjectName(QStringLiteral("edtDescription"));
    description_->setReadOnly(true);
    auto* reset = new QPushButton(QStringLiteral("&Reset"), bars);
    reset->setObjectName(QStringLiteral("btnReset"));
    auto label = [](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), buddy->parentWidget());
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label("&Toolbars:", toolbars_), 0, 0);
    grid->addWidget(toolbars_, 1, 0);
    grid->addWidget(label("&Commands:", commands_), 0, 1);
    grid->addWidget(commands_, 1, 1);
    grid->addWidget(label("Description:", description_), 2, 0, 1, 2);
    grid->addWidget(description_, 3, 0, 1, 2);
    grid->addWidget(reset, 4, 0, Qt::AlignLeft);
    pages->addTab(bars, QStringLiteral("Toolbars"));

    auto* keyboard = new QWidget(pages);
    auto* kgrid = new QGridLayout(keyboard);
    category_ = new QComboBox(keyboard);
    category_->setObjectName(QStringLiteral("cmbCategory"));
    keyCommands_ = new QListWidget(keyboard);
    keyCommands_->setObjectName(QStringLiteral("lstKeyCommands"));
    keys_ = new QListWidget(keyboard);
    keys_->setObjectName(QStringLiteral("lstKeys"));
    hotKey_ = new QKeySequenceEdit(keyboard);
    hotKey_->setObjectName(QStringLiteral("edtHotKey"));
    assign_ = new QPushButton(QStringLiteral("&Assign"), keyboard);
    assign_->setObjectName(QStringLiteral("btnAssign"));
    remove_ = new QPushButton(QStringLiteral("&Remove"), keyboard);
    remove_->setObjectName(QStringLiteral("btnRemove"));
    auto* resetAll = new QPushButton(QStringLiteral("Re&set All"), keyboard);
    resetAll->setObjectName(QStringLiteral("btnResetAll"));
    resetAll->setEnabled(false);
    assign_->setEnabled(false);
    remove_->setEnabled(false);
    kgrid->addWidget(label("&Category:", category_), 0, 0);
    kgrid->addWidget(category_, 1, 0);
    kgrid->addWidget(label("C&ommands:", keyCommands_), 2, 0);
    kgrid->addWidget(keyCommands_, 3, 0, 4, 1);
    kgrid->addWidget(label("C&urrent Key(s):", keys_), 0, 1);
    kgrid->addWidget(keys_, 1, 1, 3, 1);
    kgrid->addWidget(label("Press &new shorcut key:", hotKey_), 4, 1);
    kgrid->addWidget(hotKey_, 5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(assign_);
    buttons->addWidget(remove_);
    buttons->addWidget(resetAll);
    kgrid->addLayout(buttons, 6, 1);
    pages->addTab(keyboard, QStringLiteral("Keyboard"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(ok, 0, Qt::AlignRight);

    connect(toolbars_, &QListWidget::currentRowChanged, this, [this] { ListToolbarCommands(); });
    connect(toolbars_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        int index = -1;
        if (!filling_ && items_.Find(S(item->text()), index))
            buffer_.at(static_cast<size_t>(index)) = item->checkState() == Qt::Checked;
    });
    connect(commands_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (filling_ || toolbars_->currentItem() == nullptr) return;
        int index = -1;
        const std::string name = S(toolbars_->currentItem()->text() + ' ' + item->text());
        if (!items_.Find(name, index)) return;
        buffer_.at(static_cast<size_t>(index)) = item->checkState() == Qt::Checked;
    });
    connect(commands_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        int index = -1;
        if (item == nullptr || toolbars_->currentItem() == nullptr ||
            !items_.Find(S(toolbars_->currentItem()->text() + ' ' + item->text()), index))
            return;
        if (auto* button = qobject_cast<QAction*>(items_.Items(index).Control))
            description_->setText(button->toolTip());
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < items_.Count(); ++i)
            buffer_.at(static_cast<size_t>(i)) = DefaultVisible(items_.Items(i).Name);
        RefreshToolbarChecks();
        ListToolbarCommands();
    });
    connect(category_, &QComboBox::currentIndexChanged, this, [this] { ListCategoryCommands(); });
    connect(keyCommands_, &QListWidget::currentRowChanged, this, [this] { ListKeys(); });
    connect(keys_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        remove_->setEnabled(item != nullptr && item->text() != kNone);
    });
    connect(hotKey_, &QKeySequenceEdit::keySequenceChanged, this,
            [this] { assign_->setEnabled(ChosenCommand() != nullptr); });
    connect(assign_, &QPushButton::clicked, this, [this] { AssignKey(); });
    connect(remove_, &QPushButton::clicked, this, [this] { RemoveKey(); });
    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
}

// ------------------------------------------------------------------ the menus

QMenu* Tfqeltools::TopMenu(const std::string& caption) const {
    for (QAction* top : main_.menuBar()->actions())
        if (top->menu() != nullptr && S(top->text().remove('&')) == caption) return top->menu();
    return nullptr;
}

std::vector<Tfqeltools::TCommand> Tfqeltools::Commands() const {
    // Every command without sub-items whose caption is not empty, not a
    // separator and does not start with a digit (the recent entries).
    std::vector<TCommand> commands;
    std::function<void(QMenu&, const std::string&)> walk = [&](QMenu& menu,
                                                               const std::string& category) {
        for (QAction* a : menu.actions()) {
            if (a->menu() != nullptr) {
                walk(*a->menu(), category);
                continue;
            }
            const std::string caption = StripAmpersands(S(a->text()));
            if (a->isSeparator() || caption.empty() || caption == "-" ||
                std::isdigit(static_cast<unsigned char>(caption[0])))
                continue;
            commands.push_back({category + " " + caption, category, a});
        }
    };
    for (QAction* top : main_.menuBar()->actions())
        if (top->menu() != nullptr) walk(*top->menu(), S(top->text().remove('&')));
    return commands;
}

void Tfqeltools::LoadShortcuts(const platform::TIniFile& ini) {
    for (const TCommand& c : Commands()) {
        QAction& a = *c.action;
        const QList<QKeySequence> current = a.shortcuts();
        const std::string primary = current.isEmpty() ? std::string() : KeyName(current.first());
        if (ini.ValueExists("Shortcuts", c.key)) {
            QList<QKeySequence> keys;
            for (const std::string& name :
                 SplitShortcutNames(ini.ReadString("Shortcuts", c.key, primary)))
                keys << KeyFromName(name);
            a.setShortcuts(keys);
        }
        const int tag = a.property(kTagProperty).toInt();
        const bool flag = ini.ReadBool("Toolbar", c.key, (tag & kToolbarFlag) != 0);
        a.setProperty(kTagProperty, flag ? tag | kToolbarFlag : tag & ~kToolbarFlag);
    }
}

void Tfqeltools::SaveShortcuts(platform::TIniFile& ini) {
    for (const TCommand& c : Commands()) {
        std::vector<std::string> names;
        for (const QKeySequence& key : c.action->shortcuts()) names.push_back(KeyName(key));
        if (names.empty()) names.emplace_back();
        ini.WriteString("Shortcuts", c.key, JoinShortcutNames(names));
        ini.WriteBool("Toolbar", c.key,
                      (c.action->property(kTagProperty).toInt() & kToolbarFlag) != 0);
    }
}

// ------------------------------------------------------------------ toolbars

QAction* Tfqeltools::MakeButton(QToolBar& bar, QAction& command) {
    // The button runs its command and shows its state; whether it shows at
    // all is the toolbar item's own.
    auto* button = new QAction(command.icon(), command.text(), &bar);
    button->setObjectName(command.objectName());
    button->setToolTip(command.toolTip());
    button->setProperty(kShownProperty, true);
    button->setProperty(kTagProperty, command.property(kTagProperty));
    button->setData(QVariant::fromValue(static_cast<QObject*>(&command)));
    const auto follow = [button, &command] {
        button->setEnabled(command.isEnabled());
        button->setCheckable(command.isCheckable());
        button->setChecked(command.isChecked());
        button->setVisible(command.isVisible() && button->property(kShownProperty).toBool());
    };
    follow();
    connect(&command, &QAction::changed, button, follow);
    connect(button, &QAction::triggered, &command, [&command] { command.trigger(); });
    bar.addAction(button);
    return button;
}

void Tfqeltools::BuildToolbars(const platform::TIniFile& ini) {
    for (QToolBar* bar : made_) delete bar;
    made_.clear();
    items_.Clear();
    for (const char* name : kCustomToolbars) {
        QToolBar* bar = nullptr;
        if (std::string_view(name) == "Compiler-Select") {
            bar = main_.findChild<QToolBar*>(QStringLiteral("ToolBarCompilerSelect"));
            if (bar == nullptr) continue;
        } else {
            bar = new QToolBar(QString::fromUtf8(name), &main_);
            bar->setObjectName(QString::fromUtf8(name));
            bar->setIconSize(QSize(16, 16));
            bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
            bar->hide();
            main_.addToolBar(Qt::TopToolBarArea, bar);
            made_.push_back(bar);
        }
        items_.Add({name, bar});
        bar->installEventFilter(this);
        QMenu* menu = bar->objectName() == QStringLiteral("ToolBarCompilerSelect")
                          ? nullptr
                          : TopMenu(ToolbarMenu(name));
        if (menu == nullptr) continue;
        bool separatorDue = false;  // leading and doubled separators go
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                separatorDue = !bar->actions().isEmpty();
                continue;
            }
            if (a->icon().isNull() || a->menu() != nullptr) continue;
            if (separatorDue) bar->addSeparator();
            separatorDue = false;
            QAction* button = MakeButton(*bar, *a);
            items_.Add({std::string(name) + " " + StripAmpersands(S(a->text())), button});
        }
    }
    items_.Sort();
    LoadShortcuts(ini);
    LoadToolbarSettings(ini);
}

void Tfqeltools::LoadToolbarSettings(const platform::TIniFile& ini) {
    // The places of a first start are written before they are read.
    const bool firstStart = !ini.SectionExists("Toolbar Position");
    platform::TIniFile writable(ini.FileName());
    if (firstStart) {
        writable.BeginUpdate();
        WriteDefaultToolbarPlaces(writable);
    }
    const platform::TIniFile& source = firstStart ? writable : ini;
    std::vector<std::pair<QToolBar*, TToolbarPlace>> places;
    for (int i = 0; i < items_.Count(); ++i) {
        const TToolBarItem& item = items_.Items(i);
        if (!IsButtonItem(item.Name)) {
            auto* bar = qobject_cast<QToolBar*>(item.Control);
            places.emplace_back(bar, ReadToolbarPlace(source, IniItemName(item.Name)));
        }
        SetItemVisible(i, StoredVisible(source, item.Name));
    }
    // Tidied first: the row is laid out by the widths the toolbars show,
    // which a separator about to hide would otherwise widen.
    TidyToolbars();
    PlaceToolbars(places);
    // A settings file that cannot be written gets the same places from
    // memory at every start.
    if (firstStart) {
        try {
            writable.EndUpdate();
        } catch (const std::exception&) {
        }
    }
}

void Tfqeltools::PlaceToolbars(const std::vector<std::pair<QToolBar*, TToolbarPlace>>& places) {
    // Docked toolbars on their sides: across the top and the bottom in rows
    // by their top, each row left to right; down the left and the right in
    // columns by their left, each column top to bottom. A floating one
    // stands alone at its rectangle.
    std::vector<std::pair<QToolBar*, TToolbarPlace>> docked, floating;
    for (const auto& [bar, place] : places) {
        if (!place.hasLeft) continue;
        (place.docked ? docked : floating).emplace_back(bar, place);
    }
    const auto lineOf = [](const TToolbarPlace& p) {
        return RunsAcross(StateArea(p.side)) ? p.top : p.left;
    };
    // The main window counts the lines of the bottom and the right from the
    // window's edge inwards.
    const auto lineOrder = [&lineOf](const TToolbarPlace& p) {
        const bool fromEdge = p.side == TToolbarSide::Bottom || p.side == TToolbarSide::Right;
        return fromEdge ? -lineOf(p) : lineOf(p);
    };
    const auto alongLine = [](const TToolbarPlace& p) {
        return RunsAcross(StateArea(p.side)) ? p.left : p.top;
    };
    std::stable_sort(docked.begin(), docked.end(), [&](const auto& a, const auto& b) {
        return std::tuple(static_cast<int>(a.second.side), lineOrder(a.second),
                          alongLine(a.second)) < std::tuple(static_cast<int>(b.second.side),
                                                            lineOrder(b.second),
                                                            alongLine(b.second));
    });
    std::vector<std::vector<std::pair<QToolBar*, TToolbarPlace>>> rows;
    for (size_t i = 0; i < docked.size(); ++i) {
        QToolBar* bar = docked[i].first;
        const TToolbarPlace& place = docked[i].second;
        const bool shown = !bar->isHidden();
        const bool sameSide = i > 0 && docked[i - 1].second.side == place.side;
        if (!sameSide || lineOf(docked[i - 1].second) != lineOf(place)) {
            if (sameSide) main_.addToolBarBreak(AreaOf(place.side));
            rows.emplace_back();
        }
        rows.back().push_back(docked[i]);
        // In its area, so that it stands and measures as it will show.
        main_.addToolBar(AreaOf(place.side), bar);
        bar->setVisible(shown);
    }
    // Where each stands in its row, and floating, only the main window's
    // own state can say: it is written for these toolbars and read back.
    std::vector<TStateRow> state;
    const auto entry = [](QToolBar* bar) {
        TStateToolbar t;
        t.name = bar->objectName();
        t.shown = bar->isHidden() ? 0 : 1;
        return t;
    };
    for (const auto& row : rows) {
        TStateRow& out = state.emplace_back();
        out.area = StateArea(row.front().second.side);
        if (!RunsAcross(out.area)) {
            // A column packs its toolbars from its top.
            for (const auto& [bar, place] : row) out.toolbars.push_back(entry(bar));
            continue;
        }
        // The row packs its shown toolbars from its left edge; one that
        // stood clear of the next is as wide as the room up to it, which
        // keeps the next one at its left, as far as the window is wide.
        std::vector<size_t> shown;
        std::vector<int> widths, own;
        int x = 0;
        for (size_t i = 0; i < row.size(); ++i) {
            QToolBar* bar = row[i].first;
            out.toolbars.push_back(entry(bar));
            if (bar->isHidden()) continue;
            size_t next = i + 1;
            while (next < row.size() && row[next].first->isHidden()) ++next;
            const int room = next < row.size() ? row[next].second.left - x : -1;
            shown.push_back(i);
            own.push_back(NaturalWidth(*bar));
            widths.push_back(std::max(room, own.back()));
            x += widths.back();
        }
        for (size_t k = 0; k < shown.size(); ++k)
            if (widths[k] > own[k]) out.toolbars[shown[k]].width = widths[k];
    }
    wrapped_.clear();
    ArrangeToolbarRows(main_, state, LineRoom(main_, state), wrapped_);
    for (const auto& [bar, place] : floating) {
        // Its side is where it docks again.
        TStateRow& row = state.emplace_back();
        row.area = StateArea(place.side);
        TStateToolbar& t = row.toolbars.emplace_back(entry(bar));
        const QRect stored(place.left, place.top, std::max(place.width, 1),
                           std::max(place.height, 1));
        PackFloatingRect(widgets::PlaceOnScreen(stored), t.window0, t.window1);
    }
    std::vector<TStateRow> current;
    const QByteArray before = main_.saveState();
    const qsizetype start = ReadToolbarState(before, ToolbarNames(), current);
    if (start < 0) return;
    main_.restoreState(before.left(start) + WriteToolbarState(state));
    laidOutFor_ = LayoutSize(main_);
    columns_ = KeepLoneToolbarsWhole(main_, state);
    // A floating toolbar shown before its main window is on the screen is
    // not kept above it by the window manager: it shows once that is.
    for (const auto& entry : floating) {
        QToolBar* const bar = entry.first;
        if (bar->isHidden() || !bar->isFloating()) continue;
        bar->hide();
        widgets::HoldPlaceWhileMapping(*bar);
        QTimer::singleShot(0, bar, [bar] { bar->show(); });
    }
}

QSet<QString> Tfqeltools::ToolbarNames() const {
    QSet<QString> names;
    for (const QToolBar* bar : main_.findChildren<QToolBar*>()) names.insert(bar->objectName());
    return names;
}

bool Tfqeltools::eventFilter(QObject* watched, QEvent* event) {
    // A toolbar let go after a drag along its row: once the main window has
    // placed it, give back what the drag squeezed out of its neighbours (it
    // stands where the user put it now, not where a row too narrow put it).
    // The rows are laid out again as well when the main window's size
    // changes and when a toolbar shows or hides.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A toolbar laid out again while it is dragged (shown and hidden
            // as it comes off its line) loses the drag under the mouse: the
            // next move ended qel. Its release lays them out.
            if (qobject_cast<QToolBar*>(watched) != nullptr &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                dragging_ = true;
            break;
        case QEvent::MouseButtonRelease:
            if (auto* bar = qobject_cast<QToolBar*>(watched)) {
                dragging_ = false;
                wrapped_.remove(bar->objectName());
                ArrangeToolbarsSoon();
            }
            break;
        case QEvent::Show:
        case QEvent::Hide:
            if (qobject_cast<QToolBar*>(watched) != nullptr) ArrangeToolbarsSoon();
            break;
        case QEvent::Resize:
            // The rows depend on the width only, the columns on the height:
            // made taller or shorter, a window without columns keeps its rows
            // as they are.
            if (watched == &main_ && (main_.width() != laidOutFor_.width() ||
                                      (columns_ && main_.height() != laidOutFor_.height())))
                ArrangeToolbarsSoon();
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void Tfqeltools::ArrangeToolbarsSoon() {
    if (arrangeDue_) return;
    arrangeDue_ = true;
    QTimer::singleShot(0, this, [this] {
        arrangeDue_ = false;
        // A release that never came (a window took the mouse) ends the drag.
        if (dragging_ && (QGuiApplication::mouseButtons() & Qt::LeftButton) == 0) dragging_ = false;
        if (!dragging_) UnsqueezeToolbars();
    });
}

void Tfqeltools::UnsqueezeToolbars() {
    // Dragged against its neighbours, a toolbar pushes them down to their
    // first button and a chevron, and they would stay so. Each squeezed one
    // takes its own width again from the nearest room to its left, so the
    // dragged one keeps its place where there is room for it, else from the
    // nearest room to its right (the width the drag gave the dragged one),
    // so the toolbars beyond it stay where they stood.
    std::vector<TStateRow> rows;
    const QByteArray before = main_.saveState();
    const qsizetype start = ReadToolbarState(before, ToolbarNames(), rows);
    if (start < 0) return;
    bool changed = false;
    for (TStateRow& row : rows) {
        // Widths are along the rows above and below the window's middle.
        if (!RunsAcross(row.area)) continue;
        for (size_t i = 0; i < row.toolbars.size(); ++i) {
            TStateToolbar& t = row.toolbars[i];
            auto* bar = main_.findChild<QToolBar*>(t.name);
            if (bar == nullptr || bar->isHidden() || bar->isFloating() || t.width <= 0) continue;
            const int own = NaturalWidth(*bar);
            if (t.width >= own) continue;
            int missing = own - t.width;
            t.width = -1;
            changed = true;
            const auto takeFrom = [&](TStateToolbar& other) {
                auto* otherBar = main_.findChild<QToolBar*>(other.name);
                if (otherBar == nullptr || otherBar->isHidden() || other.width <= 0) return;
                const int take = std::min(other.width - NaturalWidth(*otherBar), missing);
                if (take <= 0) return;
                other.width -= take;
                missing -= take;
            };
            for (size_t k = i; k-- > 0 && missing > 0;) takeFrom(row.toolbars[k]);
            for (size_t k = i + 1; k < row.toolbars.size() && missing > 0; ++k)
                takeFrom(row.toolbars[k]);
        }
    }
    // Dragged towards the row's end, a toolbar makes room before it that
    // pushes the ones beyond past the window's edge, where the window
    // squeezes them, and so does a window made narrower: the room is given
    // back, and a row the window cannot hold goes on in another; so does a
    // column the window's height cannot hold.
    if (ArrangeToolbarRows(main_, rows, LineRoom(main_, rows), wrapped_)) changed = true;
    if (changed) main_.restoreState(before.left(start) + WriteToolbarState(rows));
    laidOutFor_ = LayoutSize(main_);
    columns_ = KeepLoneToolbarsWhole(main_, rows);
}

void Tfqeltools::SetItemVisible(int index, bool visible) {
    QObject* control = items_.Items(index).Control;
    if (auto* bar = qobject_cast<QToolBar*>(control)) {
        bar->setVisible(visible);
    } else if (auto* button = qobject_cast<QAction*>(control)) {
        button->setProperty(kShownProperty, visible);
        // The command decides too: a hidden command shows no button.
        const auto* command = qobject_cast<QAction*>(button->data().value<QObject*>());
        button->setVisible(visible && (command == nullptr || command->isVisible()));
    }
}

void Tfqeltools::TidyToolbars() {
    for (int i = 0; i < items_.Count(); ++i) {
        auto* bar = qobject_cast<QToolBar*>(items_.Items(i).Control);
        if (bar == nullptr || bar->objectName() == QStringLiteral("ToolBarCompilerSelect"))
            continue;
        const QList<QAction*> actions = bar->actions();
        std::vector<bool> separators, visible;
        for (QAction* a : actions) {
            separators.push_back(a->isSeparator());
            visible.push_back(!a->isSeparator() && a->property(kShownProperty).toBool());
        }
        const std::vector<bool> shown = TidySeparators(separators, visible);
        bool any = false;
        for (int k = 0; k < actions.size(); ++k) {
            if (separators[static_cast<size_t>(k)])
                actions[k]->setVisible(shown[static_cast<size_t>(k)]);
            any = any || visible[static_cast<size_t>(k)];
        }
        if (!any) bar->setVisible(false);
    }
}

void Tfqeltools::SaveToolbars(platform::TIniFile& ini) {
    SaveShortcuts(ini);
    const int menuHeight = main_.menuBar() != nullptr ? main_.menuBar()->height() : 0;
    for (int i = 0; i < items_.Count(); ++i) {
        const TToolBarItem& item = items_.Items(i);
        const std::string key = IniItemName(item.Name);
        ini.WriteBool("Toolbar", key, ItemVisible(item.Name));
        auto* bar = qobject_cast<QToolBar*>(item.Control);
        if (bar == nullptr) continue;
        TToolbarPlace place;
        place.docked = !bar->isFloating();
        place.side = SideOf(main_.toolBarArea(bar));
        const QRect r = bar->geometry();
        place.left = r.left();
        place.top = place.docked ? r.top() - menuHeight : r.top();
        place.height = r.height();
        place.width = r.width();
        WriteToolbarPlace(ini, key, place);
    }
}

bool Tfqeltools::ItemVisible(const std::string& name) const {
    int index = -1;
    if (!items_.Find(name, index)) return false;
    QObject* control = items_.Items(index).Control;
    if (auto* bar = qobject_cast<QToolBar*>(control)) return !bar->isHidden();
    return control->property(kShownProperty).toBool();
}

QToolBar* Tfqeltools::Toolbar(const std::string& name) const {
    int index = -1;
    if (!items_.Find(name, index)) return nullptr;
    return qobject_cast<QToolBar*>(items_.Items(index).Control);
}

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

// ------------------------------------------------------------------ the window

void Tfqeltools::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    buffer_.assign(static_cast<size_t>(items_.Count()), false);
    for (int i = 0; i < items_.Count(); ++i)
        buffer_[static_cast<size_t>(i)] = ItemVisible(items_.Items(i).Name);
    const QSignalBlocker block(toolbars_);
    toolbars_->clear();
    for (const char* name : kCustomToolbars)
        if (Toolbar(name) != nullptr) toolbars_->addItem(QString::fromUtf8(name));
    RefreshToolbarChecks();
    toolbars_->setCurrentRow(0);
    ListToolbarCommands();
    {
        const QSignalBlocker blockCategory(category_);
        category_->clear();
        for (QAction* top : main_.menuBar()->actions())
            if (top->menu() != nullptr) category_->addItem(top->text().remove('&'));
        category_->setCurrentIndex(0);
    }
    ListCategoryCommands();
    description_->clear();
}

void Tfqeltools::RefreshToolbarChecks() {
    filling_ = true;
    for (int row = 0; row < toolbars_->count(); ++row) {
        QListWidgetItem* item = toolbars_->item(row);
        int index = -1;
        const bool on =
            items_.Find(S(item->text()), index) && buffer_.at(static_cast<size_t>(index));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
}

void Tfqeltools::ListToolbarCommands() {
    filling_ = true;
    commands_->clear();
    description_->clear();
    QListWidgetItem* current = toolbars_->currentItem();
    QMenu* menu = current != nullptr ? TopMenu(ToolbarMenu(S(current->text()))) : nullptr;
    if (menu != nullptr && S(current->text()) != "Compiler-Select") {
        for (QAction* a : menu->actions()) {
            const QString caption = a->text().remove('&');
            if (a->isSeparator() || a->menu() != nullptr || a->icon().isNull() || caption == "-")
                continue;
            auto* item = new QListWidgetItem(a->icon(), caption, commands_);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            int index = -1;
            const bool on = items_.Find(S(current->text() + ' ' + caption), index) &&
                            buffer_.at(static_cast<size_t>(index));
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    }
    filling_ = false;
}

void Tfqeltools::ListCategoryCommands() {
    keyCommands_->clear();
    const std::string category = S(category_->currentText());
    for (const TCommand& c : Commands()) {
        if (c.category != category) continue;
        auto* item = new QListWidgetItem(c.action->text().remove('&'), keyCommands_);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(c.action)));
    }
    ListKeys();
}

QAction* Tfqeltools::ChosenCommand() const {
    QListWidgetItem* item = keyCommands_->currentItem();
    return item != nullptr ? qobject_cast<QAction*>(item->data(Qt::UserRole).value<QObject*>())
                           : nullptr;
}

void Tfqeltools::ListKeys() {
    keys_->clear();
    remove_->setEnabled(false);
    assign_->setEnabled(false);
    QAction* command = ChosenCommand();
    if (command == nullptr) return;
    for (const QKeySequence& key : command->shortcuts())
        if (!key.isEmpty()) keys_->addItem(Q(KeyName(key)));
    if (keys_->count() == 0) keys_->addItem(kNone);
}

void Tfqeltools::AssignKey() {
    QAction* command = ChosenCommand();
    const QKeySequence key = hotKey_->keySequence();
    if (command == nullptr || key.isEmpty()) return;
    QList<QKeySequence> keys = command->shortcuts();
    const QKeySequence single(key[0]);
    // A key qel.ini cannot name would come back as another key, or none,
    // after a restart: it is not taken.
    if (KeyFromName(KeyName(single)) != single) {
        platform::ui::Ui().MessageBox("The key " +
                                          single.toString(QKeySequence::NativeText).toStdString() +
                                          " cannot be kept as a shortcut. Choose another key.",
                                      "Customize Window", platform::ui::TBoxKind::Warning);
        hotKey_->clear();
        return;
    }
    if (keys_->count() == 1 && keys_->item(0)->text() == kNone) {
        keys_->clear();
        if (keys.isEmpty())
            keys << single;
        else
            keys[0] = single;
    } else {
        keys << single;
    }
    command->setShortcuts(keys);
    keys_->addItem(Q(KeyName(single)));
}

void Tfqeltools::RemoveKey() {
    QAction* command = ChosenCommand();
    QListWidgetItem* item = keys_->currentItem();
    if (command == nullptr || item == nullptr || item->text() == kNone) return;
    const QKeySequence key = KeyFromName(S(item->text()));
    QList<QKeySequence> keys = command->shortcuts();
    // The primary key is cleared, a secondary one removed.
    for (int i = 0; i < keys.size(); ++i) {
        if (keys[i] != key) continue;
        if (i == 0)
            keys[0] = QKeySequence();
        else
            keys.removeAt(i);
        break;
    }
    while (!keys.isEmpty() && keys.back().isEmpty()) keys.removeLast();
    command->setShortcuts(keys);
    delete keys_->takeItem(keys_->row(item));
    if (keys_->count() == 0) keys_->addItem(kNone);
    remove_->setEnabled(false);
}

void Tfqeltools::Accept() {
    main_.setUpdatesEnabled(false);
    for (int i = 0; i < items_.Count() && static_cast<size_t>(i) < buffer_.size(); ++i)
        SetItemVisible(i, buffer_[static_cast<size_t>(i)]);
    TidyToolbars();
    main_.setUpdatesEnabled(true);
    if (IniFilePath) {
        // One write of the whole choice, so that a refused one leaves the
        // file as it was. The toolbars and keys stay in force for this run,
        // and the window stays open with its choices for another OK.
        try {
            platform::TIniFile ini(IniFilePath());
            ini.BeginUpdate();
            SaveToolbars(ini);
            ini.EndUpdate();
        } catch (const std::exception& e) {
            shell::ErrorBox(e.what());
            return;
        }
    }
    buffer_.clear();
    accept();
}

}  // namespace editor
