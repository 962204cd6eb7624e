#include "icd/displaymessage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace icd {

Tdisplaymessage::Tdisplaymessage(QWidget* parent) : QDialog(parent) {
    setObjectName("displaymessage");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(this);
    label_->setObjectName("Label1");
    label_->setAlignment(Qt::AlignCenter);
    label_->setMinimumWidth(280);
    layout->addWidget(label_);
}

void Tdisplaymessage::ShowNotice(const std::string& caption, const std::string& text) {
    setWindowTitle(QString::fromLocal8Bit(caption.data(), qsizetype(caption.size())));
    label_->setText(QString::fromLocal8Bit(text.data(), qsizetype(text.size())));
    // A longer text (a step of the connection) widens the notice.
    adjustSize();
    show();
    QCoreApplication::processEvents();
}

void Tdisplaymessage::HideNotice() { hide(); }

}  // namespace icd
