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

void Tcntdlg::ViewChanged() {
    {
        const QSignalBlocker block(comport_);
        QStringList ports;
        for (const auto& p : Ports()) ports << QString::fromStdString(p);
        QStringList shown;
        for (int i = 0; i < comport_->count(); ++i) shown << comport_->itemText(i);
        if (shown != ports) {
            comport_->clear();
            comport_->addItems(ports);
        }
        const int index = comport_->findText(QString::fromStdString(PortText()));
        comport_->setCurrentIndex(index);
    }
    {
        const QSignalBlocker block(baudrate_);
        QStringList rates;
        for (const auto& b : BaudRates()) rates << QString::fromStdString(b);
        QStringList shown;
        for (int i = 0; i < baudrate_->count(); ++i) shown << baudrate_->itemText(i);
        if (shown != rates) {
            baudrate_->clear();
            baudrate_->addItems(rates);
        }
        baudrate_->setCurrentIndex(baudrate_->findText(QString::fromStdString(BaudText())));
    }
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
