#include "ide/debugger/udebugformwatches.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "ide/debugger/qeldbgwatch.h"
#include "ide/debugger/zuvtcstringu.h"
#include "platform/inifile.h"

namespace debugger {

namespace {

class TWatchTable final : public QAbstractTableModel {
 public:
    explicit TWatchTable(TDebugFormWatchesModel& m) : m_(m) {}
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_.RowLimit() - 1;
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        if (index.row() >= m_.WatchCount()) return QString();
        const TWatchElement& e = m_.Watch(index.row());
        const std::string& s = index.column() == 0   ? e.Count
                               : index.column() == 1 ? e.Expression
                                                     : e.Value;
        return QString::fromStdString(s);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char* const heads[] = {"Count", "Expression", "Value"};
        return section < 3 ? QString::fromUtf8(heads[section]) : QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() < 2) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole) return false;
        // The view still holds the cell's editor: the rows are shown anew
        // once it has let go of it.
        committing_ = true;
        m_.SetCell(index.row(), index.column(), value.toString().toStdString());
        committing_ = false;
        QTimer::singleShot(0, this, [this] { Reset(); });
        return true;
    }
    void Reset() {
        if (committing_) return;
        beginResetModel();
        endResetModel();
    }

 private:
    TDebugFormWatchesModel& m_;
    bool committing_ = false;
};

}  // namespace

TDebugFormWatches::TDebugFormWatches(QWidget* parent, TDbgFormModel& session)
    : TDebugDockForm(parent, QStringLiteral("DebugFormWatches"), QStringLiteral("Watches")),
      watchtable(new QTableView),
      addbut(new QToolButton),
      subbut(new QToolButton),
      PopupMenu1(new QMenu(this)),
      ZuvTCString1(new TZuvTCString(this)),
      ZuvTCString2(new TZuvTCString(this)),
      session_(session),
      model_(session) {
    auto* table = new TWatchTable(model_);
    table->setParent(this);
    table_ = table;
    model_.OnChanged = [table] { table->Reset(); };
    auto* contents = new QWidget;
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Watches:")));
    addbut->setObjectName(QStringLiteral("addbut"));
    addbut->setToolTip(QStringLiteral("Add"));
    addbut->setText(QStringLiteral("+"));
    subbut->setObjectName(QStringLiteral("subbut"));
    subbut->setToolTip(QStringLiteral("Delete"));
    subbut->setText(QStringLiteral("-"));
    bar->addWidget(addbut);
    bar->addWidget(subbut);
    bar->addStretch(1);
    layout->addLayout(bar);
    watchtable->setObjectName(QStringLiteral("watchtable"));
    watchtable->setModel(table);
    watchtable->verticalHeader()->hide();
    watchtable->horizontalHeader()->setStretchLastSection(true);
    watchtable->setColumnWidth(0, 75);
    watchtable->setColumnWidth(1, 70);
    watchtable->setColumnWidth(2, 150);
    ZuvTCString2->UseWordBreak = true;
    ZuvTCString1->UseWordBreak = true;
    ZuvTCString1->MaxLength = 65535;
    watchtable->setItemDelegateForColumn(0, ZuvTCString2);
    watchtable->setItemDelegateForColumn(1, ZuvTCString2);
    watchtable->setItemDelegateForColumn(2, ZuvTCString1);
    watchtable->setSelectionMode(QAbstractItemView::SingleSelection);
    watchtable->setEditTriggers(QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    watchtable->setContextMenuPolicy(Qt::CustomContextMenu);
    watchtable->viewport()->installEventFilter(this);
    layout->addWidget(watchtable, 1);
    setWidget(contents);

    const struct {
        const char* caption;
        const char* name;
        std::function<void()> run;
        bool visible;
    } items[] = {
        {"Edit Watch...", "menuEditWatch", [this] { EditWatchDialog(); }, true},
        {"Add Watch...", "menuAddWatch", [this] { AddWatchDialog(); }, true},
        {"Delete Watch", "menuDeleteWatch", [this] { model_.DeleteWatch(ActiveRow()); }, true},
        {"Copy Watch Expression", "menuCopyExpression",
         [this] {
             if (ActiveRow() < model_.WatchCount())
                 QApplication::clipboard()->setText(
                     QString::fromStdString(model_.Watch(ActiveRow()).Expression));
         },
         true},
        {"Copy Watch Value", "menuCopyValue",
         [this] {
             if (ActiveRow() < model_.WatchCount())
                 QApplication::clipboard()->setText(
                     QString::fromStdString(model_.Watch(ActiveRow()).Value));
         },
         true},
        {"Delete All watches", "menuDeleteAll", [this] { model_.DeleteAll(); }, true},
        // Groups were planned and never made.
        {"Add Group...", "menuAddGroup", [] {}, false},
        {"Delete Group", "menuDeleteGroup", [] {}, false},
        {"Move Watch To Group", "menuMoveToGroup", [] {}, false},
    };
    for (const auto& item : items) {
        QAction* a = PopupMenu1->addAction(QString::fromUtf8(item.caption));
        a->setObjectName(QString::fromUtf8(item.name));
        a->setVisible(item.visible);
        connect(a, &QAction::triggered, this, item.run);
    }
    connect(watchtable, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { Popup(at); });
    connect(addbut, &QToolButton::clicked, this, [this] { AddWatchDialog(); });
    connect(subbut, &QToolButton::clicked, this, [this] { model_.DeleteWatch(ActiveRow()); });
    ExecDialog = [](Tfqeldbgwatch& dialog) { return dialog.exec() == QDialog::Accepted; };
    EnableControls(false);
}

TDebugFormWatches::~TDebugFormWatches() {
    // The table goes before the list it shows.
    model_.OnChanged = nullptr;
    watchtable->setModel(nullptr);
}

int TDebugFormWatches::ActiveRow() const {
    const QModelIndex current = watchtable->currentIndex();
    return current.isValid() ? current.row() : 0;
}

void TDebugFormWatches::Popup(const QPoint& at) {
    const QModelIndex index = watchtable->indexAt(at);
    const bool onCell = index.isValid();
    if (onCell) watchtable->setCurrentIndex(index);
    for (const char* name :
         {"menuEditWatch", "menuDeleteWatch", "menuCopyExpression", "menuCopyValue"})
        if (auto* a = PopupMenu1->findChild<QAction*>(QString::fromUtf8(name)))
            a->setVisible(onCell);
    PopupMenu1->popup(watchtable->viewport()->mapToGlobal(at));
}

bool TDebugFormWatches::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchtable->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* e = static_cast<QMouseEvent*>(event);
        // Below or beside the cells: a new watch through the dialog.
        if (!watchtable->indexAt(e->position().toPoint()).isValid()) {
            AddWatchDialog();
            return true;
        }
    }
    return TDebugDockForm::eventFilter(watched, event);
}

void TDebugFormWatches::EnableButtons(bool enable) {
    addbut->setEnabled(enable);
    subbut->setEnabled(enable);
}

bool TDebugFormWatches::RunDialog(Tfqeldbgwatch& dialog) {
    dialog.FromModel();
    return ExecDialog(dialog);
}

void TDebugFormWatches::AddWatchDialog() {
    Tfqeldbgwatch dialog(this);
    int fileNo = -1, line = 0;
    if (!session_.EditorScope(fileNo, line)) fileNo = -1;
    dialog.Model().FillSymbolLists(session_, fileNo, line);
    dialog.Model().Expression.clear();
    dialog.Model().EditMode = false;
    if (!RunDialog(dialog)) return;
    dialog.ToModel();
    model_.AddWatch(dialog.Model().Expression + dialog.Model().Suffix());
}

void TDebugFormWatches::EditWatchDialog() {
    const int row = ActiveRow();
    if (row >= model_.WatchCount()) return;
    Tfqeldbgwatch dialog(this);
    int fileNo = -1, line = 0;
    if (!session_.EditorScope(fileNo, line)) fileNo = -1;
    dialog.Model().FillSymbolLists(session_, fileNo, line);
    dialog.Model().SetExpression(model_.Watch(row).Expression);
    dialog.Model().EditMode = true;
    if (!RunDialog(dialog)) return;
    dialog.ToModel();
    model_.SetExpression(row, dialog.Model().Expression + dialog.Model().Suffix());
}

void TDebugFormWatches::RefreshData() { model_.RefreshValues(); }

bool TDebugFormWatches::Started() {
    model_.Started();
    return TDebugDockForm::Started();
}

void TDebugFormWatches::Stopped() {
    model_.Stopped();
    TDebugDockForm::Stopped();
}

bool TDebugFormWatches::LoadSettings(const platform::TIniFile& ini) {
    model_.LoadSettings(ini);
    watchtable->setColumnWidth(0, model_.Col0Width);
    return true;
}

bool TDebugFormWatches::SaveSettings(platform::TIniFile& ini) {
    model_.Col0Width = watchtable->columnWidth(0);
    model_.SaveSettings(ini);
    return true;
}

}  // namespace debugger
