#include "ide/debugger/udebugformram.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace debugger {

namespace {

constexpr int kAddressWidth = 35, kByteWidth = 25, kRamRowHeight = 20;

// Two hexadecimal digits, edited in place.
class THexByteDelegate final : public QStyledItemDelegate {
 public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("hex2field"));
        edit->setInputMask(QStringLiteral("HH"));
        edit->setAlignment(Qt::AlignCenter);
        return edit;
    }
};

}  // namespace

// ------------------------------------------------------------------ the table model

int TRamTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ram_.RowCount() - 1;
}

int TRamTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ram_.Columns() + 1;
}

QVariant TRamTableModel::data(const QModelIndex& index, int role) const {
    const int row = index.row() + 1, column = index.column();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return QString::fromStdString(ram_.CellText(row, column));
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        case Qt::ForegroundRole:
            if (column == 0) return QColor(Qt::black);
            return ram_.CellChanged(row, column) ? QColor(0xFF, 0, 0) : QColor(0, 0, 0xFF);
        default:
            return {};
    }
}

QVariant TRamTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromStdString(ram_.HeadingText(section));
}

Qt::ItemFlags TRamTableModel::flags(const QModelIndex& index) const {
    const int row = index.row() + 1, column = index.column();
    if (column == 0) return Qt::ItemIsEnabled;
    if (!ram_.CellVisible(row, column)) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (ram_.CanEdit()) f |= Qt::ItemIsEditable;
    return f;
}

bool TRamTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    bool ok = false;
    const uint value8 = value.toString().trimmed().toUInt(&ok, 16);
    if (!ok || value8 > 0xFF) return false;
    ram_.EditCell(index.row() + 1, index.column(), static_cast<uint8_t>(value8));
    return true;
}

void TRamTableModel::Reload() {
    const int rows = rowCount(), columns = columnCount();
    if (rows == rows_ && columns == columns_) {
        // Same shape: repainted in place, so an open editor stays.
        if (rows > 0 && columns > 0) emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
        emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
        return;
    }
    beginResetModel();
    rows_ = rows;
    columns_ = columns;
    endResetModel();
}

// ------------------------------------------------------------------ the window

TDebugFormRAM::TDebugFormRAM(QWidget* parent, TDbgFormModel& session)
    : TDebugDockForm(parent, QStringLiteral("DebugFormRAM"), QStringLiteral("RAM")),
      ram_(session),
      tableModel_(std::make_unique<TRamTableModel>(ram_)),
      table_(new QTableView),
      autoRead_(new QCheckBox(QStringLiteral("Auto Read"))),
      refresh_(new QToolButton) {
    auto* contents = new QWidget;
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    refresh_->setObjectName(QStringLiteral("RzToolbarButton1"));
    refresh_->setText(QStringLiteral("Refresh"));
    refresh_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    autoRead_->setObjectName(QStringLiteral("CheckBoxAutoRead"));
    autoRead_->setChecked(true);
    row->addWidget(refresh_);
    row->addWidget(autoRead_);
    row->addStretch(1);
    layout->addWidget(panel);
    table_->setObjectName(QStringLiteral("ramtable"));
    table_->setModel(tableModel_.get());
    table_->setItemDelegate(new THexByteDelegate(table_));
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(kRamRowHeight);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setMinimumSectionSize(kByteWidth);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    layout->addWidget(table_, 1);
    setWidget(contents);
    ApplyColumns();

    ram_.Changed = [this] { tableModel_->Reload(); };
    ram_.BusyCursor = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    connect(refresh_, &QToolButton::clicked, this, [this] { ram_.ReadAll(true); });
    connect(autoRead_, &QCheckBox::toggled, this, [this](bool on) { ram_.AutoRead = on; });
}

TDebugFormRAM::~TDebugFormRAM() {
    ram_.Changed = nullptr;
    ram_.BusyCursor = nullptr;
}

void TDebugFormRAM::ApplyColumns() {
    tableModel_->Reload();
    table_->setColumnWidth(0, kAddressWidth);
    for (int c = 1; c <= ram_.Columns(); ++c) table_->setColumnWidth(c, kByteWidth);
}

void TDebugFormRAM::resizeEvent(QResizeEvent* event) {
    TDebugDockForm::resizeEvent(event);
    if (ram_.Resize(event->size().width())) ApplyColumns();
}

bool TDebugFormRAM::Started() { return ram_.Started() && TDebugDockForm::Started(); }

void TDebugFormRAM::Stopped() {
    ram_.Stopped();
    TDebugDockForm::Stopped();
}

void TDebugFormRAM::RefreshData() {
    ram_.RefreshData();
    table_->viewport()->update();
}

bool TDebugFormRAM::LoadSettings(const platform::TIniFile& ini) {
    ram_.LoadSettings(ini);
    autoRead_->setChecked(ram_.AutoRead);
    return true;
}

bool TDebugFormRAM::SaveSettings(platform::TIniFile& ini) {
    ram_.SaveSettings(ini);
    return true;
}

}  // namespace debugger
