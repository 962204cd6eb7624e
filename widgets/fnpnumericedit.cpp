/*
 * Builds a line edit on a TFnpNumericEditModel so that every change of its text goes through the
 * model's rules. Each editing step first Pulls the widget's text, read-only flag, caret and
 * selection into the model, then calls the model, then Pushes the model's text and selection back
 * into the widget. Cut, paste, delete, backspace, printable keys, focus-in and the context menu
 * all follow that order. Copy, select-all and navigation keys stay with the line edit. The user's
 * decimal separator is mapped to the model's separator character, and any other character past
 * ASCII becomes '?'.
 */
#include "widgets/fnpnumericedit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>

namespace fnpnumericedit {

namespace {

// The user's decimal separator when it is one plain character; the model
// works on 8-bit text.
QChar LocaleSeparator() {
    // A separator of several characters or outside ASCII falls back to '.', since the model holds
    // only one 8-bit character.
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point[0].unicode() < 128) return point[0];
    return QLatin1Char('.');
}

bool IsNavigation(int key) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
}

}  // namespace

TFnpNumericEdit::TFnpNumericEdit(QWidget* parent)
    : QLineEdit(parent), model_(LocaleSeparator().toLatin1()), separator_(LocaleSeparator()) {
    // Text reaches the field only through the rules: no input method, drop
    // or undo of the line edit's own.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    // The model's invalid-entry event is forwarded with the widget itself, and only when a handler
    // is set.
    model_.OnInvalidEntry = [this] {
        if (OnInvalidEntry) OnInvalidEntry(*this);
    };
    SetAlignment(TAlignment::Right);
    resize(73, sizeHint().height());
    // Shows the model's starting text straight away.
    Push();
}

// Pulls first, so text the line edit changed on its own is what the model reads.
double TFnpNumericEdit::Value() {
    Pull();
    return model_.Value();
}

void TFnpNumericEdit::SetValue(double v) {
    Pull();
    model_.SetValue(v);
    Push();
}

void TFnpNumericEdit::SetDecimals(int decimals) {
    Pull();
    model_.SetDecimals(decimals);
    Push();
}

void TFnpNumericEdit::SetAlignment(TAlignment a) {
    model_.SetAlignment(a);
    const Qt::Alignment h = a == TAlignment::Left    ? Qt::AlignLeft
                            : a == TAlignment::Right ? Qt::AlignRight
                                                     : Qt::AlignHCenter;
    setAlignment(h | Qt::AlignVCenter);
}

void TFnpNumericEdit::CutToClipboard() {
    Pull();
    const std::string cut = model_.Cut();
    // An empty cut leaves the clipboard as it was.
    if (!cut.empty()) QGuiApplication::clipboard()->setText(QString::fromLatin1(cut));
    Push();
}

void TFnpNumericEdit::PasteFromClipboard() {
    Pull();
    std::string typed;
    // Each clipboard character is mapped one by one: the locale separator becomes the model's
    // separator and non-ASCII becomes '?'. The model then decides what is kept.
    for (QChar c : QGuiApplication::clipboard()->text()) typed += ToModelChar(c);
    model_.Paste(typed);
    Push();
}

void TFnpNumericEdit::keyPressEvent(QKeyEvent* event) {
    // These keys cannot change the text, and a read-only field changes nothing, so they go to the
    // line edit as is. This check runs before the Cut and Paste matches.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll) ||
        IsNavigation(event->key()) || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        CutToClipboard();
    } else if (event->matches(QKeySequence::Paste)) {
        PasteFromClipboard();
    } else if (event->key() == Qt::Key_Delete) {
        Pull();
        model_.KeyDelete();
        Push();
    } else if (event->key() == Qt::Key_Backspace) {
        Pull();
        model_.KeyPress(kBackspace);
        Push();
    } else if (!event->text().isEmpty() && event->text()[0].isPrint()) {
        Pull();
        for (QChar c : event->text()) model_.KeyPress(ToModelChar(c));
        Push();
    } else {
        // Return, Escape and Tab belong to the dialog; any other editing
        // key of the line edit would bypass the rules.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            QLineEdit::keyPressEvent(event);
        else
            event->ignore();
        return;
    }
    // Accepted only after one of the edits above.
    event->accept();
}

void TFnpNumericEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    Pull();
    // Tells the model whether focus arrived by mouse click, then shows whatever text or selection
    // it chose.
    model_.Enter(event->reason() == Qt::MouseFocusReason);
    Push();
}

void TFnpNumericEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    Pull();
    model_.Exit();
}

void TFnpNumericEdit::contextMenuEvent(QContextMenuEvent* event) {
    // Cut and Paste go through the model, while Copy and Select All use the line edit's own
    // commands, which do not change the text.
    QMenu menu(this);
    const bool editable = !isReadOnly();
    menu.addAction(QStringLiteral("Cu&t"), this, [this] { CutToClipboard(); })
        ->setEnabled(editable && hasSelectedText());
    menu.addAction(QStringLiteral("&Copy"), this, [this] { copy(); })
        ->setEnabled(hasSelectedText());
    menu.addAction(QStringLiteral("&Paste"), this, [this] { PasteFromClipboard(); })
        ->setEnabled(editable && !QGuiApplication::clipboard()->text().isEmpty());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Select &All"), this, [this] { selectAll(); });
    menu.exec(event->globalPos());
}

void TFnpNumericEdit::Pull() {
    // toLatin1 turns characters outside Latin-1 into '?'. The model's text is replaced only when
    // it differs.
    const std::string shown = text().toLatin1().toStdString();
    if (shown != model_.Text()) model_.SetText(shown);
    model_.SetReadOnly(isReadOnly());
    // With no selection, the caret position is sent as a selection of length 0.
    if (hasSelectedText())
        model_.SetSelection(selectionStart(), selectionLength());
    else
        model_.SetSelection(cursorPosition(), 0);
}

void TFnpNumericEdit::Push() {
    const QString text = QString::fromLatin1(model_.Text());
    // setText runs only when the text differs; the selection or caret is always set afterwards.
    if (text != this->text()) setText(text);
    if (model_.SelLength() > 0)
        setSelection(model_.SelStart(), model_.SelLength());
    else
        setCursorPosition(model_.SelStart());
}

char TFnpNumericEdit::ToModelChar(QChar c) const {
    if (c == separator_) return model_.Separator();
    // Anything past plain ASCII is no key of a number.
    return c.unicode() < 128 ? static_cast<char>(c.unicode()) : '?';
}

}  // namespace fnpnumericedit
