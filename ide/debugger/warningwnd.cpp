/*
 * Builds the modal dialog that shows one warning and returns the user's answer. The constructor
 * stacks a read-only text area, the "Show Warnings" check box and a right-aligned row with
 * Continue and Stop. Continue accepts the dialog and Stop rejects it. Execute fills in the title
 * and text, blocks in exec(), and then reads the reply from how the dialog closed and from the
 * check box.
 */
#include "ide/debugger/warningwnd.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace debugger {

Twarningdlg::Twarningdlg(QWidget* parent)
    : QDialog(parent),
      memo_(new QPlainTextEdit),
      show_(new QCheckBox(QStringLiteral("Show Warnings"))),
      continue_(new QPushButton(QStringLiteral("Continue"))),
      stop_(new QPushButton(QStringLiteral("Stop"))) {
    setObjectName(QStringLiteral("warningdlg"));
    auto* layout = new QVBoxLayout(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    memo_->setFrameShape(QFrame::NoFrame);
    QPalette p = memo_->palette();
    // With no frame and the button colour as its base, the text area blends into the dialog
    // instead of looking like an input field.
    p.setColor(QPalette::Base, palette().color(QPalette::Button));
    memo_->setPalette(p);
    layout->addWidget(memo_, 1);
    show_->setObjectName(QStringLiteral("CheckBox1"));
    // Starts ticked, so a user who does nothing keeps warnings on.
    show_->setChecked(true);
    layout->addWidget(show_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    continue_->setObjectName(QStringLiteral("ContinueButton"));
    // Enter presses Continue.
    continue_->setDefault(true);
    stop_->setObjectName(QStringLiteral("StopButton"));
    buttons->addWidget(continue_);
    buttons->addWidget(stop_);
    layout->addLayout(buttons);
    connect(continue_, &QPushButton::clicked, this, &QDialog::accept);
    connect(stop_, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 220);
}

TWarningReply Twarningdlg::Execute(const std::string& caption, const std::string& text) {
    setWindowTitle(QString::fromStdString(caption));
    memo_->setPlainText(QString::fromStdString(text));
    TWarningReply reply;
    // Only Continue accepts the dialog; Stop, Escape and closing the window all reject it and give
    // false.
    reply.Continue = exec() == QDialog::Accepted;
    // The box is read after exec returns, so its state is whatever the user left, whichever way
    // the dialog closed.
    reply.ShowWarnings = show_->isChecked();
    return reply;
}

}  // namespace debugger
