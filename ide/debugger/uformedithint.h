// The mouse-over hint window of the debugger, made once at start-up. Until
// the mouse-over evaluation is built it is never shown.
#pragma once

#include <QFrame>

namespace debugger {

class TFormEditHint final : public QFrame {
 public:
    explicit TFormEditHint(QWidget* parent = nullptr);
};

}  // namespace debugger
