/*
 * Builds the Qt form of the ICD Advanced dialog over TAdvancedCtrlModel. The constructor creates
 * the widgets, stores them in controls_ and groups_ indexed by the model's enums, and connects
 * their clicks to the model's handlers. The model holds the state, and ViewChanged copies its
 * enabled flags, radio choices, menu checks, device list and result text back into the widgets.
 * Frames come from factories handed in later and sit in a fixed-width panel on the right. The
 * window grows or shrinks by that panel's width when a frame appears or goes. The model's hooks
 * for file choosers, fuse display and the write-one window are answered here with dialogs.
 */
#include "icd/advancedctrl.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "icd/configfuses.h"
#include "widgets/qtext.h"

namespace icd {

namespace {

using widgets::Q;

}  // namespace

// Adds the button to the group's own layout, so the group must already have one; the group lambda
// below sets it. With auto-default off, a focused button does not take Enter, which stays with Ok,
// the dialog's default button.
QAbstractButton* TAdvancedCtrl::Button(const char* caption, const char* name, QWidget* group) {
    auto* b = new QPushButton(caption, group);
    b->setObjectName(name);
    b->setAutoDefault(false);
    group->layout()->addWidget(b);
    return b;
}

// ViewChanged dereferences every slot of controls_ up to acControlCount and every slot of groups_
// up to agCount. Each of those slots has to be filled here before FormCreate runs.
TAdvancedCtrl::TAdvancedCtrl(TControlWndModel* mainWindow, QWidget* parent)
    : QDialog(parent), TAdvancedCtrlModel(mainWindow) {
    setObjectName("AdvancedCtrl");
    setWindowTitle("ICD Advanced");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* outer = new QHBoxLayout(this);
    // The panel's width is all the frame adds to the window.
    outer->setSpacing(0);
    auto* left = new QVBoxLayout;
    outer->addLayout(left);

    // The "Options" menu.
    auto* menuBar = new QMenuBar(this);
    // Set on the outer layout, the menu bar spans the top of the whole window, including the frame
    // panel.
    outer->setMenuBar(menuBar);
    QMenu* options = menuBar->addMenu("Options");
    options->setObjectName("Options1");
    warnCpu_ = options->addAction("Warn about CPU mode fuses");
    warnLowVoltage_ = options->addAction("Warn about potential problems with 3.3V programming");
    downloadComplete_ = options->addAction("Show download complete message");
    for (QAction* a : {warnCpu_, warnLowVoltage_, downloadComplete_}) a->setCheckable(true);
    connect(warnCpu_, &QAction::triggered, this, [this] { WarnCpuFusesClick(); });
    connect(warnLowVoltage_, &QAction::triggered, this, [this] { WarnLowVoltageClick(); });
    connect(downloadComplete_, &QAction::triggered, this, [this] { DownloadCompleteClick(); });
    QMenu* firmware = options->addMenu("Update Firmware Settings");
    // The action group makes the four firmware items exclusive, so only one shows checked.
    auto* firmwareGroup = new QActionGroup(this);
    // Item i passes i to FirmwareSourceClick, and ViewChanged checks item i when
    // FirmwareItemChecked() equals i, so this order must follow the model's firmware source
    // numbers.
    const char* const firmwareNames[kFirmwareItems] = {"User Select", "ZUV Firmware",
                                                       "Microchip Firmware", "Other"};
    for (int i = 0; i < kFirmwareItems; ++i) {
        firmwareItems_[static_cast<size_t>(i)] = firmware->addAction(firmwareNames[i]);
        firmwareItems_[static_cast<size_t>(i)]->setCheckable(true);
        firmwareGroup->addAction(firmwareItems_[static_cast<size_t>(i)]);
        connect(firmwareItems_[static_cast<size_t>(i)], &QAction::triggered, this,
                [this, i] { FirmwareSourceClick(static_cast<uint8_t>(i)); });
    }

    auto group = [&](const char* title, const char* name, QLayout* layout) {
        auto* g = new QGroupBox(title, this);
        g->setObjectName(name);
        g->setLayout(layout);
        return g;
    };

    auto* row1 = new QHBoxLayout;
    auto* read = group("Read Device", "ReadGroup", new QVBoxLayout);
    controls_[acToHexfile] = Button("To Hexfile", "tohexfile", read);
    controls_[acDeviceId] = Button("Device ID", "deviceid", read);
    controls_[acConfiguration] = Button("Configuration", "configuration", read);
    controls_[acChecksum] = Button("Checksum", "checksum", read);
    row1->addWidget(read);
    auto* write = group("Write Device", "WriteGroup", new QVBoxLayout);
    controls_[acFromFile] = Button("From Hex/Coff file", "fromfile", write);
    controls_[acOneWord] = Button("One Word", "oneword", write);
    controls_[acCalibrateIcd] = Button("Calibrate icd chip", "calibrateicd", write);
    controls_[acCalibrateOther] = Button("Calibrate nonicd chip", "calibratenonicd", write);
    row1->addWidget(write);
    auto* other = group("Other Options", "OtherGroup", new QVBoxLayout);
    // Only these four groups are tracked in groups_. The Read, Write and Device groups have no
    // group flag and can only be disabled control by control.
    groups_[agOtherOptions] = other;
    controls_[acPic16Frame] = Button("Pic16 Interface", "pic16frame", other);
    controls_[acPic18Frame] = Button("Pic18 Interface", "pic18frame", other);
    controls_[acDspicFrame] = Button("dsPic Interface", "dspicframe", other);
    controls_[acPic16Osc] = Button("Pic16 Osc", "pic16oscframe", other);
    controls_[acPic18Osc] = Button("Pic18 Osc", "pic18oscframe", other);
    controls_[acDspicOsc] = Button("dsPic Osc", "dspicoscframe", other);
    controls_[acEraseVerify] = Button("Erase/Verify Options", "eraseverifyframe", other);
    row1->addWidget(other);
    left->addLayout(row1);

    auto* deviceLayout = new QHBoxLayout;
    auto* device = group("Device", "DeviceGroup", deviceLayout);
    devicecombo_ = new QComboBox(device);
    devicecombo_->setObjectName("devicecombo");
    devicecombo_->setEditable(true);
    // Typed text is never added to the list. It only changes the edit text, which reaches the
    // model through SetDeviceText.
    devicecombo_->setInsertPolicy(QComboBox::NoInsert);
    devicecombo_->setMinimumWidth(150);
    deviceLayout->addWidget(devicecombo_, 1);
    controls_[acDeviceCombo] = devicecombo_;
    controls_[acAssign] = Button("Assign", "assign", device);
    controls_[acRedetect] = Button("Redetect", "redetect", device);
    left->addWidget(device);

    auto radio = [&](const char* caption, const char* name, QGroupBox* g) {
        auto* r = new QRadioButton(caption, g);
        r->setObjectName(name);
        g->layout()->addWidget(r);
        return r;
    };
    auto* row2 = new QHBoxLayout;
    auto* erase = group("Erase Modes", "EraseGroup", new QVBoxLayout);
    groups_[agEraseModes] = erase;
    controls_[acBulkErase] = radio("Bulk erase on write", "bulkerase", erase);
    controls_[acLimitedErase] = radio("Erase when needed", "limitederase", erase);
    controls_[acNoErase] = radio("No Erase", "noerase", erase);
    row2->addWidget(erase);
    auto* program = group("Program Modes", "ProgramGroup", new QVBoxLayout);
    groups_[agProgramModes] = program;
    controls_[acFastMode] = radio("Fast (5V only)", "fastmode", program);
    controls_[acNormalMode] = radio("Normal (5V or 3V)", "normalmode", program);
    row2->addWidget(program);
    auto* state = group("Target State", "StateGroup", new QVBoxLayout);
    groups_[agTargetState] = state;
    controls_[acHalt] = radio("Halt", "halt", state);
    controls_[acRun] = radio("Run", "run", state);
    row2->addWidget(state);
    left->addLayout(row2);

    opResult_ = new QPlainTextEdit(this);
    opResult_->setObjectName("opResult");
    opResult_->setReadOnly(true);
    // Five text lines plus 12 pixels: at 15-pixel line spacing the box is at most 87 pixels tall.
    opResult_->setMaximumHeight(opResult_->fontMetrics().lineSpacing() * 5 + 12);
    left->addWidget(opResult_);
    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("okbutton");
    ok->setDefault(true);
    controls_[acOk] = ok;
    left->addWidget(ok, 0, Qt::AlignHCenter);

    framepanel_ = new QWidget(this);
    framepanel_->setObjectName("framepanel");
    // The fixed width lets ShowFrame resize the window by exactly kPanelWidth.
    framepanel_->setFixedWidth(kPanelWidth);
    framepanel_->setLayout(new QVBoxLayout);
    framepanel_->layout()->setContentsMargins(6, 0, 0, 0);
    // The panel stays hidden until ShowFrame puts the first frame in it.
    framepanel_->hide();
    outer->addWidget(framepanel_);

    configfuses_ = new Tconfigfuses(this);
    openDialog_ = new QFileDialog(this, "Download To Target");
    openDialog_->setObjectName("OpenDialog1");
    openDialog_->setOption(QFileDialog::DontUseNativeDialog);
    openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
    openDialog_->setFileMode(QFileDialog::ExistingFile);
    openDialog_->setDefaultSuffix("hex");
    openDialog_->setNameFilters({"COFF or HEX files (*.hex *.cof *.o *.out)",
                                 "COFF files (*.cof *.o *.out)", "Intel HEX files (*.hex)",
                                 "All Files (*)"});

    // The static_cast assumes the control is a button, so acDeviceCombo must never be passed here.
    auto click = [this](TAdvControl c, auto fn) {
        connect(static_cast<QAbstractButton*>(controls_[c]), &QAbstractButton::clicked, this, fn);
    };
    click(acToHexfile, [this] { ToHexfileClick(); });
    click(acDeviceId, [this] { DeviceIdClick(); });
    click(acConfiguration, [this] { ConfigurationClick(); });
    click(acChecksum, [this] { ChecksumClick(); });
    click(acFromFile, [this] { FromFileClick(); });
    click(acOneWord, [this] { OneWordClick(); });
    click(acCalibrateIcd, [this] { CalibrateClick(true); });
    click(acCalibrateOther, [this] { CalibrateClick(false); });
    // Only three frame buttons get handlers. The dsPic and Osc buttons have none, and the model
    // keeps them disabled through kNeverEnabled.
    click(acPic16Frame, [this] { ShowFrame(fkPic16); });
    click(acPic18Frame, [this] { ShowFrame(fkPic18); });
    click(acEraseVerify, [this] { ShowFrame(fkEraseVerify); });
    click(acAssign, [this] { AssignClick(); });
    click(acRedetect, [this] { RedetectClick(); });
    click(acBulkErase, [this] { EraseModeClick(deAlwaysErase); });
    click(acLimitedErase, [this] { EraseModeClick(deLimitedErase); });
    click(acNoErase, [this] { EraseModeClick(deNoErase); });
    click(acFastMode, [this] { ProgramModeClick(pmProgramOnly); });
    click(acNormalMode, [this] { ProgramModeClick(pmEraseProgram); });
    click(acHalt, [this] { HaltClick(); });
    click(acRun, [this] { RunClick(); });
    click(acOk, [this] { accept(); });
    // Every edit of the combo text goes to the model. ViewChanged blocks these signals while it
    // rewrites the text, so its own updates are not sent back.
    connect(devicecombo_, &QComboBox::editTextChanged, this,
            [this](const QString& text) { SetDeviceText(text.toStdString()); });

    // The shown frame's button turns bold; room for that from the start
    // keeps the window's width to the panel's alone.
    for (TFrameKind k : {fkPic16, fkPic18, fkEraseVerify}) {
        // The width is measured with the bold font and the normal font is then put back. A button
        // that is 80 pixels wide normally and 86 in bold gets a minimum width of 86.
        QAbstractButton* b = FrameButton(k);
        QFont f = b->font();
        f.setBold(true);
        const QFont normal = b->font();
        b->setFont(f);
        const int width = b->sizeHint().width();
        b->setFont(normal);
        b->setMinimumWidth(width);
    }

    // The frames and "Write One Word" come from their owners.
    for (TAdvControl c : {acPic16Frame, acPic18Frame, acEraseVerify, acOneWord})
        controls_[c]->hide();

    // Runs last, so the device list and any view update find every widget in place.
    FormCreate();
}

TAdvancedCtrl::~TAdvancedCtrl() {
    // A frame goes while the window it works in is whole.
    delete frame_;
    // Nulled so that a later SetFrameEnabled from the model's side finds no frame.
    frame_ = nullptr;
}

// factories_ has four slots indexed by kind. An empty factory hides the button, and fkNone is
// ignored.
void TAdvancedCtrl::SetFrameFactory(TFrameKind kind, TFrameFactory factory) {
    if (kind == fkNone) return;
    factories_[kind] = std::move(factory);
    // FrameButton returns null for a kind without a button, and then only the factory is stored.
    if (QAbstractButton* b = FrameButton(kind)) b->setVisible(static_cast<bool>(factories_[kind]));
}

void TAdvancedCtrl::SetWriteOneWindow(QDialog* window) {
    writeOne_ = window;
    // A null window hides the button; ShowWriteOne and HideWriteOne then do nothing.
    controls_[acOneWord]->setVisible(window != nullptr);
}

QAbstractButton* TAdvancedCtrl::FrameButton(TFrameKind kind) const {
    switch (kind) {
        case fkPic16:
            return static_cast<QAbstractButton*>(controls_[acPic16Frame]);
        case fkPic18:
            return static_cast<QAbstractButton*>(controls_[acPic18Frame]);
        case fkEraseVerify:
            return static_cast<QAbstractButton*>(controls_[acEraseVerify]);
        default:
            return nullptr;
    }
}

// The model decides the change first; the old frame is deleted before any new one is made. The
// size is taken before the panel changes. Example: a 500-pixel window grows to 800 when a frame is
// added, stays at 800 when the frame is replaced, and returns to 500 when it is removed.
void TAdvancedCtrl::ShowFrame(TFrameKind kind) {
    if (kind == fkNone || !factories_[kind]) return;
    const TFrameChange change = TAdvancedCtrlModel::ShowFrame(kind);
    if (frame_ != nullptr) {
        framepanel_->layout()->removeWidget(frame_);
        delete frame_;
        frame_ = nullptr;
    }
    const QSize before = size();
    if (change != fcRemoved) {
        frame_ = factories_[kind](framepanel_);
        framepanel_->layout()->addWidget(frame_);
        framepanel_->show();
        // BusyOn and BusyOff only reach a frame that already exists, so a new frame takes the
        // current busy state here.
        SetFrameEnabled(!Busy());
    } else {
        framepanel_->hide();
    }
    UpdateFrameButtons();
    // Recomputes the layout's size constraints so that the resize below is measured against the
    // panel's new state.
    layout()->activate();
    if (change == fcAdded)
        resize(before.width() + kPanelWidth, before.height());
    else if (change == fcRemoved)
        resize(before.width() - kPanelWidth, before.height());
}

// The bold button is the one whose frame FrameShown reports; with no frame shown, none is bold.
void TAdvancedCtrl::UpdateFrameButtons() {
    for (TFrameKind k : {fkPic16, fkPic18, fkEraseVerify}) {
        QAbstractButton* b = FrameButton(k);
        QFont f = b->font();
        f.setBold(FrameShown() == k);
        b->setFont(f);
    }
}

// Only buttons, combo boxes and line edits change state. Labels and containers in the frame stay
// as they are.
void TAdvancedCtrl::SetFrameEnabled(bool enabled) {
    if (frame_ == nullptr) return;
    for (QWidget* w : frame_->findChildren<QWidget*>())
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QLineEdit*>(w))
            w->setEnabled(enabled);
}

// A new dialog is made for each save, unlike openDialog_, which is kept and reused.
bool TAdvancedCtrl::ChooseSaveFile(std::string& file) {
    QFileDialog dialog(this, "Save from Target");
    dialog.setObjectName("SaveDialog1");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("hex");
    dialog.setNameFilter("Intel HEX files (*.hex)");
    return ChooseFrom(dialog, file);
}

bool TAdvancedCtrl::ChooseFrom(QFileDialog& dialog, std::string& file) {
    // Cancel or an empty selection returns false and leaves file as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    file = dialog.selectedFiles().first().toStdString();
    return true;
}

bool TAdvancedCtrl::ChooseOpenFile(std::string& file) { return ChooseFrom(*openDialog_, file); }

// The shared dialog's title is changed only for this call and then put back, so the next
// ChooseOpenFile shows its own title.
bool TAdvancedCtrl::ChooseVerifyFile(std::string& file) {
    const QString title = openDialog_->windowTitle();
    openDialog_->setWindowTitle("Verify Hex file");
    const bool chosen = ChooseFrom(*openDialog_, file);
    openDialog_->setWindowTitle(title);
    return chosen;
}

void TAdvancedCtrl::ShowFuses(const std::string& raw, const std::string& fuses) {
    configfuses_->ShowFuses(raw, fuses);
}

void TAdvancedCtrl::ShowWriteOne() {
    if (writeOne_ != nullptr) writeOne_->exec();
}

void TAdvancedCtrl::HideWriteOne() {
    if (writeOne_ != nullptr) writeOne_->hide();
}

void TAdvancedCtrl::ViewChanged() {
    for (size_t c = 0; c < acControlCount; ++c)
        controls_[c]->setEnabled(Enabled(static_cast<TAdvControl>(c)));
    for (size_t g = 0; g < agCount; ++g)
        groups_[g]->setEnabled(GroupEnabled(static_cast<TAdvGroup>(g)));

    // The index is the erase mode itself, and any value above deNoErase selects No Erase. This
    // assumes deAlwaysErase, deLimitedErase and deNoErase number this array's slots in order.
    static constexpr TAdvControl kErase[] = {acBulkErase, acLimitedErase, acNoErase};
    auto check = [](QWidget* w) {
        auto* r = static_cast<QRadioButton*>(w);
        // Checking one auto-exclusive radio unchecks its siblings, so only the chosen one is set.
        if (!r->isChecked()) r->setChecked(true);
    };
    check(controls_[kErase[EraseRadio() <= deNoErase ? EraseRadio() : deNoErase]]);
    // Any nonzero program mode selects Normal.
    check(controls_[ProgramRadio() != 0 ? acNormalMode : acFastMode]);
    check(controls_[RunRadio() ? acRun : acHalt]);

    warnCpu_->setChecked(WarnCpuFusesChecked());
    warnLowVoltage_->setChecked(WarnLowVoltageChecked());
    downloadComplete_->setChecked(DownloadCompleteChecked());
    for (int i = 0; i < kFirmwareItems; ++i)
        firmwareItems_[static_cast<size_t>(i)]->setChecked(FirmwareItemChecked() == i);

    {
        // Blocks editTextChanged while the list and text are rewritten, so the model's device text
        // is not overwritten during the update.
        const QSignalBlocker block(devicecombo_);
        // The list is compared by count only; it is rebuilt when Devices() grows or shrinks.
        if (devicecombo_->count() != static_cast<int>(Devices().size())) {
            devicecombo_->clear();
            for (const auto& d : Devices()) devicecombo_->addItem(Q(d));
        }
        // The text is set only when it differs, so typing in the combo is not reset on every
        // refresh.
        if (devicecombo_->currentText() != Q(DeviceText()))
            devicecombo_->setEditText(Q(DeviceText()));
        QPalette p = devicecombo_->lineEdit()->palette();
        // Red marks a part assigned by hand rather than detected.
        p.setColor(QPalette::Text, DeviceAssigned() ? Qt::red : Qt::black);
        devicecombo_->lineEdit()->setPalette(p);
    }
    // Set only when the text changed, which keeps the box's scroll position otherwise.
    if (opResult_->toPlainText() != Q(ResultText())) opResult_->setPlainText(Q(ResultText()));
}

void TAdvancedCtrl::setVisible(bool visible) {
    // The first show takes the size the layout needs: the menu bar has the
    // native window made early, at the size of an empty widget, and the
    // window would keep that.
    if (visible && !sized_) {
        sized_ = true;
        layout()->activate();
        // expandedTo keeps both width and height at least at the layout's minimum.
        resize(sizeHint().expandedTo(minimumSizeHint()));
    }
    QDialog::setVisible(visible);
}

void TAdvancedCtrl::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show and hide events come from the window system, for example minimize and
    // restore. Only shows made by the program run FormShow, which redetects the part.
    if (!event->spontaneous()) FormShow();
}

void TAdvancedCtrl::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) FormHide();
}

void TAdvancedCtrl::closeEvent(QCloseEvent* event) {
    // While CanClose says no, closing from the title bar is ignored.
    if (CanClose())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void TAdvancedCtrl::reject() {
    // Escape and other rejections go through the same CanClose check; Ok uses accept and does not.
    if (CanClose()) QDialog::reject();
}

}  // namespace icd
