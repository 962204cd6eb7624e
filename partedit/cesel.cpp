/*
 * Runs the Device Selection Tool dialog. The family, I/O pin, size, feature and skip controls are
 * copied into the TSelectionFilters of a TSelectionModel, which rebuilds its rows, and a read-only
 * table then shows the result. SIOClick is the one path from the controls to the rows: it reads
 * every control, rebuilds, updates the count label and resets the table so the view reads
 * everything again. On the first show, FitColumns sizes the columns against every record with the
 * filters opened up, then puts the filters back. A double click maps the row to a record name and
 * hands it to OnEditDevice.
 */
#include "partedit/cesel.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "widgets/fnpnumericedit.h"

namespace partedit {

namespace {

// The result rows, read-only; the headings in the header row.
class TSelectionTable final : public QAbstractTableModel {
 public:
    explicit TSelectionTable(const TSelectionModel& m) : m_(m) {}
    // The begin and end pair makes the view ask again for row counts and cells after a Rebuild.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        // The table is flat, so an index with a valid parent has no children.
        return parent.isValid() ? 0 : m_.Count();
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : TSelectionModel::kColumns;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
        return QString::fromLatin1(TSelectionModel::kHeadings[size_t(section)]);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        // Model rows count from 1, so view row 0 is model row 1, the same offset TableDblClick
        // uses.
        return QString::fromStdString(m_.CellText(index.row() + 1, index.column()));
    }

 private:
    const TSelectionModel& m_;
};

// The value is clamped to 32 bits and rounded. For example, -5 gives 0 and 2047.6 gives 2048. Text
// that does not convert also counts as 0.
uint32_t Minimum(fnpnumericedit::TFnpNumericEdit& edit) {
    try {
        const double v = edit.Value();
        return v <= 0 ? 0 : v >= 4294967295.0 ? 4294967295u : uint32_t(std::llround(v));
    } catch (const fnpnumericedit::EConvertError&) {
        return 0;
    }
}

}  // namespace

Tfcesel::Tfcesel(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Device Selection Tool");
    setObjectName("fcesel");
    auto* top = new QHBoxLayout;

    auto* familyBox = new QGroupBox("Family");
    auto* familyLayout = new QVBoxLayout(familyBox);
    const char* const families[] = {"Brisa 12 Bit", "Calvo 14 Bit", "Ferix PIC18", "Klym dsPIC",
                                    "Nimbo"};
    for (size_t i = 0; i < family_.size(); ++i) {
        family_[i] = new QCheckBox(families[i]);
        familyLayout->addWidget(family_[i]);
        connect(family_[i], &QCheckBox::clicked, this, [this] { SIOClick(); });
    }
    // The first three families start checked. The fourth is disabled and never checked, so
    // SIOClick always reads it as off.
    family_[0]->setChecked(true);
    family_[1]->setChecked(true);
    family_[2]->setChecked(true);
    family_[3]->setEnabled(false);
    top->addWidget(familyBox);

    auto* sioBox = new QGroupBox("I/O Pins");
    sioBox->setObjectName("SIO");
    auto* sioLayout = new QVBoxLayout(sioBox);
    const char* const ranges[] = {"Any", "1-7", "8-14", "15-23", "24-34", "35 and up"};
    // The index of the checked radio becomes f.ioPins, with 0 meaning "Any".
    for (size_t i = 0; i < sio_.size(); ++i) {
        sio_[i] = new QRadioButton(ranges[i]);
        sioLayout->addWidget(sio_[i]);
        connect(sio_[i], &QRadioButton::clicked, this, [this] { SIOClick(); });
    }
    sio_[0]->setChecked(true);
    top->addWidget(sioBox);

    auto* sizes = new QGridLayout;
    sram_ = new fnpnumericedit::TFnpNumericEdit;
    sram_->setObjectName("SRAM");
    srom_ = new fnpnumericedit::TFnpNumericEdit;
    srom_->setObjectName("SROM");
    for (auto* e : {sram_, srom_}) {
        e->SetDecimals(0);
        // The filter runs again on every keystroke, not only when the edit is finished.
        connect(e, &QLineEdit::textChanged, this, [this] { SIOClick(); });
    }
    sizes->addWidget(new QLabel("Minimum RAM:"), 0, 0);
    sizes->addWidget(sram_, 0, 1);
    sizes->addWidget(new QLabel("Minimum ROM"), 1, 0);
    sizes->addWidget(srom_, 1, 1);
    skipRevisions_ = new QCheckBox("Skip Revisions");
    skipObsolete_ = new QCheckBox("Skip Obsolete");
    for (auto* c : {skipRevisions_, skipObsolete_}) {
        // Both skip boxes start checked.
        c->setChecked(true);
        connect(c, &QCheckBox::clicked, this, [this] { SIOClick(); });
    }
    sizes->addWidget(skipRevisions_, 2, 0, 1, 2);
    sizes->addWidget(skipObsolete_, 3, 0, 1, 2);
    top->addLayout(sizes);

    auto* featureBox = new QGroupBox("Features");
    auto* featureLayout = new QGridLayout(featureBox);
    const char* const features[] = {"UART",  "EEPROM",    "A/D", "H/W SPI",
                                    "Flash", "ICD Debug", "USB"};
    for (size_t i = 0; i < features_.size(); ++i) {
        features_[i] = new QCheckBox(features[i]);
        // Features fill columns of four. For example, "ICD Debug" at index 5 goes to row 1, column
        // 1.
        featureLayout->addWidget(features_[i], int(i % 4), int(i / 4));
        connect(features_[i], &QCheckBox::clicked, this, [this] { SIOClick(); });
    }
    top->addWidget(featureBox);

    auto* side = new QVBoxLayout;
    selected_ = new QLabel;
    selected_->setObjectName("selected");
    QFont big = selected_->font();
    big.setPointSize(14);
    big.setBold(true);
    selected_->setFont(big);
    selected_->setStyleSheet("color: blue");
    auto* close = new QPushButton("Close");
    close->setObjectName("BitBtn1");
    // Close accepts the dialog, which ends the exec() started from the main window.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // As wide as the largest count, so that the row does not shift as the
    // count changes.
    selected_->setMinimumWidth(QFontMetrics(big).horizontalAdvance("8888 Selected"));
    side->addWidget(selected_);
    side->addStretch();
    side->addWidget(close);
    top->addLayout(side);

    tableModel_ = std::make_unique<TSelectionTable>(model_);
    table_ = new QTableView;
    table_->setObjectName("Table");
    table_->setModel(tableModel_.get());
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(18);
    // These are starting widths. FitColumns later widens them to fit their contents.
    for (int c = 0; c < TSelectionModel::kColumns; ++c)
        table_->setColumnWidth(c, TSelectionModel::kWidths[size_t(c)]);
    // "Features" takes the room the grid has beside the other columns.
    table_->horizontalHeader()->setStretchLastSection(true);
    // Columns are fitted to every row, not to the first thousand.
    table_->verticalHeader()->setResizeContentsPrecision(-1);
    connect(table_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { TableDblClick(index.row() + 1); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    resize(680, 520);
}

Tfcesel::~Tfcesel() = default;

void Tfcesel::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Columns are fitted only on the first show. SIOClick does nothing while the dialog is hidden,
    // so control changes made before showing are applied here.
    if (!fitted_) FitColumns();
    SIOClick();
}

void Tfcesel::FitColumns() {
    // The flag is set first, so every later show skips the fitting.
    fitted_ = true;
    // Every record the database holds, whatever the controls say; the
    // controls' filters come back with the next SIOClick.
    TSelectionFilters& f = model_.Filters();
    const TSelectionFilters kept = f;
    f = TSelectionFilters{};
    // All five families are turned on and both skips are off. Every other filter takes the
    // TSelectionFilters defaults.
    f.brisa = f.calvo = f.ferix = f.klym = f.nimbo = true;
    f.skipRevisions = f.skipObsolete = false;
    model_.Rebuild();
    // The view must read every row before the columns are measured.
    static_cast<TSelectionTable*>(tableModel_.get())->Reset();
    // "Features" measured at its own width, then stretched again.
    table_->horizontalHeader()->setStretchLastSection(false);
    int total = 0;
    for (int c = 0; c < TSelectionModel::kColumns; ++c) {
        table_->resizeColumnToContents(c);
        // A column never drops below its starting width. For example, a base of 40 with content of
        // 65 gives 65, and content of 30 stays at 40.
        const int width = std::max(TSelectionModel::kWidths[size_t(c)], table_->columnWidth(c));
        table_->setColumnWidth(c, width);
        total += width;
    }
    table_->horizontalHeader()->setStretchLastSection(true);
    // The minimum width adds both frames and the vertical scroll bar, so all columns still fit
    // when the scroll bar appears.
    table_->setMinimumWidth(total + 2 * table_->frameWidth() +
                            table_->verticalScrollBar()->sizeHint().width());
    // Only the filters are restored. The rows still hold every record until the next SIOClick,
    // which showEvent calls right after this.
    f = kept;
}

void Tfcesel::SIOClick() {
    if (!isVisible()) return;
    TSelectionFilters& f = model_.Filters();
    f.brisa = family_[0]->isChecked();
    f.calvo = family_[1]->isChecked();
    f.ferix = family_[2]->isChecked();
    f.klym = family_[3]->isChecked();
    f.nimbo = family_[4]->isChecked();
    for (size_t i = 0; i < sio_.size(); ++i)
        if (sio_[i]->isChecked()) f.ioPins = int(i);
    f.minRam = Minimum(*sram_);
    f.minRom = Minimum(*srom_);
    // The flags follow the order of the feature captions, so box i sets flag i.
    bool* const flags[] = {&f.uart, &f.eeprom, &f.adc, &f.spi, &f.flash, &f.icdDebug, &f.usb};
    for (size_t i = 0; i < features_.size(); ++i) *flags[i] = features_[i]->isChecked();
    f.skipRevisions = skipRevisions_->isChecked();
    f.skipObsolete = skipObsolete_->isChecked();
    model_.Rebuild();
    // The count label is updated before the reset redraws the rows.
    selected_->setText(QString::fromStdString(model_.SelectedText()));
    static_cast<TSelectionTable*>(tableModel_.get())->Reset();
}

void Tfcesel::TableDblClick(int row) {
    // A row can show a name shortened by its revision letter: it opens the
    // record it was made from.
    const std::string record = model_.RecordOfRow(row);
    // An empty name, or no handler set, makes the double click do nothing.
    if (!record.empty() && OnEditDevice) OnEditDevice(record);
}

}  // namespace partedit
