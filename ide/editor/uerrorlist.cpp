/*
 * Shows a TErrorListModel as a list box. The model's OnChange hook rebuilds the rows, a row the
 * user picks goes back to the model, and a double-click asks the model to jump. showing_ marks the
 * widget's own row changes so they do not write back. The destructor clears the hook.
 */
#include "ide/editor/uerrorlist.h"

namespace editor {

TErrorList::TErrorList(TErrorListModel& model, QWidget* parent)
    : QListWidget(parent), model_(model) {
    setObjectName(QStringLiteral("ErrorList"));
    // Long rows scroll sideways rather than wrap.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The hook holds this widget, so the destructor clears it before the widget goes.
    model_.OnChange = [this] { ShowModel(); };
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!showing_) model_.SetSelected(row);
    });
    ShowModel();
}

TErrorList::~TErrorList() { model_.OnChange = nullptr; }

void TErrorList::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    model_.JumpToSource();
}

void TErrorList::ShowModel() {
    showing_ = true;
    const auto& rows = model_.Lines();
    // Rows are only ever appended or all cleared.
    if (count() > static_cast<int>(rows.size())) clear();
    for (int i = count(); i < static_cast<int>(rows.size()); ++i)
        addItem(QString::fromLocal8Bit(rows[static_cast<size_t>(i)].c_str()));
    setCurrentRow(model_.Selected());
    // Keeps the selected row in view; -1 leaves no current item to scroll to.
    if (model_.Selected() >= 0) scrollToItem(currentItem());
    showing_ = false;
}

}  // namespace editor
