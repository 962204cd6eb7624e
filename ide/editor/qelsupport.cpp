#include "ide/editor/qelsupport.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "ide/editor/qelsupport_model.h"

namespace editor {

namespace {

const char* const kHints =
    "Before you write to technical support:\n"
    "\n"
    "- For a syntax problem, attach the source file (and the headers it includes).\n"
    "- For a problem with the generated code, attach the .LST file and point to the "
    "lines in question.\n"
    "- Send one problem per e-mail, so that each can be followed on its own.\n"
    "\n"
    "Most questions are answered within two working days; a problem that needs a "
    "compiler change may take longer.\n"
    "\n"
    "A tracking number in braces on the subject line, for example {1234}, asks for an "
    "automatic status report of that problem. The check box below asks for an "
    "immediate answer that gives you a tracking number.";

}  // namespace

Tfqelsupport::Tfqelsupport(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle("Technical Support Information");
    OpenUrl = [](const std::string& url) {
        return QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(url)));
    };
    auto* memo = new QPlainTextEdit(kHints, this);
    memo->setObjectName("Memo");
    memo->setReadOnly(true);
    memo->setMinimumSize(480, 250);
    tracking_ = new QCheckBox("An immediate response with tracking number is requested.", this);
    tracking_->setObjectName("Tracking");
    auto* start = new QPushButton("Start e-mail software", this);
    start->setObjectName("StartEmail");
    auto* status = new QPushButton("Status Report", this);
    status->setObjectName("StatusReport");
    connect(start, &QPushButton::clicked, this, [this] { Send(false); });
    connect(status, &QPushButton::clicked, this, [this] { Send(true); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(status);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo);
    layout->addWidget(tracking_);
    layout->addLayout(buttons);
}

void Tfqelsupport::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void Tfqelsupport::Send(bool statusReport) {
    const TSupportMail mail =
        statusReport ? StatusReportMail() : StartEmailMail(tracking_->isChecked());
    OpenUrl(MailtoUrl(mail));
    accept();
}

void ShowSupportRequest(QWidget* parent) {
    Tfqelsupport form(parent);
    form.exec();
}

}  // namespace editor
