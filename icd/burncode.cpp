/*
 * Builds the modal burn-value prompt and runs it. Prompt fills the label and edit field, centres
 * the dialog on its parent and waits. Ok closes it only when BurnCodeAccepts passes the field's
 * text; otherwise the invalid-number box shows and the prompt stays open.
 */
#include "icd/burncode.h"
#include "widgets/qtext.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace icd {

using widgets::QLocal8Bit;

Tburncode::Tburncode(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("burncode");
    setWindowTitle("Download to Taget Prompt");
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(this);
    label_->setObjectName("promptlabel");
    label_->setWordWrap(true);
    layout->addWidget(label_);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("Edit1");
    edit_->setMinimumWidth(260);
    layout->addWidget(edit_);
    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("Button1");
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, [this] { Button1Click(); });
}

bool Tburncode::Prompt(const std::string& text, const std::string& value, std::string& newValue,
                       bool numericOnly) {
    label_->setText(QLocal8Bit(text));
    edit_->setText(QLocal8Bit(value));
    numericOnly_ = numericOnly;
    // Centring needs the parent's geometry; without a parent the dialog keeps its own placement.
    if (parentWidget() != nullptr) move(parentWidget()->geometry().center() - rect().center());
    const bool answered = exec() == QDialog::Accepted;
    // newValue gets the field's text on both outcomes; only the return value tells them apart.
    newValue = edit_->text().toLocal8Bit().toStdString();
    return answered;
}

void Tburncode::Button1Click() {
    // The text goes through the local 8-bit encoding, the same one the field was filled from.
    if (BurnCodeAccepts(edit_->text().toLocal8Bit().toStdString(), numericOnly_))
        accept();
    else
        ShowInvalidBurnCode();
}

}  // namespace icd
