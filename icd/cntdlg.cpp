#include "icd/cntdlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "icd/xmessagebox.h"
#include "platform/qtui/titlefit.h"

namespace icd {

Tcntdlg::Tcntdlg(QWidget* parent) : QDialog(parent) {
    setObjectName("cntdlg");
    setWindowTitle("Start Connection");
    setModal(true);

    auto* grid = new QGridLayout(this);
    auto* portLabel = new QLabel("Port", this);
    grid->addWidget(portLabel, 0, 0);
    comport_ = new QComboBox(this);
    comport_->setObjectName("comport");
    comport_->setMinimumWidth(180);
    portLabel->setBuddy(comport_);
    grid->addWidget(comport_, 0, 1);
    auto* baudLabel = new QLabel("Baud Rate", this);
    grid->addWidget(baudLabel, 1, 0);
    baudrate_ = new QComboBox(this);
    baudrate_->setObjectName("baudrate");
    baudLabel->setBuddy(baudrate_);
    grid->addWidget(baudrate_, 1, 1);
    // Why the connection failed, or that no ICD is there, as the dialog opens.
    message_ = new QLabel(this);
    message_->setObjectName("message");
    message_->setWordWrap(true);
    message_->setMaximumWidth(420);
    message_->hide();
    grid->addWidget(message_, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    connect_ = new QPushButton("Connect", this);
    connect_->setObjectName("Button1");
    connect_->setDefault(true);
    // An ICD that does not connect is looked into from here: the main
    // window's Check COMM is out of reach until a connection is made.
    checkComm_ = new QPushButton("Check &COMM", this);
    checkComm_->setObjectName("checkcomm");
    abort_ = new QPushButton("Abort", this);
    abort_->setObjectName("abortbutton");
    buttons->addStretch();
    buttons->addWidget(connect_);
    buttons->addWidget(checkComm_);
    buttons->addWidget(abort_);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // Room beyond what the controls need (a long title's) goes to the combos.
    grid->setColumnStretch(1, 1);

    connect(comport_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        SetPortText(text.toStdString());
        ComportChange();
    });
    connect(baudrate_, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { SetBaudText(text.toStdString()); });
    connect(connect_, &QPushButton::clicked, this, [this] {
        if (Button1Click()) accept();
    });
    connect(checkComm_, &QPushButton::clicked, this, [this] { CheckCommClick(); });
    connect(abort_, &QPushButton::clicked, this, [this] {
        AbortClick();
        reject();
    });

    platform::ui::FitTitle(*this);
    FormCreate();
}

bool Tcntdlg::ShowDialog() {
    // The notice of the automatic connection gives way to the question.
    HideDisplayMessage();
    return exec() == QDialog::Accepted;
}

void Tcntdlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

namespace {

// The combo lists items (refilled only when they changed, so the user's
// place in an open list stays) with current selected.
void ShowItems(QComboBox& combo, const std::vector<std::string>& items,
               const std::string& current) {
    const QSignalBlocker block(&combo);
    QStringList wanted;
    for (const auto& item : items) wanted << QString::fromStdString(item);
    QStringList shown;
    for (int i = 0; i < combo.count(); ++i) shown << combo.itemText(i);
    if (shown != wanted) {
        combo.clear();
        combo.addItems(wanted);
    }
    combo.setCurrentIndex(combo.findText(QString::fromStdString(current)));
}

}  // namespace

void Tcntdlg::ViewChanged() {
    ShowItems(*comport_, Ports(), PortText());
    ShowItems(*baudrate_, BaudRates(), BaudText());
    const QString message = QString::fromStdString(Message());
    if (message != message_->text() || message_->isHidden() != message.isEmpty()) {
        message_->setText(message);
        message_->setVisible(!message.isEmpty());
        // The wrapped lines need their height: the dialog grows to them.
        if (isVisible()) adjustSize();
    }
    comport_->setEnabled(ControlsEnabled());
    baudrate_->setEnabled(ControlsEnabled());
    connect_->setEnabled(ConnectEnabled());
    checkComm_->setEnabled(ConnectEnabled());
    abort_->setEnabled(ControlsEnabled());
}

}  // namespace icd
