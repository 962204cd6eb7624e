#include "ide/wizards/qelsxwiz.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "ide/wizards/qelpopup.h"
#include "ide/wizards/wizbinder.h"
#include "platform/ui.h"
#include "widgets/fnpnumericedit.h"
#include "widgets/qtext.h"
#include "widgets/screenplace.h"

namespace wizards {

namespace {

Tfqelsxwiz* sxWizard = nullptr;

using widgets::Q;

template <typename T>
T* Named(T* w, const std::string& name) {
    w->setObjectName(Q(name));
    return w;
}

fnpnumericedit::TFnpNumericEdit* NumberField(QWidget* parent, const std::string& name) {
    auto* edit = Named(new fnpnumericedit::TFnpNumericEdit(parent), name);
    edit->SetDecimals(0);
    edit->setFixedWidth(90);
    return edit;
}

// The pin table under its heading: the pin, its I/O type, its pull-up and
// its identifiers; every cell is the table's own field.
class TSxPinModel final : public QAbstractTableModel {
 public:
    TSxPinModel(TSxPinTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(table_.pins.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const char* const headings[4] = {"Pins", "I/O Type", "PU", "Identifiers"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3)
            return {};
        return QString(headings[section]);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || size_t(index.row()) >= table_.pins.size()) return {};
        const TSxPin& pin = table_.pins[size_t(index.row())];
        if (index.column() == 2) {
            if (role == Qt::CheckStateRole) return pin.pullup ? Qt::Checked : Qt::Unchecked;
            return {};
        }
        if (role == Qt::FontRole && index.column() == 3) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        switch (index.column()) {
            case 0:
                return Q(pin.name);
            case 1:
                if (role == Qt::EditRole) return pin.direction;
                return pin.direction >= 0 && pin.direction < 6 ? QString(kSxPinModes[pin.direction])
                                                               : QString();
            default:
                return Q(pin.identifiers);
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled;
        if (index.column() == 2) f |= Qt::ItemIsUserCheckable;
        if (index.column() == 1 || index.column() == 3) f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (size_t(index.row()) >= table_.pins.size()) return false;
        TSxPin& pin = table_.pins[size_t(index.row())];
        if (index.column() == 2 && role == Qt::CheckStateRole) {
            pin.pullup = value.toInt() == Qt::Checked;
        } else if (index.column() == 1 && role == Qt::EditRole) {
            const int item = value.toInt();
            if (item < 0 || item >= 6) return false;
            pin.ChooseDirection(item);
        } else if (index.column() == 3 && role == Qt::EditRole) {
            pin.identifiers = value.toString().toStdString();
        } else {
            return false;
        }
        emit dataChanged(index, index);
        return true;
    }

    void Refresh() {
        beginResetModel();
        endResetModel();
    }

 private:
    TSxPinTable& table_;
};

}  // namespace

Tfqelsxwiz::Tfqelsxwiz(QWidget* parent) : QDialog(parent), binder_(new TWizardBinder(this)) {
    setObjectName(QStringLiteral("fqelsxwiz"));
    setWindowTitle(QStringLiteral("New project"));
    binder_->OnError = [](const std::exception& e) {
        platform::ui::Ui().MessageBox(e.what(), "Error", platform::ui::TBoxKind::Error);
    };

    std::vector<std::string> captions;
    for (const TSxPage& page : SxWizardPages()) captions.emplace_back(page.caption);
    const TWizardFrame frame = MakeWizardFrame(
        *this, captions,
        [this](const std::string& caption) -> QWidget* {
            return caption == "General"          ? GeneralPage()
                   : caption == "Communications" ? CommunicationsPage()
                   : caption == "Timers"         ? TimersPage()
                   : caption == "Other"          ? OtherPage()
                   : caption == "Interrupts"     ? InterruptsPage()
                   : caption == "Drivers"        ? DriversPage()
                                                 : IoPinsPage();
        },
        "RzButton1");
    notebook_ = frame.notebook;
    tabSet_ = frame.tabSet;
    okBtn_ = frame.ok;
    cancelBtn_ = frame.cancel;
    helpBtn_ = frame.help;
    viewBtn_ = frame.view;
    connect(tabSet_, &QTabBar::currentChanged, this, [this](int index) { TabSetClick(index); });
    connect(viewBtn_, &QPushButton::clicked, this, [this] {
        // Making the code claims pins and reruns the timer calculators: the
        // pages show what it worked out.
        std::string text;
        binder_->Run([this, &text] { text = ViewSxCode(model_); });
        show_code_popup(text, this);
    });
    resize(720, 520);

    sxWizard = this;
    model_.ShowState = [this] { binder_->Show(); };
    ShowModel();
}

Tfqelsxwiz::~Tfqelsxwiz() {
    if (sxWizard == this) sxWizard = nullptr;
}

Tfqelsxwiz* Tfqelsxwiz::Instance() { return sxWizard; }

void Tfqelsxwiz::ShowModel() {
    {
        const QSignalBlocker block(tabSet_);
        tabSet_->setCurrentIndex(model_.shownPage);
    }
    notebook_->setCurrentIndex(model_.shownPage);
    binder_->Show();
}

void Tfqelsxwiz::TabSetClick(int index) {
    notebook_->setCurrentIndex(index);
    binder_->Run([this, index] { ShowSxPage(model_, index); });
}

void Tfqelsxwiz::accept() {
    if (binder_->RunOk(ok_))
        QDialog::accept();
    else
        ShowModel();  // the page of the field refused
}

void Tfqelsxwiz::Run(std::string& cFile, std::string& hFile) {
    bool first = true;
    wizards::RunSxWizard(model_, cFile, hFile, [this, &first](TSxWizard& w, const TWizardOk& ok) {
        // A run starts on the first page; shown again, the wizard stays on
        // the page of the field it refused.
        if (std::exchange(first, false)) ShowSxPage(w, 0);
        ok_ = ok;
        ShowModel();
        // Whole on the screen it opens on, however small.
        widgets::FitToScreen(*this);
        const bool accepted = exec() == QDialog::Accepted;
        ok_ = nullptr;
        return accepted;
    });
}

QWidget* Tfqelsxwiz::GeneralPage() {
    TSxGeneralPage& g = model_.general;
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("General"), page);
    auto* grid = new QGridLayout(group);
    auto* mainName = Named(new QLabel(group), "MAIN_NAME");
    mainName->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
    binder_->Bind(mainName, g.MAIN_NAME);
    grid->addWidget(mainName, 0, 0, 1, 3);

    auto* device = Named(new QComboBox(group), "NP_DEVICE");
    binder_->Bind(device, g.NP_DEVICE, [this] { update_general_page(model_); });
    grid->addWidget(new QLabel(QStringLiteral("Device:"), group), 1, 0);
    grid->addWidget(device, 1, 1);

    auto* clock = NumberField(group, "np_clock");
    binder_->Bind(clock, g.np_clock);
    grid->addWidget(new QLabel(QStringLiteral("Oscillator Frequency:"), group), 2, 0);
    grid->addWidget(clock, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("HZ"), group), 2, 2);

    auto* osc = Named(new QGroupBox(group), "osc");
    binder_->Bind(osc, g.osc, [this] { oscClick(model_); });
    grid->addWidget(osc, 3, 0, 1, 3);
    auto* enable16 = Named(new QCheckBox(group), "enable16");
    binder_->Bind(enable16, g.enable16);
    grid->addWidget(enable16, 4, 0, 1, 3);
    auto* delaywdt = Named(new QCheckBox(group), "delaywdt");
    binder_->Bind(delaywdt, g.delaywdt);
    grid->addWidget(delaywdt, 5, 0, 1, 3);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

QWidget* Tfqelsxwiz::CommunicationsPage() {
    TSxCommunicationsPage& c = model_.communications;
    const auto update = [this] { update_communications_page(model_); };
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    auto* rs232 = Named(new QCheckBox(page), "NP_RS232");
    binder_->Bind(rs232, c.NP_RS232, update);
    grid->addWidget(rs232, 0, 0, 1, 2);
    auto* baud = NumberField(page, "np_rs232_b");
    binder_->Bind(baud, c.np_rs232_b);
    const std::pair<TLabel*, QWidget*> rows[] = {
        {&c.baudLabel, baud},
        {&c.parityLabel, Named(new QComboBox(page), "NP_rs232p")},
        {&c.xmitLabel, Named(new QComboBox(page), "np_rs232_x")},
        {&c.rcvLabel, Named(new QComboBox(page), "np_rs232_r")},
    };
    TComboBox* lists[] = {nullptr, &c.NP_rs232p, &c.np_rs232_x, &c.np_rs232_r};
    for (int r = 0; r < 4; ++r) {
        auto* label = new QLabel(page);
        binder_->Bind(label, *rows[r].first);
        if (lists[r] != nullptr) binder_->Bind(static_cast<QComboBox*>(rows[r].second), *lists[r]);
        grid->addWidget(label, r + 1, 0);
        grid->addWidget(rows[r].second, r + 1, 1);
    }

    auto* i2c = Named(new QCheckBox(page), "NP_I2C");
    binder_->Bind(i2c, c.NP_I2C, update);
    grid->addWidget(i2c, 0, 2, 1, 2);
    const std::tuple<TLabel*, TComboBox*, const char*> i2cRows[] = {
        {&c.sdaLabel, &c.np_I2C_sda, "np_I2C_sda"}, {&c.sclLabel, &c.np_I2C_scl, "np_I2C_scl"}};
    int r = 1;
    for (const auto& [labelField, listField, name] : i2cRows) {
        auto* label = new QLabel(page);
        binder_->Bind(label, *labelField);
        auto* list = Named(new QComboBox(page), name);
        binder_->Bind(list, *listField);
        grid->addWidget(label, r, 2);
        grid->addWidget(list, r++, 3);
    }
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(4, 1);
    return page;
}

QWidget* Tfqelsxwiz::TimersPage() {
    TSxTimersPage& t = model_.timers;
    // Every control of the page works the page out again, so that a
    // resolution the watchdog does not allow is never left in force.
    const auto update = [this] { update_timers_page(model_); };
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("RTCC/WDT"), page);
    auto* row = new QHBoxLayout(group);

    auto* wdt = Named(new QGroupBox(group), "WDT");
    binder_->Bind(wdt, t.wdt, update);
    row->addWidget(wdt);

    auto* t0 = new QGroupBox(QStringLiteral("Timer 0 (RTCC)"), group);
    auto* t0Layout = new QGridLayout(t0);
    auto* source = Named(new QGroupBox(t0), "t0src");
    binder_->Bind(source, t.t0src, update);
    t0Layout->addWidget(source, 0, 0, 1, 2);
    auto* fLabel = new QLabel(t0);
    binder_->Bind(fLabel, t.frequency0Label);
    auto* f0 = NumberField(t0, "frequency0");
    binder_->Bind(f0, t.frequency0, update);
    t0Layout->addWidget(fLabel, 1, 0);
    t0Layout->addWidget(f0, 1, 1);
    auto* res = Named(new QGroupBox(t0), "res");
    binder_->Bind(res, t.res, update, 3);
    binder_->Add([res, &t] {
        const auto buttons = res->findChildren<QRadioButton*>();
        for (int i = 0; i < buttons.size() && size_t(i) < t.resButtons.size(); ++i)
            buttons[i]->setEnabled(t.resButtons[size_t(i)].enabled);
    });
    t0Layout->addWidget(res, 2, 0, 1, 2);
    auto* ov = Named(new QLabel(t0), "overflow0");
    binder_->Bind(ov, t.overflow0);
    t0Layout->addWidget(new QLabel(QStringLiteral("Overflow:"), t0), 3, 0);
    t0Layout->addWidget(ov, 3, 1);
    row->addWidget(t0, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

QWidget* Tfqelsxwiz::TimerBox(TSxTimerBox& b, int which) {
    const std::string n = std::to_string(which);
    const auto click = [this, which] { TimerBoxClick(model_, which); };
    auto* box = Named(new QGroupBox, "t" + n + "_box");
    binder_->Bind(box, b.box);
    auto* grid = new QGridLayout(box);

    auto* mode = Named(new QGroupBox(box), "t" + n + "mode");
    binder_->Bind(mode, b.mode, click);
    grid->addWidget(mode, 0, 0, 2, 1);

    auto* source = new QGroupBox(box);
    binder_->Bind(source, b.source);
    auto* sourceLayout = new QGridLayout(source);
    auto* external = Named(new QCheckBox(source), "t" + n + "ext");
    binder_->Bind(external, b.external, click);
    auto* preLabel = new QLabel(source);
    binder_->Bind(preLabel, b.prescaleLabel);
    auto* prescale = Named(new QComboBox(source), "t" + n + "prescale");
    binder_->Bind(prescale, b.prescale, click);
    sourceLayout->addWidget(external, 0, 0, 1, 2);
    sourceLayout->addWidget(preLabel, 1, 0);
    sourceLayout->addWidget(prescale, 1, 1);
    grid->addWidget(source, 0, 1);

    auto* compare = new QGroupBox(box);
    binder_->Bind(compare, b.compare);
    auto* compareLayout = new QHBoxLayout(compare);
    for (auto [field, suffix] : {std::pair{&b.comp1, "1"}, {&b.comp2, "2"}}) {
        auto* edit = NumberField(compare, "comp" + n + suffix);
        binder_->Bind(edit, *field, click);
        compareLayout->addWidget(edit);
    }
    grid->addWidget(compare, 1, 1);

    auto* output = Named(new QCheckBox(box), "t" + n + "out");
    binder_->Bind(output, b.output, click);
    grid->addWidget(output, 2, 0);
    auto* edge = Named(new QGroupBox(box), "t" + n + "edge");
    binder_->Bind(edge, b.edge, click, 2);
    grid->addWidget(edge, 2, 1);

    auto* goal = new QGroupBox(box);
    binder_->Bind(goal, b.goal);
    auto* goalLayout = new QGridLayout(goal);
    auto* freq = NumberField(goal, "pwmf" + n);
    binder_->Bind(freq, b.pwmf, click);
    auto* duty = NumberField(goal, "pwmd" + n);
    binder_->Bind(duty, b.pwmd, click);
    goalLayout->addWidget(new QLabel(QStringLiteral("Freq:"), goal), 0, 0);
    goalLayout->addWidget(freq, 0, 1);
    goalLayout->addWidget(new QLabel(QStringLiteral("Hz"), goal), 0, 2);
    goalLayout->addWidget(new QLabel(QStringLiteral("Duty:"), goal), 1, 0);
    goalLayout->addWidget(duty, 1, 1);
    goalLayout->addWidget(new QLabel(QStringLiteral("%"), goal), 1, 2);
    grid->addWidget(goal, 0, 2, 2, 1);

    for (size_t i = 0; i < b.desc.size(); ++i) {
        auto* label = Named(new QLabel(box), "desc" + n + std::to_string(i + 1));
        binder_->Bind(label, b.desc[i]);
        grid->addWidget(label, 3 + int(i), 0, 1, 3);
    }
    return box;
}

QWidget* Tfqelsxwiz::OtherPage() {
    TSxOtherPage& o = model_.other;
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("Other Features"), page);
    auto* layout = new QVBoxLayout(group);

    auto* comparator = new QHBoxLayout;
    comparator->addWidget(new QLabel(QStringLiteral("Comparator:"), group));
    for (auto [field, name] : {std::pair{&o.c1x, "c1x"}, {&o.c1y, "c1y"}, {&o.c1z, "c1z"}}) {
        auto* label = Named(new QLabel(group), name);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("B0,ON  ")));
        binder_->Bind(label, *field);
        comparator->addWidget(label);
    }
    auto* spin = Named(new QWidget(group), "SpinButton1");
    auto* spinLayout = new QVBoxLayout(spin);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    spinLayout->setSpacing(0);
    for (const bool up : {true, false}) {
        auto* arrow = new QToolButton(spin);
        arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        arrow->setObjectName(up ? QStringLiteral("SpinButton1Up")
                                : QStringLiteral("SpinButton1Down"));
        connect(arrow, &QToolButton::clicked, this, [this, up] {
            binder_->Run([this, up] {
                if (up)
                    SpinButton1UpClick(model_);
                else
                    SpinButton1DownClick(model_);
            });
        });
        spinLayout->addWidget(arrow);
    }
    comparator->addWidget(spin);
    comparator->addStretch(1);
    layout->addLayout(comparator);
    layout->addWidget(TimerBox(o.t1_box, 1));
    layout->addWidget(TimerBox(o.t2_box, 2));
    layout->addStretch(1);

    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(group);
    return page;
}

QWidget* Tfqelsxwiz::InterruptsPage() {
    TSxInterruptsPage& i = model_.interrupts;
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* intrb = Named(new QCheckBox(page), "intrb");
    binder_->Bind(intrb, i.intrb);
    grid->addWidget(intrb, 0, 0, 1, 2);
    for (int bit = 0; bit < 8; ++bit) {
        const std::string name = "intrb" + std::to_string(bit);
        auto* on = Named(new QCheckBox(page), name);
        binder_->Bind(on, i.intrbn[size_t(bit)]);
        auto* falling = Named(new QCheckBox(page), name + "f");
        binder_->Bind(falling, i.intrbf[size_t(bit)]);
        grid->addWidget(on, bit + 1, 0);
        grid->addWidget(falling, bit + 1, 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("If falling edge is not checked"), page), 9, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("interrupt is on rising edge."), page), 10, 0, 1, 2);
    const std::pair<TCheckBox*, const char*> timers[] = {
        {&i.intrtcc, "intrtcc"},     {&i.intt1, "intt1"}, {&i.intt1capt, "intt1capt"},
        {&i.intt1comp, "intt1comp"}, {&i.intt2, "intt2"}, {&i.intt2capt, "intt2capt"},
        {&i.intt2comp, "intt2comp"},
    };
    int row = 0;
    for (const auto& [field, name] : timers) {
        auto* box = Named(new QCheckBox(page), name);
        binder_->Bind(box, *field);
        grid->addWidget(box, row++, 2);
    }
    grid->setRowStretch(11, 1);
    grid->setColumnStretch(3, 1);
    return page;
}

QWidget* Tfqelsxwiz::DriversPage() {
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("Standard Drivers"), page);
    auto* list = Named(new QListWidget(group), "driverlist");
    binder_->Bind(list, model_.driverlist);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(list);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    return page;
}

QWidget* Tfqelsxwiz::IoPinsPage() {
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("Pin names"), page);
    pintable_ = Named(new QTableView(group), "pintable");
    auto* model = new TSxPinModel(model_.pins, pintable_);
    pintable_->setModel(model);
    pintable_->setItemDelegate(MakePinCellDelegate(
        std::vector<std::string>(std::begin(kSxPinModes), std::end(kSxPinModes)), false,
        pintable_));
    pintable_->setSelectionMode(QAbstractItemView::NoSelection);
    pintable_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    pintable_->verticalHeader()->hide();
    pintable_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    pintable_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    pintable_->verticalHeader()->setDefaultSectionSize(pintable_->fontMetrics().height() + 6);
    pintable_->setColumnWidth(0, 36);
    pintable_->setColumnWidth(1, 106);
    pintable_->setColumnWidth(2, 30);
    pintable_->setColumnWidth(3, 220);
    binder_->Add([model] { model->Refresh(); });

    auto* notes = new QVBoxLayout;
    for (const char* note : {"PU checked enables", "pullup resister.", "",
                             "List multiple identifiers", "by separating with commas"})
        notes->addWidget(new QLabel(QString::fromUtf8(note), group));
    notes->addStretch(1);
    auto* row = new QHBoxLayout(group);
    row->addWidget(pintable_, 1);
    row->addLayout(notes);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    return page;
}

void RunSxWizard(std::string& cFile, std::string& hFile) {
    if (Tfqelsxwiz* form = Tfqelsxwiz::Instance()) {
        form->Run(cFile, hFile);
        return;
    }
    Tfqelsxwiz form;
    form.Run(cFile, hFile);
}

}  // namespace wizards
