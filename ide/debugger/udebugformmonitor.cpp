/*
 * Shows the Monitor model's text in a black terminal-style editor and routes the user's typing.
 * Keys go to the model first through TMonitorEdit, and only the keys it refuses are edited
 * locally. Local edits are copied back with SetText. The model's OnChanged runs ShowText to update
 * the editor, and the showing_ flag stops that update from being copied back.
 */
#include "ide/debugger/udebugformmonitor.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include "ide/debugger/udbgform_model.h"

namespace debugger {

TMonitorEdit::TMonitorEdit(TDebugFormMonitorModel& model) : model_(model) {}

void TMonitorEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Only one-character keys in the Latin-1 range are offered to the target. Keys with no text,
    // such as arrows, and wider characters are always handled as local editing.
    if (text.size() == 1 && text[0].unicode() < 256 &&
        model_.KeyPress(static_cast<uint8_t>(text[0].unicode())))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

TDebugFormMonitor::TDebugFormMonitor(QWidget* parent, TDbgFormModel& session)
    : TDebugDockForm(parent, QStringLiteral("DebugFormMonitor"), QStringLiteral("Monitor")),
      model_(session),
      editor_(new TMonitorEdit(model_)) {
    editor_->setObjectName(QStringLiteral("OvcTextFileEditor1"));
    editor_->setUndoRedoEnabled(false);
    editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    editor_->document()->setDocumentMargin(5);
    QPalette p = editor_->palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Text, Qt::white);
    editor_->setPalette(p);
    SetFontSize(session.Configure().MonitorFontSize);
    setWidget(editor_);
    model_.OnChanged = [this] { ShowText(); };
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_) model_.SetText(editor_->toPlainText().toStdString());
    });
    EnableControls(false);
}

TDebugFormMonitor::~TDebugFormMonitor() { model_.OnChanged = nullptr; }

void TDebugFormMonitor::SetFontSize(int size) {
    QFont font(QStringLiteral("Terminal"), size);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    editor_->setFont(font);
    // A block caret.
    editor_->setCursorWidth(QFontMetrics(font).horizontalAdvance(QLatin1Char('M')));
}

void TDebugFormMonitor::ShowText() {
    // Read as Latin-1 so that each byte of the model's text becomes exactly one character, and
    // lengths compare directly.
    const QString text =
        QString::fromLatin1(model_.Text().data(), static_cast<qsizetype>(model_.Text().size()));
    if (editor_->toPlainText() == text) return;
    showing_ = true;
    const QString shown = editor_->toPlainText();
    // When the new text only extends what is shown, just the tail is inserted, so output arriving
    // a byte at a time does not rebuild the document. Anything else, including an empty editor,
    // replaces the whole text.
    if (text.startsWith(shown) && !shown.isEmpty()) {
        QTextCursor end(editor_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text.mid(shown.size()));
    } else {
        editor_->setPlainText(text);
    }
    editor_->moveCursor(QTextCursor::End);
    showing_ = false;
}

bool TDebugFormMonitor::Started() {
    // The model connects the target output first. If that fails, the dock base class is not
    // started.
    if (!model_.Started()) return false;
    return TDebugDockForm::Started();
}

}  // namespace debugger
