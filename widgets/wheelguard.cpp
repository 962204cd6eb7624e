#include "widgets/wheelguard.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>

namespace widgets {

namespace {

QAbstractScrollArea* SheetOf(const QWidget& control) {
    for (QWidget* w = control.parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<QAbstractScrollArea*>(w)) return sheet;
        if (w->isWindow()) break;
    }
    return nullptr;
}

class TWheelToSheet final : public QObject {
 public:
    explicit TWheelToSheet(QWidget& control) : QObject(&control) {
        control.installEventFilter(this);
    }

 protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel || !watched->isWidgetType()) return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        QAbstractScrollArea* sheet = SheetOf(*static_cast<QWidget*>(watched));
        if (sheet == nullptr) {
            // Not the control's: Qt offers it to the parents.
            wheel->ignore();
            return true;
        }
        QWidget* viewport = sheet->viewport();
        QWheelEvent scroll(viewport->mapFromGlobal(wheel->globalPosition()),
                           wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                           wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                           wheel->source());
        QCoreApplication::sendEvent(viewport, &scroll);
        // Taken here, so that it is not offered to the parents a second time.
        wheel->accept();
        return true;
    }
};

}  // namespace

void LeaveWheelToSheet(QWidget& control) {
    // A wheel over a control that takes wheel focus would focus it, and the
    // arrow keys would then change it unasked.
    if (control.focusPolicy() == Qt::WheelFocus) control.setFocusPolicy(Qt::StrongFocus);
    new TWheelToSheet(control);
}

}  // namespace widgets
