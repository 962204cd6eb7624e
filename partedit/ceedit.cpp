/*
 * A dialog for editing one part record held by TDeviceEditModel. Three table models present the
 * model's fuse keywords, RAM map and PIC18 bank flags and write each accepted edit straight back
 * through the model. The constructor builds all widgets and connects every editor to a setter of
 * the model. Edit loads a part, Fill copies the model's state into the widgets, and Save commits
 * any open cell editor before asking the model to save. OpcodeClicked switches the RAM area
 * between the map and the bank row to suit the chosen opcode.
 */
#include "partedit/ceedit.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "partedit/cegrid.h"
#include "partedit/cetable.h"
#include "widgets/screenplace.h"

namespace partedit {

namespace {

// The fuse keyword table: "#FUSES id", "Mask", "Value", "CW".
class TFuseTableModel final : public QAbstractTableModel {
 public:
    // Holds a reference to the form's model, which must outlive this table model.
    explicit TFuseTableModel(TDeviceEditModel& m) : m_(m) {}
    // An empty reset makes the views query row counts and cells again after the model has loaded
    // another part.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        // The row count comes from the model, so it can differ from part to part.
        return parent.isValid() ? 0 : m_.FuseRows();
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) return {};
        // Row headers count from 1, matching the 1-based fuse index used below.
        if (o == Qt::Vertical) return section + 1;
        static const char* const kHeads[] = {"#FUSES id", "Mask", "Value", "CW"};
        return kHeads[section];
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        // The row is turned into the model's fuse index, which starts at 1.
        int e = index.row() + 1;
        switch (index.column()) {
            case 0:
                return QString::fromStdString(m_.Fuse(e).name);
            case 1:
                // Mask and value are shown as four hex digits, the range that setData accepts.
                return Hex(m_.FuseMask(e), 4);
            case 2:
                return Hex(m_.FuseValue(e), 4);
            default:
                return m_.Fuse(e).cw;
        }
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole) return false;
        int e = index.row() + 1;
        unsigned v = 0;
        switch (index.column()) {
            case 0:
                // A longer name is cut to kFuseNameLength characters instead of being rejected.
                m_.Fuse(e).name =
                    value.toString().left(int(TDeviceEditModel::kFuseNameLength)).toStdString();
                break;
            case 1:
                // A value that is not hex or exceeds 0xFFFF returns false, so the view keeps the
                // old cell text.
                if (!ParseHex(value, 0xFFFF, v)) return false;
                m_.SetFuseMask(e, uint16_t(v));
                break;
            case 2:
                if (!ParseHex(value, 0xFFFF, v)) return false;
                m_.SetFuseValue(e, uint16_t(v));
                break;
            default: {
                bool ok = false;
                int cw = value.toInt(&ok);
                // The CW column takes a decimal number from 0 to 255; anything else is refused.
                if (!ok || cw < 0 || cw > 255) return false;
                m_.Fuse(e).cw = cw;
            }
        }
        // Only the edited cell is signalled, since each column is stored separately.
        emit dataChanged(index, index);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Every cell of the table can be edited.
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }

 private:
    TDeviceEditModel& m_;
};

// The RAM map: 32 rows "000:".."1F0:" of 16 bytes, the scratch bytes red
// and the three after them yellow.
class TRamTableModel final : public QAbstractTableModel {
 public:
    // Cell (row, column) is RAM byte row * 16 + column, so the 32 rows span addresses 0 to 511.
    explicit TRamTableModel(TDeviceEditModel& m) : m_(m) {}
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 32; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 16; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (o == Qt::Horizontal) return QString::number(section, 16).toUpper();
        // Example: row 31 gives Hex(31, 2) = "1F" plus "0:", i.e. "1F0:".
        return Hex(unsigned(section), 2) + "0:";
    }
    QVariant data(const QModelIndex& index, int role) const override {
        int a = index.row() * 16 + index.column();
        if (role == Qt::DisplayRole || role == Qt::EditRole) return Hex(m_.RamByte(a), 2);
        if (role == Qt::BackgroundRole) {
            // The model decides the colour of each byte; any other value leaves the cell's default
            // background.
            switch (m_.RamCellColour(a)) {
                case TRamCellColour::Red:
                    return QColor(Qt::red);
                case TRamCellColour::Yellow:
                    return QColor(Qt::yellow);
                default:
                    return {};
            }
        }
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        unsigned v = 0;
        // Only values up to 0xFF in hex are accepted; anything else leaves the byte unchanged.
        if (role != Qt::EditRole || !ParseHex(value, 0xFF, v)) return false;
        m_.SetRamByte(index.row() * 16 + index.column(), uint8_t(v));
        emit dataChanged(index, index);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    // The whole map is signalled, because a change to the scratch RAM setting can recolour any
    // byte.
    void Repaint() { emit dataChanged(index(0, 0), index(31, 15)); }

 private:
    TDeviceEditModel& m_;
};

// The 16 RAM bank flags of a PIC18 part, one row of check boxes.
class TBankTableModel final : public QAbstractTableModel {
 public:
    explicit TBankTableModel(TDeviceEditModel& m) : m_(m) {}
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : TDeviceEditModel::kBanks;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
        return QString::number(section, 16).toUpper();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::CheckStateRole) return {};
        // Only the check state is provided; the cells have no text.
        return m_.Bank(index.column()) ? Qt::Checked : Qt::Unchecked;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole) return false;
        // A value other than Qt::Checked clears the bank flag.
        m_.SetBank(index.column(), value.toInt() == Qt::Checked);
        emit dataChanged(index, index);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Cells are checkable but not editable, so toggling the box is the only way to change
        // them.
        return QAbstractTableModel::flags(index) | Qt::ItemIsUserCheckable;
    }

 private:
    TDeviceEditModel& m_;
};

// The widget is created without a parent; adding it to a layout later gives it one.
QListWidget* MakeCheckList(const char* name) {
    auto* l = new QListWidget;
    l->setObjectName(name);
    return l;
}

}  // namespace

TDeviceEditForm::TDeviceEditForm(TEditorKind kind, const QString& caption, int gridCaption,
                                 int gridValue, QWidget* parent)
    : QDialog(parent), model_(kind) {
    setWindowTitle(caption);
    // The opcode buttons and the RAM and bank tables exist only for the Device kind; Fill tests
    // the kind and OpcodeClicked tests ramPlace_ before touching them.
    const bool device = kind == TEditorKind::Device;

    deviceName_ = new QLabel;
    deviceName_->setObjectName("device_name");
    deviceName_->setAlignment(Qt::AlignCenter);
    QFont big = deviceName_->font();
    big.setPointSize(16);
    big.setBold(true);
    deviceName_->setFont(big);
    deviceName_->setStyleSheet("color: blue");

    auto* left = new QVBoxLayout;
    left->addWidget(deviceName_);
    if (device) {
        auto* box = new QGroupBox("Opcode");
        auto* radios = new QGridLayout(box);
        // Six buttons are laid out in two rows of three by i / 3 and i % 3.
        static const char* const kOpcodes[] = {"12 Bit", "14 Bit", "PIC17", "PIC18", "dsPIC", "SX"};
        for (int i = 0; i < 6; ++i) {
            opcode_[size_t(i)] = new QRadioButton(kOpcodes[i]);
            opcode_[size_t(i)]->setObjectName(QString("opcode%1").arg(i));
            radios->addWidget(opcode_[size_t(i)], i / 3, i % 3);
            // The button at opDsPic gets no click handler, so clicking it does not call
            // OpcodeClicked.
            if (i != opDsPic)
                connect(opcode_[size_t(i)], &QRadioButton::clicked, this,
                        [this, i] { OpcodeClicked(i); });
        }
        left->addWidget(box);
    }
    grid_ = new cegrid::TInspectorView;
    grid_->setObjectName("Grid1");
    grid_->SetColumnWidths(gridCaption, gridValue);
    // The extra 4 pixels leave room for the frame around the two columns.
    grid_->setMinimumWidth(gridCaption + gridValue + 4);
    left->addWidget(grid_, 1);

    // The table is made from the raw pointer before the unique_ptr moves into fuseModel_; moving a
    // unique_ptr keeps the object in place, so the view's pointer stays valid.
    auto fuses = std::make_unique<TFuseTableModel>(model_);
    fuseTable_ = MakeTable(fuses.get(), "OvcTable1");
    fuseModel_ = std::move(fuses);
    fuseTable_->setColumnWidth(0, 130);
    for (int c = 1; c < 4; ++c) fuseTable_->setColumnWidth(c, 50);

    auto* right = new QVBoxLayout;
    right->addWidget(fuseTable_, 2);
    if (device) {
        auto ram = std::make_unique<TRamTableModel>(model_);
        ramTable_ = MakeTable(ram.get(), "OvcTable2");
        ramModel_ = std::move(ram);
        ramTable_->horizontalHeader()->setDefaultSectionSize(26);
        auto banks = std::make_unique<TBankTableModel>(model_);
        bankTable_ = MakeTable(banks.get(), "OvcTable3");
        bankModel_ = std::move(banks);
        bankTable_->horizontalHeader()->setDefaultSectionSize(26);
        bankTable_->verticalHeader()->hide();
        bankTable_->setMaximumHeight(48);
        // Both tables live in one stack, and OpcodeClicked shows whichever one the model asks for.
        ramPlace_ = new QStackedWidget;
        ramPlace_->addWidget(ramTable_);
        ramPlace_->addWidget(bankTable_);
        ramNote_ = new QLabel;
        ramNote_->setObjectName("ramnote");
        right->addWidget(ramPlace_, 2);
        right->addWidget(ramNote_);
        // The scratch bytes' colours follow the sheet.
        grid_->OnChange = [this](size_t item) {
            // The changed row is found through model_.Grid().Items(), so item must be an index
            // into that list.
            if (model_.Grid().Items()[item].caption == "C Scratch RAM")
                static_cast<TRamTableModel*>(ramModel_.get())->Repaint();
        };
    }

    auto* portBox = new QGroupBox("I/O Ports");
    auto* portGrid = new QGridLayout(portBox);
    const int bits = model_.PortBits();
    // The heading lists bit numbers with the highest first, 16 for 16-bit ports and 8 for all
    // other widths.
    portGrid->addWidget(new QLabel(bits == 16 ? "FEDCBA9876543210" : "76543210"), 0, 1);
    // Each port field accepts only 0 and 1, at most as many as the port has bits.
    const QRegularExpression binary(QString("[01]{0,%1}").arg(bits));
    for (int i = 0; i < TDeviceEditModel::kPorts; ++i) {
        const QChar letter = QChar(TDeviceEditModel::kPortLetters[i]);
        auto* e = new QLineEdit;
        e->setObjectName(QString("port") + letter);
        e->setMaxLength(bits);
        e->setValidator(new QRegularExpressionValidator(binary, e));
        QFont mono("Monospace");
        mono.setStyleHint(QFont::TypeWriter);
        e->setFont(mono);
        connect(e, &QLineEdit::textEdited, this,
                [this, i](const QString& t) { model_.SetPort(i, uint16_t(t.toUInt(nullptr, 2))); });
        ports_[size_t(i)] = e;
        portGrid->addWidget(new QLabel(QString(letter)), i + 1, 0);
        portGrid->addWidget(e, i + 1, 1);
    }
    obsolete_ = new QCheckBox("Obsolete");
    obsolete_->setObjectName("IS_OBSOLETE");
    connect(obsolete_, &QCheckBox::toggled, this, [this](bool on) { model_.SetObsolete(on); });

    errata_ = MakeCheckList("errata");
    // Items are added in list order, so an item's row is the erratum index passed to SetErratum.
    for (const auto& e : pc_chipr::lists::Split(pc_chipr::lists::kErrata)) {
        auto* item = new QListWidgetItem(QString::fromStdString(e), errata_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    connect(errata_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        model_.SetErratum(errata_->row(item), item->checkState() == Qt::Checked);
    });
    interrupts_ = MakeCheckList("intchecks");
    // Interrupt items are created without text; Fill puts in the names of the part that was
    // loaded.
    for (int k = 0; k < TDeviceEditModel::kInterrupts; ++k) {
        auto* item = new QListWidgetItem(interrupts_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    connect(interrupts_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        model_.SetInterrupt(interrupts_->row(item), item->checkState() == Qt::Checked);
    });

    auto* lists = new QHBoxLayout;
    auto* portColumn = new QVBoxLayout;
    portColumn->addWidget(portBox);
    portColumn->addWidget(obsolete_);
    portColumn->addStretch();
    lists->addLayout(portColumn);
    auto* errataColumn = new QVBoxLayout;
    errataColumn->addWidget(new QLabel("Errata"));
    errataColumn->addWidget(errata_);
    lists->addLayout(errataColumn);
    auto* intColumn = new QVBoxLayout;
    intColumn->addWidget(new QLabel("Interrupts"));
    intColumn->addWidget(interrupts_);
    lists->addLayout(intColumn);
    right->addLayout(lists, 2);

    changed_ = new QLabel;
    changed_->setObjectName("lchanged");
    created_ = new QLabel;
    created_->setObjectName("lcreated");
    save_ = new QPushButton("Save");
    save_->setObjectName("BitBtn1");
    quit_ = new QPushButton("Quit");
    quit_->setObjectName("Quit");
    // Enter ends a cell's edit; it neither saves nor quits.
    for (QPushButton* b : {save_, quit_}) b->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, [this] { Save(); });
    // Quit rejects the dialog without saving, so Edit hands back the name it was given.
    connect(quit_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(changed_);
    buttons->addWidget(created_);
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(quit_);
    right->addLayout(buttons);

    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 0);
    top->addLayout(right, 1);
    // A Device form opens 1100 pixels wide, any other kind 1150.
    resize(device ? 1100 : 1150, 760);
}

TDeviceEditForm::~TDeviceEditForm() = default;

// Returns false only when loading fails; both Save and Quit return true. resultName is the model's
// name after a save, which may differ from name.
bool TDeviceEditForm::Edit(const std::string& name, std::string& resultName) {
    resultName = name;
    if (!model_.Load(name)) return false;
    Fill();
    quit_->setFocus();
    // Its designed size is more than a small screen holds.
    widgets::FitToScreen(*this);
    // Before exec resultName already holds name, so a quit leaves it as it was.
    if (exec() == QDialog::Accepted) resultName = model_.Name();
    return true;
}

void TDeviceEditForm::Fill() {
    deviceName_->setText(QString::fromStdString(model_.Name()));
    if (model_.Kind() == TEditorKind::Device) {
        opcode_[opThird]->setText(QString::fromStdString(model_.ThirdCaption()));
        // Exclusive buttons cannot be unchecked by setChecked(false), so exclusivity is turned off
        // while the buttons copy the model's opcode exactly, including none checked.
        for (auto* r : opcode_) r->setAutoExclusive(false);
        for (int i = 0; i < 6; ++i) opcode_[size_t(i)]->setChecked(model_.Opcode() == i);
        for (auto* r : opcode_) r->setAutoExclusive(true);
    }
    // The grid shows the model's own sheet, so its edits go straight to the model.
    grid_->Show(&model_.Grid());
    static_cast<TFuseTableModel*>(fuseModel_.get())->Reset();
    if (ramModel_) {
        static_cast<TRamTableModel*>(ramModel_.get())->Reset();
        static_cast<TBankTableModel*>(bankModel_.get())->Reset();
        // Calls SetOpcode with the value the model already holds, only to pick the RAM or bank
        // page and set the note for the loaded part.
        OpcodeClicked(model_.Opcode());
    }
    for (int i = 0; i < TDeviceEditModel::kPorts; ++i)
        ports_[size_t(i)]->setText(QString("%1")
                                       .arg(model_.Port(i), model_.PortBits(), 2, QChar('0'))
                                       .right(model_.PortBits()));
    {
        // Blocking keeps toggled from firing, so loading writes nothing back into the model;
        // setText above does not emit textEdited.
        QSignalBlocker block(obsolete_);
        obsolete_->setChecked(model_.Obsolete());
    }
    {
        QSignalBlocker block(errata_);
        // Rows are set by index, so the list must hold at least kErrata items, one per entry of
        // the errata list.
        for (int k = 0; k < TDeviceEditModel::kErrata; ++k)
            errata_->item(k)->setCheckState(model_.Erratum(k) ? Qt::Checked : Qt::Unchecked);
    }
    {
        QSignalBlocker block(interrupts_);
        for (int k = 0; k < TDeviceEditModel::kInterrupts; ++k) {
            interrupts_->item(k)->setText(QString::fromStdString(model_.InterruptName(k)));
            interrupts_->item(k)->setCheckState(model_.Interrupt(k) ? Qt::Checked : Qt::Unchecked);
        }
    }
    // The changed and created labels show text made by the model, read once per load.
    changed_->setText(QString::fromStdString(model_.ChangedText()));
    created_->setText(QString::fromStdString(model_.CreatedText()));
}

// The model is updated for every kind; the RAM area changes only where it exists.
void TDeviceEditForm::OpcodeClicked(int op) {
    model_.SetOpcode(op);
    if (ramPlace_ == nullptr) return;
    ramPlace_->setCurrentWidget(model_.ShowsBanks() ? static_cast<QWidget*>(bankTable_)
                                                    : ramTable_);
    ramNote_->setText(QString::fromStdString(model_.RamNote()));
}

void TDeviceEditForm::EndTableEdits() {
    // Moving the current cell commits an open editor.
    for (QTableView* t : {fuseTable_, ramTable_, bankTable_}) {
        if (t == nullptr) continue;
        QModelIndex current = t->currentIndex();
        // Clearing and restoring the current index leaves the same cell selected after the editor
        // has been committed.
        t->setCurrentIndex(QModelIndex());
        t->setCurrentIndex(current);
    }
}

void TDeviceEditForm::Save() {
    // Commits a value still held in a cell editor, so it reaches the model before the model saves.
    EndTableEdits();
    // A save that fails keeps the form open with the edits.
    if (model_.Save(NowAsDateTime())) accept();
}

// 155 and 115 are the pixel widths of the sheet's caption and value columns for this form.
Tedit_device::Tedit_device(QWidget* parent)
    : TDeviceEditForm(TEditorKind::Device, "Edit Device", 155, 115, parent) {}

}  // namespace partedit
