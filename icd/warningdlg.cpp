/*
 * Builds the warning dialog and runs it once for each warning. Execute loads the caller's Show
 * Warnings flag into the box, shows the text under the given caption, and waits for Continue
 * (accept) or Stop (reject). It then writes the box's final state back through showWarnings.
 * Unchecking the box by hand first asks ConfirmDisableWarnings, and the box is checked again when
 * that answer is no.
 */
#include "icd/warningdlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qtui/titlefit.h"
#include "widgets/qtext.h"

namespace icd {

using widgets::QLocal8Bit;

Twarningdlg::Twarningdlg(QWidget* parent) : QDialog(parent) {
    setObjectName("warningdlg");
    resize(420, 220);
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName("warningtext");
    text_->setReadOnly(true);
    text_->setFrameShape(QFrame::NoFrame);
    // Read like a label, not an edit field.
    text_->setBackgroundRole(QPalette::Window);
    text_->viewport()->setAutoFillBackground(false);
    layout->addWidget(text_);
    showWarnings_ = new QCheckBox("Show Warnings", this);
    showWarnings_->setObjectName("showwarnings");
    // Checked to start with, but Execute sets it from the caller's flag before every showing.
    showWarnings_->setChecked(true);
    layout->addWidget(showWarnings_);
    auto* buttons = new QHBoxLayout;
    auto* goOn = new QPushButton("Continue", this);
    goOn->setObjectName("continuebutton");
    // As the default button, Enter continues.
    goOn->setDefault(true);
    auto* stop = new QPushButton("Stop", this);
    stop->setObjectName("stopbutton");
    buttons->addStretch();
    buttons->addWidget(goOn);
    buttons->addWidget(stop);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(goOn, &QPushButton::clicked, this, &QDialog::accept);
    connect(stop, &QPushButton::clicked, this, &QDialog::reject);
    connect(showWarnings_, &QCheckBox::toggled, this, [this](bool checked) {
        // Checking the box again here fires toggled(true), which fails the !checked test, so the
        // user is not asked a second time.
        if (!checked && !ConfirmDisableWarnings()) showWarnings_->setChecked(true);
    });
}

bool Twarningdlg::Execute(const std::string& text, const std::string& caption, bool& showWarnings) {
    {
        // Setting the box is no user's unchecking: nothing to confirm.
        const QSignalBlocker quiet(showWarnings_);
        showWarnings_->setChecked(showWarnings);
    }
    setWindowTitle(QLocal8Bit(caption));
    // Runs after the title is set, so it works on the new caption.
    platform::ui::FitTitle(*this);
    text_->setPlainText(QLocal8Bit(text));
    const bool goOn = exec() == QDialog::Accepted;
    // The box's state is handed back whether the user continued, stopped or closed the window.
    showWarnings = showWarnings_->isChecked();
    return goOn;
}

}  // namespace icd
