// The Global Defines window, made once at start-up. Until its grid is built
// the defines are switched off.
#pragma once

#include <QDialog>
#include <string>

namespace editor {

class Tfqeldef final : public QDialog {
 public:
    explicit Tfqeldef(QWidget* parent = nullptr);
    // The defines handed to the compiler; empty while they are switched off.
    std::string GlobalDefinesText() const { return {}; }
};

}  // namespace editor
