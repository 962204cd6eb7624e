#include "ide/wizards/qelwizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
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
#include <utility>

#include "common/qelhelp.h"
#include "ide/wizards/fuseselection.h"
#include "ide/wizards/qelpopup.h"
#include "ide/wizards/wizbinder.h"
#include "platform/ui.h"
#include "widgets/fnpnumericedit.h"

namespace wizards {

namespace {

Tfqelwizard* instance = nullptr;

QString Q(const char* s) { return QString::fromUtf8(s); }

template <typename T>
T* Named(T* w, const char* name) {
    w->setObjectName(Q(name));
    return w;
}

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

}  // namespace

Tfqelwizard::Tfqelwizard(QWidget* parent, std::function<std::string()> iniFilePath)
    : QDialog(parent), model_(std::move(iniFilePath)), binder_(new TWizardBinder(this)) {
    setObjectName(QStringLiteral("fqelwizard"));
    setWindowTitle(QStringLiteral("New project"));
    binder_->OnError = [](const std::exception& e) {
        platform::ui::Ui().MessageBox(e.what(), "Error", platform::ui::TBoxKind::Error);
    };

    notebook_ = Named(new QStackedWidget(this), "Notebook");
    tabSet_ = Named(new QTabBar(this), "TabSet");
    tabSet_->setShape(QTabBar::RoundedSouth);
    tabSet_->setExpanding(false);
    tabSet_->setUsesScrollButtons(true);
    for (const TWizardPage& page : WizardPages()) {
        tabSet_->addTab(Q(page.caption));
        const std::string caption = page.caption;
        QWidget* w = caption == "General"       ? GeneralPage()
                     : caption == "Timers"      ? TimersPage()
                     : caption == "FerixTimers" ? FerixTimersPage()
                     : caption == "Drivers"     ? DriversPage()
                     : caption == "I/O Pins"    ? IoPinsPage()
                                                : new QWidget;
        notebook_->addWidget(w);
    }
    connect(tabSet_, &QTabBar::currentChanged, this, [this](int index) { TabSetClick(index); });

    okBtn_ = Named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    okBtn_->setDefault(true);
    cancelBtn_ = Named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
    helpBtn_ = Named(new QPushButton(QStringLiteral("Help"), this), "HelpBtn");
    npView_ =
        Named(new QPushButton(QStringLiteral("View Code\nGenerated from\nthis tab <<<<<<<"), this),
              "np_view");
    npView_->setToolTip(QStringLiteral("View Code  Generated from this tab <<<<<<<"));
    connect(okBtn_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelBtn_, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpBtn_, &QPushButton::clicked, this, [] { qelhelp::ShowHelpTopic("ProjectWizard"); });
    connect(npView_, &QPushButton::clicked, this, [this] { np_viewClick(); });

    auto* pages = new QVBoxLayout;
    pages->addWidget(notebook_, 1);
    pages->addWidget(tabSet_);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {okBtn_, cancelBtn_, helpBtn_, npView_}) buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(pages, 1);
    layout->addLayout(buttons);
    resize(760, 560);

    instance = this;
    ShowModel();
}

Tfqelwizard::~Tfqelwizard() {
    if (instance == this) instance = nullptr;
    try {
        model_.FormDestroy();
    } catch (const std::exception&) {
        // The program is ending; the style is only a preference.
    }
}

Tfqelwizard* Tfqelwizard::Instance() { return instance; }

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

void Tfqelwizard::np_viewClick() { show_code_popup(ViewCode(model_), this); }

void Tfqelwizard::Run(std::string& cFile, std::string& hFile, const std::string& includeDirs) {
    wizards::RunPicWizard(model_, cFile, hFile, includeDirs, [this](TPicWizard&) {
        ShowModel();
        return exec() == QDialog::Accepted;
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
    binder_->Bind(clock, g.np_clock);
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

void RunPicWizard(std::string& cFile, std::string& hFile, const std::string& includeDirs) {
    if (Tfqelwizard* form = Tfqelwizard::Instance()) {
        form->Run(cFile, hFile, includeDirs);
        return;
    }
    Tfqelwizard form;
    form.Run(cFile, hFile, includeDirs);
}

}  // namespace wizards
