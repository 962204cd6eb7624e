#include "ide/debugger/qeldbgwatch.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace debugger {

Tfqeldbgwatch::Tfqeldbgwatch(QWidget* parent)
    : QDialog(parent),
      watchstring(new QLineEdit),
      variables(new QComboBox),
      defines(new QComboBox),
      BitBtn3(new QToolButton),
      BitBtn4(new QToolButton),
      formatplaces(new QSpinBox),
      BitBtn1(new QPushButton(QStringLiteral("Add Watch"))),
      CancelButton(new QPushButton(QStringLiteral("Cancel"))) {
    setObjectName(QStringLiteral("fqeldbgwatch"));
    setWindowTitle(QStringLiteral("Watch entry"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Expression (in a valid C syntax):")));
    watchstring->setObjectName(QStringLiteral("watchstring"));
    watchstring->setMaxLength(static_cast<int>(kWatchTextMax));
    layout->addWidget(watchstring);
    auto list = [&](const char* caption, QComboBox* box, const char* name, QToolButton* button,
                    const char* buttonName) {
        layout->addWidget(new QLabel(QString::fromUtf8(caption)));
        auto* row = new QHBoxLayout;
        box->setObjectName(QString::fromUtf8(name));
        button->setObjectName(QString::fromUtf8(buttonName));
        button->setArrowType(Qt::UpArrow);
        row->addWidget(box, 1);
        row->addWidget(button);
        layout->addLayout(row);
    };
    list("Variables in scope at cursor location:", variables, "variables", BitBtn3, "BitBtn3");
    list("#defines:", defines, "defines", BitBtn4, "BitBtn4");
    auto* group = new QGroupBox(QStringLiteral("Format"));
    group->setObjectName(QStringLiteral("format"));
    auto* grid = new QGridLayout(group);
    const char* captions[] = {"Decimal",   "Hex",    "Binary",
                              "Character", "String", "Float decimal places:"};
    for (int i = 0; i < 6; ++i) {
        format[i] = new QRadioButton(QString::fromUtf8(captions[i]));
        grid->addWidget(format[i], i % 3, i / 3);
        connect(format[i], &QRadioButton::toggled, this, [this] { formatClick(); });
    }
    formatplaces->setObjectName(QStringLiteral("formatplaces"));
    formatplaces->setRange(0, 9);
    formatplaces->setValue(4);
    grid->addWidget(formatplaces, 3, 1);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    CancelButton->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addWidget(BitBtn1);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    connect(BitBtn3, &QToolButton::clicked, this, [this] {
        ToModel();
        model_.AddVariable();
        FromModel();
    });
    connect(BitBtn4, &QToolButton::clicked, this, [this] {
        ToModel();
        model_.AddDefine();
        FromModel();
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        ToModel();
        // An empty expression takes the word of the last list used.
        model_.Accept();
        FromModel();
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    FromModel();
}

void Tfqeldbgwatch::formatClick() { formatplaces->setVisible(format[wfFloatPlaces]->isChecked()); }

void Tfqeldbgwatch::FromModel() {
    watchstring->setText(QString::fromStdString(model_.Expression));
    auto fill = [](QComboBox* box, const std::vector<std::string>& items, int index) {
        if (box->count() != static_cast<int>(items.size())) {
            box->clear();
            for (const auto& item : items) box->addItem(QString::fromStdString(item));
        }
        box->setCurrentIndex(index);
    };
    fill(variables, model_.Variables, model_.VariableIndex);
    fill(defines, model_.Defines, model_.DefineIndex);
    format[model_.Format]->setChecked(true);
    formatplaces->setValue(model_.Places);
    BitBtn1->setText(QString::fromStdString(model_.OkCaption()));
    formatClick();
}

void Tfqeldbgwatch::ToModel() {
    model_.Expression = watchstring->text().toStdString();
    model_.VariableIndex = variables->currentIndex();
    model_.DefineIndex = defines->currentIndex();
    for (int i = 0; i < 6; ++i)
        if (format[i]->isChecked()) model_.Format = static_cast<TWatchFormat>(i);
    model_.Places = formatplaces->value();
}

}  // namespace debugger
