#include "ide/debugger/udbgform.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTime>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "ide/debugger/qeldbgsnap.h"
#include "ide/debugger/udbgform_snapshot.h"
#include "ide/debugger/udbgproxy.h"
#include "ide/debugger/udebugformbreaks.h"
#include "ide/debugger/udebugformconfigure.h"
#include "ide/debugger/udebugformdataee.h"
#include "ide/debugger/udebugformeval.h"
#include "ide/debugger/udebugformlog.h"
#include "ide/debugger/udebugformmonitor.h"
#include "ide/debugger/udebugformperipherals.h"
#include "ide/debugger/udebugformram.h"
#include "ide/debugger/udebugformrom.h"
#include "ide/debugger/udebugformstack.h"
#include "ide/debugger/udebugformwatches.h"
#include "ide/debugger/uformedithint.h"
#include "ide/debugger/uwatchmemory.h"
#include "ide/debugger/uwatchproxy.h"
#include "ide/debugger/warningwnd.h"
#include "ide/shell/dockinglib.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "widgets/verifydisplay.h"

namespace debugger {

namespace {

constexpr int kStopTimerMs = 200;
constexpr int kHintStartingMs = 300;

// The RAM window's image and reader for the Stack and Peripherals windows.
class TRamLink final : public IRamWindow {
 public:
    explicit TRamLink(TDebugFormRAMModel& ram) : ram_(ram) {}
    bool ReadAll(bool force) override { return ram_.ReadAll(force); }
    std::span<const uint8_t> CurrentBytes() const override {
        if (ram_.LastAddress() < 0) return {};
        return {ram_.ByteAt(0, TDebugFormRAMModel::bkCurrent),
                static_cast<size_t>(ram_.LastAddress()) + 1};
    }
    TWatchReadMemory Reader() const override { return TDebugFormRAMModel::Reader; }
    void* ReaderContext() override { return &ram_; }

 private:
    TDebugFormRAMModel& ram_;
};

// The Breaks window's addresses for the ROM window's red rows.
class TBreaksLink final : public IBreakpointList {
 public:
    explicit TBreaksLink(const TDebugFormBreaksModel& breaks) : breaks_(breaks) {}
    bool HasBreakpointAt(int32_t address) const override {
        for (int i = 0; i < breaks_.Count(); ++i)
            if (breaks_.Item(i).Address == address) return true;
        return false;
    }

 private:
    const TDebugFormBreaksModel& breaks_;
};

// The page control's frame and margins beside its tab row.
constexpr int kPagesFrame = 12;

QColor Colour(TWinColour c, const QPalette& palette) {
    if (c == clBtnFace) return palette.color(QPalette::Button);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

}  // namespace

TDbgForm::TDbgForm(QWidget* owner, shell::TDockingLib& docking, TDebugShell& shell)
    : shell::TDockForm(owner, QStringLiteral("fqeldebug"), QStringLiteral("Debug")),
      toolbar_(new QToolBar),
      pages_(new QTabWidget),
      shell_(shell) {
    auto* contents = new QWidget(this);
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar_->setObjectName(QStringLiteral("ToolBar1"));
    toolbar_->setIconSize(QSize(16, 16));
    layout->addWidget(toolbar_);
    pages_->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages_, 1);
    auto* status = new QWidget;
    status->setObjectName(QStringLiteral("StatusBar1"));
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    const int widths[] = {70, 50, 0};
    for (int i = 0; i < 3; ++i) {
        auto* pane = new QLabel;
        pane->setObjectName(QStringLiteral("Pane%1").arg(i + 1));
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        pane->setAutoFillBackground(true);
        if (widths[i] > 0) pane->setFixedWidth(widths[i]);
        row->addWidget(pane, widths[i] > 0 ? 0 : 1);
        panes_[i] = pane;
    }
    layout->addWidget(status);
    setWidget(contents);

    // The run-control buttons, in their order on the toolbar.
    const struct {
        const char* caption;
        const char* name;
        QStyle::StandardPixmap icon;
        void (TDbgForm::*slot)();
    } tools[] = {
        {"Reset", "ResetButton", QStyle::SP_BrowserReload, &TDbgForm::Reset},
        {"Run", "RunButton", QStyle::SP_MediaPlay, &TDbgForm::Run},
        {"Halt Program", "HaltButton", QStyle::SP_MediaPause, &TDbgForm::Halt},
        {"Single Step", "StepButton", QStyle::SP_ArrowDown, &TDbgForm::Step},
        {"Step Over", "StepOverButton", QStyle::SP_ArrowForward, &TDbgForm::StepOver},
        {"Run to cursor", "RunToCursorButton", QStyle::SP_MediaSeekForward, &TDbgForm::RunToCursor},
        {"Snapshot", "SnapshotButton", QStyle::SP_DialogSaveButton, &TDbgForm::Snapshot},
        {"Help", "HelpButton", QStyle::SP_MessageBoxQuestion, &TDbgForm::Help},
    };
    for (const auto& t : tools) {
        QAction* a =
            toolbar_->addAction(style()->standardIcon(t.icon), QString::fromUtf8(t.caption));
        a->setObjectName(QString::fromUtf8(t.name));
        a->setEnabled(false);
        if (t.slot != nullptr)
            connect(a, &QAction::triggered, this, [this, slot = t.slot] { (this->*slot)(); });
    }

    stopTimer_.setInterval(kStopTimerMs);
    connect(&stopTimer_, &QTimer::timeout, this, [this] { model_->StopDebuggerTimerTimer(); });

    CreateDocked(docking);
    // Windows dropped on the Debug window become pages of its page control.
    StandardDocking = true;
    auto& site = docking.Model().NewCustomSite(*this, kDebugPagesTag);
    StandardSite = &site;
    docking.SetCustomSiteWidget(site, pages_);
    // Pages are dragged out by their tabs; tabs that do not fit in one row
    // scroll, each with its whole caption.
    pages_->setUsesScrollButtons(true);
    pages_->setElideMode(Qt::ElideNone);
    pages_->tabBar()->installEventFilter(this);

    TDbgFormView& view = *this;
    model_ = std::make_unique<TDbgFormModel>(shell, view);
    THintView& hints = *this;
    mouseOver_ = std::make_unique<TMouseOverModel>(*model_, hints);
    timerHintStarting_.setSingleShot(true);
    timerHintStarting_.setInterval(kHintStartingMs);
    connect(&timerHintStarting_, &QTimer::timeout, this,
            [this] { mouseOver_->TimerHintStartingTimer(); });
    // The driver's warnings come up in the warning dialog, over this window.
    MakeWarningDialog = [this] {
        return std::unique_ptr<IWarningDialog>(std::make_unique<Twarningdlg>(this));
    };
    mouseOver_->Memory = [this] { return WatchMemory(); };
    MakeWindows(owner, docking, shell);

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    popup_->addAction(QStringLiteral("Show &All"), this, [this] { ShowAllWindows(); });
    popup_->addAction(QStringLiteral("&Hide All"), this, [this] { HideAllWindows(); });
    popup_->addAction(QStringLiteral("R&eset Debug Windows"), this, [this] { ResetWindows(); });
    popup_->addSeparator();
    const struct {
        const char* caption;
        TDebugDockForm* window;
    } shows[] = {
        {"Breaks", breaks_.get()},
        {"Stack", stack_.get()},
        {"Watches", watches_.get()},
        {"RAM", ram_.get()},
        {"ROM", rom_.get()},
        {"Data EE", dataEe_.get()},
        {"Peripherals", peripherals_.get()},
        {"Eval", eval_.get()},
        {"Monitor", monitor_.get()},
        {"Log", log_.get()},
        {"Configure", configure_.get()},
    };
    for (const auto& item : shows) {
        if (item.window == nullptr) continue;
        popup_->addAction(QString::fromUtf8(item.caption), this, [this, w = item.window] {
            if (Docking() != nullptr) Docking()->ShowDockForm(*w);
        });
    }
    for (QWidget* w : {static_cast<QWidget*>(status), static_cast<QWidget*>(pages_),
                       static_cast<QWidget*>(toolbar_)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& at) { popup_->popup(w->mapToGlobal(at)); });
    }
    StateShown();
}

// ------------------------------------------------------------------ the host

void TDbgForm::HideAllWindows() {
    if (Docking() == nullptr) return;
    for (const THosted& h : hosted_) Docking()->CloseForm(*h.window);
}

void TDbgForm::ShowAllWindows() {
    if (Docking() == nullptr) return;
    for (const THosted& h : hosted_) Docking()->ShowDockForm(*h.window);
}

void TDbgForm::ResetWindows() {
    shell::TDockingLib* lib = Docking();
    if (lib == nullptr || StandardSite == nullptr) return;
    setUpdatesEnabled(false);
    shell::TDockingLibModel& m = lib->Model();
    // A window out of the page control has its dock-site role back (it may
    // host others); each comes home, in window order, behind the pages.
    for (const THosted& h : hosted_) {
        TDebugDockForm& w = *h.window;
        if (w.InDebugPages()) {
            if (!w.Visible()) lib->ShowDockForm(w);
            continue;
        }
        // Leaving a tab host gives the site role back: switch it off after.
        m.ManualDock(w, *StandardSite);
        w.dockSite = false;
        m.SetVisible(w, true);
    }
    setUpdatesEnabled(true);
}

void TDbgForm::SaveWindowLayout(platform::TIniFile& ini) {
    if (Docking() == nullptr) return;
    for (const THosted& h : hosted_) Docking()->SaveDockForm(ini, *h.window, h.className);
}

void TDbgForm::RestoreWindowLayout(const platform::TIniFile& ini) {
    shell::TDockingLib* lib = Docking();
    if (lib == nullptr) return;
    for (const THosted& h : hosted_) {
        if (ini.SectionExists(h.className) && lib->LoadDockForm(ini, *h.window, h.className))
            continue;
        if (StandardSite != nullptr) {
            lib->Model().ManualDock(*h.window, *StandardSite);
            h.window->dockSite = false;
        }
    }
    HideAllWindows();
}

void TDbgForm::EnableWindowActions(bool enable) {
    for (QAction* a : popup_->actions())
        if (!a->isSeparator()) a->setEnabled(enable);
}

bool TDbgForm::AcceptsDockClient(const shell::TDockClientModel& client) const {
    return dynamic_cast<const TDebugDockForm*>(client.AsForm()) != nullptr;
}

std::optional<shell::TDockRect> TDbgForm::OfferedDockRect() const {
    const QPoint at = pages_->mapTo(this, QPoint(0, 0));
    return shell::TDockRect{at.x(), at.y(), pages_->width(), pages_->height()};
}

bool TDbgForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pages_->tabBar()) return PageControlWindowProc(*event);
    return shell::TDockForm::eventFilter(watched, event);
}

bool TDbgForm::PageControlWindowProc(QEvent& event) {
    shell::TDockingLib* lib = Docking();
    auto* mouse = dynamic_cast<QMouseEvent*>(&event);
    if (lib == nullptr || StandardSite == nullptr || mouse == nullptr) return false;
    QObject& bar = *pages_->tabBar();
    const QPoint at = mouse->globalPosition().toPoint();
    switch (event.type()) {
        case QEvent::MouseButtonPress: {
            if (mouse->button() != Qt::LeftButton) return false;
            StandardSite->dockSite = false;
            bar.event(&event);
            StandardSite->dockSite = true;
            // The press may have made another page the active one.
            pagePressed_ = StandardSite->ActivePage();
            pagePressAt_ = at;
            pageDragging_ = false;
            return true;
        }
        case QEvent::MouseMove: {
            if (pagePressed_ == nullptr || !(mouse->buttons() & Qt::LeftButton)) return false;
            if (!pageDragging_) {
                if ((at - pagePressAt_).manhattanLength() < QApplication::startDragDistance())
                    return false;
                pageDragging_ = true;
                lib->BeginDrag(*pagePressed_, pagePressAt_);
            }
            lib->DragMove(at);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (mouse->button() != Qt::LeftButton) return false;
            const bool dropping = pageDragging_;
            pagePressed_ = nullptr;
            pageDragging_ = false;
            // The drop may take the page away with this tab bar's tab.
            if (dropping)
                QTimer::singleShot(0, this, [this, at] {
                    if (Docking() != nullptr) Docking()->DragDrop(at);
                });
            return false;
        }
        default:
            return false;
    }
}

bool TDbgForm::WindowVisible(TDebugDockForm& window) const {
    if (window.InDebugPages()) return window.Visible();
    return Docking() != nullptr && Docking()->IsDockFormVisible(window);
}

void TDbgForm::SaveVisibility() {
    platform::TIniFile ini(shell_.IniFilePath());
    ini.BeginUpdate();
    for (const THosted& h : hosted_)
        ini.WriteBool("DebugVisibility", h.className, WindowVisible(*h.window));
    ini.EndUpdate();
}

void TDbgForm::RestoreVisibility() {
    shell::TDockingLib* lib = Docking();
    if (lib == nullptr) return;
    const platform::TIniFile ini(shell_.IniFilePath());
    const bool stored = ini.SectionExists("DebugVisibility");
    for (const THosted& h : hosted_) {
        if (!stored || ini.ReadBool("DebugVisibility", h.className, false))
            lib->ShowDockForm(*h.window);
        else
            lib->CloseForm(*h.window);
    }
}

IWatchMemory* TDbgForm::WatchMemory() const { return ramMemory_.get(); }

void TDbgForm::MakeWindows(QWidget* owner, shell::TDockingLib& docking, TDebugShell& shell) {
    // Made in the Debug window's creation order. Their tabs follow the
    // window order below: restoring the layout docks them in it.
    stack_ = std::make_unique<TDebugFormStack>(owner, *model_);
    watches_ = std::make_unique<TDebugFormWatches>(owner, *model_);
    breaks_ = std::make_unique<TDebugFormBreaks>(owner, *model_, shell);
    peripherals_ = std::make_unique<TDebugFormPeripherals>(owner, *model_);
    ram_ = std::make_unique<TDebugFormRAM>(owner, *model_);
    rom_ = std::make_unique<TDebugFormROM>(owner, *model_);
    dataEe_ = std::make_unique<TDebugFormDataEE>(owner, *model_);
    monitor_ = std::make_unique<TDebugFormMonitor>(owner, *model_);
    eval_ = std::make_unique<TDebugFormEval>(owner, *model_);
    log_ = std::make_unique<TDebugFormLog>(owner, *model_);
    configure_ = std::make_unique<TDebugFormConfigure>(owner, *model_);
    tasks_ = std::make_unique<TDebugFormTasks>(owner, *model_);
    for (TDebugDockForm* w : std::initializer_list<TDebugDockForm*>{
             stack_.get(), watches_.get(), breaks_.get(), peripherals_.get(), ram_.get(),
             rom_.get(), dataEe_.get(), monitor_.get(), eval_.get(), log_.get(), configure_.get(),
             tasks_.get()})
        w->CreateDocked(*this, *this, docking);
    breaks_->Model().Log = &log_->Model();
    model_->SetRamWindow(&ram_->Model());
    model_->SetBreaksWindow(&breaks_->Model());
    model_->SetLogWindow(&log_->Model());
    ramLink_ = std::make_unique<TRamLink>(ram_->Model());
    breaksLink_ = std::make_unique<TBreaksLink>(breaks_->Model());
    stack_->SetRamWindow(ramLink_.get());
    peripherals_->SetRamWindow(ramLink_.get());
    rom_->SetBreakpoints(breaksLink_.get());
    // A new breakpoint turns its row red.
    breaks_->Model().Added = [this] { rom_->RefreshData(); };
    // Every evaluation reads the target through the RAM window.
    ramMemory_ = std::make_unique<TRamWindowMemory>(ram_->Model());
    const auto memory = [this] { return WatchMemory(); };
    watches_->Model().Memory = memory;
    eval_->Model().Memory = memory;
    tasks_->Model().Memory = memory;
    model_->Configure().OnMonitorFontSize = [this](int size) { monitor_->SetFontSize(size); };

    // The fixed window order: Configure, RAM, ROM, Data EE, Breaks, Stack,
    // Watches, Peripherals, Eval, Monitor, Break Log, RTOS Tasks. One entry
    // per window made.
    hosted_ = {
        {"TDebugFormConfigure", configure_.get()},
        {"TDebugFormRAM", ram_.get()},
        {"TDebugFormROM", rom_.get()},
        {"TDebugFormDataEE", dataEe_.get()},
        {"TDebugFormBreaks", breaks_.get()},
        {"TDebugFormStack", stack_.get()},
        {"TDebugFormWatches", watches_.get()},
        {"TDebugFormPeripherals", peripherals_.get()},
        {"TDebugFormEval", eval_.get()},
        {"TDebugFormMonitor", monitor_.get()},
        {"TDebugFormLog", log_.get()},
        {"TDebugFormTasks", tasks_.get()},
    };
    model_->SetWindows({
        configure_.get(),
        ram_.get(),
        rom_.get(),
        dataEe_.get(),
        breaks_.get(),
        stack_.get(),
        watches_.get(),
        peripherals_.get(),
        eval_.get(),
        monitor_.get(),
        log_.get(),
        tasks_.get(),
    });
}

void TDbgForm::SetSnapshotDialog(Tfqeldbgsnap* dialog) {
    if (snapshot_) snapshot_->Model().Folder = nullptr;
    snapshot_ = dialog;
    if (dialog == nullptr) {
        model_->ReadSnapshotProfile = nullptr;
        model_->WriteSnapshotProfile = nullptr;
        log_->Model().Cleared = nullptr;
        return;
    }
    model_->ReadSnapshotProfile = [this](const std::string& file) {
        if (!snapshot_) return;
        snapshot_->Model().ReadProfile(file);
        snapshot_->ShowModel();
    };
    model_->WriteSnapshotProfile = [this](const std::string& file) {
        if (snapshot_) snapshot_->Model().WriteProfile(file);
    };
    log_->Model().Cleared = [this] {
        if (snapshot_) snapshot_->Model().LogLinesWritten = -1;
    };
    // A snapshot file named without a folder goes beside the project.
    dialog->Model().Folder = [this] {
        return std::filesystem::path(shell_.ProjectBasePath()).parent_path().string();
    };
}

Tfqeldbgsnap* TDbgForm::SnapshotDialog() const { return snapshot_; }

// What a snapshot writes, from the Debug window's session and windows.
class TDbgSnapshotSource final : public TSnapshotSource {
 public:
    explicit TDbgSnapshotSource(TDbgForm& form) : form_(form), model_(*form.model_) {}

    std::string TimeOfDay() override {
        return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toStdString();
    }
    std::string ProjectBasePath() override { return form_.shell_.ProjectBasePath(); }
    std::string StatusText() override { return model_.Display().Text; }
    int32_t Pc() override { return model_.PC; }
    int32_t LastPc() override { return model_.LastPC; }
    uint8_t W() override { return model_.W; }
    bool Pic18() override { return model_.Device.Family() == pc_chipr::TDeviceFamily::Pic18; }
    std::vector<std::pair<std::string, std::string>> Watches() override {
        TDebugFormWatchesModel& watches = form_.watches_->Model();
        watches.RefreshValues();
        std::vector<std::pair<std::string, std::string>> list;
        // The entry row at the end is no watch.
        for (const TWatchElement& e : watches.Elements())
            if (!e.Expression.empty()) list.emplace_back(e.Expression, e.Value);
        return list;
    }
    std::vector<std::string> Breaks() override {
        const TDebugFormBreaksModel& breaks = form_.breaks_->Model();
        std::vector<std::string> list;
        for (int i = 0; i < breaks.Count(); ++i) list.push_back(breaks.Label(i));
        return list;
    }
    std::vector<uint8_t> Ram() override {
        TDebugFormRAMModel& ram = form_.ram_->Model();
        ram.ReadAll(false);
        if (ram.LastAddress() < 0) return {};
        const uint8_t* bytes = ram.ByteAt(0, TDebugFormRAMModel::bkCurrent);
        return {bytes, bytes + ram.LastAddress() + 1};
    }
    std::vector<uint8_t> Eeprom() override { return form_.dataEe_->Model().Current; }
    int32_t RomWords() override { return TDebugFormROMModel::kWords; }
    std::string RomText(int32_t word) override { return form_.rom_->RowText(word); }
    bool FindLine(uint32_t address, int& fileNo, int& line) override {
        TWatchProxy* watch = model_.WatchProxy();
        if (watch == nullptr) return false;
        uint16_t file = 0, number = 0, listLine = 0;
        uint8_t exact = 0;
        const uint16_t result =
            watch->ZUVWATCH_FIND_LINE(3, &file, &number, &listLine, &address, &exact);
        fileNo = file;
        line = number;
        return result == 1;
    }
    std::string SourceLineText(int fileNo, int line) override {
        std::string text;
        model_.SourceLineText(fileNo, line, text);
        return text;
    }
    std::vector<std::string> PeripheralLines() override {
        form_.peripherals_->RefreshData();
        const TDebugFormPeripheralsModel& m = form_.peripherals_->Model();
        std::vector<std::string> lines;
        if (m.Selected >= 0) lines.push_back(m.SelectedCaption());
        lines.insert(lines.end(), m.Text.begin(), m.Text.end());
        return lines;
    }
    std::vector<std::string> StackLines() override {
        form_.stack_->RefreshData();
        return form_.stack_->Model().Items;
    }
    void Evaluate(std::string& expression, std::string& value) override {
        TDebugFormEvalModel& eval = form_.eval_->Model();
        if (QString::fromStdString(eval.Expression).trimmed().isEmpty()) {
            expression = eval.Expression;
            return;
        }
        eval.Evaluate();
        expression = eval.Expression;
        value = eval.Result;
    }
    std::vector<std::string> MonitorLines() override { return form_.monitor_->Model().Lines(); }
    std::vector<std::string> LogLines() override { return form_.log_->Model().Lines(); }
    std::vector<std::string> ErrorLog() override { return model_.ErrorLog(); }
    void ClearErrorLog() override { model_.ClearErrorLog(); }
    std::string DebuggerName() override { return model_.Configure().DebuggerName(); }
    std::string Processor() override { return model_.Configure().GetOption("Processor"); }
    void EnableSnapshotAction(bool enable) override {
        form_.writingSnapshot_ = !enable;
        form_.StateShown();
    }
    std::string MakePrintFile() override {
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/qel-debug-snapshot-XXXXXX.txt"));
        file.setAutoRemove(false);
        if (!file.open())
            throw std::runtime_error("Cannot make a temporary file: " +
                                     file.errorString().toStdString());
        return file.fileName().toStdString();
    }
    void PrintFile(const std::string& fileName) override {
        form_.shell_.PrintFile(fileName, kPrinterSnapshotName);
    }

 private:
    TDbgForm& form_;
    TDbgFormModel& model_;
};

void TDbgForm::Snapshot() {
    if (!snapshot_) return;
    snapshot_->ShowModel();
    snapshot_->ListProfiles();
    // "Now" writes while the dialog is up: one that fails keeps it open
    // with the choices that failed, as the other dialogs stay.
    snapshot_->OnNow = [this] { return MakeSnapshot(); };
    struct TNowOff {
        Tfqeldbgsnap* dialog;
        ~TNowOff() { dialog->OnNow = nullptr; }
    } nowOff{snapshot_};
    snapshot_->exec();
}

void TDbgForm::WriteSnapshot() { MakeSnapshot(); }

bool TDbgForm::MakeSnapshot() {
    if (!snapshot_) return false;
    TDbgSnapshotSource source(*this);
    const bool made = debugger::WriteSnapshot(snapshot_->Model(), source);
    // "Unique file" leaves the name it wrote in the field.
    snapshot_->ShowModel();
    return made;
}

void TDbgForm::ResetSnapshotCounters() {
    if (snapshot_) snapshot_->Model().ResetCounters();
}

bool TDbgForm::SnapshotAfterBreak() { return snapshot_ && snapshot_->Model().Choices.WhenBreak; }

bool TDbgForm::SnapshotAfterStep() { return snapshot_ && snapshot_->Model().Choices.WhenStep; }

TDbgForm::~TDbgForm() {
    SetSnapshotDialog(nullptr);
    stopTimer_.stop();
    model_->SetWindows({});
    model_->SetRamWindow(nullptr);
    model_->SetBreaksWindow(nullptr);
    model_->SetLogWindow(nullptr);
    model_->Configure().OnMonitorFontSize = nullptr;
    timerHintStarting_.stop();
    MakeWarningDialog = nullptr;
    if (busyCursor_) QApplication::restoreOverrideCursor();
}

QAction* TDbgForm::ToolAction(const QString& caption) const {
    for (QAction* a : toolbar_->actions())
        if (a->text() == caption) return a;
    return nullptr;
}

QLabel* TDbgForm::Pane(int index) const { return panes_[index]; }

void TDbgForm::StateShown() {
    // The model shows its first state while it is being made.
    if (!model_) return;
    const TStateDisplay& d = model_->Display();
    panes_[0]->setText(QString::fromStdString(d.Pc));
    panes_[1]->setText(QString::fromStdString(d.W));
    panes_[2]->setText(QString::fromStdString(d.Text));
    QPalette palette = panes_[2]->palette();
    palette.setColor(QPalette::Window, Colour(d.Fill, this->palette()));
    palette.setColor(QPalette::WindowText, Colour(d.TextColour, this->palette()));
    panes_[2]->setPalette(palette);

    TDebugActions a = model_->Actions();
    // No second snapshot while one is written.
    if (writingSnapshot_) a.Snapshot = false;
    const struct {
        const char* caption;
        bool enabled;
    } states[] = {
        {"Reset", a.Reset},        {"Run", a.Run},
        {"Halt Program", a.Halt},  {"Single Step", a.SingleStep},
        {"Step Over", a.StepOver}, {"Run to cursor", a.RunToCursor},
        {"Snapshot", a.Snapshot},
    };
    for (const auto& s : states)
        if (QAction* action = ToolAction(QString::fromUtf8(s.caption)))
            action->setEnabled(s.enabled);
    ToolAction(QStringLiteral("Help"))->setEnabled(true);
    if (watches_) watches_->EnableButtons(a.WindowControls);
    // Halt and Run share one place on the toolbar.
    ToolAction(QStringLiteral("Halt Program"))->setVisible(a.HaltVisible);
    ToolAction(QStringLiteral("Run"))->setVisible(!a.HaltVisible);
    shell_.ShowDebugActions(a);
    // The Configure window's buttons follow the state too.
    if (configure_) configure_->ShowModel();
}

bool TDbgForm::DebugWindowVisible() {
    return !hiding_ && Docking() != nullptr && Docking()->IsDockFormVisible(*this);
}

void TDbgForm::ShowDebugWindow() {
    if (Docking() == nullptr) return;
    Docking()->ShowDockForm(*this);
    RestoreVisibility();
    OpenOnFirstPage();
}

void TDbgForm::OpenOnFirstPage() {
    shell::TDockingLibModel& m = Docking()->Model();
    // The session opens on the first of its pages, not the one shown last.
    if (StandardSite != nullptr)
        for (shell::TDockClientModel* page : StandardSite->DockClients())
            if (page->Visible()) {
                m.SetActivePage(*StandardSite, page);
                break;
            }
    // Docked at the side, the window takes the width its tabs need to show
    // whole, as far as three fifths of the main window allow.
    shell::TDockPanelModel* panel = m.PanelOf(*this);
    if (panel == nullptr || !panel->Vertical()) return;
    const int width =
        std::min(pages_->tabBar()->sizeHint().width() + kPagesFrame, m.MainClientWidth() * 3 / 5);
    if (panel->width < width) m.SetPanelSize(*panel, width);
}

void TDbgForm::CloseDebugWindow() {
    if (Docking() != nullptr) Docking()->CloseForm(*this);
}

void TDbgForm::DockFormClose(shell::TCloseAction& action) {
    if (!model_->CloseQuery()) {
        action = shell::TCloseAction::None;
        return;
    }
    shell::TDockForm::DockFormClose(action);
    // The window counts as hidden from here on: what the hiding saves must
    // not see it still up.
    hiding_ = true;
    model_->DebugWindowHidden();
    hiding_ = false;
}

void TDbgForm::SetBusyCursor(bool busy) {
    if (busy == busyCursor_) return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TDbgForm::ShowVerificationResults(const std::string& report) {
    icd::TVerificationDisplay display(this);
    display.ShowResults(report);
}

void TDbgForm::LoadRomImage(const std::string& hexFile) { rom_->LoadHexFile(hexFile); }

void TDbgForm::EditorMouseMove(const std::string& fileName, int line, int col,
                               const std::string& lineText, const QPoint& globalPos) {
    mouseOver_->EditorMouseMove(fileName, line, col, lineText, globalPos.x(), globalPos.y());
}

void TDbgForm::CloseHint() {
    if (TFormEditHint* hint = TFormEditHint::Instance()) hint->CloseTimerTimer();
}

void TDbgForm::ShowHint(const std::string& text, int x, int y, bool timeout) {
    TFormEditHint* hint = TFormEditHint::Instance();
    if (hint == nullptr) return;
    hint->Timeout = timeout;
    hint->ShowAt(QString::fromStdString(text), x, y);
}

}  // namespace debugger
