// The inspector view of a property sheet (cegrid_model.h): a tree of the
// groups and their items, each value with an editor of its kind always open
// in the second column, writing into the sheet as the user edits. The wheel
// scrolls the sheet: a value changes only when the user works its editor.
#pragma once

#include <QTreeWidget>
#include <functional>
#include <map>
#include <string>

#include "partedit/cegrid_model.h"

namespace cegrid {

class TInspectorView final : public QTreeWidget {
 public:
    explicit TInspectorView(QWidget* parent = nullptr);

    // Shows grid (not owned) afresh; nullptr clears the view.
    void Show(TInspectorGrid* grid);
    // The columns' designed widths; Show widens them to what they hold.
    void SetColumnWidths(int caption, int value);
    // The editor of the first item with the caption, nullptr when none.
    QWidget* Editor(const std::string& caption) const;

    // Called after an edit changed item.
    std::function<void(size_t item)> OnChange;

 private:
    QWidget* MakeEditor(size_t item);
    void FitColumns();
    void Changed(size_t item) {
        if (OnChange) OnChange(item);
    }

    TInspectorGrid* grid_ = nullptr;
    int captionWidth_ = 0;
    int valueWidth_ = 0;
    std::map<std::string, QWidget*> editors_;
};

}  // namespace cegrid
