/*
 * Builds the IDE's main window and is the site that TQelMainModel calls back. Commands are
 * QActions kept in a name-keyed map that menus, model state updates and other windows look up by
 * name, and each action forwards to the model or to a neighbouring window. The constructor sets
 * things up in a fixed order: notebook, docking library, model, actions, menus, toolbars, status
 * bar, then the debugger, output and project-tree docks. A zero-delay single-shot timer, armed by
 * input, focus, clipboard and activation events, gathers facts for the model's idle handler, which
 * answers through ActionsChanged and StatusChanged.
 */
#include "ide/shell/qelmain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <string_view>

#include "ide/debugger/udbgform.h"
#include "ide/debugger/udebugformbreaks.h"
#include "ide/editor/editorsyntaxoptions.h"
#include "ide/editor/fileviewer.h"
#include "ide/editor/qeldasm.h"
#include "ide/editor/qeldef.h"
#include "ide/editor/qelfcd.h"
#include "ide/editor/qelfif.h"
#include "ide/editor/qelgcal.h"
#include "ide/editor/qelnotebook.h"
#include "ide/editor/qelpdf.h"
#include "ide/editor/qelprgm.h"
#include "ide/editor/qeltools.h"
#include "ide/editor/source.h"
#include "ide/editor/sourceeditorview.h"
#include "ide/editor/syntaxpaint.h"
#include "ide/editor/uoutputform.h"
#include "ide/shell/dockform.h"
#include "ide/shell/dockinglib.h"
#include "ide/shell/pagesetup.h"
#include "ide/shell/prefer.h"
#include "ide/shell/printfile.h"
#include "ide/shell/qelabout.h"
#include "ide/shell/qeldebugshell.h"
#include "ide/shell/qelgetdocdesc.h"
#include "ide/shell/qelinc.h"
#include "ide/shell/qelmnew.h"
#include "ide/shell/qelnavigate.h"
#include "ide/shell/qelreplace.h"
#include "ide/shell/qelstart.h"
#include "ide/wizards/qelsxwiz.h"
#include "ide/wizards/qelwizard.h"
#include "widgets/qtext.h"
#include "widgets/screenplace.h"

namespace shell {

namespace {

using widgets::Q;

// Panel widths as designed; panels 2 to 4 follow the bar's width.
constexpr int kPanel0Width = 75, kPanel1Width = 75;
// The entries for panels 2 to 4 are only starting widths until LayOutStatusBar replaces them from
// the bar's width.
constexpr int kPanelWidths[TQelMainModel::kPanelCount] = {kPanel0Width, kPanel1Width, 450, 50, 50};

}  // namespace

// ------------------------------------------------------------------ status panel

TStatusPanel::TStatusPanel(QWidget* parent) : QWidget(parent) {
    // One text line plus 4 pixels for the frame and padding.
    setMinimumHeight(fontMetrics().height() + 4);
}

void TStatusPanel::SetText(const QString& text) {
    // StatusChanged sets every panel on each idle run, so unchanged text must not cause a repaint.
    if (text == text_) return;
    text_ = text;
    // Painted, the text is read out by its name.
    setAccessibleName(text);
    update();
}

void TStatusPanel::SetError(bool error) {
    if (error == error_) return;
    error_ = error;
    update();
}

void TStatusPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    if (error_) {
        // A compile error: white bold text, two points larger, on red,
        // 30 pixels in from the left edge and one pixel above the top.
        p.fillRect(r, Qt::red);
        QFont f = font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() + 2);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QPoint(r.left() + 30, r.top() - 1 + QFontMetrics(f).ascent()), text_);
        return;
    }
    // The normal look: a frame in the palette's Mid colour and text inset 3 pixels on each side,
    // centred only in panels marked centred.
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r.adjusted(3, 0, -3, 0),
               Qt::AlignVCenter | (centred_ ? Qt::AlignHCenter : Qt::AlignLeft), text_);
}

// ------------------------------------------------------------------ creation

Tfqelmain::Tfqelmain(QWidget* parent)
    : QMainWindow(parent), pages_(std::make_unique<editor::TQelNotebookModel>()) {
    setObjectName(QStringLiteral("fqelmain"));
    setWindowTitle(QStringLiteral("QEL C Compiler IDE"));
    notebook_ = std::make_unique<editor::TQelNotebook>(*pages_, this);
    // model_ does not exist yet; the lambda reads it only when printing asks for the ini path,
    // after the constructor has finished.
    SetPrintIniPath([this] { return model_->IniFilePath(); });
    setCentralWidget(notebook_.get());
    // Panel sizes are measured against the central widget, so the docking
    // library comes after it.
    docking_ = std::make_unique<TDockingLib>(*this);
    // The window passes itself as the model's site, so the model's callbacks reach the overrides
    // at the end of this file.
    TQelMainSite& site = *this;
    model_ = std::make_unique<TQelMainModel>(*pages_, docking_->Model(), site);

    // MakeMenus looks actions up with at(), so every action must exist before it runs.
    MakeActions();
    MakeMenus();
    MakeRecentLists();
    MakeEditorPopup();
    MakeToolbars();
    MakeStatusBar();
    // Files dropped on the notebook go to the model, which decides how to open them.
    notebook_->OnFilesDropped = [this](const std::vector<std::string>& files) {
        model_->OpenDroppedFiles(files);
    };
    notebook_->OnEditorWindow = [this](editor::TSourceEditorView& view) {
        auto* control = &view.Control();
        // Hover is forwarded to the debugger with the text of the line under the mouse. A line
        // outside 1..LineCount, such as 0 in the margin, sends an empty string.
        view.OnMouseMove = [this, control](QMouseEvent* e, int line, int col) {
            if (!dbg_) return;
            const std::string text =
                line >= 1 && line <= control->LineCount() ? control->Line(line) : std::string();
            dbg_->EditorMouseMove(control->FileName().string(), line, col, text,
                                  e->globalPosition().toPoint());
        };
        // The breakpoint margin works while a debugger library is bound.
        control->DriverLoaded = [this] { return dbg_ != nullptr && dbg_->DriverLoaded(); };
        // Without a debugger, a margin click does nothing.
        control->ToggleBreakpoint = [this](const std::string& file, int line) {
            if (dbg_) dbg_->ToggleBreakpoint(file, line);
        };
    };

    model_->FormCreate();
    DebugLog("MG");
    // Zero interval and single shot: the idle run happens once the event queue is empty, however
    // often it was armed.
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(0);
    connect(&idleTimer_, &QTimer::timeout, this, &Tfqelmain::RunIdle);
    // An application-wide filter, so key and mouse events in any window, floating docks included,
    // arm the idle run and reach OnEscape.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this] { ArmIdle(); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ArmIdle(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // Reactivation is passed to the model only after the first show, so it never comes
                // before FormShow.
                if (state == Qt::ApplicationActive && shown_) model_->qelactivated();
                ArmIdle();
            });

    // The debug shell takes the window as its site and must exist before the debug form that uses
    // it.
    debugShell_ = std::make_unique<TQelDebugShell>(*this);
    dbg_ = std::make_unique<debugger::TDbgForm>(this, *docking_, *debugShell_);
    // No session yet: its first state came before the Debug window did.
    dbg_->EnableWindowActions(false);
    outputForm_ = std::make_unique<editor::TOutputForm>(this, *docking_);
    TQelMainModel& outputSite = *model_;
    // The output form reports to the model through the model's own site interface.
    outputForm_->SetSite(&outputSite);
    output_ = outputForm_.get();
    MakeEditCommands();
    // The project tree is made docked in the left panel and stays hidden
    // until View > Project Tree shows it.
    TNavigateHost& host = *model_;
    navigate_ = std::make_unique<Tfqelnavigate>(this, *docking_, host);
    // The Separate Link action has to exist already, which MakeActions ensures.
    navigate_->SetSeparateLinkAction(actions_["separatelink"]);
    docking_->Model().ManualDock(*navigate_, docking_->LeftPanel());
    docking_->Model().SetVisible(*navigate_, false);
    // Applies the docking model's pending changes, the hidden project tree included, to the real
    // panels.
    docking_->Sync();
    GiveToolbarImages();
    // Runs the first idle pass, which sets the initial action and status states.
    ArmIdle();
}

Tfqelmain::~Tfqelmain() {
    // The pages go before the window: their focus changes must not reach
    // handlers whose state is gone.
    qApp->removeEventFilter(this);
    // Disconnects the application and clipboard signals so their lambdas, which use this window's
    // members, cannot run during destruction.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    QObject::disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    idleTimer_.stop();
    // The print module keeps these callbacks beyond this window; clearing them stops it from
    // calling into a destroyed window.
    SetPrintIniPath(nullptr);
    SetPrintEditorProperties(nullptr);
}

// The action is a child of the window. Registering a name a second time replaces the map entry and
// leaves the older action unreachable by name.
QAction* Tfqelmain::Act(const char* name, const char* caption) {
    auto* a = new QAction(QString::fromUtf8(caption), this);
    a->setObjectName(QString::fromUtf8(name));
    actions_[name] = a;
    return a;
}

// Gives null for an unknown name, unlike actions_.at, which throws.
QAction* Tfqelmain::ActionNamed(const std::string& name) const {
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

void Tfqelmain::MakeActions() {
    auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
    // File commands.
    Act("New1", "&New")->setIcon(icon(QStyle::SP_FileIcon));
    Act("Open1", "&Open...")->setIcon(icon(QStyle::SP_DialogOpenButton));
    Act("Save1", "&Save")->setIcon(icon(QStyle::SP_DialogSaveButton));
    Act("SaveAs1", "Save &As...");
    Act("SaveAll1", "Save A&ll");
    Act("ActionFilePrint", "&Print...")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(actions_["ActionFilePrint"], &QAction::triggered, this, [this] { PrintActivePage(); });
    Act("ActionFilePrinterSetup", "P&rinter Setup...");
    connect(actions_["ActionFilePrinterSetup"], &QAction::triggered, this,
            [this] { PrinterSetup(this); });
    // Close's image is a glyph as Close All's is: the style's black cross
    // looks the same greyed out, so the button seemed usable without pages.
    Act("Close1", "&Close");
    Act("CloseAll1", "Close All");
    Act("eXit1", "E&xit");
    connect(actions_["New1"], &QAction::triggered, this, [this] { model_->New1Click(); });
    connect(actions_["Open1"], &QAction::triggered, this, [this] { model_->Open1Click(); });
    connect(actions_["Save1"], &QAction::triggered, this, [this] { model_->Save1Click(); });
    connect(actions_["SaveAs1"], &QAction::triggered, this, [this] { model_->SaveAs1Click(); });
    connect(actions_["SaveAll1"], &QAction::triggered, this, [this] { model_->SaveAll1Click(); });
    connect(actions_["Close1"], &QAction::triggered, this, [this] { model_->Close1Click(); });
    connect(actions_["CloseAll1"], &QAction::triggered, this, [this] { model_->CloseAll1Click(); });
    // Exit goes through close(), so closeEvent and the model's close checks run as for the close
    // box.
    connect(actions_["eXit1"], &QAction::triggered, this, &QWidget::close);

    // Edit commands, whose states the idle handler keeps.
    Act("ActionEditUndo", "Undo")->setIcon(icon(QStyle::SP_ArrowBack));
    Act("ActionEditCut", "Cut");
    Act("ActionEditCopy", "Copy");
    Act("ActionEditPaste", "Paste");
    Act("ActionEditSelectAll", "Select All");
    Act("ActionEditFind", "Find...")->setIcon(icon(QStyle::SP_FileDialogContentsView));
    Act("ActionEditReplace", "Replace...");
    Act("ActionEditFindNext", "Next");
    Act("ActionEditMatchBrace", "Match Brace");
    Act("ActionEditMatchBraceExt", "Match Brace Extended");
    Act("ActionEditGotoLine", "Goto Line...");
    Act("ActionEditformatSelection", "&Format selection")
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F8));
    connect(actions_["ActionEditformatSelection"], &QAction::triggered, this,
            [this] { model_->ActionEditformatSelectionExecute(); });
    Act("ActionFormatFile", "Format File");
    connect(actions_["ActionFormatFile"], &QAction::triggered, this, [this] {
        // A window of its own each time, shown without waiting.
        auto* form = new editor::Tfsource(*model_, this);
        // Deletes itself on close, so nothing here keeps a pointer to it.
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
    });
    Act("ActionEditNextWindow", "Next Window");
    Act("ActionEditPrevWindow", "Previous Window");
    connect(actions_["ActionEditNextWindow"], &QAction::triggered, this,
            [this] { pages_->NextPage(); });
    connect(actions_["ActionEditPrevWindow"], &QAction::triggered, this,
            [this] { pages_->PrevPage(); });

    // View.
    Act("erroraction", "Output Messages")->setCheckable(true);
    connect(actions_["erroraction"], &QAction::triggered, this,
            [this](bool checked) { ShowOutput(checked); });
    Act("projecttree", "Project Tree")->setCheckable(true);
    actions_["projecttree"]->setShortcut(QKeySequence(Qt::Key_F11));
    connect(actions_["projecttree"], &QAction::triggered, this,
            [this](bool checked) { ShowProjectTree(checked); });
    Act("ActionViewList", "C/ASM &List");
    Act("ActionViewMap", "&Symbol Map");
    Act("ActionViewCallTree", "Call &Tree");
    Act("ActionViewStatistics", "St&atistics");
    Act("ActionViewBinaryFile", "&Binary File");
    Act("ActionViewCOD", "&COD Debug File");
    Act("ActionViewCOFF", "COFF Debug File");
    // Each toolbar gets a checkable action named "ActionToolbars" followed by the bar's name,
    // which MakeMenus looks up the same way.
    for (size_t i = 0; i < kToolbarNames.size(); ++i) {
        const std::string name = std::string("ActionToolbars") + kToolbarNames[i];
        QAction* a = Act(name.c_str(), kToolbarNames[i]);
        a->setCheckable(true);
        const std::string bar = kToolbarNames[i];
        connect(a, &QAction::triggered, this, [this, bar](bool checked) {
            // tools_ is null until SetNeighbours; a click before then only arms the idle run.
            if (tools_ != nullptr) tools_->ShowToolbar(checked, bar);
            ArmIdle();
        });
    }
    QAction* select = Act("ActionToolbarsCompilerSelect", "Compiler Select");
    select->setCheckable(true);
    connect(select, &QAction::triggered, this, [this](bool checked) {
        // compilerBar_ is made later in MakeToolbars, which is safe because this runs only on a
        // click.
        compilerBar_->setVisible(checked);
        ArmIdle();
    });

    // Project and compile.
    Act("Action20", "Manual Create");
    Act("wizardaction", "PIC Wizard");
    Act("sxwizardaction", "SX Wizard");
    Act("ActionProjectOpen", "&Open...");
    Act("ActionProjectOpenAll", "O&pen All Files");
    Act("ActionProjectPrintAll", "P&rint All files");
    Act("ActionProjectFindText", "&Find text in project");
    Act("ActionProjectClose", "&Close Project");
    Act("ActionProjectIncludeDirs", "&Include Dirs...");
    Act("separatelink", "Separate Link")->setCheckable(true);
    Act("Makefileproject1", "Make file project");
    Act("Action70", "Include Dirs...");
    // Each project command is a name paired with its model call, connected in one loop below.
    const std::vector<std::pair<const char*, std::function<void()>>> project = {
        {"Action20", [this] { model_->Action20Execute(); }},
        {"wizardaction", [this] { model_->wizardactionExecute(); }},
        {"sxwizardaction", [this] { model_->sxwizardactionExecute(); }},
        {"ActionProjectOpen", [this] { model_->ActionProjectOpenExecute(); }},
        {"ActionProjectOpenAll",
         [this] { model_->OpenProjectFiles(model_->ProjectBasePath() + ".sym"); }},
        {"ActionProjectPrintAll",
         [this] { model_->PrintProjectFiles(model_->ProjectBasePath() + ".sym"); }},
        {"ActionProjectClose", [this] { model_->ActionProjectCloseExecute(); }},
        {"ActionProjectIncludeDirs", [this] { model_->ActionProjectIncludeDirsExecute(); }},
        {"separatelink", [this] { model_->separatelinkExecute(); }},
        {"Makefileproject1", [this] { model_->MakeFileProject(); }},
        {"Action70", [this] { model_->Action70Execute(); }},
    };
    for (const auto& entry : project)
        connect(actions_[entry.first], &QAction::triggered, this, entry.second);
    Act("ActionCompile", "&Compile")->setIcon(icon(QStyle::SP_MediaPlay));
    actions_["ActionCompile"]->setShortcut(QKeySequence(Qt::Key_F9));
    connect(actions_["ActionCompile"], &QAction::triggered, this,
            [this] { model_->Compile1Click(); });
    Act("buildall", "&Build")->setIcon(icon(QStyle::SP_BrowserReload));
    actions_["buildall"]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
    connect(actions_["buildall"], &QAction::triggered, this,
            [this] { model_->buildproject(true, true); });

    MakeDebugActions();

    // Options.
    Act("recallopenfilesaction", "&Recall Open Files")->setCheckable(true);
    connect(actions_["recallopenfilesaction"], &QAction::triggered, this,
            [this] { model_->RecallOpenFiles1Click(); });
    Act("ActionOrderOpenFiles", "Order Open Files")->setCheckable(true);
    connect(actions_["ActionOrderOpenFiles"], &QAction::triggered, this,
            [this] { model_->ActionOrderOpenFilesExecute(); });
    Act("iniuser", "Specific to User")->setCheckable(true);
    connect(actions_["iniuser"], &QAction::triggered, this, [this] { model_->iniuserExecute(); });

    Act("EditorProperties", "Editor Properties...");
    connect(actions_["EditorProperties"], &QAction::triggered, this, [this] {
        // Each of these windows comes from SetNeighbours and may still be null, and each is shown
        // modally.
        if (properties_ != nullptr) properties_->exec();
    });
    Act("CompilerOptions1", "&File Formats...");
    connect(actions_["CompilerOptions1"], &QAction::triggered, this, [this] {
        if (neighbours_.preferences != nullptr) neighbours_.preferences->exec();
    });
    Act("Toolbar1", "Customize...");
    connect(actions_["Toolbar1"], &QAction::triggered, this, [this] {
        if (tools_ != nullptr) tools_->exec();
    });
    MakeToolActions();
    MakeToolCommands();
    Act("AboutDemoAction", "About")->setIcon(icon(QStyle::SP_MessageBoxInformation));
    connect(actions_["AboutDemoAction"], &QAction::triggered, this, [this] {
        if (neighbours_.about != nullptr) neighbours_.about->exec();
    });

    // The pages' pop-up's breakpoint items show while the debugger is
    // enabled.
    addBreakItem_ = new QAction(QStringLiteral("Add Break Point"), this);
    addBreakItem_->setObjectName(QStringLiteral("AddBreakPoint1"));
    connect(addBreakItem_, &QAction::triggered, this, [this] { AddBreakPointClick(); });
    removeBreakItem_ = new QAction(QStringLiteral("Remove Break Point"), this);
    removeBreakItem_->setObjectName(QStringLiteral("RemoveBreakPoint1"));
    connect(removeBreakItem_, &QAction::triggered, this, [this] { RemoveBreakPointClick(); });
    ShowBreakpointItems(false);
}

void Tfqelmain::MakeToolActions() {
    Act("ActionToolsDisassembler", "D&isassembler");
    connect(actions_["ActionToolsDisassembler"], &QAction::triggered, this, [this] {
        // An empty result means the dialog was cancelled, and no page opens.
        const std::string listing = editor::ShowDisassemblerDialog(this);
        if (!listing.empty()) model_->ShowWrittenPage(listing, 'T');
    });
    Act("ActionToolsExtractCalData", "E&xtract Cal Data");
    connect(actions_["ActionToolsExtractCalData"], &QAction::triggered, this, [this] {
        const std::string include = editor::ShowCalibrationDialog(this);
        if (!include.empty()) model_->ShowWrittenPage(include, 'T');
    });
    Act("ActionToolsFileCompare", "File Compare");
    connect(actions_["ActionToolsFileCompare"], &QAction::triggered, this, [this] {
        editor::Tfqelfcd dialog(this);
        if (dialog.exec() == editor::mrYes) model_->ShowCompareResult(dialog.OutputFile());
    });
    // Hidden until the programmer options name their entries.
    const std::pair<const char*, int> launchers[] = {{"ActionToolsProgramChip", 4},
                                                     {"ActionToolsProgramChip2", 0},
                                                     {"tool1action", 1},
                                                     {"tool2action", 2},
                                                     {"tool3action", 3}};
    const char* captions[] = {"&Program Chip", "Program Chip2", "Tool1", "Tool2", "Tool3"};
    for (size_t i = 0; i < std::size(launchers); ++i) {
        const auto [name, kind] = launchers[i];
        Act(name, captions[i])->setVisible(false);
        // The debugger entries run with the window minimised around them.
        connect(actions_[name], &QAction::triggered, this, [this, kind = kind] {
            if (kind >= 1 && kind <= 3)
                model_->RunConfiguredTool(kind);
            else
                LaunchExternalTool(kind);
        });
    }
    Act("Action69", "De&bugger/Programer...");
    connect(actions_["Action69"], &QAction::triggered, this, [this] {
        if (neighbours_.programmers != nullptr) neighbours_.programmers->EditProgrammerOptions();
    });
    Act("ActionViewDataSheet", "&Data Sheet");
    connect(actions_["ActionViewDataSheet"], &QAction::triggered, this, [this] {
        // The data sheet is found from the project file "base.pjt" and from whether the SX wizard
        // action is currently visible.
        editor::ShowDataSheet(model_->ProjectBasePath() + ".pjt",
                              model_->Action("sxwizardaction").visible, this);
    });
}

void Tfqelmain::LaunchExternalTool(int kind) {
    const std::string base = model_->ProjectBasePath();
    // With no project both paths are empty; a base of "proj" gives "proj.hex" and "proj".
    LaunchConfiguredTool(kind, base.empty() ? "" : base + ".hex", base);
}

namespace {

// The debug windows in the order Show All shows them: action, caption and
// the window's class name.
struct TDebugWindowCommand {
    const char* action;
    const char* caption;
    const char* className;
};
// Order matters: Show All and the Debug Windows menu both follow it, and ShowDebugWindow matches
// className against the debug form's hosted windows.
constexpr TDebugWindowCommand kDebugWindowCommands[] = {
    {"ActionDebugBreaks", "Breaks", "TDebugFormBreaks"},
    {"ActionDebugStack", "Stack", "TDebugFormStack"},
    {"ActionDebugWatches", "Watches", "TDebugFormWatches"},
    {"ActionDebugRAM", "RAM", "TDebugFormRAM"},
    {"ActionDebugROM", "ROM", "TDebugFormROM"},
    {"ActionDebugDataEE", "Data EE", "TDebugFormDataEE"},
    {"ActionDebugPeripherals", "Peripherals", "TDebugFormPeripherals"},
    {"ActionDebugTasks", "&Tasks", "TDebugFormTasks"},
    {"ActionDebugEval", "Eval", "TDebugFormEval"},
    {"ActionDebugMonitor", "Monitor", "TDebugFormMonitor"},
    {"ActionDebugLog", "Log", "TDebugFormLog"},
    {"ActionDebugConfigure", "Configure", "TDebugFormConfigure"},
};

}  // namespace

void Tfqelmain::MakeDebugActions() {
    auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
    Act("ActionDbgEnable", "Enable Debugger")->setIcon(icon(QStyle::SP_MediaSeekForward));
    Act("ActionDbgDisable", "Disable")->setIcon(icon(QStyle::SP_MediaStop));
    connect(actions_["ActionDbgEnable"], &QAction::triggered, this,
            [this] { EnableDebuggerClick(); });
    connect(actions_["ActionDbgDisable"], &QAction::triggered, this, [this] {
        if (dbg_) dbg_->StopDebugger(true, nullptr);
    });

    // Run control, enabled by the session's state. The keys work in the
    // debug windows too, which float beside this one.
    using debugger::TDbgForm;
    const struct {
        const char* name;
        const char* caption;
        QKeySequence keys;
        QStyle::StandardPixmap icon;
        void (TDbgForm::*run)();
    } control[] = {
        {"ActionDbgRun", "Run", QKeySequence(Qt::Key_F5), QStyle::SP_MediaPlay, &TDbgForm::Run},
        {"ActionDbgHalt", "Halt Program", QKeySequence(Qt::SHIFT | Qt::Key_F5),
         QStyle::SP_MediaPause, &TDbgForm::Halt},
        {"ActionDbgStep", "Single Step", QKeySequence(Qt::Key_F7), QStyle::SP_ArrowDown,
         &TDbgForm::Step},
        {"ActionDbgStepOver", "Step Over", QKeySequence(Qt::Key_F8), QStyle::SP_ArrowForward,
         &TDbgForm::StepOver},
        {"ActionDbgRunTo", "Run to cursor", QKeySequence(Qt::Key_F4), QStyle::SP_MediaSeekForward,
         &TDbgForm::RunToCursor},
        {"ActionDbgReset", "Reset", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5),
         QStyle::SP_BrowserReload, &TDbgForm::Reset},
        {"ActionDbgSnapshot", "Snapshot", QKeySequence(), QStyle::SP_DialogSaveButton,
         &TDbgForm::Snapshot},
    };
    for (const auto& c : control) {
        QAction* a = Act(c.name, c.caption);
        a->setIcon(icon(c.icon));
        a->setShortcut(c.keys);
        a->setShortcutContext(Qt::ApplicationShortcut);
        // Off until the model reports the session's state through ActionsChanged.
        a->setEnabled(false);
        // The member pointer is copied into the lambda, and dbg_ is checked at each click because
        // it may not exist yet.
        connect(a, &QAction::triggered, this, [this, run = c.run] {
            if (dbg_) ((*dbg_).*run)();
        });
    }

    // The debug windows, off until a session runs.
    connect(Act("ActionDebugShowAll", "Show &All"), &QAction::triggered, this, [this] {
        for (const auto& w : kDebugWindowCommands) ShowDebugWindow(w.className);
    });
    connect(Act("ActionDebugHideAll", "&Hide All"), &QAction::triggered, this, [this] {
        if (dbg_) dbg_->HideAllWindows();
    });
    connect(Act("ActionDebugResetWindows", "R&eset Debug Windows"), &QAction::triggered, this,
            [this] {
                if (dbg_) dbg_->ResetWindows();
            });
    for (const auto& w : kDebugWindowCommands)
        connect(Act(w.action, w.caption), &QAction::triggered, this,
                [this, className = w.className] { ShowDebugWindow(className); });
    // at() throws for any listed name that was not made above, so kDebugWindowActions must name
    // only actions created here.
    for (const char* name : kDebugWindowActions) actions_.at(name)->setEnabled(false);
}

void Tfqelmain::EnableDebuggerClick() {
    // An already loaded driver means the debugger is on, so a second click does nothing.
    if (!dbg_ || dbg_->DriverLoaded()) return;
    const bool ready = model_->checkdebugready();
    if (ready) dbg_->EnableDebugger();
    // A failed readiness check also hides the breakpoint items.
    ShowBreakpointItems(ready);
}

void Tfqelmain::ShowDebugWindow(const char* className) {
    if (!dbg_) return;
    // A class name with no hosted window shows nothing.
    for (const auto& h : dbg_->Hosted())
        if (std::string_view(h.className) == className) docking_->ShowDockForm(*h.window);
}

void Tfqelmain::ShowBreakpointItems(bool show) {
    addBreakItem_->setVisible(show);
    removeBreakItem_->setVisible(show);
}

void Tfqelmain::AddBreakPointClick() {
    std::string file;
    int line = 0;
    // Does nothing when no page gives a file and line.
    if (dbg_ && model_->CurrentFilePos(file, line))
        dbg_->BreaksWindow().Model().AddBreakpointAtLine(file, line);
}

void Tfqelmain::RemoveBreakPointClick() {
    std::string file;
    int line = 0;
    if (!dbg_ || !model_->CurrentFilePos(file, line)) return;
    // The entry of this file at this line; another file's breakpoint on the
    // same line number stays.
    debugger::TDebugFormBreaksModel& breaks = dbg_->BreaksWindow().Model();
    const int index = breaks.FindBreakpoint(file, line);
    if (index >= 0) breaks.RemoveBreakpoint(index);
}

void Tfqelmain::MakeMenus() {
    // A nullptr entry becomes a separator; any other name must already be in actions_, or at()
    // throws.
    auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (name == nullptr)
                menu->addSeparator();
            else
                menu->addAction(actions_.at(name));
        }
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, {"New1", "Open1"});
    file->addMenu(QStringLiteral("Reopen"))->setObjectName(QStringLiteral("Reopen1"));
    add(file, {"Save1", "SaveAs1", "SaveAll1", "Close1", "CloseAll1", nullptr, "ActionFilePrint",
               "ActionFilePrinterSetup", nullptr, "encryptaction", nullptr, "eXit1"});
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    add(edit, {"ActionEditUndo", nullptr, "ActionEditCut", "ActionEditCopy", "ActionEditPaste",
               "ActionEditSelectAll", nullptr, "ActionEditFind", "ActionEditReplace",
               "ActionEditFindNext", nullptr, "ActionEditMatchBrace", "ActionEditMatchBraceExt",
               "ActionEditGotoLine", "ActionEditformatSelection", "ActionFormatFile", nullptr,
               "ActionEditNextWindow", "ActionEditPrevWindow"});
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    add(view, {"erroraction", "projecttree"});
    QMenu* bars = view->addMenu(QStringLiteral("Toolbars"));
    for (const char* name : kToolbarNames)
        bars->addAction(actions_.at(std::string("ActionToolbars") + name));
    add(bars, {"ActionToolbarsCompilerSelect", nullptr, "Toolbar1"});
    add(view,
        {nullptr, "ActionViewList", "ActionViewMap", "ActionViewCallTree", "ActionViewStatistics",
         nullptr, "ActionViewBinaryFile", "ActionViewCOD", "ActionViewCOFF"});
    add(view, {nullptr, "ActionViewDataSheet", "ActionViewFuses", "ActionViewInterrupts"});
    QMenu* project = menuBar()->addMenu(QStringLiteral("&Project"));
    QMenu* newProject = project->addMenu(QStringLiteral("&New"));
    newProject->setObjectName(QStringLiteral("NewProject1"));
    add(newProject, {"Action20", "wizardaction", "sxwizardaction"});
    add(project, {"ActionProjectOpen"});
    project->addMenu(QStringLiteral("Reopen"))->setObjectName(QStringLiteral("ReopenProject1"));
    add(project, {"ActionProjectOpenAll", "ActionProjectPrintAll", "ActionProjectFindText",
                  "ActionProjectClose", nullptr, "ActionProjectIncludeDirs", "separatelink"});
    add(menuBar()->addMenu(QStringLiteral("&Compile")), {"ActionCompile", "buildall"});
    QMenu* debug = menuBar()->addMenu(QStringLiteral("&Debug"));
    debug->setObjectName(QStringLiteral("Debug1"));
    add(debug, {"ActionDbgEnable", "ActionDbgDisable", nullptr, "ActionDbgRun", "ActionDbgHalt",
                "ActionDbgStep", "ActionDbgStepOver", "ActionDbgRunTo", "ActionDbgReset", nullptr,
                "ActionDbgSnapshot", nullptr});
    QMenu* windows = debug->addMenu(QStringLiteral("Debug Windows"));
    windows->setObjectName(QStringLiteral("DebugWindows1"));
    add(windows, {"ActionDebugShowAll", "ActionDebugHideAll", "ActionDebugResetWindows", nullptr});
    for (const auto& w : kDebugWindowCommands) windows->addAction(actions_.at(w.action));
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    add(tools, {"ActionToolsProgramChip", "ActionToolsProgramChip2", "tool1action", "tool2action",
                "tool3action", nullptr, "ActionToolsDeviceEditor", "ActionToolsDeviceSelector",
                "ActionToolsNumericConverter", "ActionToolsSerialPortMonitor", nullptr,
                "ActionToolsDisassembler", "ActionToolsExtractCalData", "ActionToolsFileCompare",
                nullptr});
    QMenu* internet = tools->addMenu(QStringLiteral("Internet"));
    internet->setObjectName(QStringLiteral("Internet1"));
    // These names are not made in MakeActions, so they must be created before MakeMenus runs, or
    // at() throws.
    add(internet, {"Action100", "Action101", "Action102", "Action103", "Action105", "Action106"});
    add(menuBar()->addMenu(QStringLiteral("&Options")),
        {"CompilerOptions1", "EditorProperties", "Action70", "Action68", "Action69", nullptr,
         "recallopenfilesaction", "ActionOrderOpenFiles", "iniuser"});
    add(menuBar()->addMenu(QStringLiteral("&Help")),
        {"Action108", "Action109", "Action110", "Action118", nullptr, "Action111", "Action112",
         "Action113", "Action114", "Action115", "Action116", nullptr, "Action117", nullptr,
         "AboutDemoAction"});
}

void Tfqelmain::MakeToolbars() {
    // The other toolbars are built from the menus by the Customize window.
    compilerBar_ = addToolBar(QStringLiteral("Compiler Select"));
    compilerBar_->setObjectName(QStringLiteral("ToolBarCompilerSelect"));
    compilertype_ = new QComboBox(compilerBar_);
    compilertype_->setObjectName(QStringLiteral("compilertype"));
    compilertype_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    compilerBar_->addWidget(compilertype_);
    // activated fires only on the user's choice, so setting the index from the model does not echo
    // back into SetCompilerIndex.
    connect(compilertype_, &QComboBox::activated, this,
            [this](int index) { model_->SetCompilerIndex(index); });
}

void Tfqelmain::MakeStatusBar() {
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(false);
    for (int i = 0; i < TQelMainModel::kPanelCount; ++i) {
        // One panel for each of the model's panels, indexed like the model's Panel(i) so
        // StatusChanged can copy them in order.
        auto* panel = new TStatusPanel(statusBar());
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFixedWidth(kPanelWidths[i]);
        statusBar()->addWidget(panel);
        panels_[static_cast<size_t>(i)] = panel;
    }
    // Only panel 0 is drawn centred.
    panels_[0]->SetCentred(true);
    LayOutStatusBar();
}

void Tfqelmain::LayOutStatusBar() {
    const auto widths = StatusPanelWidths(statusBar()->width());
    // The first computed width goes to panel 2, and panels 0 and 1 keep their fixed widths.
    for (size_t i = 0; i < widths.size(); ++i) panels_[i + 2]->setFixedWidth(widths[i]);
}

void Tfqelmain::SetNeighbours(const TQelNeighbours& neighbours) {
    neighbours_ = neighbours;
    tools_ = neighbours.tools;
    // Each hook captures this, and a later call replaces the hooks set by the earlier one.
    if (tools_ != nullptr) tools_->IniFilePath = [this] { return model_->IniFilePath(); };
    properties_ = neighbours.properties;
    SetPrintEditorProperties(properties_);
    // Accepted options go to every page.
    if (properties_ != nullptr)
        properties_->OnOptionsAccepted = [this] { model_->ApplyEditorOptions(); };
    find_ = neighbours.find;
    // The project tree gets the Documentation Description window, if it already exists.
    if (navigate_) navigate_->SetDocumentWindow(neighbours.docdesc);
}

// ------------------------------------------------------------------ events

void Tfqelmain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Later shows, after restoring from minimised for example, do not call FormShow again.
    if (shown_) return;
    shown_ = true;
    model_->FormShow();
    ArmIdle();
}

void Tfqelmain::closeEvent(QCloseEvent* event) {
    // The continuation is for a close that must wait for the debugger to stop. It calls close()
    // again from a zero timer, and the QPointer skips that when the window has been deleted
    // meanwhile.
    const bool mayClose = model_->FormCloseQuery([self = QPointer<Tfqelmain>(this)] {
        // Closing resumes once the debugger has stopped.
        QTimer::singleShot(0, self, [self] {
            if (self) self->close();
        });
    });
    // Either the query or FormClose can veto the close, and the window then stays open.
    if (!mayClose || !model_->FormClose()) {
        event->ignore();
        return;
    }
    // A floating tool window left showing would keep the program running
    // with no main window.
    docking_->HideFloatingWindows();
    event->accept();
}

void Tfqelmain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimising the program closes the find dialog.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
        find_ != nullptr)
        find_->close();
}

bool Tfqelmain::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Auto-repeat is ignored, so holding Escape counts as one press.
            if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
                OnEscape(event->type() == QEvent::KeyPress);
            ArmIdle();
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
            ArmIdle();
            break;
        case QEvent::Resize:
            // The status bar's resize handler.
            if (watched == statusBar()) LayOutStatusBar();
            break;
        default:
            break;
    }
    // The event always passes on; the filter only watches.
    return QMainWindow::eventFilter(watched, event);
}

void Tfqelmain::OnEscape(bool down) {
    // One press closes the Output window once; the release re-arms. A key
    // event is seen again as it travels up to the parents: the flag keeps
    // that from counting twice.
    if (!down) {
        escapeDown_ = false;
        return;
    }
    if (escapeDown_) return;
    escapeDown_ = true;
    // Only when this window is active and the Output window is showing.
    if (isActiveWindow() && output_ && docking_->IsDockFormVisible(*output_))
        docking_->CloseForm(*output_);
}

void Tfqelmain::ShowOutput(bool show) {
    if (!output_) return;
    if (show)
        docking_->ShowDockForm(*output_);
    else
        docking_->CloseForm(*output_);
}

void Tfqelmain::ShowProjectTree(bool show) {
    if (!navigate_) return;
    if (show) {
        // The tree is rebuilt from the current project before it shows, so it is never stale when
        // opened.
        navigate_->Model().buildprojecttree(model_->ProjectBasePath());
        docking_->ShowDockForm(*navigate_);
    } else {
        docking_->CloseForm(*navigate_);
    }
    ArmIdle();
}

void Tfqelmain::ArmIdle() {
    // One run however many events arrive before the queue empties.
    if (!idleTimer_.isActive()) idleTimer_.start();
}

void Tfqelmain::RunIdle() {
    // Also stops the timer when RunIdle is called directly, so the idle handler does not run
    // twice.
    idleTimer_.stop();
    TIdleFacts facts;
    const QWidget* focus = QApplication::focusWidget();
    // True only when the notebook or its tab bar has focus, not an editor page inside it.
    facts.notebookFocused =
        focus != nullptr && (focus == notebook_.get() || focus == notebook_->tabBar());
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    facts.clipboardHasText = clip != nullptr && clip->hasText();
    facts.compilerSelectVisible = !compilerBar_->isHidden();
    model_->qelIdleHandler(facts);
}

// ------------------------------------------------------------------ the site

bool Tfqelmain::DriverLoaded() { return dbg_ && dbg_->DriverLoaded(); }

void Tfqelmain::StopDebugger(bool hide, std::function<void()> continuation) {
    if (dbg_)
        dbg_->StopDebugger(hide, continuation);
    else if (continuation)
        continuation();
}

void Tfqelmain::ShowExecutionLine(bool openFile) {
    if (dbg_) dbg_->ShowExecutionLine(openFile);
}

void Tfqelmain::RefreshBreakpointMarks() {
    if (dbg_) dbg_->RefreshBreakpointMarks();
}

void Tfqelmain::RestoreDebugWindowLayout(const platform::TIniFile& ini) {
    if (dbg_) dbg_->RestoreWindowLayout(ini);
}

void Tfqelmain::SaveDebugWindowLayout(platform::TIniFile& ini) {
    if (dbg_) dbg_->SaveWindowLayout(ini);
}

TDockFormModel* Tfqelmain::DebugForm() { return dbg_.get(); }

// Null once the output form has gone, because output_ is checked before each use.
TDockFormModel* Tfqelmain::OutputForm() { return output_.data(); }

TDockFormModel* Tfqelmain::ProjectTreeForm() { return navigate_.get(); }

void Tfqelmain::CaptureDockGeometry() { docking_->CaptureGeometry(); }

void Tfqelmain::BuildToolbars(const platform::TIniFile& ini) {
    if (tools_ != nullptr) tools_->BuildToolbars(ini);
}

void Tfqelmain::SaveToolbars(platform::TIniFile& ini) {
    if (tools_ != nullptr) tools_->SaveToolbars(ini);
}

bool Tfqelmain::IsToolbarVisible(const std::string& name) {
    return tools_ != nullptr && tools_->IsToolbarVisible(name);
}

void Tfqelmain::LoadEditorSettings(const platform::TIniFile& ini) {
    if (properties_ != nullptr) properties_->LoadSettings(ini);
}

void Tfqelmain::PrintFiles(const std::vector<std::string>& files, int tabSize) {
    print_project_files(files, tabSize);
}

void Tfqelmain::PrintActivePage() {
    if (pages_->PageCount() == 0) return;
    const int kind = pages_->ActivePageKind();
    // The page kind is a set of flags and the viewer flag is tested first; a page with neither
    // flag prints nothing.
    if ((kind & editor::pkViewer) != 0)
        print_viewer(pages_->ActiveViewer());
    else if ((kind & editor::pkEditor) != 0)
        PrintSourceFile("", "", EditorOptions().TabSize, &pages_->ActiveEditor());
}

const editor::TEditorOptions& Tfqelmain::EditorOptions() {
    // The built-in options are used until SetNeighbours provides the properties window.
    return properties_ != nullptr ? properties_->Options() : defaultOptions_;
}

std::vector<std::string> Tfqelmain::FindHistory() {
    return find_ != nullptr ? find_->SearchTexts() : std::vector<std::string>{};
}

void Tfqelmain::ApplyWindowPlace(const TWindowPlace& place) {
    // The size is the client area's, the place the frame's (as saved).
    resize(place.width, place.height);
    widgets::PlaceFrame(*this, QPoint(place.left, place.top));
    // Any saved state other than maximised comes back as normal, never minimised.
    setWindowState(place.size == kSizeMaximised ? Qt::WindowMaximized : Qt::WindowNoState);
}

TWindowPlace Tfqelmain::CurrentWindowPlace() {
    TWindowPlace place;
    // Quit minimised, it is kept in the state it comes back to from there
    // (maximised when it was so before): it never starts minimised.
    place.size = (windowState() & Qt::WindowMaximized) ? kSizeMaximised : kSizeNormal;
    // Maximised, the place it had before, where restoring it puts it.
    const QRect normal = widgets::NormalPlace(*this);
    place.left = normal.x();
    place.top = normal.y();
    place.width = normal.width();
    place.height = normal.height();
    return place;
}

bool Tfqelmain::NotebookVisible() { return notebook_->isVisible(); }

void Tfqelmain::FocusActivePage() {
    QWidget* page = notebook_->currentWidget();
    // A hidden or disabled page does not take focus.
    if (page != nullptr && page->isVisible() && page->isEnabled()) page->setFocus();
}

void Tfqelmain::ApplyViewerOptions(int page) {
    editor::TFileViewer* viewer = notebook_->ViewerWindow(page);
    if (viewer == nullptr) return;
    const auto& options = EditorOptions();
    QFont font(Q(options.Font.Name));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // A size of 0 or less becomes 1 point.
    font.setPointSize(std::max(1, options.Font.Size));
    // When the named family is not fixed pitch, the system's fixed font is used at the same size.
    if (!QFontInfo(font).fixedPitch()) {
        const int size = font.pointSize();
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(size);
    }
    font.setItalic(options.Font.Italic);
    font.setBold(options.Font.Bold);
    viewer->setFont(font);
    const auto table = editor::ResolveColorTable(options.Colors);
    editor::TEditorColors colors;
    // The viewer takes its text colours from the editor's plain-text entry and its selection
    // colours from the selection entry.
    colors.Background = editor::WinColor(table[editor::ceFont].Bg);
    colors.Text = editor::WinColor(table[editor::ceFont].Fg);
    colors.SelBackground = editor::WinColor(table[editor::ceSelection].Bg);
    colors.SelText = editor::WinColor(table[editor::ceSelection].Fg);
    viewer->SetColors(colors);
}

void Tfqelmain::StatusChanged() {
    for (int i = 0; i < TQelMainModel::kPanelCount; ++i)
        panels_[static_cast<size_t>(i)]->SetText(Q(model_->Panel(i)));
    // Only panel 2 switches to the red error look.
    panels_[2]->SetError(model_->errorshown);
}

void Tfqelmain::ActionsChanged() {
    for (const auto& [name, state] : model_->Actions()) {
        QAction* a = ActionNamed(name);
        // Names the model knows but this window did not make are skipped.
        if (a == nullptr) continue;
        a->setEnabled(state.enabled);
        a->setVisible(state.visible);
        // Checked state is applied only to checkable actions.
        if (a->isCheckable()) a->setChecked(state.checked);
    }
}

editor::TErrorListModel* Tfqelmain::ErrorList() {
    // Null when the output form has gone or is not a TOutputForm.
    auto* form = dynamic_cast<editor::TOutputForm*>(output_.data());
    return form != nullptr ? &form->Errors() : nullptr;
}

void Tfqelmain::ShowCompilerList() {
    if (!output_) return;
    docking_->ShowDockForm(*output_);
    // Tab 0 is the compiler messages tab.
    if (auto* form = dynamic_cast<editor::TOutputForm*>(output_.data())) form->SelectTab(0);
}

const TPreferencesModel* Tfqelmain::Preferences() {
    return neighbours_.preferences != nullptr ? &neighbours_.preferences->Model() : nullptr;
}

std::string Tfqelmain::GlobalDefinesText() {
    return neighbours_.defines != nullptr ? neighbours_.defines->GlobalDefinesText()
                                          : std::string();
}

void Tfqelmain::AfterCompile() {
    if (dbg_) dbg_->AfterCompile();
}

void Tfqelmain::UseCoffDebugFormat() {
    if (neighbours_.preferences != nullptr)
        neighbours_.preferences->Model().debug_format = debugger::kDebugFormatCoff;
}

// Runs pending events, including input, inside the caller, so handlers in this window can run
// before it returns.
void Tfqelmain::ProcessMessages() { QCoreApplication::processEvents(); }

void Tfqelmain::SaveProjectList() {
    if (navigate_) navigate_->Model().SaveProjectList();
}

void Tfqelmain::RebuildProjectTree() {
    if (navigate_) navigate_->Model().buildprojecttree(model_->ProjectBasePath());
}

qelmnew::TQelMnewShow Tfqelmain::ManualProjectDialog() { return QtManualProjectDialog(this); }

TQelIncShow Tfqelmain::IncludeDialog() { return QtIncludeDialog(this); }

void Tfqelmain::RunPicWizard(std::string& cFile, std::string& hFile,
                             const std::string& includeDirs) {
    wizards::RunPicWizard(cFile, hFile, includeDirs);
}

void Tfqelmain::RunSxWizard(std::string& cFile, std::string& hFile) {
    wizards::RunSxWizard(cFile, hFile);
}

void Tfqelmain::CompilerSelectorChanged() {
    QStringList entries;
    for (const auto& e : model_->CompilerEntries()) entries << Q(e);
    QStringList shown;
    for (int i = 0; i < compilertype_->count(); ++i) shown << compilertype_->itemText(i);
    const QSignalBlocker block(compilertype_);
    // The list is rebuilt only when its text differs from the shown list, so an unchanged list
    // keeps its items.
    if (shown != entries) {
        compilertype_->clear();
        compilertype_->addItems(entries);
    }
    // Signals stay blocked so that clearing and reselecting report nothing back to the model.
    compilertype_->setCurrentIndex(model_->CompilerIndex());
}

}  // namespace shell
