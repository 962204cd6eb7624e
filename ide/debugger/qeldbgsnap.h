// The snapshot options window of the debugger, made once at start-up; until
// snapshots are built it offers nothing.
#pragma once

#include <QDialog>

namespace debugger {

class Tfqeldbgsnap final : public QDialog {
 public:
    explicit Tfqeldbgsnap(QWidget* parent = nullptr);
};

}  // namespace debugger
