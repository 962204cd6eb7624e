#include "ide/wizards/qelwizard.h"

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
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <array>
#include <tuple>
#include <utility>

#include "ide/wizards/enternumber.h"
#include "ide/wizards/fuseselection.h"
#include "ide/wizards/qelpopup.h"
#include "ide/wizards/wizbinder.h"
#include "platform/ui.h"
#include "widgets/fnpnumericedit.h"
#include "widgets/screenplace.h"

namespace wizards {

namespace {

Tfqelwizard* picWizard = nullptr;

QString Q(const char* s) { return QString::fromUtf8(s); }

fnpnumericedit::TFnpNumericEdit* NumberField(QWidget* parent, const char* name) {
    auto* edit = Named(new fnpnumericedit::TFnpNumericEdit(parent), name);
    edit->SetDecimals(0);
    edit->setFixedWidth(90);
    return edit;
}

// The controls of timer 2 or timer 4, named with prefix ("t2" or "t4"):
// the enable box, the prescaler choice, the period and postscaler and the
// times they give.
struct TPeriodTimer {
    TGroup& group;
    TCheckBox& enabled;
    TRadioGroup& resolution;
    TSpinEdit& period;
    TSpinEdit& postscaler;
    TLabel& periodTime;
    TLabel& interruptTime;
};

QGroupBox* PeriodTimerBox(TWizardBinder& binder, QWidget* parent, const char* name,
                          const std::string& prefix, const TPeriodTimer& t,
                          const TWizardBinder::THandler& update,
                          const TWizardBinder::THandler& periodChange) {
    const auto named = [&prefix](auto* w, const char* suffix) {
        w->setObjectName(QString::fromStdString(prefix + suffix));
        return w;
    };
    auto* box = Named(new QGroupBox(parent), name);
    binder.Bind(box, t.group);
    auto* on = named(new QCheckBox(box), "enabled");
    binder.Bind(on, t.enabled, update);
    auto* res = named(new QGroupBox(box), "resolution");
    binder.Bind(res, t.resolution, update);
    auto* period = named(new QSpinBox(box), "p");
    binder.Bind(period, t.period, periodChange);
    auto* postscaler = named(new QSpinBox(box), "i");
    binder.Bind(postscaler, t.postscaler, periodChange);
    auto* periodTime = named(new QLabel(box), "ptime");
    binder.Bind(periodTime, t.periodTime);
    auto* interruptTime = named(new QLabel(box), "itime");
    binder.Bind(interruptTime, t.interruptTime);

    auto* layout = new QGridLayout(box);
    layout->addWidget(on, 0, 0);
    layout->addWidget(res, 1, 0, 4, 1);
    const std::pair<const char*, QWidget*> rows[4] = {{"Period:", period},
                                                      {"Postscaler:", postscaler},
                                                      {"Overflow Period:", periodTime},
                                                      {"Interrupt Period:", interruptTime}};
    for (int r = 0; r < 4; ++r) {
        layout->addWidget(new QLabel(Q(rows[r].first), box), r + 1, 1);
        layout->addWidget(rows[r].second, r + 1, 2);
    }
    return box;
}

// The four overflow times of timer 1 or timer 3 under their heading.
QVBoxLayout* OverflowLabels(TWizardBinder& binder, QWidget* parent,
                            const std::array<const char*, 4>& names,
                            std::array<TLabel, 4>& labels) {
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(QStringLiteral("Overflow"), parent));
    for (size_t i = 0; i < 4; ++i) {
        auto* label = Named(new QLabel(parent), names[i]);
        binder.Bind(label, labels[i]);
        column->addWidget(label);
    }
    return column;
}

// A text field: the field follows each keystroke, then handler runs.
void BindEdit(TWizardBinder& binder, QLineEdit* edit, TEdit& field,
              TWizardBinder::THandler handler = {}) {
    QObject::connect(edit, &QLineEdit::textEdited, &binder,
                     [&binder, &field, handler](const QString& text) {
                         field.text = text.toStdString();
                         binder.Run(handler);
                     });
    binder.Add([edit, &field] {
        const QSignalBlocker block(edit);
        if (edit->text().toStdString() != field.text)
            edit->setText(QString::fromStdString(field.text));
        edit->setEnabled(field.enabled);
        edit->setHidden(!field.visible);
    });
}

// A box for a control with its caption on the left.
void AddRow(QGridLayout* grid, int row, const char* caption, QWidget* control) {
    grid->addWidget(new QLabel(QString::fromUtf8(caption), control->parentWidget()), row, 0);
    grid->addWidget(control, row, 1);
}

// One SPI port's group.
QGroupBox* SpiBox(TWizardBinder& binder, QWidget* parent, const std::string& suffix, TSpiGroup& g,
                  const TWizardBinder::THandler& update) {
    const auto named = [&suffix](auto* w, const char* name) {
        w->setObjectName(QString::fromStdString(name + suffix));
        return w;
    };
    auto* box = named(new QGroupBox(parent), "spibox");
    binder.Bind(box, g.box);
    auto* grid = new QGridLayout(box);
    auto* on = named(new QCheckBox(box), "NP_SPI");
    binder.Bind(on, g.NP_SPI, update);
    auto* ms = named(new QGroupBox(box), "SPI_MS");
    binder.Bind(ms, g.SPI_MS, update, 2);
    auto* data = named(new QGroupBox(box), "SPI_DATA");
    binder.Bind(data, g.SPI_DATA);
    auto* clock = named(new QGroupBox(box), "SPI_CLOCK");
    binder.Bind(clock, g.SPI_CLOCK);
    auto* ss = named(new QCheckBox(box), "spi_ss");
    binder.Bind(ss, g.spi_ss);
    auto* se = named(new QCheckBox(box), "spi_se");
    binder.Bind(se, g.spi_se);
    grid->addWidget(on, 0, 0);
    grid->addWidget(ms, 0, 1);
    grid->addWidget(data, 1, 0);
    grid->addWidget(clock, 1, 1);
    grid->addWidget(ss, 2, 0);
    grid->addWidget(se, 2, 1);
    return box;
}

}  // namespace

Tfqelwizard::Tfqelwizard(QWidget* parent, std::function<std::string()> iniFilePath)
    : QDialog(parent), model_(std::move(iniFilePath)), binder_(new TWizardBinder(this)) {
    setObjectName(QStringLiteral("fqelwizard"));
    setWindowTitle(QStringLiteral("New project"));
    binder_->OnError = [](const std::exception& e) {
        platform::ui::Ui().MessageBox(e.what(), "Error", platform::ui::TBoxKind::Error);
    };

    std::vector<std::string> captions;
    for (const TWizardPage& page : WizardPages()) captions.emplace_back(page.caption);
    const TWizardFrame frame = MakeWizardFrame(
        *this, captions,
        [this](const std::string& caption) -> QWidget* {
            return caption == "General"                  ? GeneralPage()
                   : caption == "Communications"         ? CommunicationsPage()
                   : caption == "SPI and LCD"            ? SpiLcdPage()
                   : caption == "Timers"                 ? TimersPage()
                   : caption == "FerixTimers"            ? FerixTimersPage()
                   : caption == "Analog"                 ? AnalogPage()
                   : caption == "Other"                  ? OtherPage()
                   : caption == "Interrupts"             ? InterruptsPage()
                   : caption == "Drivers"                ? DriversPage()
                   : caption == "I/O Pins"               ? IoPinsPage()
                   : caption == "High/Low Voltage"       ? VoltagePage()
                   : caption == "Intr Oscillator Config" ? OscillatorPage()
                   : caption == "Header Files"           ? HeaderFilesPage()
                                                         : new QWidget;
        },
        "np_view");
    notebook_ = frame.notebook;
    tabSet_ = frame.tabSet;
    okBtn_ = frame.ok;
    cancelBtn_ = frame.cancel;
    helpBtn_ = frame.help;
    npView_ = frame.view;
    connect(tabSet_, &QTabBar::currentChanged, this, [this](int index) { TabSetClick(index); });
    connect(npView_, &QPushButton::clicked, this, [this] { np_viewClick(); });
    resize(760, 560);

    picWizard = this;
    model_.ShowState = [this] { binder_->Show(); };
    ShowModel();
}

Tfqelwizard::~Tfqelwizard() {
    if (picWizard == this) picWizard = nullptr;
    try {
        model_.FormDestroy();
    } catch (const std::exception&) {
        // The program is ending; the style is only a preference.
    }
}

Tfqelwizard* Tfqelwizard::Instance() { return picWizard; }

void Tfqelwizard::ShowModel() {
    {
        const QSignalBlocker block(tabSet_);
        tabSet_->setCurrentIndex(model_.shownPage);
    }
    notebook_->setCurrentIndex(model_.shownPage);
    binder_->Show();
}

void Tfqelwizard::TabSetClick(int index) {
    notebook_->setCurrentIndex(index);
    binder_->Run([this, index] { ShowPage(model_, index); });
}

void Tfqelwizard::np_viewClick() {
    // Making the code claims pins and reads the RS-232 fields: the page
    // shows what it took.
    std::string text;
    binder_->Run([this, &text] { text = ViewCode(model_); });
    show_code_popup(text, this);
}

void Tfqelwizard::accept() {
    if (binder_->RunOk(ok_))
        QDialog::accept();
    else
        ShowModel();  // the page of the field refused
}

void Tfqelwizard::Run(std::string& cFile, std::string& hFile, const std::string& includeDirs) {
    wizards::RunPicWizard(model_, cFile, hFile, includeDirs,
                          [this](TPicWizard&, const TWizardOk& ok) {
                              ok_ = ok;
                              ShowModel();
                              // Whole on the screen it opens on, however small.
                              widgets::FitToScreen(*this);
                              const bool accepted = exec() == QDialog::Accepted;
                              ok_ = nullptr;
                              return accepted;
                          });
}

QWidget* Tfqelwizard::GeneralPage() {
    TGeneralPage& g = model_.general;
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("General"), page);
    auto* grid = new QGridLayout(group);
    auto* mainName = Named(new QLabel(group), "MAIN_NAME");
    mainName->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
    binder_->Bind(mainName, g.MAIN_NAME);
    grid->addWidget(new QLabel(QStringLiteral("Project Name:"), group), 0, 0);
    grid->addWidget(mainName, 0, 1, 1, 2);

    auto* device = Named(new QComboBox(group), "NP_DEVICE");
    binder_->Bind(device, g.NP_DEVICE, [this] { NP_DEVICEChange(model_); });
    grid->addWidget(new QLabel(QStringLiteral("Device:"), group), 1, 0);
    grid->addWidget(device, 1, 1);

    auto* clock = NumberField(group, "np_clock");
    binder_->Bind(clock, g.np_clock, [this] { FitOscillatorToClock(model_); });
    auto* clockRow = new QHBoxLayout;
    clockRow->addWidget(clock);
    clockRow->addWidget(new QLabel(QStringLiteral("HZ"), group));
    clockRow->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("Oscilator Frequency:"), group), 2, 0);
    grid->addLayout(clockRow, 2, 1);

    int row = 3;
    for (auto [field, name] : {std::pair{&g.enableicd, "enableicd"},
                               {&g.enable16, "enable16"},
                               {&g.delaywdt, "delaywdt"},
                               {&g.Fuses_Display, "Fuses_Display"}}) {
        auto* box = Named(new QCheckBox(group), name);
        binder_->Bind(box, *field);
        grid->addWidget(box, row++, 0, 1, 2);
    }
    auto* style = Named(new QGroupBox(group), "functiongenoptions");
    binder_->Bind(style, g.functiongenoptions, [this] { functiongenoptionsClick(model_); });
    grid->addWidget(style, 3, 2, 4, 1);

    auto* fuseGroup = new QGroupBox(QStringLiteral("Fuses"), page);
    fuses_ = new fuseselection::TOtherFusesFrame(nullptr, &g.OtherFusesFrame1);
    fuses_->setObjectName(QStringLiteral("OtherFusesFrame1"));
    auto* scroll = new QScrollArea(fuseGroup);
    scroll->setWidget(fuses_);
    scroll->setWidgetResizable(true);
    auto* fuseLayout = new QVBoxLayout(fuseGroup);
    fuseLayout->addWidget(scroll);
    binder_->Add([this] { fuses_->ShowModel(); });

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addWidget(fuseGroup, 1);
    return page;
}

QWidget* Tfqelwizard::TimersPage() {
    TTimersPage& t = model_.timers;
    const auto update = [this] { update_timers_page(model_); };
    const auto period = [this] { t2pChange(model_); };
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("Timers"), page);
    auto* grid = new QGridLayout(group);

    auto* wdt = new QGroupBox(QStringLiteral("WDT"), group);
    auto* wdtLayout = new QVBoxLayout(wdt);
    auto* nowdt = Named(new QCheckBox(wdt), "nowdt");
    binder_->Bind(nowdt, t.nowdt, update);
    auto* wdts = Named(new QGroupBox(wdt), "wdtsbox");
    binder_->Bind(wdts, t.wdtsbox, update, 2);
    wdtLayout->addWidget(nowdt);
    wdtLayout->addWidget(wdts);
    grid->addWidget(wdt, 0, 0);

    auto* t0 = new QGroupBox(QStringLiteral("Timer 0 (RTCC)"), group);
    auto* t0Layout = new QGridLayout(t0);
    auto* source = Named(new QGroupBox(t0), "t0srcbox");
    binder_->Bind(source, t.t0srcbox, update);
    auto* res = Named(new QGroupBox(t0), "t0resbox");
    binder_->Bind(res, t.t0resbox, update, 3);
    auto* f0Label = new QLabel(t0);
    binder_->Bind(f0Label, t.frequency0Label);
    auto* f0 = NumberField(t0, "frequency0");
    binder_->Bind(f0, t.frequency0, update);
    auto* ovLabel = new QLabel(t0);
    binder_->Bind(ovLabel, t.overflow0Label);
    auto* ov = Named(new QLabel(t0), "overflow0");
    binder_->Bind(ov, t.overflow0);
    auto* off = Named(new QCheckBox(t0), "np_rtccoff");
    binder_->Bind(off, t.np_rtccoff, update);
    auto* bits8 = Named(new QCheckBox(t0), "np_rtcc8bit");
    binder_->Bind(bits8, t.np_rtcc8bit, update);
    t0Layout->addWidget(source, 0, 0, 3, 1);
    t0Layout->addWidget(res, 0, 1, 1, 2);
    t0Layout->addWidget(f0Label, 1, 1);
    t0Layout->addWidget(f0, 1, 2);
    t0Layout->addWidget(ovLabel, 2, 1);
    t0Layout->addWidget(ov, 2, 2);
    t0Layout->addWidget(off, 3, 0);
    t0Layout->addWidget(bits8, 3, 1);
    grid->addWidget(t0, 0, 1);

    auto* t1 = Named(new QGroupBox(group), "timer1");
    binder_->Bind(t1, t.timer1);
    auto* t1Layout = new QGridLayout(t1);
    auto* mode = Named(new QGroupBox(t1), "t1mode");
    binder_->Bind(mode, t.t1mode, update);
    auto* t1res = Named(new QGroupBox(t1), "t1res");
    binder_->Bind(t1res, t.t1res);
    auto* overflow =
        OverflowLabels(*binder_, t1, {"t1int1", "t1int2", "t1int4", "t1int8"}, t.t1int);
    auto* clockOut = Named(new QCheckBox(t1), "t1clockout");
    binder_->Bind(clockOut, t.t1clockout, update);
    auto* sync = Named(new QCheckBox(t1), "t1sync");
    binder_->Bind(sync, t.t1sync, update);
    auto* f1Label = new QLabel(t1);
    binder_->Bind(f1Label, t.frequency1Label);
    auto* f1 = NumberField(t1, "frequency1");
    binder_->Bind(f1, t.frequency1, update);
    t1Layout->addWidget(mode, 0, 0, 2, 1);
    t1Layout->addWidget(t1res, 0, 1, 2, 1);
    t1Layout->addLayout(overflow, 0, 2, 2, 1);
    t1Layout->addWidget(clockOut, 2, 0);
    t1Layout->addWidget(sync, 2, 1, 1, 2);
    t1Layout->addWidget(f1Label, 3, 0);
    t1Layout->addWidget(f1, 3, 1);
    grid->addWidget(t1, 1, 0);

    auto* t2 =
        PeriodTimerBox(*binder_, group, "timer2", "t2",
                       {t.timer2, t.t2enabled, t.t2resolution, t.t2p, t.t2i, t.t2ptime, t.t2itime},
                       update, period);
    grid->addWidget(t2, 1, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

QWidget* Tfqelwizard::FerixTimersPage() {
    TFerixTimersPage& t = model_.ferixTimers;
    const auto update = [this] { update_ferixtimers_page(model_); };
    const auto period = [this] { t4pChange(model_); };
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("Ferix Timers"), page);
    auto* row = new QHBoxLayout(group);

    auto* t3 = Named(new QGroupBox(group), "timer3");
    binder_->Bind(t3, t.timer3);
    auto* t3Layout = new QGridLayout(t3);
    auto* mode = Named(new QGroupBox(t3), "t3_mode");
    binder_->Bind(mode, t.t3_mode, update);
    auto* res = Named(new QGroupBox(t3), "t3_res");
    binder_->Bind(res, t.t3_res, update);
    auto* overflow =
        OverflowLabels(*binder_, t3, {"t3int1", "t3int2", "t3int3", "t3int4"}, t.t3int);
    auto* f3Label = new QLabel(t3);
    binder_->Bind(f3Label, t.frequency3Label);
    auto* f3 = NumberField(t3, "frequency3");
    binder_->Bind(f3, t.frequency3, update);
    t3Layout->addWidget(mode, 0, 0);
    t3Layout->addWidget(res, 0, 1);
    t3Layout->addLayout(overflow, 0, 2);
    t3Layout->addWidget(f3Label, 1, 0);
    t3Layout->addWidget(f3, 1, 1);
    row->addWidget(t3);

    auto* t4 = PeriodTimerBox(
        *binder_, group, "timer4box", "t4",
        {t.timer4box, t.t4enabled, t.t4resolution, t.t4p, t.t4i, t.t4ptime, t.t4itime}, update,
        period);
    row->addWidget(t4);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

QWidget* Tfqelwizard::DriversPage() {
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("Standard Drivers"), page);
    auto* list = Named(new QListWidget(group), "driverlist");
    binder_->Bind(list, model_.driversPage.driverlist);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(list);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    return page;
}

QWidget* Tfqelwizard::IoPinsPage() {
    auto* page = new QWidget;
    pintable_ = Named(new QTableView(page), "pintable");
    std::vector<std::string> directions(std::begin(kPinDirections), std::end(kPinDirections));
    binder_->Bind(pintable_, model_.pins, directions);
    // As wide as its three columns, which cannot be resized.
    pintable_->setFixedWidth(pintable_->horizontalHeader()->length() + 2 * pintable_->frameWidth() +
                             pintable_->verticalScrollBar()->sizeHint().width());
    auto* pullups = Named(new QCheckBox(page), "pullups");
    binder_->Bind(pullups, model_.ioPins.pullups);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(pintable_, 1);
    layout->addWidget(new QLabel(QStringLiteral("List multiple identifiers"), page));
    layout->addWidget(new QLabel(QStringLiteral("by separating with commas"), page));
    layout->addWidget(pullups);
    return page;
}

QWidget* Tfqelwizard::CommunicationsPage() {
    TCommunicationsPage& c = model_.communications;
    const auto update = [this] { update_communications_page(model_); };
    auto* page = new QWidget;

    auto* rs232 = Named(new QGroupBox(page), "rs232box");
    binder_->Bind(rs232, c.rs232box);
    auto* grid = new QGridLayout(rs232);
    auto* use = Named(new QCheckBox(rs232), "NP_RS232");
    binder_->Bind(use, c.NP_RS232, update);
    grid->addWidget(use, 0, 0, 1, 2);
    auto* streams = Named(new QComboBox(rs232), "np_rs232x");
    binder_->Bind(streams, c.np_rs232x, [this] { np_rs232xChange(model_); });
    AddRow(grid, 1, "", streams);
    int row = 2;
    for (auto [field, name, caption] : {std::tuple{&c.NP_rs232_p, "NP_rs232_p", "Parity:"},
                                        {&c.np_rs232_x, "np_rs232_x", "Transmit:"},
                                        {&c.np_rs232_r, "np_rs232_r", "Receive:"},
                                        {&c.np_rs232_bit, "np_rs232_bit", "Bits"}}) {
        auto* list = Named(new QComboBox(rs232), name);
        binder_->Bind(list, *field, update);
        AddRow(grid, row++, caption, list);
    }
    auto* baud = Named(new QLineEdit(rs232), "np_rs232_b");
    BindEdit(*binder_, baud, c.np_rs232_b);
    AddRow(grid, row++, "Baud:", baud);
    auto* stream = Named(new QLineEdit(rs232), "np_rs232_stream");
    BindEdit(*binder_, stream, c.np_rs232_stream, update);
    AddRow(grid, row++, "Stream", stream);
    int boxRow = 0;
    for (auto [field, name] : {std::pair{&c.np_rs232_wdt, "np_rs232_wdt"},
                               {&c.np_rs232_invert, "np_rs232_invert"},
                               {&c.np_rs232_flt, "np_rs232_flt"},
                               {&c.np_rs232_errors, "np_rs232_errors"},
                               {&c.np_rs232_brgh10k, "np_rs232_brgh10k"},
                               {&c.np_rs232_eblel, "np_rs232_eblel"}}) {
        auto* box = Named(new QCheckBox(rs232), name);
        binder_->Bind(box, *field, update);
        grid->addWidget(box, boxRow++, 2);
    }
    auto* enable = Named(new QComboBox(rs232), "np_rs232_eble");
    binder_->Bind(enable, c.np_rs232_eble, update);
    grid->addWidget(enable, boxRow, 2);

    auto* i2c = Named(new QGroupBox(page), "i2cbox");
    binder_->Bind(i2c, c.i2cbox);
    auto* i2cGrid = new QGridLayout(i2c);
    auto* useI2c = Named(new QCheckBox(i2c), "NP_I2C");
    binder_->Bind(useI2c, c.NP_I2C, update);
    i2cGrid->addWidget(useI2c, 0, 0, 1, 2);
    auto* sda = Named(new QComboBox(i2c), "np_I2C_sda");
    binder_->Bind(sda, c.np_I2C_sda);
    AddRow(i2cGrid, 1, "SDA:", sda);
    auto* scl = Named(new QComboBox(i2c), "np_I2C_scl");
    binder_->Bind(scl, c.np_I2C_scl);
    AddRow(i2cGrid, 2, "SCL:", scl);
    auto* mode = Named(new QGroupBox(i2c), "np_i2c_mode");
    binder_->Bind(mode, c.np_i2c_mode, update, 2);
    i2cGrid->addWidget(mode, 3, 0, 1, 2);
    auto* speed = Named(new QGroupBox(i2c), "np_i2c_speed");
    binder_->Bind(speed, c.np_i2c_speed, {}, 2);
    i2cGrid->addWidget(speed, 4, 0, 1, 2);
    auto* wdt = Named(new QCheckBox(i2c), "np_i2c_wdt");
    binder_->Bind(wdt, c.np_i2c_wdt);
    i2cGrid->addWidget(wdt, 5, 0);
    auto* force = Named(new QCheckBox(i2c), "np_i2c_frchw");
    binder_->Bind(force, c.np_i2c_frchw);
    i2cGrid->addWidget(force, 5, 1);
    auto* addLabel = new QLabel(i2c);
    binder_->Bind(addLabel, c.np_i2c_addLabel);
    auto* add = Named(new QLineEdit(i2c), "np_i2c_add");
    BindEdit(*binder_, add, c.np_i2c_add);
    i2cGrid->addWidget(addLabel, 6, 0);
    i2cGrid->addWidget(add, 6, 1);

    auto* psp = Named(new QCheckBox(page), "NP_PSP");
    binder_->Bind(psp, c.NP_PSP);

    auto* layout = new QGridLayout(page);
    layout->addWidget(rs232, 0, 0, 2, 1);
    layout->addWidget(i2c, 0, 1);
    layout->addWidget(psp, 1, 1);
    layout->setRowStretch(2, 1);
    return page;
}

QWidget* Tfqelwizard::SpiLcdPage() {
    TSpiLcdPage& s = model_.spiLcd;
    const auto update = [this] { update_spilcd_page(model_); };
    auto* page = new QWidget;
    auto* ports = Named(new QComboBox(page), "SPI_Ports");
    binder_->Bind(ports, s.SPI_Ports, [this] { SPI_PortsChange(model_); });
    auto* spi1 = SpiBox(*binder_, page, "", s.spi1, update);
    auto* spi2 = SpiBox(*binder_, page, "2", s.spi2, update);

    auto* lcd = Named(new QGroupBox(page), "lcdbox");
    binder_->Bind(lcd, s.lcdbox);
    auto* lcdGrid = new QGridLayout(lcd);
    auto* use = Named(new QCheckBox(lcd), "NP_LCD");
    binder_->Bind(use, s.NP_LCD, update);
    lcdGrid->addWidget(use, 0, 0);
    auto* type = Named(new QGroupBox(lcd), "lcd_type");
    binder_->Bind(type, s.lcd_type);
    auto* type2 = Named(new QGroupBox(lcd), "lcd_type2");
    binder_->Bind(type2, s.lcd_type2);
    lcdGrid->addWidget(type, 1, 0);
    lcdGrid->addWidget(type2, 1, 0);
    auto* segments = new QGroupBox(QStringLiteral("Segments"), lcd);
    auto* segmentLayout = new QVBoxLayout(segments);
    for (size_t i = 0; i < s.segments.size(); ++i) {
        auto* box = new QCheckBox(segments);
        box->setObjectName(QStringLiteral("segment%1").arg(i));
        binder_->Bind(box, s.segments[i]);
        segmentLayout->addWidget(box);
    }
    lcdGrid->addWidget(segments, 0, 1, 2, 1);

    auto* layout = new QGridLayout(page);
    layout->addWidget(ports, 0, 0);
    layout->addWidget(spi1, 1, 0);
    layout->addWidget(spi2, 1, 0);
    layout->addWidget(lcd, 0, 1, 3, 1);
    layout->setRowStretch(2, 1);
    return page;
}

QWidget* Tfqelwizard::AnalogPage() {
    TAnalogPage& a = model_.analog;
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("Analog Input"), page);
    auto* grid = new QGridLayout(group);
    auto* pins = Named(new QGroupBox(group), "adc_pinsrb");
    binder_->Bind(pins, a.adc_pinsrb);
    auto* boxes = Named(new QGroupBox(group), "adc_pinscb");
    binder_->Bind(boxes, a.adc_pinscb);
    auto* boxLayout = new QGridLayout(boxes);
    for (size_t i = 0; i < a.checkBoxes.size(); ++i) {
        auto* box = new QCheckBox(boxes);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        binder_->Bind(box, a.checkBoxes[i]);
        boxLayout->addWidget(box, int(i % 8), int(i / 8));
    }
    grid->addWidget(pins, 0, 0, 8, 1);
    grid->addWidget(boxes, 0, 0, 8, 1);
    int row = 0;
    for (auto [field, name, caption] : {std::tuple{&a.adcrange, "adcrange", "Range:"},
                                        {&a.adcbits, "adcbits", "Result:"},
                                        {&a.adcclock, "adcclock", "Clock:"},
                                        {&a.adctad, "adctad", "Acquisition:"},
                                        {&a.adcmode, "adcmode", "Mode:"},
                                        {&a.adctrigger, "adctrigger", "Trigger:"},
                                        {&a.adcinterrupt, "adcinterrupt", "Interrupt:"}}) {
        auto* list = Named(new QComboBox(group), name);
        binder_->Bind(list, *field);
        grid->addWidget(new QLabel(Q(caption), group), row, 1);
        grid->addWidget(list, row++, 2);
    }
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

QWidget* Tfqelwizard::OtherPage() {
    TOtherPage& o = model_.other;
    const auto update = [this] { update_other_page(model_); };
    auto* page = new QWidget;

    auto* ccp = Named(new QGroupBox(page), "ccpbox");
    binder_->Bind(ccp, o.ccpbox);
    auto* ccpGrid = new QGridLayout(ccp);
    auto* module = Named(new QComboBox(ccp), "ccpx");
    binder_->Bind(module, o.ccpx, update);
    ccpGrid->addWidget(module, 0, 0);
    auto* settings = new QGroupBox(QStringLiteral("CCPX Settings"), ccp);
    auto* settingsGrid = new QGridLayout(settings);
    auto* mode = Named(new QGroupBox(settings), "ccp1mode");
    binder_->Bind(mode, o.ccp1mode, update);
    settingsGrid->addWidget(mode, 0, 0, 3, 1);
    // The option groups of the mode in use; the others stand away.
    const auto placed = [this](QWidget* w, const int& left) {
        binder_->Add([w, &left] { w->setVisible(left < TOtherPage::kAway); });
    };
    auto* input = Named(new QGroupBox(settings), "ccp1input");
    binder_->Bind(input, o.ccp1input, update);
    placed(input, o.inputLeft);
    auto* edge = Named(new QGroupBox(settings), "ccp1edge");
    binder_->Bind(edge, o.ccp1edge, update);
    placed(edge, o.edgeLeft);
    auto* match = Named(new QGroupBox(settings), "ccp1match");
    binder_->Bind(match, o.ccp1match, update);
    placed(match, o.matchLeft);
    auto* pwm = Named(new QGroupBox(settings), "ccp1pwm");
    binder_->Bind(pwm, o.ccp1pwm, [this] { wizards::ccp1pwmClick(model_); });
    placed(pwm, o.pwmLeft);
    ccp1new_ = Named(new QPushButton(QStringLiteral("More Options"), settings), "ccp1new");
    connect(ccp1new_, &QPushButton::clicked, this, [this] { ccp1newClick(); });
    placed(ccp1new_, o.newLeft);
    settingsGrid->addWidget(input, 0, 1);
    settingsGrid->addWidget(edge, 0, 2);
    settingsGrid->addWidget(match, 0, 1, 1, 2);
    settingsGrid->addWidget(pwm, 0, 1, 1, 2);
    settingsGrid->addWidget(ccp1new_, 1, 1);
    // The mode's texts under its options, beside the mode list, and only
    // those it has: the page stays low enough for a small screen.
    auto* texts = new QVBoxLayout;
    for (auto [field, name] :
         {std::pair{&o.ccp1l1, "ccp1l1"}, {&o.ccp1l2, "ccp1l2"}, {&o.ccp1l3, "ccp1l3"}}) {
        auto* label = Named(new QLabel(settings), name);
        binder_->Bind(label, *field);
        binder_->Add([label, field = field] { label->setVisible(!field->caption.empty()); });
        texts->addWidget(label);
    }
    texts->addStretch(1);
    settingsGrid->addLayout(texts, 2, 1, 1, 2);
    ccpGrid->addWidget(settings, 1, 0);

    auto* eccp = Named(new QGroupBox(page), "eccpbox");
    binder_->Bind(eccp, o.eccpbox);
    auto* eccpGrid = new QGridLayout(eccp);
    // The output choices in a row, the eight shutdown sources in two
    // columns below, the pin states side by side under them: four groups in
    // a row, or eight sources in a column, would take the wizard past a
    // small screen.
    const struct {
        TRadioGroup& field;
        const char* name;
        int columns, row, column, span;
    } groups[] = {{o.eccp_out, "eccp_out", 3, 0, 0, 2},
                  {o.eccp_off, "eccp_off", 3, 1, 0, 2},
                  {o.eccp_ac, "eccp_ac", 1, 2, 0, 1},
                  {o.eccp_bd, "eccp_bd", 1, 2, 1, 1}};
    for (const auto& g : groups) {
        auto* box = Named(new QGroupBox(eccp), g.name);
        binder_->Bind(box, g.field, update, g.columns);
        eccpGrid->addWidget(box, g.row, g.column, 1, g.span);
    }

    auto* comparator = new QGroupBox(QStringLiteral("Comparator"), page);
    auto* compGrid = new QGridLayout(comparator);
    auto* diagram = Named(new QWidget(comparator), "compa");
    auto* diagramGrid = new QGridLayout(diagram);
    int cell = 0;
    for (auto [field, name] : {std::pair{&o.c1x, "c1x"},
                               {&o.c1y, "c1y"},
                               {&o.c1z, "c1z"},
                               {&o.c2x, "c2x"},
                               {&o.c2y, "c2y"},
                               {&o.c2z, "c2z"}}) {
        auto* label = Named(new QLabel(diagram), name);
        label->setFrameShape(QFrame::Box);
        binder_->Bind(label, *field);
        diagramGrid->addWidget(label, cell / 3, cell % 3);
        ++cell;
    }
    binder_->Add([diagram, &o] { diagram->setEnabled(o.compa.enabled); });
    auto* down = Named(new QPushButton(QStringLiteral("<"), comparator), "np_spinDown");
    auto* up = Named(new QPushButton(QStringLiteral(">"), comparator), "np_spinUp");
    connect(down, &QPushButton::clicked, this,
            [this] { binder_->Run([this] { np_spinDownClick(model_); }); });
    connect(up, &QPushButton::clicked, this,
            [this] { binder_->Run([this] { np_spinUpClick(model_); }); });
    binder_->Add([down, up, &o] {
        down->setEnabled(o.np_spin.enabled);
        up->setEnabled(o.np_spin.enabled);
    });
    compGrid->addWidget(diagram, 0, 0, 1, 2);
    compGrid->addWidget(down, 1, 0);
    compGrid->addWidget(up, 1, 1);
    auto* invert = Named(new QCheckBox(comparator), "comp_invt");
    binder_->Bind(invert, o.comp_invt);
    auto* wakeup = Named(new QGroupBox(comparator), "comp_wup");
    binder_->Bind(wakeup, o.comp_wup);
    auto* source = Named(new QGroupBox(comparator), "comp_tgs");
    binder_->Bind(source, o.comp_tgs);
    auto* sync = Named(new QCheckBox(comparator), "comp_tsc");
    binder_->Bind(sync, o.comp_tsc);
    compGrid->addWidget(invert, 2, 0);
    compGrid->addWidget(sync, 2, 1);
    compGrid->addWidget(wakeup, 3, 0);
    compGrid->addWidget(source, 3, 1);

    auto* vref = Named(new QGroupBox(page), "vref");
    // Its 33 levels in four columns, so the page stays low enough for a
    // small screen.
    binder_->Bind(vref, o.vref, {}, 4);
    auto* ra2 = Named(new QCheckBox(page), "vrefra2");
    binder_->Bind(ra2, o.vrefra2);
    auto* ra3 = Named(new QCheckBox(page), "Vrefra3");
    binder_->Bind(ra3, o.Vrefra3);

    // The enhanced module's settings under the CCP group, beside the
    // voltage reference: the page stays low enough for a small screen.
    auto* layout = new QGridLayout(page);
    layout->addWidget(ccp, 0, 0);
    layout->addWidget(eccp, 1, 0, 2, 1);
    layout->addWidget(comparator, 0, 1);
    layout->addWidget(vref, 1, 1);
    auto* vrefPins = new QHBoxLayout;
    vrefPins->addWidget(ra2);
    vrefPins->addWidget(ra3);
    layout->addLayout(vrefPins, 2, 1);
    return page;
}

void Tfqelwizard::ccp1newClick() {
    const int frequency = enter_number("Frequency in HZ:", this);
    binder_->Run([this, frequency] { wizards::ccp1newClick(model_, frequency); });
}

QWidget* Tfqelwizard::InterruptsPage() {
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("Interrupts"), page);
    auto* list = Named(new QListWidget(group), "intchecklist");
    binder_->Bind(list, model_.interrupts.intchecklist);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(list);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    return page;
}

QWidget* Tfqelwizard::VoltagePage() {
    TVoltagePage& v = model_.voltage;
    const auto update = [this] { update_hldv_page(model_); };
    auto* page = new QWidget;
    auto* hlvd = new QGroupBox(QStringLiteral("HLVD"), page);
    auto* hlvdLayout = new QGridLayout(hlvd);
    auto* hlvdOn = Named(new QCheckBox(hlvd), "hlvd_enable");
    binder_->Bind(hlvdOn, v.hlvd_enable, update);
    auto* direction = Named(new QGroupBox(hlvd), "hlvd_trp");
    binder_->Bind(direction, v.hlvd_trp);
    auto* hlvdVolt = Named(new QGroupBox(hlvd), "hlvd_volt");
    binder_->Bind(hlvdVolt, v.hlvd_volt, {}, 2);
    hlvdLayout->addWidget(hlvdOn, 0, 0);
    hlvdLayout->addWidget(direction, 1, 0);
    hlvdLayout->addWidget(hlvdVolt, 0, 1, 2, 1);
    auto* lvd = new QGroupBox(QStringLiteral("LVD"), page);
    auto* lvdLayout = new QGridLayout(lvd);
    auto* lvdOn = Named(new QCheckBox(lvd), "lvd_enable");
    binder_->Bind(lvdOn, v.lvd_enable, update);
    auto* lvdVolt = Named(new QGroupBox(lvd), "lvd_volt");
    binder_->Bind(lvdVolt, v.lvd_volt, {}, 2);
    lvdLayout->addWidget(lvdOn, 0, 0);
    lvdLayout->addWidget(lvdVolt, 0, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(hlvd);
    layout->addWidget(lvd);
    layout->addStretch(1);
    return page;
}

QWidget* Tfqelwizard::OscillatorPage() {
    TOscillatorPage& o = model_.oscillator;
    const auto update = [this] { update_osc_page(model_); };
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("Internal Oscillator Configuration"), page);
    auto* grid = new QGridLayout(group);
    auto* enable = Named(new QCheckBox(group), "osc_enable");
    binder_->Bind(enable, o.osc_enable, update);
    grid->addWidget(enable, 0, 0, 1, 2);
    for (auto [field, name] : {std::pair{&o.osc_clock1, "osc_clock1"},
                               {&o.osc_clock2, "osc_clock2"},
                               {&o.osc_clock3, "osc_clock3"}}) {
        auto* box = Named(new QGroupBox(group), name);
        binder_->Bind(box, *field);
        grid->addWidget(box, 1, 0);
    }
    for (auto [field, name] : {std::pair{&o.osc_mode, "osc_mode"}, {&o.osc_mode2, "osc_mode2"}}) {
        auto* box = Named(new QGroupBox(group), name);
        binder_->Bind(box, *field, {}, 2);
        grid->addWidget(box, 1, 1);
    }
    auto* idle = Named(new QCheckBox(group), "osc_idle");
    binder_->Bind(idle, o.osc_idle);
    auto* pll = Named(new QCheckBox(group), "osc_pll");
    binder_->Bind(pll, o.osc_pll);
    auto* lfss = Named(new QGroupBox(group), "osc_lfss");
    binder_->Bind(lfss, o.osc_lfss);
    grid->addWidget(idle, 2, 0);
    grid->addWidget(pll, 2, 1);
    grid->addWidget(lfss, 3, 0, 1, 2);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

QWidget* Tfqelwizard::HeaderFilesPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto& boxes = model_.headerFiles.boxes;
    for (size_t i = 0; i < boxes.size(); ++i) {
        auto* box = new QCheckBox(page);
        box->setObjectName(Q(boxes[i].caption.c_str()));
        binder_->Bind(box, boxes[i]);
        grid->addWidget(box, int(i % 8), int(i / 8));
    }
    grid->setRowStretch(8, 1);
    return page;
}

void RunPicWizard(std::string& cFile, std::string& hFile, const std::string& includeDirs) {
    if (Tfqelwizard* form = Tfqelwizard::Instance()) {
        form->Run(cFile, hFile, includeDirs);
        return;
    }
    Tfqelwizard form;
    form.Run(cFile, hFile, includeDirs);
}

}  // namespace wizards
