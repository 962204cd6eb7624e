/*
 * Builds the Firmware Selection dialog (a labelled combo with Ok and Cancel) and keeps it in step
 * with TArchiveSelModel. A pick in the combo feeds the model's SetItemIndex, and the model's
 * ViewChanged refills the combo and sets its selection. ShowModal runs the dialog and reports
 * whether Ok closed it.
 */
#include "icd/archivesel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace icd {

Tarchivesel::Tarchivesel(QWidget* parent) : QDialog(parent) {
    setObjectName("archivesel");
    setWindowTitle("Firmware Selection");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel("Firmware Type", this);
    label->setObjectName("Label1");
    layout->addWidget(label);
    combo_ = new QComboBox(this);
    combo_->setObjectName("ComboBox1");
    combo_->setMinimumWidth(380);
    label->setBuddy(combo_);
    layout->addWidget(combo_);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("Button1");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Button2");
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    // The fixed size constraint holds the dialog at its layout's size, matching the fixed-size
    // window hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // activated fires only on a user's choice, so the index set from ViewChanged does not feed
    // back into the model.
    connect(combo_, &QComboBox::activated, this, [this](int index) { SetItemIndex(index); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool Tarchivesel::ShowModal() { return exec() == QDialog::Accepted; }

void Tarchivesel::ViewChanged() {
    // Blocking signals keeps clear and setCurrentIndex from re-entering the model while the combo
    // is rebuilt.
    const QSignalBlocker block(combo_);
    QStringList wanted;
    for (const auto& d : Descriptions()) wanted << QString::fromStdString(d);
    QStringList shown;
    for (int i = 0; i < combo_->count(); ++i) shown << combo_->itemText(i);
    // The items are replaced only when their texts differ, so a change of selection alone leaves
    // the list untouched.
    if (shown != wanted) {
        combo_->clear();
        combo_->addItems(wanted);
    }
    // An index of -1 (nothing compatible) leaves the combo without a current item.
    combo_->setCurrentIndex(ItemIndex());
}

}  // namespace icd
