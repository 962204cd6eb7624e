// The File Formats window (compiler output options and file associations),
// made hidden at start-up; until its options are built it holds none.
#pragma once

#include <QDialog>

namespace shell {

class Tpreferences final : public QDialog {
 public:
    explicit Tpreferences(QWidget* parent = nullptr);
};

}  // namespace shell
