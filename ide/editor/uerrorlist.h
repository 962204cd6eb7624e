// The Output window's compiler list: a list box of the last compile's
// message rows over the compiler list model. A double-click jumps to the
// row's place in the source.
#pragma once

#include <QListWidget>

#include "ide/editor/uoutputform_model.h"

namespace editor {

class TErrorList final : public QListWidget {
 public:
    explicit TErrorList(TErrorListModel& model, QWidget* parent = nullptr);
    ~TErrorList() override;

    TErrorListModel& Model() { return model_; }
    void AddLine(const std::string& text) { model_.AddLine(text); }
    void ClearLines() { model_.ClearLines(); }
    void JumpToSource() { model_.JumpToSource(); }

 protected:
    // Anywhere on the list, also below its rows: the jump takes the first
    // row when none is selected.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
    void ShowModel();
    TErrorListModel& model_;
    bool showing_ = false;
};

}  // namespace editor
