/*
 * Builds the Goto Line dialog, a line edit that takes only whole numbers from 0 up with OK and
 * Cancel. The caller reads the number from the dialog and passes it to GotoLine, which clamps it
 * to the text and moves the caret there.
 */
#include "ide/editor/editorgotoline.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "ide/editor/editorbase.h"

namespace editor {

TGotoLineForm::TGotoLineForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
    setWindowTitle("Goto Line");
    auto* label = new QLabel("Goto Line:", this);
    edit_ = new QLineEdit("0", this);
    edit_->setObjectName("LineNumber");
    // The validator refuses a minus sign, so LineNumber is never negative. An emptied edit gives
    // 0, since toInt returns 0 on text it cannot convert.
    edit_->setValidator(new QIntValidator(0, INT_MAX, edit_));
    label->setBuddy(edit_);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("OK");
    ok->setDefault(true);
    auto* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("Cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // The window keeps the size its contents need and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TGotoLineForm::LineNumber() const { return edit_->text().toInt(); }

void TGotoLineForm::SelectAll() { edit_->selectAll(); }

void TGotoLineForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on its owner.
    if (parentWidget() != nullptr) {
        const QRect owner = parentWidget()->frameGeometry();
        // rect() is in local coordinates, so this puts the dialog's centre on the centre of the
        // owner's frame.
        move(owner.center() - rect().center());
    }
}

void GotoLine(TEditorBase& editor, int lineNumber) {
    const int line = std::max(1, std::min(lineNumber, editor.LineCount()));
    editor.SetCaretPos(line, 1);
    editor.EnsureCaretVisible();
}

}  // namespace editor
