// The wizards' code window ("Code"): the code a wizard page generates, in a
// multi-line box.
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;

namespace wizards {

class Tfqelpopup final : public QDialog {
 public:
    explicit Tfqelpopup(QWidget* parent = nullptr);
    QPlainTextEdit* Memo() const { return memo_; }

 private:
    QPlainTextEdit* memo_;
};

// Shows text in a code window, modally; the window goes when it closes.
void show_code_popup(const std::string& text, QWidget* parent = nullptr);

}  // namespace wizards
