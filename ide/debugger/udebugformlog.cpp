/*
 * Builds the Break Log dock window and keeps it in step with its TDebugFormLogModel in both
 * directions. Edits to the check box, spin box and expression line are written straight into the
 * model's fields. In the other direction, the model's Changed callback runs ShowModel, which
 * pushes every field back into the controls. The showing_ flag stays raised for the whole of
 * ShowModel, so the signals fired by its setters are not written back into the model. Start and
 * stop go to the dock base class first and then to the model.
 */
#include "ide/debugger/udebugformlog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <filesystem>

#include "platform/ui.h"

namespace debugger {

TDebugFormLog::TDebugFormLog(QWidget* parent, TDbgFormModel& session)
    : TDebugDockForm(parent, QStringLiteral("DebugFormLog"), QStringLiteral("Break Log")),
      log_(session),
      loglbl_(new QLabel(QStringLiteral("Log:"))),
      lgon_(new QCheckBox),
      lgbreak_(new QSpinBox),
      lgexpr_(new QLineEdit),
      results_(new QPlainTextEdit),
      clear_(new QPushButton(QStringLiteral("Clear"))),
      save_(new QPushButton(QStringLiteral("Save"))) {
    auto* contents = new QWidget;
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* top = new QWidget;
    top->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    loglbl_->setObjectName(QStringLiteral("loglbl"));
    lgon_->setObjectName(QStringLiteral("lgon"));
    auto* brklbl = new QLabel(QStringLiteral("Break:"));
    brklbl->setObjectName(QStringLiteral("brklbl"));
    lgbreak_->setObjectName(QStringLiteral("lgbreak"));
    lgbreak_->setRange(1, 1);
    lgexpr_->setObjectName(QStringLiteral("lgexpr"));
    row->addWidget(loglbl_);
    row->addWidget(lgon_);
    row->addWidget(brklbl);
    row->addWidget(lgbreak_);
    row->addWidget(lgexpr_, 1);
    layout->addWidget(top);
    layout->addWidget(new QLabel(QStringLiteral("  Results:")));
    results_->setObjectName(QStringLiteral("lglistbox"));
    results_->setReadOnly(true);
    results_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(results_, 1);
    auto* buttons = new QHBoxLayout;
    clear_->setObjectName(QStringLiteral("clearbut"));
    save_->setObjectName(QStringLiteral("savebut"));
    buttons->addStretch(1);
    buttons->addWidget(clear_);
    buttons->addWidget(save_);
    layout->addLayout(buttons);
    setWidget(contents);

    // Must be assigned before SetBreakCount(0) below, because its Notify is what first fills the
    // controls.
    log_.Changed = [this] { ShowModel(); };
    connect(lgon_, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_) log_.LogOn = on;
    });
    connect(lgbreak_, &QSpinBox::valueChanged, this, [this](int n) {
        if (!showing_) log_.BreakNo = n;
    });
    connect(lgexpr_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!showing_) log_.Expressions = text.toStdString();
    });
    connect(clear_, &QPushButton::clicked, this, [this] { log_.Clear(); });
    connect(save_, &QPushButton::clicked, this, [this] { SaveClick(); });
    // With no breakpoints this disables logging and sets BreakMax to 1. Through Changed it then
    // runs ShowModel once.
    log_.SetBreakCount(0);
}

// Cleared first so that nothing the model does while the window is torn down calls back into
// ShowModel.
TDebugFormLog::~TDebugFormLog() { log_.Changed = nullptr; }

void TDebugFormLog::ShowModel() {
    showing_ = true;
    lgon_->setChecked(log_.LogOn);
    for (QWidget* w : {static_cast<QWidget*>(loglbl_), static_cast<QWidget*>(lgon_),
                       static_cast<QWidget*>(lgbreak_)})
        w->setEnabled(log_.LogEnabled);
    lgexpr_->setEnabled(log_.LogEnabled && log_.ExprEnabled);
    clear_->setEnabled(log_.ExprEnabled);
    save_->setEnabled(log_.ExprEnabled);
    // The maximum is set before the value. With a maximum of 1 and BreakNo 3, setting the value
    // first would clamp it to 1 on screen.
    lgbreak_->setMaximum(log_.BreakMax);
    lgbreak_->setValue(log_.BreakNo);
    lgbreak_->setReadOnly(log_.BreakReadOnly);
    // Compared first so that a refresh does not reset the text, and with it the cursor, while the
    // user is typing.
    if (lgexpr_->text().toStdString() != log_.Expressions)
        lgexpr_->setText(QString::fromStdString(log_.Expressions));
    QStringList lines;
    for (const std::string& l : log_.Lines()) lines << QString::fromStdString(l);
    const QString text = lines.join(QLatin1Char('\n'));
    // Replaced only when the text differs, then scrolled to the end so the newest logged line is
    // visible.
    if (results_->toPlainText() != text) {
        results_->setPlainText(text);
        results_->moveCursor(QTextCursor::End);
    }
    showing_ = false;
}

bool TDebugFormLog::Started() {
    // If the base class fails, the && skips the model's Started, so the results are not cleared.
    // ShowModel runs either way.
    const bool ok = TDebugDockForm::Started() && log_.Started();
    ShowModel();
    return ok;
}

void TDebugFormLog::Stopped() {
    TDebugDockForm::Stopped();
    log_.Stopped();
}

void TDebugFormLog::SaveClick() {
    platform::ui::TFileDialog dialog;
    dialog.Title = "Save BreakLog Output";
    dialog.Filter = "Text File|*.txt|All Files|*.*";
    if (!platform::ui::Ui().SaveFileDialog(dialog) || dialog.FileName.empty()) return;
    std::string file = dialog.FileName;
    // A name without an extension gets .txt: "run1" becomes "run1.txt", while "run1.log" is kept.
    if (std::filesystem::path(file).extension().empty()) file += ".txt";
    // The result is not checked here because Save shows its own message when it fails.
    log_.Save(file);
}

}  // namespace debugger
