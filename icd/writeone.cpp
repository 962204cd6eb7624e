/*
 * Lays out the Write One Word dialog and ties it to TWriteOneModel. The Write button hands the raw
 * text of both boxes to WriteClick. The model's WriteEnabledChanged callback turns the button off
 * and on around each write.
 */
#include "icd/writeone.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "icd/xmessagebox.h"
#include "platform/qtui/titlefit.h"
#include "platform/ui.h"

namespace icd {

TWriteOne::TWriteOne(TAdvancedCtrlModel& window, QWidget* parent)
    : QDialog(parent), TWriteOneModel(window) {
    setObjectName("WriteOne");
    setWindowTitle("Write One Word");
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    addressbox_ = new QLineEdit(this);
    addressbox_->setObjectName("addressbox");
    valuebox_ = new QLineEdit(this);
    valuebox_->setObjectName("valuebox");
    form->addRow("Address (Hex)", addressbox_);
    form->addRow("Value (Hex)", valuebox_);
    layout->addLayout(form);
    write_ = new QPushButton("Write", this);
    write_->setObjectName("Button1");
    write_->setDefault(true);
    layout->addWidget(write_, 0, Qt::AlignHCenter);
    connect(write_, &QPushButton::clicked, this, [this] { Button1Click(); });
    addressbox_->setFocus();
    platform::ui::FitTitle(*this);
}

void TWriteOne::Button1Click() {
    // Only a text that is no hex number is caught here and shown as an error box; the dialog stays
    // open so the user can correct the text.
    try {
        WriteClick(addressbox_->text().toStdString(), valuebox_->text().toStdString());
    } catch (const EHexConversion& e) {
        platform::ui::Ui().MessageBox(e.what(), kApplicationTitle, platform::ui::TBoxKind::Error);
    }
}

// Follows the model's flag, which is false while a write runs and true again after it.
void TWriteOne::WriteEnabledChanged() { write_->setEnabled(WriteEnabled()); }

}  // namespace icd
