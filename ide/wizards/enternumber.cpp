/*
 * Builds the fixed-size Enter Number dialog, with a centred prompt, a numeric field and an OK
 * button that accepts. enter_number runs it modally and turns the field's value into an int.
 */
#include "ide/wizards/enternumber.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <climits>
#include <cmath>

#include "widgets/fnpnumericedit.h"

namespace wizards {

TFenternumber::TFenternumber(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Fenternumber"));
    setWindowTitle(QStringLiteral("Enter Number"));
    setFixedSize(212, 145);
    prompt_ = new QLabel(QStringLiteral("Prompt:"), this);
    prompt_->setObjectName(QStringLiteral("prompt"));
    prompt_->setAlignment(Qt::AlignCenter);
    prompt_->setGeometry(8, 16, 196, 20);
    number_ = new fnpnumericedit::TFnpNumericEdit(this);
    number_->setObjectName(QStringLiteral("number"));
    number_->move(69, 52);
    bitBtn1_ = new QPushButton(QStringLiteral("OK"), this);
    bitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    bitBtn1_->setDefault(true);
    bitBtn1_->setGeometry(68, 100, 75, 25);
    connect(bitBtn1_, &QPushButton::clicked, this, &QDialog::accept);
}

int enter_number(const std::string& prompt, QWidget* parent) {
    TFenternumber dialog(parent);
    dialog.Prompt()->setText(QString::fromStdString(prompt));
    // Zero decimals asks the field for whole numbers; the value is still rounded below.
    dialog.Number()->SetDecimals(0);
    dialog.exec();
    // The field holds a number whatever closed the dialog.
    const double value = std::nearbyint(dialog.Number()->Value());
    // Clamping before the cast keeps an out-of-range double from the int conversion: 3e9 returns
    // INT_MAX. Under the default rounding mode nearbyint gives 2 for 2.5 and 4 for 3.5.
    return static_cast<int>(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

}  // namespace wizards
