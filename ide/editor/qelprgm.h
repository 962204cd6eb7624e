// The Device Programmer/Debugger Options window: the two programmer and three
// debugger entries of the Tools menu. Made once at start-up; until its
// entries are built it holds none.
#pragma once

#include <QDialog>

namespace editor {

class Tfqelprgm final : public QDialog {
 public:
    explicit Tfqelprgm(QWidget* parent = nullptr);
};

}  // namespace editor
