// The Goto Line dialog: asks for a line number; the caller moves the caret.
#pragma once

#include <QDialog>

class QLineEdit;

namespace editor {

class TEditorBase;

class TGotoLineForm final : public QDialog {
 public:
    explicit TGotoLineForm(QWidget* owner = nullptr);

    // The number entered (0 while the edit holds none).
    int LineNumber() const;
    // Selects the edit's whole text, so typing replaces the last number.
    void SelectAll();

 protected:
    void showEvent(QShowEvent* event) override;

 private:
    QLineEdit* edit_;
};

// The Goto Line command: the caret goes to column 1 of the entered line, or
// of the last line when the text is shorter (the first for a number below 1).
void GotoLine(TEditorBase& editor, int lineNumber);

}  // namespace editor
