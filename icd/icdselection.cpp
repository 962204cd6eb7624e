#include "icd/icdselection.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace icd {

Ticdselection::Ticdselection(QWidget* parent) : QDialog(parent) {
    setObjectName("icdselection");
    setWindowTitle("ICD Selection");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    QString text;
    for (size_t i = 0; i < kIcdSelectionWarning.size(); ++i)
        text += (i ? "\n" : "") + QString::fromStdString(kIcdSelectionWarning[i]);
    auto* warning = new QLabel(text, this);
    warning->setObjectName("Label1");
    QFont bold = warning->font();
    bold.setBold(true);
    warning->setFont(bold);
    QPalette red = warning->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    warning->setPalette(red);
    layout->addWidget(warning);

    auto* group = new QGroupBox("ICD Types", this);
    group->setObjectName("RadioGroup1");
    auto* items = new QVBoxLayout(group);
    types_ = new QButtonGroup(this);
    for (size_t i = 0; i < kIcdTypes.size(); ++i) {
        auto* item = new QRadioButton(QString::fromStdString(kIcdTypes[i]), group);
        item->setObjectName(QString("RadioGroup1Item%1").arg(i));
        items->addWidget(item);
        types_->addButton(item, static_cast<int>(i));
    }
    layout->addWidget(group);

    auto* row = new QHBoxLayout;
    auto* goOn = new QPushButton("Continue", this);
    goOn->setObjectName("Button1");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Button2");
    cancel->setDefault(true);
    row->addStretch();
    row->addWidget(goOn);
    row->addWidget(cancel);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(types_, &QButtonGroup::idClicked, this, [this](int id) { SetItemIndex(id); });
    connect(goOn, &QPushButton::clicked, this, [this] {
        if (Button1Click()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool Ticdselection::ShowModal() { return exec() == QDialog::Accepted; }

void Ticdselection::ViewChanged() {
    types_->setExclusive(false);
    for (QAbstractButton* b : types_->buttons()) {
        const QSignalBlocker block(b);
        b->setChecked(types_->id(b) == ItemIndex());
    }
    types_->setExclusive(true);
}

}  // namespace icd
