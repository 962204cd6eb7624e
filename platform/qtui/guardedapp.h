// The programs' application object, with the last line of defence of their
// windows: an exception that a slot or an event handler let through reaches
// no further than the event dispatch. It is told in an error box (a reader's
// or writer's text names the file and the reason) and the program goes on
// with the user's pages, where it would otherwise end with them.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <exception>

class QEvent;
class QObject;

namespace platform::ui {

// Tells the exception in an error box through the interface in force. One
// that comes while that box is up is held and told when it closes, in one
// box with the others that came meanwhile; the same text twice is told once
// (again only on standard error), so that a handler that throws each time
// it runs can neither stack up boxes nor bring one back for ever.
void TellEventException(const std::exception_ptr& error);

template <class TBase>
class TGuarded final : public TBase {
 public:
    TGuarded(int& argc, char** argv) : TBase(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return TBase::notify(receiver, event);
        } catch (...) {
            TellEventException(std::current_exception());
            return false;
        }
    }
};

using TGuardedApplication = TGuarded<QApplication>;
// For a run without a display, whose boxes go to standard error.
using TGuardedCoreApplication = TGuarded<QCoreApplication>;

}  // namespace platform::ui
