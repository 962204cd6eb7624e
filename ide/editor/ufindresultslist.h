// The Output window's find list: the results of Find All and Find in Files
// over the find results model; a double-click opens the row's file at its
// line and columns.
#pragma once

#include <QListWidget>

#include "ide/editor/uoutputform_model.h"

namespace editor {

class TFindResultsList final : public QListWidget {
 public:
    explicit TFindResultsList(TFindResultsModel& model, QWidget* parent = nullptr);
    ~TFindResultsList() override;

    TFindResultsModel& Model() { return model_; }
    void AddResult(const std::string& text, const std::string& fileName) {
        model_.AddResult(text, fileName);
    }
    void ClearResults() { model_.ClearResults(); }
    void JumpToResult() { model_.JumpToResult(); }
    int Count() const { return model_.Count(); }

 protected:
    // Anywhere on the list, also below its rows: the jump takes the first
    // row when none is selected.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
    void ShowModel();
    TFindResultsModel& model_;
    bool showing_ = false;
};

}  // namespace editor
