#include "ide/wizards/wizbinder.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/qelhelp.h"
#include "widgets/fnpnumericedit.h"
#include "widgets/qtext.h"
#include "widgets/wheelguard.h"

namespace wizards {

namespace {

using widgets::Q;

// The pages' arithmetic takes numbers up to this size (a frequency times a
// hundred stays within 64 bits).
constexpr double kMaxHeldNumber = 1e15;

// What a number field holds of the number v its text gives: v itself within
// kMaxHeldNumber either way, else that bound; was for no number at all.
int64_t HeldNumber(double v, int64_t was) {
    if (std::isnan(v)) return was;
    return static_cast<int64_t>(std::clamp(v, -kMaxHeldNumber, kMaxHeldNumber));
}

void ShowState(QWidget* w, const TControl& c) {
    w->setEnabled(c.enabled);
    w->setHidden(!c.visible);
}

// The rows of a pin table below its heading; every cell is the table's own
// field, so an edit changes the table at once.
class TPinTableModel final : public QAbstractTableModel {
 public:
    TPinTableModel(TPinTable& table, std::vector<std::string> directions, QObject* parent)
        : QAbstractTableModel(parent), table_(table), directions_(std::move(directions)) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(table_.pins.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char* const headings[3] = {"Pins", "I/O Type", "Identifiers"};
        return section >= 0 && section < 3 ? QString(headings[section]) : QVariant();
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || size_t(index.row()) >= table_.pins.size()) return {};
        const TPin& pin = table_.pins[size_t(index.row())];
        if (role == Qt::FontRole && index.column() == 2) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        switch (index.column()) {
            case 0:
                return Q(pin.name);
            case 1:
                if (role == Qt::EditRole) return pin.direction;
                return pin.direction >= 0 && size_t(pin.direction) < directions_.size()
                           ? Q(directions_[size_t(pin.direction)])
                           : QString();
            default:
                return Q(pin.identifiers);
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled;
        if (index.column() > 0) f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || size_t(index.row()) >= table_.pins.size()) return false;
        TPin& pin = table_.pins[size_t(index.row())];
        if (index.column() == 1) {
            const int item = value.toInt();
            if (item < 0 || size_t(item) >= directions_.size()) return false;
            pin.ChooseDirection(item);
        } else if (index.column() == 2) {
            pin.identifiers = value.toString().toStdString();
        } else {
            return false;
        }
        emit dataChanged(index, index);
        return true;
    }

    // The table as it stands now.
    void Refresh() {
        if (rowCount(QModelIndex()) != shownRows_) {
            beginResetModel();
            endResetModel();
            shownRows_ = rowCount(QModelIndex());
        } else if (shownRows_ > 0) {
            emit dataChanged(index(0, 0), index(shownRows_ - 1, 2));
        }
    }

 private:
    TPinTable& table_;
    std::vector<std::string> directions_;
    int shownRows_ = 0;
};

// The second column as a drop-down list of the choices, the identifiers as a
// line.
class TPinCellDelegate final : public QStyledItemDelegate {
 public:
    TPinCellDelegate(std::vector<std::string> choices, bool enterMovesOn, QObject* parent)
        : QStyledItemDelegate(parent), choices_(std::move(choices)), enterMovesOn_(enterMovesOn) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (index.column() == 1) {
            auto* list = new QComboBox(parent);
            for (const auto& item : choices_) list->addItem(Q(item));
            list->setMaxVisibleItems(5);
            // The wheel over a direction left open scrolls the pins.
            widgets::LeaveWheelToSheet(*list);
            return list;
        }
        // The identifiers are taken whole, however long: OK names a pin
        // given more than a pin's names take.
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* list = qobject_cast<QComboBox*>(editor))
            list->setCurrentIndex(index.data(Qt::EditRole).toInt());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    // Enter moves on to the next cell, as Tab does, where the grid asks for it.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (enterMovesOn_ && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* editor = qobject_cast<QWidget*>(object);
            if (editor != nullptr && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (auto* list = qobject_cast<QComboBox*>(editor))
            model->setData(index, list->currentIndex(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

 private:
    std::vector<std::string> choices_;
    bool enterMovesOn_;
};

}  // namespace

TWizardBinder::TWizardBinder(QObject* parent) : QObject(parent) {}

void TWizardBinder::Add(std::function<void()> show) { shows_.push_back(std::move(show)); }

void TWizardBinder::Show() {
    showing_ = true;
    for (const auto& show : shows_) show();
    showing_ = false;
}

void TWizardBinder::Run(const THandler& handler) {
    if (showing_) return;
    try {
        if (handler) handler();
    } catch (const std::exception& e) {
        Show();
        if (OnError) OnError(e);
        return;
    }
    Show();
}

bool TWizardBinder::RunOk(const TWizardOk& ok) {
    bool written = !ok;
    if (ok) Run([&] { written = ok(); });
    return written;
}

void TWizardBinder::Bind(QLabel* label, TLabel& field) {
    Add([label, &field] {
        label->setText(Q(field.caption));
        ShowState(label, field);
    });
}

void TWizardBinder::Bind(QGroupBox* box, TGroup& field) {
    Add([box, &field] {
        box->setTitle(Q(field.caption));
        ShowState(box, field);
    });
}

void TWizardBinder::Bind(QCheckBox* box, TCheckBox& field, THandler onClick) {
    connect(box, &QCheckBox::clicked, this, [this, &field, onClick](bool on) {
        field.checked = on;
        Run(onClick);
    });
    Add([box, &field] {
        box->setText(Q(field.caption));
        box->setChecked(field.checked);
        ShowState(box, field);
    });
}

void TWizardBinder::Bind(QGroupBox* box, TRadioGroup& field, THandler onClick, int columns) {
    auto* layout = new QGridLayout(box);
    auto* buttons = new QButtonGroup(box);
    connect(buttons, &QButtonGroup::idClicked, this, [this, &field, onClick](int id) {
        field.itemIndex = id;
        Run(onClick);
    });
    columns = std::max(columns, 1);
    Add([box, &field, layout, buttons, columns] {
        box->setTitle(Q(field.caption));
        ShowState(box, field);
        const int count = static_cast<int>(field.items.size());
        if (buttons->buttons().size() != count) {
            for (QAbstractButton* b : buttons->buttons()) delete b;
            const int rows = (count + columns - 1) / columns;
            for (int i = 0; i < count; ++i) {
                auto* button = new QRadioButton(box);
                buttons->addButton(button, i);
                layout->addWidget(button, i % std::max(rows, 1), i / std::max(rows, 1));
            }
        }
        // No button checked is a state of its own, which an exclusive group
        // cannot reach.
        buttons->setExclusive(false);
        for (int i = 0; i < count; ++i) {
            QAbstractButton* b = buttons->button(i);
            b->setText(Q(field.items[size_t(i)]));
            b->setChecked(i == field.itemIndex);
        }
        buttons->setExclusive(true);
    });
}

void TWizardBinder::Bind(QComboBox* list, TComboBox& field, THandler onChange) {
    connect(list, &QComboBox::activated, this, [this, &field, onChange](int item) {
        field.itemIndex = item;
        Run(onChange);
    });
    Add([list, &field] {
        const QSignalBlocker block(list);
        QStringList items;
        for (const auto& item : field.items) items << Q(item);
        QStringList shown;
        for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
        if (shown != items) {
            list->clear();
            list->addItems(items);
        }
        list->setCurrentIndex(field.itemIndex);
        ShowState(list, field);
    });
}

void TWizardBinder::Bind(fnpnumericedit::TFnpNumericEdit* edit, TNumberEdit& field,
                         THandler onExit) {
    edit->SetDecimals(0);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, &field, onExit] {
        try {
            // The number typed stays, past the field's range too: OK names a
            // number the code cannot use, where the field shows it.
            field.value = HeldNumber(edit->Value(), field.value);
        } catch (const std::exception&) {
            // The field's rules keep a number in it; a stray text changes nothing.
        }
        Run(onExit);
    });
    Add([edit, &field] {
        edit->SetMinValue(double(field.minValue));
        edit->SetMaxValue(double(field.maxValue));
        bool same = false;
        try {
            same = HeldNumber(edit->Value(), field.value + 1) == field.value;
        } catch (const std::exception&) {
        }
        if (!same) edit->SetValue(double(field.value));
        ShowState(edit, field);
    });
}

void TWizardBinder::Bind(QSpinBox* spin, TSpinEdit& field, THandler onChange) {
    connect(spin, &QSpinBox::valueChanged, this, [this, &field, onChange](int v) {
        field.value = v;
        Run(onChange);
    });
    Add([spin, &field] {
        const QSignalBlocker block(spin);
        spin->setRange(field.minValue, field.maxValue);
        spin->setValue(field.value);
        ShowState(spin, field);
    });
}

void TWizardBinder::Bind(QListWidget* list, TCheckList& field, THandler onClick) {
    connect(list, &QListWidget::itemChanged, this,
            [this, list, &field, onClick](QListWidgetItem* item) {
                const int row = list->row(item);
                if (row < 0 || size_t(row) >= field.checked.size()) return;
                field.checked[size_t(row)] = item->checkState() == Qt::Checked;
                Run(onClick);
            });
    Add([list, &field] {
        const QSignalBlocker block(list);
        if (list->count() != static_cast<int>(field.items.size())) {
            list->clear();
            for (const auto& caption : field.items) {
                auto* item = new QListWidgetItem(Q(caption), list);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            }
        }
        for (int i = 0; i < list->count(); ++i) {
            list->item(i)->setText(Q(field.items[size_t(i)]));
            list->item(i)->setCheckState(field.Checked(size_t(i)) ? Qt::Checked : Qt::Unchecked);
        }
        ShowState(list, field);
    });
}

void TWizardBinder::Bind(QTableView* grid, TPinTable& table,
                         const std::vector<std::string>& directions) {
    auto* model = new TPinTableModel(table, directions, grid);
    grid->setModel(model);
    grid->setItemDelegate(new TPinCellDelegate(directions, true, grid));
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grid->setTabKeyNavigation(true);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setColumnWidth(0, 24);
    grid->setColumnWidth(1, 106);
    grid->setColumnWidth(2, 377);
    Add([model] { model->Refresh(); });
}

TWizardFrame MakeWizardFrame(QDialog& dialog, const std::vector<std::string>& captions,
                             const std::function<QWidget*(const std::string&)>& page,
                             const char* viewName) {
    const auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromUtf8(name));
        return w;
    };
    TWizardFrame f;
    f.notebook = named(new QStackedWidget(&dialog), "Notebook");
    f.tabSet = named(new QTabBar(&dialog), "TabSet");
    f.tabSet->setShape(QTabBar::RoundedSouth);
    f.tabSet->setExpanding(false);
    for (const std::string& caption : captions) {
        f.tabSet->addTab(Q(caption));
        f.notebook->addWidget(page(caption));
    }

    f.ok = named(new QPushButton(QStringLiteral("OK"), &dialog), "OKBtn");
    f.ok->setDefault(true);
    f.cancel = named(new QPushButton(QStringLiteral("Cancel"), &dialog), "CancelBtn");
    f.help = named(new QPushButton(QStringLiteral("Help"), &dialog), "HelpBtn");
    f.view = named(
        new QPushButton(QStringLiteral("View Code\nGenerated from\nthis tab <<<<<<<"), &dialog),
        viewName);
    f.view->setToolTip(QStringLiteral("View Code  Generated from this tab <<<<<<<"));
    QObject::connect(f.ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(f.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(f.help, &QPushButton::clicked, &dialog,
                     [] { qelhelp::ShowHelpTopic("ProjectWizard"); });

    auto* pages = new QVBoxLayout;
    pages->addWidget(f.notebook, 1);
    pages->addWidget(f.tabSet);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {f.ok, f.cancel, f.help, f.view}) buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(&dialog);
    layout->addLayout(pages, 1);
    layout->addLayout(buttons);
    return f;
}

QStyledItemDelegate* MakePinCellDelegate(std::vector<std::string> choices, bool enterMovesOn,
                                         QObject* parent) {
    return new TPinCellDelegate(std::move(choices), enterMovesOn, parent);
}

}  // namespace wizards
