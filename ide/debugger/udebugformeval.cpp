/*
 * Builds the Eval and RTOS Tasks dock forms as Qt faces over their models. Eval keeps model and
 * widgets in step both ways: edits and the check box write model fields, and the model's OnChanged
 * writes Result, Expression and the check box back to the widgets. Tasks redraws through Show
 * whenever its model reports a change, and a new combo box selection asks the model to read that
 * task's block. The filling_ flag keeps Show's own combo updates from starting that read.
 */
#include "ide/debugger/udebugformeval.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace debugger {

TDebugFormEval::TDebugFormEval(QWidget* parent, TDbgFormModel& session)
    : TDebugDockForm(parent, QStringLiteral("DebugFormEval"), QStringLiteral("Eval")),
      evalbx(new QGroupBox),
      eexpr(new QLineEdit),
      evalue(new QPlainTextEdit),
      evalbut(new QPushButton(QStringLiteral("Eval"))),
      esideeffects(new QCheckBox(QStringLiteral("Keep side effects"))),
      model_(session) {
    auto* contents = new QWidget;
    auto* outer = new QVBoxLayout(contents);
    outer->setContentsMargins(2, 2, 2, 2);
    evalbx->setObjectName(QStringLiteral("evalbx"));
    auto* layout = new QVBoxLayout(evalbx);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Expression:")));
    eexpr->setObjectName(QStringLiteral("eexpr"));
    row->addWidget(eexpr, 1);
    evalbut->setObjectName(QStringLiteral("evalbut"));
    evalbut->setDefault(true);
    row->addWidget(evalbut);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Result:")));
    evalue->setObjectName(QStringLiteral("evalue"));
    evalue->setReadOnly(true);
    layout->addWidget(evalue, 1);
    esideeffects->setObjectName(QStringLiteral("esideeffects"));
    esideeffects->setToolTip(
        QStringLiteral("Write the changes in memory to the target chip after evaluating the "
                       "expression"));
    layout->addWidget(esideeffects);
    outer->addWidget(evalbx);
    setWidget(contents);
    // Runs after a successful evaluation and after loading settings. setText does not emit
    // textEdited, so this does not feed back into the model.
    model_.OnChanged = [this] {
        evalue->setPlainText(QString::fromStdString(model_.Result));
        eexpr->setText(QString::fromStdString(model_.Expression));
        esideeffects->setChecked(model_.KeepSideEffects);
    };
    connect(evalbut, &QPushButton::clicked, this, [this] { Evaluate(); });
    // The form's default button: Enter in the expression evaluates.
    connect(eexpr, &QLineEdit::returnPressed, this, [this] { Evaluate(); });
    // textEdited fires only for the user's typing, not for text set from the model.
    connect(eexpr, &QLineEdit::textEdited, this,
            [this](const QString& t) { model_.Expression = t.toStdString(); });
    connect(esideeffects, &QCheckBox::toggled, this,
            [this](bool on) { model_.KeepSideEffects = on; });
    EnableControls(false);
}

void TDebugFormEval::Evaluate() {
    // The widgets are copied into the model first, because the model's Evaluate reads only its own
    // fields.
    model_.Expression = eexpr->text().toStdString();
    model_.KeepSideEffects = esideeffects->isChecked();
    model_.Evaluate();
}

bool TDebugFormEval::LoadSettings(const platform::TIniFile& ini) {
    model_.LoadSettings(ini);
    return true;
}

bool TDebugFormEval::SaveSettings(platform::TIniFile& ini) {
    // Copies the current widget state in, so the settings hold what is on screen even when nothing
    // was evaluated.
    model_.Expression = eexpr->text().toStdString();
    model_.KeepSideEffects = esideeffects->isChecked();
    model_.SaveSettings(ini);
    return true;
}

TDebugFormTasks::TDebugFormTasks(QWidget* parent, TDbgFormModel& session)
    : TDebugDockForm(parent, QStringLiteral("DebugFormTasks"), QStringLiteral("RTOS Tasks")),
      taskselection(new QComboBox),
      ctasklbl(new QLabel(QStringLiteral("Current"))),
      ctaskvlbl(new QLabel),
      tasktext(new QPlainTextEdit),
      model_(session) {
    auto* contents = new QWidget;
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* row = new QHBoxLayout;
    taskselection->setObjectName(QStringLiteral("taskselection"));
    ctasklbl->setObjectName(QStringLiteral("ctasklbl"));
    ctaskvlbl->setObjectName(QStringLiteral("ctaskvlbl"));
    row->addWidget(taskselection, 1);
    row->addWidget(ctasklbl);
    row->addWidget(ctaskvlbl);
    layout->addLayout(row);
    tasktext->setObjectName(QStringLiteral("tasktext"));
    tasktext->setReadOnly(true);
    // Uses Lucida Console where it exists; otherwise the style hint picks any monospace font.
    QFont font(QStringLiteral("Lucida Console"), 8);
    font.setStyleHint(QFont::Monospace);
    tasktext->setFont(font);
    layout->addWidget(tasktext, 1);
    setWidget(contents);
    model_.OnChanged = [this] { Show(); };
    connect(taskselection, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Show's clear, addItem and setCurrentIndex all emit this signal. Without the flag, each
        // would read the task block and report a change, which calls Show again.
        if (filling_) return;
        model_.Selected = index;
        model_.TaskSelectionChange();
    });
    EnableControls(false);
}

void TDebugFormTasks::Show() {
    filling_ = true;
    // The list is rebuilt only when the item count differs; a list of the same length keeps its
    // items.
    if (taskselection->count() != static_cast<int>(model_.Items.size())) {
        taskselection->clear();
        for (const auto& item : model_.Items) taskselection->addItem(QString::fromStdString(item));
    }
    // A Selected of -1 leaves the combo box with no selection.
    taskselection->setCurrentIndex(model_.Selected);
    filling_ = false;
    taskselection->setVisible(model_.ListVisible);
    ctasklbl->setVisible(model_.ListVisible);
    ctaskvlbl->setVisible(model_.ListVisible);
    ctaskvlbl->setText(QString::fromStdString(model_.Current));
    QString text = QString::fromStdString(model_.Text);
    // BlockText ends its lines with CR LF; each one becomes a single LF for the text view.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    tasktext->setPlainText(text);
}

bool TDebugFormTasks::Started() {
    // The model fills the list and selects the first task before the base form starts.
    model_.Started();
    return TDebugDockForm::Started();
}

}  // namespace debugger
