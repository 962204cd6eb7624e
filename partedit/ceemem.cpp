/*
 * Sets up the Memory Device dialog and runs it modally over a TMemoryEditModel. The dialog holds a
 * bold blue name label, the property sheet view and an OK button. EditMemoryDevice loads the
 * record into the model, shows the model's sheet in the view and runs the dialog. OK asks the
 * model to save and closes only when that succeeds, so Load must run before the dialog is shown.
 */
#include "partedit/ceemem.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "partedit/cegrid.h"
#include "widgets/screenplace.h"

namespace partedit {

Tfceemem::Tfceemem(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Memory Device");
    deviceName_ = new QLabel;
    deviceName_->setObjectName("device_name");
    deviceName_->setAlignment(Qt::AlignCenter);
    QFont big = deviceName_->font();
    big.setPointSize(16);
    big.setBold(true);
    deviceName_->setFont(big);
    deviceName_->setStyleSheet("color: blue");

    grid_ = new cegrid::TInspectorView;
    grid_->setObjectName("Grid1");
    grid_->SetColumnWidths(141, 127);
    grid_->setMinimumWidth(141 + 127 + 4);

    ok_ = new QPushButton("OK");
    ok_->setObjectName("OKBtn");
    // Not auto-default, so pressing Enter in a sheet editor does not press OK and save.
    ok_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, [this] {
        // A write that fails keeps the form open with the edits.
        if (model_.Save()) accept();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(deviceName_);
    layout->addWidget(grid_, 1);
    layout->addWidget(ok_, 0, Qt::AlignRight);
    resize(300, 330);
}

Tfceemem::~Tfceemem() = default;

bool Tfceemem::EditMemoryDevice(const std::string& name, std::string& resultName) {
    // Set first, so a failed load or a cancel still hands back the name that was asked for.
    resultName = name;
    if (!model_.Load(name)) return false;
    deviceName_->setText(QString::fromStdString(model_.Name()));
    grid_->Show(&model_.Grid());
    ok_->setFocus();
    widgets::FitToScreen(*this);
    if (exec() != QDialog::Accepted) return false;
    // Taken from the record as saved, which holds the sheet's values.
    resultName = model_.Record().Name();
    return true;
}

}  // namespace partedit
