/*
 * Builds the Replace dialog's widgets and wires them to a TQelEditModel. Each edit of the find or
 * replace field copies that text into the model's replaceFindText or replaceWithText. Find Next
 * asks the model for the next match of the find text, and Replace and Replace All pass both texts
 * with the direction and case choices. Open fills the find field when given a text and brings the
 * dialog forward. Text crosses between Qt and the model as Latin-1.
 */
#include "ide/shell/qelreplace.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ide/shell/qelmain_edit_model.h"

namespace shell {

namespace {
// Latin-1 matches the fromLatin1 in Open, so a text the model hands over comes back unchanged.
std::string Text(const QLineEdit* edit) { return edit->text().toLatin1().toStdString(); }
}  // namespace

TReplaceDialog::TReplaceDialog(TQelEditModel& edit, QWidget* parent)
    : QDialog(parent), edit_(edit) {
    setObjectName(QStringLiteral("ReplaceDialog"));
    setWindowTitle(QStringLiteral("Replace"));
    find_ = new QLineEdit(this);
    with_ = new QLineEdit(this);
    matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);
    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    up_ = new QRadioButton(QStringLiteral("&Up"), direction);
    down_ = new QRadioButton(QStringLiteral("&Down"), direction);
    // Down starts checked, so a search goes forward until Up is picked; as siblings in one group
    // box the two buttons exclude each other.
    down_->setChecked(true);
    auto* dirLayout = new QHBoxLayout(direction);
    dirLayout->addWidget(up_);
    dirLayout->addWidget(down_);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Fi&nd what:"), find_);
    fields->addRow(QStringLiteral("Re&place with:"), with_);
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    auto* options = new QHBoxLayout;
    options->addWidget(matchCase_);
    options->addWidget(direction);
    left->addLayout(options);
    left->addStretch();

    findNext_ = new QPushButton(QStringLiteral("&Find Next"), this);
    // As the default button, Enter in either field runs Find Next.
    findNext_->setDefault(true);
    replace_ = new QPushButton(QStringLiteral("&Replace"), this);
    replaceAll_ = new QPushButton(QStringLiteral("Replace &All"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QVBoxLayout;
    for (auto* b : {findNext_, replace_, replaceAll_, cancel}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    // Stretch 1 gives the left column all extra width; the button column keeps its size.
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // Find Next repeats a replace with the texts as they stand.
    connect(find_, &QLineEdit::textChanged, this, [this] { edit_.replaceFindText = Text(find_); });
    connect(with_, &QLineEdit::textChanged, this, [this] { edit_.replaceWithText = Text(with_); });
    connect(findNext_, &QPushButton::clicked, this,
            [this] { edit_.ReplaceDialogFindNext(Text(find_)); });
    connect(replace_, &QPushButton::clicked, this, [this] { Replace(false); });
    connect(replaceAll_, &QPushButton::clicked, this, [this] { Replace(true); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TReplaceDialog::Open(const std::string& findText) {
    // An empty text keeps whatever the field already holds, so reopening shows the last search.
    if (!findText.empty())
        find_->setText(QString::fromLatin1(findText.data(), static_cast<int>(findText.size())));
    show();
    raise();
    activateWindow();
    find_->setFocus();
    // With the whole text selected, typing replaces it at once.
    find_->selectAll();
}

void TReplaceDialog::Replace(bool all) {
    // Only up_ is read for the direction: with the pair exclusive, unchecked means down.
    edit_.ReplaceDialogReplace(Text(find_), Text(with_), up_->isChecked(), matchCase_->isChecked(),
                               all);
}

}  // namespace shell
