#include "platform/qtui/qtui.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

#include "platform/pump/qelpump.h"

namespace platform::ui {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QMessageBox::Icon IconOf(TBoxKind kind) {
    switch (kind) {
        case TBoxKind::Information:
            return QMessageBox::Information;
        case TBoxKind::Warning:
            return QMessageBox::Warning;
        case TBoxKind::Error:
            return QMessageBox::Critical;
        case TBoxKind::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

void ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace

QWidget* TQtUi::Parent() const {
    return parent_ != nullptr ? parent_ : QApplication::activeWindow();
}

int TQtUi::QueryBox(const std::string& text, const std::string& caption, int buttons,
                    TBoxKind kind) {
    QMessageBox::StandardButtons set;
    switch (ButtonSetFor(buttons)) {
        case TButtonSet::OK:
            set = QMessageBox::Ok;
            break;
        case TButtonSet::OKCancel:
            set = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case TButtonSet::YesNoCancel:
            set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        case TButtonSet::YesNo:
            set = QMessageBox::Yes | QMessageBox::No;
            break;
    }
    QMessageBox box(IconOf(kind), Q(caption), Q(text), set, Parent());
    switch (box.exec()) {
        case QMessageBox::Ok:
            return qrOK;
        case QMessageBox::Cancel:
            return qrCancel;
        case QMessageBox::No:
            return qrNo;
        case QMessageBox::Yes:
            return qrYes;
        default:
            return qrOther;
    }
}

void TQtUi::MessageBox(const std::string& text, const std::string& caption, TBoxKind kind) {
    QMessageBox box(IconOf(kind), Q(caption), Q(text), QMessageBox::Ok, Parent());
    box.exec();
}

bool TQtUi::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    bool ok = false;
    QString answer =
        QInputDialog::getText(Parent(), Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
    if (ok) value = answer.toStdString();
    return ok;
}

void RegisterQtMessagePump() { qel_pump_register(&ProcessEvents); }

}  // namespace platform::ui
