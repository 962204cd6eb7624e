/*
 * Puts a TInspectorGrid on screen as a two-column tree. Show rebuilds the rows from the grid's
 * items, using each item's parent index to nest it under its group row. Every non-group item gets
 * an always-open editor chosen by its kind. Each editor writes the user's edits straight into the
 * grid through SetValue or SetText and then calls OnChange. The view keeps the grid pointer and a
 * caption-to-editor map, both reset by every Show, so the grid must outlive the view's use of it.
 */
#include "partedit/cegrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <algorithm>
#include <climits>

#include "widgets/wheelguard.h"

namespace cegrid {

namespace {

// Hex numbers in upper-case digits, as the rest of the editor shows them.
class THexSpinBox final : public QSpinBox {
 protected:
    // Upper-cases the digits the base-16 spin box produces, so 255 shows as FF rather than ff.
    QString textFromValue(int value) const override {
        return QSpinBox::textFromValue(value).toUpper();
    }
};

}  // namespace

TInspectorView::TInspectorView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    header()->hide();
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformRowHeights(true);
}

void TInspectorView::SetColumnWidths(int caption, int value) {
    captionWidth_ = caption;
    valueWidth_ = value;
    setColumnWidth(0, caption);
    setColumnWidth(1, value);
}

void TInspectorView::FitColumns() {
    // Each column at least its designed width and as wide as what it holds:
    // the captions with their indentation, the editors (a choice's arrow
    // included) at their full width.
    const int caption = std::max(captionWidth_, sizeHintForColumn(0));
    int value = valueWidth_;
    for (const auto& [name, editor] : editors_) value = std::max(value, editor->sizeHint().width());
    setColumnWidth(0, caption);
    setColumnWidth(1, value);
    // The minimum width leaves room for both frame edges and a vertical scroll bar, so neither
    // column is clipped when the sheet scrolls.
    setMinimumWidth(caption + value + 2 * frameWidth() + verticalScrollBar()->sizeHint().width());
}

QWidget* TInspectorView::Editor(const std::string& caption) const {
    auto it = editors_.find(caption);
    return it == editors_.end() ? nullptr : it->second;
}

void TInspectorView::Show(TInspectorGrid* grid) {
    // Clearing the tree removes the old rows and their editors, so the old editor pointers are
    // dropped along with them.
    clear();
    editors_.clear();
    grid_ = grid;
    if (grid_ == nullptr) return;
    std::vector<QTreeWidgetItem*> rows;
    const auto& items = grid_->Items();
    for (size_t i = 0; i < items.size(); ++i) {
        const TInspectorItem& it = items[i];
        // The grid lists a group before its members, so rows[parent] already exists when a child
        // row is made.
        QTreeWidgetItem* row = it.parent >= 0 ? new QTreeWidgetItem(rows[size_t(it.parent)])
                                              : new QTreeWidgetItem(this);
        row->setText(0, QString::fromStdString(it.caption));
        rows.push_back(row);
        if (it.kind == TItemKind::Group) {
            QFont bold = row->font(0);
            bold.setBold(true);
            row->setFont(0, bold);
            row->setFirstColumnSpanned(true);
            continue;
        }
        // Given the item's index rather than a reference, so each handler looks the item up again
        // in the grid on every edit.
        QWidget* editor = MakeEditor(i);
        setItemWidget(row, 1, editor);
        // emplace keeps an existing key, so when captions repeat, the map and Editor hold the
        // first item's editor.
        editors_.emplace(it.caption, editor);
    }
    expandAll();
    FitColumns();
}

QWidget* TInspectorView::MakeEditor(size_t item) {
    const TInspectorItem& it = grid_->Items()[item];
    switch (it.kind) {
        case TItemKind::Text: {
            auto* e = new QLineEdit(QString::fromStdString(it.text));
            e->setMaxLength(int(it.maxLength));
            e->setFrame(false);
            connect(e, &QLineEdit::textEdited, this, [this, item](const QString& t) {
                grid_->SetText(item, t.toStdString());
                Changed(item);
            });
            return e;
        }
        case TItemKind::Number:
        case TItemKind::Hex: {
            auto* e = it.kind == TItemKind::Hex ? new THexSpinBox : new QSpinBox;
            e->setFrame(false);
            e->setButtonSymbols(QAbstractSpinBox::NoButtons);
            if (it.kind == TItemKind::Hex) e->setDisplayIntegerBase(16);
            // The grid keeps 64-bit bounds but QSpinBox takes int, so the range and value are
            // clamped into int; a max above INT_MAX shows as INT_MAX.
            e->setRange(int(std::max<int64_t>(it.min, INT_MIN)),
                        int(std::min<int64_t>(it.max, INT_MAX)));
            e->setValue(int(std::clamp<int64_t>(it.value, INT_MIN, INT_MAX)));
            widgets::LeaveWheelToSheet(*e);
            // Connected only after the range and value are set, so filling the editor neither
            // writes into the grid nor calls OnChange. The same order holds for the other editors.
            connect(e, &QSpinBox::valueChanged, this, [this, item](int v) {
                grid_->SetValue(item, v);
                Changed(item);
            });
            return e;
        }
        case TItemKind::Choice: {
            auto* e = new QComboBox;
            for (const auto& c : it.choices) e->addItem(QString::fromStdString(c));
            // The stored index was already brought inside the choice list by AddChoice or
            // SetValue.
            e->setCurrentIndex(int(it.value));
            widgets::LeaveWheelToSheet(*e);
            connect(e, &QComboBox::currentIndexChanged, this, [this, item](int v) {
                grid_->SetValue(item, v);
                Changed(item);
            });
            return e;
        }
        case TItemKind::Flag: {
            auto* e = new QCheckBox;
            e->setChecked(it.value != 0);
            connect(e, &QCheckBox::toggled, this, [this, item](bool on) {
                grid_->SetValue(item, on);
                Changed(item);
            });
            return e;
        }
        case TItemKind::Group:
            break;
    }
    // Groups get no editor; Show never asks for one.
    return nullptr;
}

}  // namespace cegrid
