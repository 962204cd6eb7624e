/*
 * Builds the "ICD Information" dialog on top of a TIcdEditModel: name, debugger and
 * reserved-memory fields, two table models over the read algorithm and the reserved RAM words, a
 * read-only chip list and the forced fuses. Each line edit writes into model_.Working() on
 * textEdited, which Qt sends only for user edits, so the setText calls in Fill and ShowNumbers
 * never write back. EditIcdRecord must run first: it loads the record and calls Fill to push it
 * into the widgets before exec. OK first commits any open table editor, then asks the model to
 * save, and closes only when that succeeds.
 */
#include "partedit/ceicd.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

#include "partedit/ceedit_model.h"
#include "partedit/cetable.h"
#include "widgets/screenplace.h"
#include "widgets/wheelguard.h"

namespace partedit {

namespace {

using pc_chipr::TReadAlgorithmEntry;

// Split once on first use; an entry's how value is an index into this list, both for the displayed
// name and for the combo box of THowDelegate.
const std::vector<std::string>& HowNames() {
    static const auto names = pc_chipr::lists::Split(pc_chipr::lists::kReadHow);
    return names;
}

// "Size:" answers a click.
class TClickLabel final : public QLabel {
 public:
    // onClick runs on each left-button release over the label, before the base class handles the
    // event.
    TClickLabel(const QString& text, std::function<void()> onClick)
        : QLabel(text), onClick_(std::move(onClick)) {}

 protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) onClick_();
        QLabel::mouseReleaseEvent(e);
    }

 private:
    std::function<void()> onClick_;
};

// The read algorithm: "Start", "Len", "How" of the row's entry and, on an
// alias row, the start of the entry after it (the address read).
class TReadTableModel final : public QAbstractTableModel {
 public:
    explicit TReadTableModel(TIcdEditModel& m) : m_(m) {}
    // Covers every row and all four columns rather than one cell; Fill, "+" and "-" also call it
    // because they change which entries the rows show.
    void Repaint() { emit dataChanged(index(0, 0), index(TIcdEditModel::kRows - 1, 3)); }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : TIcdEditModel::kRows;
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) return {};
        // Row headers count from 1, the same 1-based rows that EntryOfRow takes.
        if (o == Qt::Vertical) return section + 1;
        static const char* const kHeads[] = {"Start", "Len", "How", ""};
        return kHeads[section];
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        // EntryOfRow gives 0 for a row past the last entry, and such rows show empty cells.
        const int row = index.row() + 1;
        const int e = m_.EntryOfRow(row);
        if (e == 0) return {};
        const TReadAlgorithmEntry entry = m_.Entry(e);
        switch (index.column()) {
            case 0:
                return Hex(entry.start, 4);
            case 1:
                return Hex(entry.len, 2);
            case 2:
                // EditRole gives the raw how number for THowDelegate; DisplayRole gives its name,
                // or an empty text when the number is beyond the list.
                if (role == Qt::EditRole) return int(entry.how);
                return entry.how < HowNames().size() ? QString::fromStdString(HowNames()[entry.how])
                                                     : QString();
            default:
                // The fourth column has content only on an alias row that still has an entry after
                // it, and shows that next entry's start: with an alias in entry 1, row 1 shows
                // entry 2's start here.
                if (!m_.AliasRow(row) || e >= TIcdEditModel::kEntries) return {};
                return Hex(m_.Entry(e + 1).start, 4);
        }
    }
    // Works on a copy of the row's entry and writes it back only when the new value is accepted;
    // returning false leaves the model unchanged.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole) return false;
        const int row = index.row() + 1;
        const int e = m_.EntryOfRow(row);
        if (e == 0) return false;
        TReadAlgorithmEntry entry = m_.Entry(e);
        unsigned v = 0;
        switch (index.column()) {
            case 0:
                // Start is 16-bit and len 8-bit, hence the limits 0xFFFF and 0xFF passed to
                // ParseHex before the casts.
                if (!ParseHex(value, 0xFFFF, v)) return false;
                entry.start = uint16_t(v);
                break;
            case 1:
                if (!ParseHex(value, 0xFF, v)) return false;
                entry.len = uint8_t(v);
                break;
            case 2: {
                bool ok = false;
                int how = value.toInt(&ok);
                // Only indexes into HowNames are accepted, so a value from the combo box and any
                // other value are checked the same way.
                if (!ok || how < 0 || how >= int(HowNames().size())) return false;
                entry.how = uint8_t(how);
                break;
            }
            // The address column edits entry e + 1, not e, and returns early so the row's own
            // entry is not written back.
            default: {
                if (!m_.AliasRow(row) || e >= TIcdEditModel::kEntries ||
                    !ParseHex(value, 0xFFFF, v))
                    return false;
                TReadAlgorithmEntry address = m_.Entry(e + 1);
                address.start = uint16_t(v);
                m_.SetEntry(e + 1, address);
                Repaint();
                return true;
            }
        }
        m_.SetEntry(e, entry);
        // An alias takes the next entry along: the rows below move.
        Repaint();
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        const int row = index.row() + 1;
        // Rows with no entry, and the address column of rows that are not aliases, are only
        // enabled, never editable; every other cell can be edited.
        if (m_.EntryOfRow(row) == 0 || (index.column() == 3 && !m_.AliasRow(row)))
            return Qt::ItemIsEnabled;
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }

 private:
    TIcdEditModel& m_;
};

// "How" is chosen from its list.
class THowDelegate final : public QStyledItemDelegate {
 public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the How column gets a combo box, filled in HowNames order so that its index equals the
    // how value; the other columns use the default editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (index.column() != 2) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        for (const auto& n : HowNames()) box->addItem(QString::fromStdString(n));
        widgets::LeaveWheelToSheet(*box);
        return box;
    }
    // Selects the combo entry from the EditRole value, which is the raw how number.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentIndex(index.data(Qt::EditRole).toInt());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // Writes the combo index back through setData, which checks it against HowNames.
        if (auto* box = qobject_cast<QComboBox*>(editor))
            model->setData(index, box->currentIndex(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// "RAM:": the 52 words the debugger reserves.
class TIcdRamTableModel final : public QAbstractTableModel {
 public:
    explicit TIcdRamTableModel(TIcdEditModel& m) : m_(m) {}
    // An empty reset makes the view re-read every row; Fill calls it after a new record is loaded.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : pc_chipr::TIcdRecord::kReservedRamRows;
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole || o != Qt::Vertical) return {};
        // Row headers are the 0-based word index passed to ReservedRam.
        return section;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        return Hex(m_.Working().ReservedRam(index.row()), 4);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        unsigned v = 0;
        // Accepts at most 0xFFFF, the width of a reserved word, and repaints only the edited cell.
        if (role != Qt::EditRole || !ParseHex(value, 0xFFFF, v)) return false;
        m_.Working().SetReservedRam(index.row(), uint16_t(v));
        emit dataChanged(index, index);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }

 private:
    TIcdEditModel& m_;
};

// A hex entry field for up to digits characters: the validator takes 0 to digits hex digits in
// either case, and the width grows with the count, 88 pixels for 6 digits.
QLineEdit* HexField(const char* name, int digits) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setMaxLength(digits);
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString("[0-9A-Fa-f]{0,%1}").arg(digits)), e));
    e->setMaximumWidth(12 * digits + 16);
    return e;
}

// QString::toUInt yields 0 when the text does not parse, so a cleared field stores 0 in the
// record.
uint32_t HexValue(const QString& text) { return text.toUInt(nullptr, 16); }

// Sets the object name and hands the same label back, so it can be created inline.
QLabel* Named(QLabel* label, const char* name) {
    label->setObjectName(name);
    return label;
}

}  // namespace

Tfceicd::Tfceicd(QWidget* parent) : QDialog(parent) {
    setWindowTitle("ICD Information ");
    icdName_ = new QLineEdit;
    icdName_->setObjectName("icd_name");
    // One less than kMaxNameLength leaves room for the "@" that Save puts in front of the name.
    icdName_->setMaxLength(int(pc_chipr::kMaxNameLength) - 1);
    // The rule has no pattern yet; Fill sets it for each record as the style's prefix followed by
    // anything.
    nameRule_ = new QRegularExpressionValidator(icdName_);
    icdName_->setValidator(nameRule_);
    connect(icdName_, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.icdName = t.toStdString(); });

    // Debugger: where the executive lives, in words (bytes on PIC18).
    auto* debugger = new QGroupBox("Debugger");
    auto* dg = new QGridLayout(debugger);
    // Start takes 6 hex digits, matching the 24-bit mask ShowNumbers applies; size takes 4 and is
    // cast to 16 bits.
    start_ = HexField("dstart", 6);
    size_ = HexField("dsize", 4);
    startUnit_ = Named(new QLabel, "unit1");
    sizeUnit_ = Named(new QLabel, "unit2");
    connect(start_, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.Working().SetDebugStart(HexValue(t)); });
    connect(size_, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.Working().SetDebugSize(uint16_t(HexValue(t))); });
    // A click on "Size:" runs Label2Click, which sets the size to reach the end of the start's
    // 1024-unit block.
    auto* sizeLabel = new TClickLabel("Size:", [this] { Label2Click(); });
    sizeLabel->setObjectName("Label2");
    auto* load = new QPushButton("Load from HEX file");
    load->setObjectName("Button1");
    connect(load, &QPushButton::clicked, this, [this] { Button1Click(); });
    lastLoad_ = Named(new QLabel, "lastload");
    bytesLoaded_ = Named(new QLabel, "bytesloaded");
    dg->addWidget(new QLabel("Start Address:"), 0, 0);
    dg->addWidget(start_, 0, 1);
    dg->addWidget(startUnit_, 0, 2);
    dg->addWidget(sizeLabel, 1, 0);
    dg->addWidget(size_, 1, 1);
    dg->addWidget(sizeUnit_, 1, 2);
    dg->addWidget(load, 2, 0, 1, 3);
    dg->addWidget(new QLabel("Last Load:"), 3, 0);
    dg->addWidget(lastLoad_, 3, 1, 1, 2);
    dg->addWidget(bytesLoaded_, 4, 1, 1, 2);

    // Reserved: program memory, and RAM either as a list of words or, for
    // 24-bit styles, as a range.
    auto* reserved = new QGroupBox("Reserved");
    auto* rg = new QGridLayout(reserved);
    romStart_ = HexField("romstart", 8);
    romEnd_ = HexField("romend", 8);
    connect(romStart_, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.Working().SetRomStart(HexValue(t)); });
    connect(romEnd_, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.Working().SetRomEnd(HexValue(t)); });
    rg->addWidget(new QLabel("ROM Start:"), 0, 0);
    rg->addWidget(romStart_, 0, 1);
    rg->addWidget(new QLabel("ROM End:"), 1, 0);
    rg->addWidget(romEnd_, 1, 1);
    // The view is built over the model first, then ownership of the model moves into ramModel_.
    auto ram = std::make_unique<TIcdRamTableModel>(model_);
    ramTable_ = MakeTable(ram.get(), "rramtable");
    ramModel_ = std::move(ram);
    ramTable_->horizontalHeader()->hide();
    ramTable_->setColumnWidth(0, 60);
    ramTable_->setMaximumWidth(120);
    // Both RAM layouts are built here; Fill shows only one, the word table for narrow styles or
    // the start/end range when Wide() is true.
    ramTablePlace_ = new QWidget;
    auto* rt = new QHBoxLayout(ramTablePlace_);
    rt->setContentsMargins(0, 0, 0, 0);
    rt->addWidget(new QLabel("RAM:"), 0, Qt::AlignTop);
    rt->addWidget(ramTable_);
    ramRangePlace_ = new QWidget;
    auto* rr = new QGridLayout(ramRangePlace_);
    rr->setContentsMargins(0, 0, 0, 0);
    ramStart_ = new QLineEdit;
    ramStart_->setObjectName("ramstart");
    ramEnd_ = new QLineEdit;
    ramEnd_->setObjectName("ramend");
    // RAM start and end are decimal, 0 to 65535, and are written to reserved-RAM words 0 and 1 of
    // the record.
    for (int i = 0; i < 2; ++i) {
        QLineEdit* e = i == 0 ? ramStart_ : ramEnd_;
        e->setValidator(new QIntValidator(0, 65535, e));
        connect(e, &QLineEdit::textEdited, this, [this, i](const QString& t) {
            model_.Working().SetReservedRam(i, uint16_t(t.toUInt()));
        });
        rr->addWidget(new QLabel(i == 0 ? "RAM Start:" : "RAM End:"), i, 0);
        rr->addWidget(e, i, 1);
    }
    rg->addWidget(ramTablePlace_, 2, 0, 1, 2);
    rg->addWidget(ramRangePlace_, 3, 0, 1, 2);

    // Read algorithm.
    auto* readBox = new QGroupBox("Read Algorithm");
    auto* ra = new QVBoxLayout(readBox);
    auto reads = std::make_unique<TReadTableModel>(model_);
    readTable_ = MakeTable(reads.get(), "dnrtable");
    readModel_ = std::move(reads);
    // The delegate is parented to the view, which deletes it; it only replaces the editor of the
    // How column.
    readTable_->setItemDelegate(new THowDelegate(readTable_));
    readTable_->setColumnWidth(0, 50);
    readTable_->setColumnWidth(1, 36);
    readTable_->setColumnWidth(2, 110);
    readTable_->setColumnWidth(3, 50);
    readTable_->setMinimumWidth(300);
    ra->addWidget(readTable_, 1);
    auto* wRow = new QHBoxLayout;
    w_ = HexField("wreg", 4);
    connect(w_, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.Working().SetWAddress(uint16_t(HexValue(t))); });
    auto* plus = new QPushButton("+");
    plus->setObjectName("Button2");
    auto* minus = new QPushButton("-");
    minus->setObjectName("Button3");
    for (QPushButton* b : {plus, minus}) {
        // Without autoDefault, Enter in one of the dialog's line edits does not press these
        // buttons.
        b->setAutoDefault(false);
        b->setMaximumWidth(30);
    }
    connect(plus, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(minus, &QPushButton::clicked, this, [this] { Button3Click(); });
    wRow->addWidget(new QLabel("W"));
    wRow->addWidget(w_);
    wRow->addStretch();
    wRow->addWidget(plus);
    wRow->addWidget(minus);
    ra->addLayout(wRow);

    chips_ = new QListWidget;
    chips_->setObjectName("chips");
    // The chips using this style are shown for reference only; Fill fills the list and nothing
    // edits it.
    chips_->setEnabled(false);
    forced_ = new QLineEdit;
    forced_->setObjectName("forced");
    connect(forced_, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.forcedFuses = t.toStdString(); });
    changed_ = Named(new QLabel, "lchanged");
    ok_ = new QPushButton("OK");
    ok_->setObjectName("OKBtn");
    ok_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });

    auto* left = new QVBoxLayout;
    left->addWidget(icdName_);
    left->addWidget(debugger);
    left->addWidget(reserved, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(readBox, 3);
    right->addWidget(new QLabel("Chips:"));
    right->addWidget(chips_, 1);
    right->addWidget(new QLabel("Forced Fuses:"));
    right->addWidget(forced_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(changed_);
    bottom->addStretch();
    bottom->addWidget(ok_);
    right->addLayout(bottom);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(right, 1);
    resize(720, 640);
}

Tfceicd::~Tfceicd() = default;

bool Tfceicd::EditIcdRecord(const std::string& name, std::string& resultName) {
    // Set before loading, so that a failed load or a cancel gives back the given name without its
    // first character, the "@"; an empty name stays empty.
    resultName = name.empty() ? name : name.substr(1);
    if (!model_.Load(name)) return false;
    Fill();
    widgets::FitToScreen(*this);
    // Runs modally; only an accepted dialog, which Ok gives only after a successful save, returns
    // true with the saved name.
    if (exec() != QDialog::Accepted) return false;
    resultName = model_.icdName;
    return true;
}

void Tfceicd::Fill() {
    // The name keeps "ICD" and the style letter in front.
    const QString prefix = QString::fromStdString(model_.Name().substr(1, 4));
    nameRule_->setRegularExpression(QRegularExpression(QRegularExpression::escape(prefix) + ".*"));
    icdName_->setText(QString::fromStdString(model_.icdName));
    ShowNumbers();
    ShowLoad();
    const QString unit = QString::fromStdString(model_.Unit());
    startUnit_->setText(unit);
    sizeUnit_->setText(unit);
    // Wide styles edit RAM as a start/end range, the others as the word table.
    const bool wide = model_.Wide();
    ramTablePlace_->setVisible(!wide);
    ramRangePlace_->setVisible(wide);
    // The stored models are of these two types, as the constructor creates them.
    static_cast<TIcdRamTableModel*>(ramModel_.get())->Reset();
    static_cast<TReadTableModel*>(readModel_.get())->Repaint();
    chips_->clear();
    for (const auto& c : model_.Chips()) chips_->addItem(QString::fromStdString(c));
    forced_->setText(QString::fromStdString(model_.forcedFuses));
    changed_->setText(QString::fromStdString(model_.ChangedText()));
    ok_->setFocus();
}

void Tfceicd::ShowNumbers() {
    const pc_chipr::TIcdRecord& r = model_.Working();
    start_->setText(Hex(r.DebugStart() & 0xFFFFFF, 6));
    size_->setText(Hex(r.DebugSize(), 4));
    romStart_->setText(Hex(r.RomStart(), 8));
    romEnd_->setText(Hex(r.RomEnd(), 8));
    w_->setText(Hex(r.WAddress(), 4));
    ramStart_->setText(QString::number(r.RamStart()));
    ramEnd_->setText(QString::number(r.RamEnd()));
}

void Tfceicd::ShowLoad() {
    lastLoad_->setText(QString::fromStdString(model_.LastLoadText()));
    bytesLoaded_->setText(QString::fromStdString(model_.BytesLoadedText()));
}

void Tfceicd::Button1Click() {
    // The labels change only when a file was loaded; a cancelled or failed load keeps them as they
    // were.
    if (model_.LoadFromHexFile()) ShowLoad();
}

int Tfceicd::CurrentRow() const {
    const QModelIndex current = readTable_->currentIndex();
    // Without a current cell, "+" and "-" act on row 1.
    return current.isValid() ? current.row() + 1 : 1;
}

void Tfceicd::Button2Click() {
    // Insert and Remove move the later entries, so the whole table repaints.
    model_.Insert(CurrentRow());
    static_cast<TReadTableModel*>(readModel_.get())->Repaint();
}

void Tfceicd::Button3Click() {
    model_.Remove(CurrentRow());
    static_cast<TReadTableModel*>(readModel_.get())->Repaint();
}

void Tfceicd::Label2Click() {
    // Only the size changes, so only its field is refreshed.
    model_.SizeToBlockEnd();
    size_->setText(Hex(model_.Working().DebugSize(), 4));
}

void Tfceicd::EndTableEdits() {
    // Moving the current cell commits an open editor.
    for (QTableView* t : {ramTable_, readTable_}) {
        // Ok runs this before Save so that a value still in an editor reaches the record; the same
        // cell is made current again afterwards.
        QModelIndex current = t->currentIndex();
        t->setCurrentIndex(QModelIndex());
        t->setCurrentIndex(current);
    }
}

void Tfceicd::Ok() {
    // Only the tables need this; line edits already wrote to the model on every keystroke.
    EndTableEdits();
    // A save that fails keeps the form open with the edits.
    if (model_.Save(NowAsDateTime())) accept();
}

}  // namespace partedit
