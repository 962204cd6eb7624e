#include "icd/controlwnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "common/fwarchive.h"
#include "icd/cntdlg_model.h"
#include "icd/imageconfigure.h"
#include "icd/imageconfigure_model.h"
#include "icd/prdtst.h"
#include "icd/targetstate.h"
#include "platform/qtui/qtui.h"
#include "widgets/qtext.h"
#include "widgets/screenplace.h"

namespace icd {

namespace {

using widgets::Q;

constexpr int kPanelWidths[spPanelCount] = {90, 90, 75, 250, 100};
// What the targets-supported message keeps from the picture's edges.
constexpr int kMessageMargin = 4;

}  // namespace

QPushButton* Tcontrolwnd::Button(const char* caption, const char* name, TControl control) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    controls_[control] = b;
    return b;
}

void Tcontrolwnd::AddKey(const QKeySequence& key, void (TControlWndModel::*handler)()) {
    auto* action = new QAction(this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, [this, handler] {
        if (ShortcutsEnabled()) (this->*handler)();
    });
}

Tcontrolwnd::Tcontrolwnd(QWidget* parent) : QMainWindow(parent) {
    setObjectName("controlwnd");
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* rows = new QVBoxLayout(central);
    auto* outer = new QHBoxLayout;
    rows->addLayout(outer);

    // The picture, stretched, with the message label on it.
    picture_ = new QLabel(central);
    picture_->setObjectName("Panel1");
    picture_->setFixedSize(kPictureWidth, kPictureHeight);
    picture_->setScaledContents(true);
    picture_->setFrameShape(QFrame::Panel);
    picture_->setFrameShadow(QFrame::Sunken);
    picture_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* configure = new QAction("&Configure...", picture_);
    configure->setObjectName("Configure1");
    picture_->addAction(configure);
    connect(configure, &QAction::triggered, this, [this] { ConfigureDisplay(); });
    picture_->installEventFilter(this);
    controls_[ctPicture] = picture_;
    fwlabel_ = new QLabel(picture_);
    fwlabel_->setObjectName("fwlabel");
    QFont bold = fwlabel_->font();
    bold.setBold(true);
    fwlabel_->setFont(bold);
    // Light on a dark veil: legible on any picture the user chooses.
    fwlabel_->setStyleSheet(
        "QLabel#fwlabel { color: white; background: rgba(0, 0, 0, 120); padding: 2px 4px; }");
    fwlabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(picture_);

    auto* column = new QVBoxLayout;
    auto* downloadRow = new QHBoxLayout;
    auto* download = Button("Download To Target", "downloadbutton", ctDownload);
    downloadRow->addWidget(download, 1);
    auto* recent = new QToolButton(central);
    recent->setObjectName("mrubutton");
    recent->setArrowType(Qt::DownArrow);
    recent->setToolTip("Recent files");
    recentButton_ = recent;
    controls_[ctRecentFiles] = recent;
    downloadRow->addWidget(recent);
    column->addLayout(downloadRow);
    auto* testTarget = Button("Test Target", "testtarget", ctTestTarget);
    column->addWidget(testTarget);
    runprogram_ = Button("Run Program", "runprogram", ctRunProgram);
    column->addWidget(runprogram_);
    auto* updateFirmware = Button("Update ICD Firmware", "updatefirmware", ctUpdateFirmware);
    column->addWidget(updateFirmware);
    auto* testIcd = Button("Test ICD", "testicd", ctTestIcd);
    column->addWidget(testIcd);
    auto* configurePort = Button("Configure Port", "configureport", ctConfigurePort);
    column->addWidget(configurePort);
    auto* checkComm = Button("Check COMM", "checkcomm", ctCheckComm);
    column->addWidget(checkComm);
    auto* advanced = Button("Advanced...", "advanced", ctAdvanced);
    column->addWidget(advanced);
    column->addStretch();
    auto* help = Button("Help", "BitBtn1", ctHelp);
    column->addWidget(help);
    outer->addLayout(column);
    // Where the last download says how it ended.
    result_ = new QLabel(central);
    result_->setObjectName("resultpane");
    result_->setFrameShape(QFrame::Panel);
    result_->setFrameShadow(QFrame::Sunken);
    result_->setIndent(4);
    rows->addWidget(result_);

    connect(download, &QPushButton::clicked, this, [this] { DownloadClick(); });
    connect(recent, &QToolButton::clicked, this, [this] { ShowRecentFiles(); });
    connect(testTarget, &QPushButton::clicked, this, [this] { TestTargetClick(); });
    connect(runprogram_, &QPushButton::clicked, this, [this] { RunProgramClick(); });
    connect(updateFirmware, &QPushButton::clicked, this, [this] { UpdateFirmwareClick(); });
    connect(testIcd, &QPushButton::clicked, this, [this] { TestIcdClick(); });
    connect(configurePort, &QPushButton::clicked, this, [this] { ConfigurePortClick(); });
    connect(checkComm, &QPushButton::clicked, this, [this] { CheckCommClick(); });
    connect(advanced, &QPushButton::clicked, this, [this] { AdvancedClick(); });
    connect(help, &QPushButton::clicked, this, [this] { HelpClick(); });

    AddKey(Qt::Key_F7, &TControlWndModel::DownloadClick);
    AddKey(Qt::Key_F2, &TControlWndModel::RunProgramClick);
    AddKey(Qt::Key_F1, &TControlWndModel::HelpClick);
    // Production only: no button or menu leads here.
    auto* production = new QAction(this);
    production->setObjectName("ProductionTest");
    production->setShortcut(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace));
    production->setShortcutContext(Qt::WindowShortcut);
    addAction(production);
    connect(production, &QAction::triggered, this, [this] {
        if (ShortcutsEnabled()) ShowProductionTest();
    });

    auto* bar = statusBar();
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(false);
    for (int p = 0; p < spPanelCount; ++p) {
        auto* label = new QLabel(bar);
        label->setObjectName(QString("panel%1").arg(p));
        label->setMinimumWidth(kPanelWidths[p]);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addWidget(label);
        panels_[static_cast<size_t>(p)] = label;
    }

    OnChanged = [this] { Refresh(); };
    FormCreate();
    ModesChanged();
    ShowDisplay();
    Refresh();
}

Tcontrolwnd::~Tcontrolwnd() {
    OnChanged = nullptr;
    FWArchiveAccess().CleanUp();
}

void Tcontrolwnd::Refresh() {
    setWindowTitle(Q(Caption()));
    for (size_t c = 0; c < ctControlCount; ++c)
        if (controls_[c] != nullptr) controls_[c]->setEnabled(Enabled(TControl(c)));
    for (size_t p = 0; p < spPanelCount; ++p) panels_[p]->setText(Q(Panel(TPanel(p))));
    FitPanes();
    runprogram_->setText(Q(RunCaption()));
    result_->setText(Q(ResultText()));
    fwlabel_->setText(Q(MessageLabel()));
    PlaceMessage();
}

void Tcontrolwnd::ShowDisplay() {
    const auto& ts = TargetState();
    std::error_code ec;
    // One the settings name that has since grown past a picture is not
    // shown, as one that cannot be read.
    if (std::filesystem::is_regular_file(ts.ImageFile(), ec) &&
        std::filesystem::file_size(ts.ImageFile(), ec) <= kMaxImageFileBytes && !ec) {
        const QPixmap image(Q(ts.ImageFile()));
        if (!image.isNull()) picture_->setPixmap(image);
    }
    fwlabel_->setVisible(ts.MessageVisible());
    PlaceMessage();
}

void Tcontrolwnd::PlaceMessage() {
    // One line: at its place when it fits there, else moved left until it
    // ends at the picture's edge; wrapped only when wider than the picture.
    const auto& ts = TargetState();
    fwlabel_->setWordWrap(false);
    fwlabel_->setMinimumWidth(0);
    fwlabel_->setMaximumWidth(QWIDGETSIZE_MAX);
    fwlabel_->adjustSize();
    const int edge = kPictureWidth - kMessageMargin;
    if (fwlabel_->width() > edge - kMessageMargin) {
        fwlabel_->setWordWrap(true);
        fwlabel_->setFixedWidth(edge - kMessageMargin);
        fwlabel_->adjustSize();
    }
    fwlabel_->move(std::max(kMessageMargin, std::min(ts.MessageX(), edge - fwlabel_->width())),
                   ts.MessageY());
}

void Tcontrolwnd::ShowProductionTest() {
    TprdTst dialog(this);
    dialog.PortUnit = [this] { return PortUnit(); };
    dialog.exec();
}

bool Tcontrolwnd::ChooseDownloadFile(std::string& file) {
    // The masks are the dialog's file-type filter, not a name to type over.
    QFileDialog dialog(this, kDownloadTitle, Q(DownloadFolder()));
    dialog.setObjectName("OpenDialog1");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("hex");
    dialog.setNameFilters(platform::ui::QtNameFilters(kDownloadFilter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    file = dialog.selectedFiles().first().toStdString();
    return true;
}

void Tcontrolwnd::ShowRecentFiles() {
    if (RecentFiles.Count() == 0) return;
    QMenu menu(this);
    menu.setObjectName("recentmenu");
    for (size_t i = 0; i < RecentFiles.Count(); ++i) {
        // A "&" in a path is a letter, not a mnemonic.
        QString text = Q(RecentFiles.Item(i));
        text.replace("&", "&&");
        menu.addAction(text)->setData(static_cast<qulonglong>(i));
    }
    recentMenu_ = &menu;
    QAction* chosen = menu.exec(recentButton_->mapToGlobal(QPoint(0, recentButton_->height())));
    recentMenu_ = nullptr;
    if (chosen != nullptr) RecentFileClick(static_cast<size_t>(chosen->data().toULongLong()));
}

void Tcontrolwnd::FitPanes() {
    // Each pane at least its designed width and as wide as its text, so the
    // window's first size holds them all.
    for (size_t p = 0; p < spPanelCount; ++p)
        panels_[p]->setMinimumWidth(std::max(kPanelWidths[p], panels_[p]->sizeHint().width()));
    // A window already sized does not grow by itself for a longer text. The
    // status bar keeps its panes in a layout inside its own, which a pane's
    // new width does not mark as changed: its size hint is asked afresh.
    for (auto* inner : statusBar()->findChildren<QLayout*>()) inner->invalidate();
    if (const int need = statusBar()->sizeHint().width(); width() < need) resize(need, height());
}

void Tcontrolwnd::ShowAdvanced() {
    if (advanced_ != nullptr) advanced_->exec();
}

void Tcontrolwnd::ConfigureDisplay() {
    if (imageConfigure_ != nullptr) imageConfigure_->Execute();
}

void Tcontrolwnd::CloseWindow() { close(); }

void Tcontrolwnd::MoveWindow(int32_t left, int32_t top) {
    TControlWndModel::MoveWindow(left, top);
    // The stored place is the frame's: the window is made (though hidden)
    // by the time the settings are read, when a plain move would put its
    // client area there, a title bar higher on every start.
    widgets::PlaceFrame(*this, QPoint(left, top));
}

void Tcontrolwnd::WindowPosition(int32_t& left, int32_t& top) const {
    const QPoint place = widgets::FramePlace(*this);
    left = place.x();
    top = place.y();
}

void Tcontrolwnd::BringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void Tcontrolwnd::closeEvent(QCloseEvent* event) {
    if (!CanClose()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void Tcontrolwnd::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The panes' texts measured again in the fonts the shown window draws.
    FitPanes();
    if (ConnectionDialog != nullptr) ConnectionDialog->ComportChange();
}

bool Tcontrolwnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picture_ && event->type() == QEvent::MouseButtonDblClick) {
        ConfigureDisplay();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace icd
