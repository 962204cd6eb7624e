#include "ide/debugger/udebugformrom.h"

#include <QAbstractTableModel>
#include <QFontDatabase>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace debugger {

namespace {

constexpr int kColumnWidth = 235;
constexpr int kRomRowHeight = 17;

QColor Colour(TWinColour c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

}  // namespace

class TRomTableModel final : public QAbstractTableModel {
 public:
    TRomTableModel(TDebugFormROMModel& rom, TDbgFormModel& session, QTableView& view)
        : rom_(rom), session_(session), view_(view) {}

    const IBreakpointList* breaks = nullptr;

    void Reload() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : rom_.RowLimit();
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Read-only cells.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const int row = index.row();
        const auto family = session_.Device.Family();
        switch (role) {
            case Qt::DisplayRole:
                return QString::fromStdString(rom_.RowText(row, family));
            case Qt::ForegroundRole:
            case Qt::BackgroundRole: {
                const int active = view_.currentIndex().isValid() ? view_.currentIndex().row() : -1;
                const auto c = rom_.RowColours(row, active, family, session_.PC, breaks);
                if (role == Qt::ForegroundRole) return Colour(c.Font);
                if (c.KeepSelection) return {};
                return Colour(c.Background);
            }
            default:
                return {};
        }
    }

 private:
    TDebugFormROMModel& rom_;
    TDbgFormModel& session_;
    QTableView& view_;
};

TDebugFormROM::TDebugFormROM(QWidget* parent, TDbgFormModel& session)
    : TDebugDockForm(parent, QStringLiteral("TDebugFormROM"), QStringLiteral("ROM")),
      session_(session),
      romtable_(new QTableView) {
    auto* contents = new QWidget;
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(0, 0, 0, 0);
    romtable_->setObjectName(QStringLiteral("romtable"));
    table_ = std::make_unique<TRomTableModel>(model_, session_, *romtable_);
    romtable_->setModel(table_.get());
    romtable_->horizontalHeader()->hide();
    romtable_->verticalHeader()->hide();
    romtable_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    romtable_->verticalHeader()->setDefaultSectionSize(kRomRowHeight);
    romtable_->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    romtable_->setShowGrid(false);
    romtable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    romtable_->setSelectionMode(QAbstractItemView::SingleSelection);
    romtable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    romtable_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    romtable_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(romtable_);
    setWidget(contents);
    connect(romtable_, &QTableView::doubleClicked, this, [this] { romtableDblClick(); });
}

TDebugFormROM::~TDebugFormROM() { romtable_->setModel(nullptr); }

void TDebugFormROM::SetBreakpoints(const IBreakpointList* breaks) {
    table_->breaks = breaks;
    romtable_->viewport()->update();
}

void TDebugFormROM::LoadHexFile(const std::string& fileName) {
    model_.LoadHexFile(fileName, &session_.Device);
    table_->Reload();
}

std::string TDebugFormROM::RowText(int row) {
    return model_.RowText(row, session_.Device.Family());
}

void TDebugFormROM::RefreshData() {
    romtable_->viewport()->update();
    const int visible = romtable_->viewport()->height() / kRomRowHeight;
    const int top = romtable_->rowAt(0) < 0 ? 0 : romtable_->rowAt(0);
    const int newTop =
        TDebugFormROMModel::TopRowFor(session_.PC, session_.Device.Family(), top, visible);
    if (newTop != top) romtable_->verticalScrollBar()->setValue(newTop);
    romtable_->viewport()->repaint();
}

void TDebugFormROM::romtableDblClick() {
    const QModelIndex active = romtable_->currentIndex();
    if (active.isValid()) TDebugFormROMModel::GotoRowSource(active.row(), session_);
}

}  // namespace debugger
