#include "ide/editor/source.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace editor {

namespace {

QCheckBox* Check(QWidget* parent, const char* caption, const char* name, bool checked) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

}  // namespace

Tfsource::Tfsource(TSourceFormatSite& site, QWidget* parent) : QDialog(parent), site_(site) {
    setObjectName(QStringLiteral("fsource"));
    setWindowTitle(QStringLiteral("Format Source Code"));
    auto* layout = new QVBoxLayout(this);
    chkUpperCase_ = Check(this, "Key Words in Upper Case", "chkUpperCase", true);
    chkBlankLines_ = Check(this, "Add blank lines between blocks", "chkBlankLines", true);
    chkSplit_ = Check(this, "Split long lines", "chkSplitLines", false);
    chkTrailBrace_ = Check(this, "Trail brace at end of line", "chkTrailBrace", false);
    for (QCheckBox* box : {chkUpperCase_, chkBlankLines_, chkSplit_, chkTrailBrace_})
        layout->addWidget(box);
    auto* spaces = new QGroupBox(QStringLiteral("Spaces"), this);
    spaces->setObjectName(QStringLiteral("grpSpaces"));
    auto* inner = new QVBoxLayout(spaces);
    chkInParentheses_ = Check(spaces, "In Parentheses", "chkInParentheses", false);
    chkOutOfParentheses_ = Check(spaces, "Out of Parentheses", "chkOutOfParentheses", true);
    chkComma_ = Check(spaces, "Coma", "chkComa", true);
    chkSemicolon_ = Check(spaces, "Semicolon", "chkSemicolon", true);
    chkOperators_ = Check(spaces, "Operators (+, -, *. /. =, <, >)", "chkOperators", true);
    chkAndOr_ = Check(spaces, "And/Or Sign", "chkAndOr", false);
    chkBraces_ = Check(spaces, "Braces", "chkBraces", false);
    for (QCheckBox* box : {chkInParentheses_, chkOutOfParentheses_, chkComma_, chkSemicolon_,
                           chkOperators_, chkAndOr_, chkBraces_})
        inner->addWidget(box);
    layout->addWidget(spaces);
    chkBraces_->setEnabled(false);
    connect(chkTrailBrace_, &QCheckBox::toggled, chkBraces_, &QWidget::setEnabled);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TSourceFormatOptions Tfsource::Options() const {
    TSourceFormatOptions o;
    o.UpperCaseKeywords = chkUpperCase_->isChecked();
    o.BlankLines = chkBlankLines_->isChecked();
    o.SplitLongLines = chkSplit_->isChecked();
    o.TrailBrace = chkTrailBrace_->isChecked();
    o.InParentheses = chkInParentheses_->isChecked();
    o.OutOfParentheses = chkOutOfParentheses_->isChecked();
    o.Comma = chkComma_->isChecked();
    o.Semicolon = chkSemicolon_->isChecked();
    o.Operators = chkOperators_->isChecked();
    o.AndOr = chkAndOr_->isChecked();
    o.Braces = chkBraces_->isEnabled() && chkBraces_->isChecked();
    return o;
}

void Tfsource::accept() {
    FormatActivePage(site_, Options());
    QDialog::accept();
}

}  // namespace editor
