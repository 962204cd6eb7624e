// The Documentation Description window of the project tree, made once at
// start-up; until the project tree is built nothing shows it.
#pragma once

#include <QDialog>

namespace shell {

class Tfqelgetdocdesc final : public QDialog {
 public:
    explicit Tfqelgetdocdesc(QWidget* parent = nullptr);
};

}  // namespace shell
