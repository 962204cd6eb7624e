/*
 * Shows the data EEPROM model as a Qt table. TEeTableModel adapts TDebugFormDataEEModel to
 * QAbstractTableModel: it turns view rows counted from 0 into the model's rows counted from 1, and
 * uses column 0 for the address. The dock form owns both models and builds the Refresh/Auto Read
 * bar, the table and the note. After every size or column change it calls ShowSize, which swaps
 * the table and the note and resets the table. Started sizes the model from the device, and
 * RefreshData at each halt reads through the model only while Auto Read is on.
 */
#include "ide/debugger/udebugformdataee.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace debugger {

namespace {

// Column widths in pixels for the address column and for each byte column; ShowSize applies them
// again after every reset.
constexpr int kDataEeAddressWidth = 35;
constexpr int kDataEeByteWidth = 25;

}  // namespace

// The table: column 0 the row's address, then one byte a column.
class TEeTableModel final : public QAbstractTableModel {
 public:
    explicit TEeTableModel(TDebugFormDataEEModel& ee) : ee_(ee) {}

    // A full reset, because a size or column change alters both the row count and the column
    // count; views drop their items and ask for everything again.
    void Reload() {
        beginResetModel();
        endResetModel();
    }
    // The model's RowLimit counts a heading row, so one is taken off. For example, 256 bytes in 16
    // columns give 17 - 1 = 16 rows, and in 8 columns 32 rows; no EEPROM gives no rows.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() || !ee_.HasEeprom() ? 0 : ee_.RowLimit() - 1;
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : ee_.Columns + 1;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        if (section == 0) return QString();
        const int c = section - 1;
        // With 16 columns each heading is one hex digit. With 8 columns each column is paired with
        // the offset eight above it, so column 3 reads "3/B".
        return ee_.Columns == 16
                   ? QString::number(c, 16).toUpper()
                   : QStringLiteral("%1/%2").arg(c).arg(QString::number(c + 8, 16).toUpper());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() > 0 && ee_.CanEdit()) f |= Qt::ItemIsEditable;
        return f;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || !ee_.HasEeprom()) return {};
        // The model counts rows and byte columns from 1, so the view's row is shifted and its
        // column kept. For example, view row 2, column 5 with 8 columns is byte (3-1)*8+4 = 20.
        const int row = index.row() + 1, col = index.column();
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                if (col == 0) return QString::fromStdString(ee_.AddressText(row));
                return QStringLiteral("%1").arg(ee_.ByteAt(row, col), 2, 16, QChar('0')).toUpper();
            case Qt::TextAlignmentRole:
                return Qt::AlignCenter;
            case Qt::ForegroundRole:
                if (col == 0) return QColor(Qt::black);
                // Red marks a byte that differs from the read before the last one; blue marks one
                // that does not.
                return ee_.ByteChanged(row, col) ? QColor(255, 0, 0) : QColor(0, 0, 255);
            default:
                return {};
        }
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || index.column() == 0 || !ee_.CanEdit()) return false;
        // Two hexadecimal digits.
        const QString text = value.toString().trimmed();
        bool ok = false;
        const uint v = text.toUInt(&ok, 16);
        // toUInt fails on empty or non-hex text, and the length check refuses three or more
        // digits. So "1FF" is rejected and nothing is written.
        if (!ok || text.size() > 2) return false;
        // The row is shifted to the model's count from 1. The model writes the byte to the target
        // and reports a failed write itself, so the edit is accepted either way.
        ee_.DoneEdit(index.row() + 1, index.column(), static_cast<uint8_t>(v));
        emit dataChanged(index, index);
        return true;
    }

 private:
    TDebugFormDataEEModel& ee_;
};

TDebugFormDataEE::TDebugFormDataEE(QWidget* parent, TDbgFormModel& session)
    : TDebugDockForm(parent, QStringLiteral("TDebugFormDataEE"), QStringLiteral("Data EE")),
      model_(session),
      panel_(new QWidget),
      refresh_(new QToolButton),
      autoRead_(new QCheckBox(QStringLiteral("Auto Read"))),
      eetable_(new QTableView),
      memo_(new QPlainTextEdit) {
    auto* contents = new QWidget;
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    panel_->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(panel_);
    row->setContentsMargins(2, 2, 2, 2);
    refresh_->setObjectName(QStringLiteral("RzToolbarButton1"));
    refresh_->setText(QStringLiteral("Refresh"));
    autoRead_->setObjectName(QStringLiteral("CheckBoxAutoRead"));
    // Checked here, then overwritten by LoadSettings; toggling it writes straight into the model's
    // AutoRead.
    autoRead_->setChecked(true);
    row->addWidget(refresh_);
    row->addWidget(autoRead_);
    row->addStretch(1);
    layout->addWidget(panel_);
    eetable_->setObjectName(QStringLiteral("eetable"));
    table_ = std::make_unique<TEeTableModel>(model_);
    eetable_->setModel(table_.get());
    eetable_->verticalHeader()->hide();
    eetable_->verticalHeader()->setDefaultSectionSize(20);
    eetable_->horizontalHeader()->setMinimumSectionSize(kDataEeByteWidth);
    eetable_->horizontalHeader()->setDefaultSectionSize(kDataEeByteWidth);
    eetable_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    layout->addWidget(eetable_, 1);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    memo_->setPlainText(QStringLiteral("The device does not support EE data"));
    layout->addWidget(memo_, 1);
    setWidget(contents);
    connect(refresh_, &QToolButton::clicked, this, [this] { ReadAll(true); });
    connect(autoRead_, &QCheckBox::toggled, this, [this](bool on) { model_.AutoRead = on; });
    // Starts without an EEPROM, so only the note shows until Started sizes the model.
    SetSize(0);
}

// table_ is destroyed with the members, before the base widget deletes its child view, so the view
// is detached from the table model first.
TDebugFormDataEE::~TDebugFormDataEE() { eetable_->setModel(nullptr); }

void TDebugFormDataEE::ShowSize() {
    const bool has = model_.HasEeprom();
    panel_->setVisible(has);
    eetable_->setVisible(has);
    memo_->setVisible(!has);
    table_->Reload();
    eetable_->setColumnWidth(0, kDataEeAddressWidth);
    // The reset comes first so that these widths apply to the columns the new count creates.
    for (int c = 1; c <= model_.Columns; ++c) eetable_->setColumnWidth(c, kDataEeByteWidth);
}

void TDebugFormDataEE::SetSize(int size) {
    model_.SetSize(size);
    ShowSize();
}

bool TDebugFormDataEE::ReadAll(bool force) {
    if (!model_.HasEeprom()) return false;
    // The read can take a while; the cursor is restored before the table reloads, whatever the
    // outcome.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = model_.ReadAll(force);
    QApplication::restoreOverrideCursor();
    table_->Reload();
    // repaint rather than update, so the new bytes show at once instead of on the next event-loop
    // pass.
    eetable_->viewport()->repaint();
    return ok;
}

bool TDebugFormDataEE::Started() {
    const bool ok = TDebugDockForm::Started();
    // The model takes the size from the device record and zeroes both images; ShowSize then shows
    // the table or the note to match.
    model_.Started();
    ShowSize();
    return ok;
}

void TDebugFormDataEE::RefreshData() {
    // ReadAll(false) reads only at the first halt of a session; every later halt just repaints.
    if (model_.AutoRead)
        ReadAll(false);
    else
        eetable_->viewport()->repaint();
}

bool TDebugFormDataEE::LoadSettings(const platform::TIniFile& ini) {
    model_.LoadSettings(ini);
    // setChecked emits toggled only when the state changes, and that writes the same value back
    // into the model.
    autoRead_->setChecked(model_.AutoRead);
    return true;
}

bool TDebugFormDataEE::SaveSettings(platform::TIniFile& ini) {
    model_.SaveSettings(ini);
    return true;
}

void TDebugFormDataEE::resizeEvent(QResizeEvent* event) {
    TDebugDockForm::resizeEvent(event);
    // Only crossing the model's width threshold rebuilds the table; for example, widening from 400
    // to 500 pixels with 8 columns switches to 16.
    if (model_.Resize(event->size().width())) ShowSize();
}

}  // namespace debugger
