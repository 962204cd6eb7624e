// The About window: the product's name, "IDE" and the version, with an OK
// button; made once at start-up and shown modally from the Help menu.
#pragma once

#include <QDialog>

namespace shell {

class Tfqelabout final : public QDialog {
 public:
    explicit Tfqelabout(QWidget* parent = nullptr);
};

}  // namespace shell
