/*
 * Shows a TFindResultsModel as a list box, wired as the error list is: OnChange rebuilds the rows,
 * the user's row goes to the model unless showing_ marks a change the widget made, and a
 * double-click asks for the jump.
 */
#include "ide/editor/ufindresultslist.h"

namespace editor {

TFindResultsList::TFindResultsList(TFindResultsModel& model, QWidget* parent)
    : QListWidget(parent), model_(model) {
    setObjectName(QStringLiteral("FindResultsList"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    model_.OnChange = [this] { ShowModel(); };
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!showing_) model_.SetSelected(row);
    });
    ShowModel();
}

// The hook captures this widget and must not outlive it.
TFindResultsList::~TFindResultsList() { model_.OnChange = nullptr; }

void TFindResultsList::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    model_.JumpToResult();
}

void TFindResultsList::ShowModel() {
    showing_ = true;
    // A model with fewer rows than shown was cleared, so the list is rebuilt from its first row.
    if (count() > model_.Count()) clear();
    for (int i = count(); i < model_.Count(); ++i)
        addItem(QString::fromLocal8Bit(model_.Line(i).c_str()));
    setCurrentRow(model_.Selected());
    showing_ = false;
}

}  // namespace editor
