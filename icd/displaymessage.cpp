#include "icd/displaymessage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/qtui/titlefit.h"
#include "widgets/screenplace.h"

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
    // A longer text (a step of the connection) widens the notice; its
    // title (with the program's name after it) is never cut.
    platform::ui::FitTitle(*this);
    adjustSize();
    Centre();
    show();
    QCoreApplication::processEvents();
}

void Tdisplaymessage::HideNotice() { hide(); }

void Tdisplaymessage::Centre() {
    // The parent while it is shown; before the main window is, the screen
    // (a hidden parent has no place of its own yet).
    const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    QRect area;
    if (owner != nullptr && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen* s = owner != nullptr ? owner->screen() : screen())
        area = s->availableGeometry();
    if (area.isEmpty()) return;
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    widgets::PlaceFrame(*this, frame.topLeft());
}

}  // namespace icd
