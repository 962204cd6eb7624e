#include "ide/wizards/wizbinder.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/qelhelp.h"
#include "widgets/fnpnumericedit.h"
#include "widgets/qtext.h"
#include "widgets/screenplace.h"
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

namespace {

// The room a wizard's pages have on the screen, and the pages that share
// it. A page asks for its own size, and for no more than the room: on a
// screen too small for it the page scrolls, and the window, its tab set and
// its buttons stay whole on the screen.
class TPageRoom final : public QObject {
 public:
    TPageRoom(QDialog& dialog, QTabBar& tabSet, QBoxLayout& layout, QBoxLayout& pages,
              QBoxLayout& buttons)
        : QObject(&dialog),
          dialog_(dialog),
          tabSet_(tabSet),
          layout_(layout),
          pages_(pages),
          buttons_(buttons) {
        setObjectName(QStringLiteral("pageroom"));
        dialog.installEventFilter(this);
    }

    QSize Room() const { return room_; }
    void Add(QWidget* page) { scrolls_.push_back(page); }

    // Works the room out again; a change has the pages ask anew, and a
    // window shown whose frame the window manager has just put is cut to
    // the screen again. One the user moves to another screen stays where he
    // puts it.
    void Update() {
        const QSize room = Measure();
        const bool sameScreen = dialog_.screen() == screen_;
        screen_ = dialog_.screen();
        if (room == room_) return;
        room_ = room;
        for (QWidget* scroll : scrolls_) scroll->updateGeometry();
        if (dialog_.isVisible() && sameScreen) QTimer::singleShot(0, this, [this] { Fit(); });
    }

 protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            // Shown on a screen, framed by the window manager (which gives
            // no event of its own: a move or resize follows), moved to
            // another screen.
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::ScreenChangeInternal:
                Update();
                break;
            default:
                break;
        }
        return false;
    }

 private:
    // The window, its least size worked out anew, cut to the screen and
    // brought whole onto it.
    void Fit() {
        if (QLayout* layout = dialog_.layout()) layout->activate();
        widgets::FitToScreen(dialog_);
        const QScreen* screen = dialog_.screen();
        if (screen == nullptr || !dialog_.isVisible()) return;
        const QRect area = screen->availableGeometry();
        QRect frame = dialog_.frameGeometry();
        if (area.contains(frame)) return;
        frame.moveRight(std::min(frame.right(), area.right()));
        frame.moveBottom(std::min(frame.bottom(), area.bottom()));
        frame.moveLeft(std::max(frame.left(), area.left()));
        frame.moveTop(std::max(frame.top(), area.top()));
        dialog_.move(frame.topLeft());
    }

    // The frame round the window: its own once the window manager has put
    // one, until then the last it had, or that of the window it opens over,
    // which it will most likely get too.
    static QSize FrameOf(const QWidget& window) {
        return (window.frameGeometry().size() - window.size()).expandedTo(QSize(0, 0));
    }
    QSize Frame() {
        const auto known = [](QSize frame) { return frame.width() > 0 || frame.height() > 0; };
        if (const QSize own = FrameOf(dialog_); known(own)) {
            frame_ = own;
        } else if (!known(frame_)) {
            const QWidget* over = dialog_.parentWidget() != nullptr
                                      ? dialog_.parentWidget()->window()
                                      : QApplication::activeWindow();
            if (over != nullptr && over != &dialog_) frame_ = FrameOf(*over);
        }
        return frame_;
    }

    QSize Measure() {
        const QScreen* screen = dialog_.screen();
        if (screen == nullptr) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
        const QSize area = screen->availableGeometry().size() - Frame();
        const QMargins m = layout_.contentsMargins();
        const int width = area.width() - m.left() - m.right() - std::max(layout_.spacing(), 0) -
                          buttons_.minimumSize().width();
        const int height = area.height() - m.top() - m.bottom() - std::max(pages_.spacing(), 0) -
                           tabSet_.minimumSizeHint().height();
        return {std::max(width, 0), std::max(height, 0)};
    }

    QDialog& dialog_;
    QTabBar& tabSet_;
    QBoxLayout& layout_;
    QBoxLayout& pages_;
    QBoxLayout& buttons_;
    std::vector<QWidget*> scrolls_;
    QSize room_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    QSize frame_{0, 0};
    const QScreen* screen_ = nullptr;
};

// A page in its scroll area.
class TPageScroll final : public QScrollArea {
 public:
    TPageScroll(QWidget* page, const TPageRoom& room) : room_(room) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setWidget(page);
        page->installEventFilter(this);
    }

    QSize sizeHint() const override { return widget()->sizeHint(); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The page's content asks for other room (captions that became
        // times, a device's controls shown): the window asks anew, and the
        // page is sized and its scroll bars set for it.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
        }
        return QScrollArea::eventFilter(watched, event);
    }
    QSize minimumSizeHint() const override {
        const QWidget& page = *widget();
        const QSize least = page.minimumSize().expandedTo(page.minimumSizeHint());
        const QSize room = room_.Room();
        // A page that scrolls one way needs the scroll bar's room the other.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        QSize wanted = least;
        if (least.height() > room.height()) wanted.rwidth() += bar;
        if (least.width() > room.width()) wanted.rheight() += bar;
        // Room enough for the scroll bars at least.
        return wanted.boundedTo(room).expandedTo(QScrollArea::minimumSizeHint());
    }

 private:
    const TPageRoom& room_;
};

}  // namespace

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
    // A tab set wider than the window scrolls its tabs.
    f.tabSet->setUsesScrollButtons(true);
    auto* pages = new QVBoxLayout;
    auto* buttons = new QVBoxLayout;
    auto* layout = new QHBoxLayout(&dialog);
    auto* room = new TPageRoom(dialog, *f.tabSet, *layout, *pages, *buttons);
    for (const std::string& caption : captions) {
        f.tabSet->addTab(Q(caption));
        auto* scroll = new TPageScroll(page(caption), *room);
        room->Add(scroll);
        f.notebook->addWidget(scroll);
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

    pages->addWidget(f.notebook, 1);
    pages->addWidget(f.tabSet);
    for (QPushButton* b : {f.ok, f.cancel, f.help, f.view}) buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(pages, 1);
    layout->addLayout(buttons);
    room->Update();
    return f;
}

QStyledItemDelegate* MakePinCellDelegate(std::vector<std::string> choices, bool enterMovesOn,
                                         QObject* parent) {
    return new TPinCellDelegate(std::move(choices), enterMovesOn, parent);
}

}  // namespace wizards
