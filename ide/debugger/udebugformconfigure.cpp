/*
 * Builds the Debug Configure dock window over the session's configure model: a top panel of four
 * tool buttons and the debugger list, the option grid, a read-only hint memo, and Apply and Abort.
 * User actions go outward: list choices go to the session, grid edits go to Model().EditItem, and
 * buttons go to session or model calls. Every model change comes back through Model().OnChanged
 * into ShowModel, which repaints the list, the grid values and the button states. While ShowModel
 * runs, showing_ is raised so the widget signals it causes are not fed back into the model.
 */
#include "ide/debugger/udebugformconfigure.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>

#include "common/pc_dirs.h"
#include "platform/ui.h"
#include "widgets/qtext.h"
#include "widgets/wheelguard.h"

namespace debugger {

namespace {

// Shared by the load and save dialogs; the save path also adds the .dbg extension itself when the
// chosen name has none.
constexpr const char* kDebugProfileFilter = "Debug Profiles|*.dbg";

using widgets::Q;

}  // namespace

// Every widget member is created in the initializer list so the layout code below can place them;
// all buttons start disabled and the final ShowModel sets their real state from the model.
TDebugFormConfigure::TDebugFormConfigure(QWidget* parent, TDbgFormModel& session)
    : TDebugDockForm(parent, QStringLiteral("DebugFormConfigure"),
                     QStringLiteral("Debug Configure")),
      session_(session),
      load_(new QToolButton),
      save_(new QToolButton),
      reload_(new QToolButton),
      icd_(new QToolButton),
      cfdebugger_(new QComboBox),
      cfparams_(new QTableWidget(0, 2)),
      cfhint_(new QPlainTextEdit),
      apply_(new QPushButton(QStringLiteral("Apply"))),
      abort_(new QPushButton(QStringLiteral("Abort"))) {
    auto* contents = new QWidget;
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto* top = new QWidget;
    top->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    // One table of object name, tooltip and standard icon per tool button, so the four are set up
    // by the same loop.
    const struct {
        QToolButton* button;
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {load_, "LoadProfile", "Load profile of all debugger settings",
         QStyle::SP_DialogOpenButton},
        {save_, "SaveProfile", "Save profile of all debugger settings",
         QStyle::SP_DialogSaveButton},
        {reload_, "ReloadTarget", "Reload target firmware", QStyle::SP_BrowserReload},
        {icd_, "IcdProgram", "ICD Program", QStyle::SP_ComputerIcon},
    };
    for (const auto& b : buttons) {
        b.button->setObjectName(QString::fromUtf8(b.name));
        b.button->setToolTip(QString::fromUtf8(b.hint));
        b.button->setIcon(style()->standardIcon(b.icon));
        b.button->setAutoRaise(true);
        // Stays disabled until ShowModel applies the model's profile and session button flags.
        b.button->setEnabled(false);
        row->addWidget(b.button);
    }
    cfdebugger_->setObjectName(QStringLiteral("cfdebugger"));
    // The list takes the rest of the panel, less a small margin.
    row->addWidget(cfdebugger_, 1);
    row->addSpacing(5);
    layout->addWidget(top);

    cfparams_->setObjectName(QStringLiteral("cfparams"));
    // A headerless two-column grid of caption and value with whole-row single selection; the
    // table's own editing is off because values are edited through the cell widgets BuildGrid puts
    // in column 1.
    cfparams_->horizontalHeader()->hide();
    cfparams_->verticalHeader()->hide();
    cfparams_->horizontalHeader()->setStretchLastSection(true);
    cfparams_->setSelectionBehavior(QAbstractItemView::SelectRows);
    cfparams_->setSelectionMode(QAbstractItemView::SingleSelection);
    cfparams_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(cfparams_, 1);
    cfhint_->setObjectName(QStringLiteral("cfhint"));
    cfhint_->setReadOnly(true);
    cfhint_->setEnabled(false);
    // The fixed height keeps the hint memo a small strip, while the grid above takes the layout's
    // stretch.
    cfhint_->setFixedHeight(48);
    layout->addWidget(cfhint_);

    auto* bottom = new QHBoxLayout;
    apply_->setObjectName(QStringLiteral("OKButton"));
    abort_->setObjectName(QStringLiteral("AbortButton"));
    apply_->setEnabled(false);
    abort_->setEnabled(false);
    bottom->addStretch(1);
    bottom->addWidget(apply_);
    bottom->addWidget(abort_);
    layout->addLayout(bottom);
    setWidget(contents);

    // activated comes from user interaction; the showing_ check also keeps any choice made while
    // ShowModel runs from reaching the session.
    connect(cfdebugger_, &QComboBox::activated, this, [this](int index) {
        if (!showing_) session_.ChooseDebugger(index);
    });
    // Only the new row is used; a row of -1, meaning no current cell, makes ShowHint clear the
    // memo.
    connect(cfparams_, &QTableWidget::currentCellChanged, this,
            [this](int current, int, int, int) { ShowHint(current); });
    // A failing apply is reported in a message box instead of letting the exception leave the Qt
    // slot.
    connect(apply_, &QPushButton::clicked, this, [this] {
        try {
            Model().ApplyOptions();
        } catch (const std::exception& e) {
            platform::ui::Ui().MessageBox(e.what(), "Error", platform::ui::TBoxKind::Error);
        }
    });
    connect(abort_, &QPushButton::clicked, this, [this] { session_.AbortConfigure(); });
    connect(reload_, &QToolButton::clicked, this, [this] { session_.ReloadTarget(); });
    connect(icd_, &QToolButton::clicked, this, [this] { session_.IcdProgram(); });
    connect(load_, &QToolButton::clicked, this, [this] { LoadProfileClick(); });
    connect(save_, &QToolButton::clicked, this, [this] { SaveProfileClick(); });
    // Registered before the first ShowModel so that later model changes repaint the window; the
    // destructor clears it so the model does not call into a destroyed form.
    Model().OnChanged = [this] { ShowModel(); };
    ShowModel();
}

TDebugFormConfigure::~TDebugFormConfigure() { session_.Configure().OnChanged = nullptr; }

QWidget* TDebugFormConfigure::ItemEditor(int index) const {
    // Read-only rows hold a plain item in column 1 rather than a widget, so this gives null for
    // them, as it does for a row outside the grid.
    return cfparams_->cellWidget(index, 1);
}

void TDebugFormConfigure::ShowModel() {
    // Raised for the whole repaint so the activated and textEdited handlers ignore anything this
    // method triggers.
    showing_ = true;
    TDebugFormConfigureModel& m = Model();
    QStringList names;
    for (const auto& n : m.DebuggerNames()) names << Q(n);
    QStringList listed;
    for (int i = 0; i < cfdebugger_->count(); ++i) listed << cfdebugger_->itemText(i);
    // The names are compared text by text and the list is refilled only when they differ; an index
    // of -1 from the model leaves no entry shown.
    if (listed != names) {
        cfdebugger_->clear();
        cfdebugger_->addItems(names);
    }
    cfdebugger_->setCurrentIndex(m.ItemIndex());

    // The grid is made again only when its items change; a value edited
    // in place keeps its editor (and the caret in it).
    const auto& items = m.Items();
    // Value is left out of the comparison: a change of value only, such as EditItem makes, keeps
    // the editors and only updates their content below.
    bool same = items.size() == shown_.size();
    for (size_t i = 0; same && i < items.size(); ++i)
        same = items[i].Caption == shown_[i].Caption && items[i].Kind == shown_[i].Kind &&
               items[i].ReadOnly == shown_[i].ReadOnly && items[i].Choices == shown_[i].Choices;
    if (!same) BuildGrid();
    for (size_t i = 0; i < items.size(); ++i) {
        const QString value = Q(items[i].Value);
        const int r = static_cast<int>(i);
        // Each value goes to whatever holds it: a line edit only when its text differs, so typing
        // keeps its caret; a combo by matching text, where findText's -1 leaves it blank for a
        // value not among its choices; or the plain item of a read-only row.
        if (auto* edit = qobject_cast<QLineEdit*>(ItemEditor(r))) {
            if (edit->text() != value) edit->setText(value);
        } else if (auto* combo = qobject_cast<QComboBox*>(ItemEditor(r))) {
            combo->setCurrentIndex(combo->findText(value));
        } else if (QTableWidgetItem* cell = cfparams_->item(r, 1)) {
            cell->setText(value);
        }
    }
    // Kept for the next comparison; the values come along but the comparison ignores them.
    shown_ = items;

    // ApplyEnabled and AbortEnabled both return the model's one applyEnabled_ flag, so the two
    // buttons come on and go off together.
    apply_->setEnabled(m.ApplyEnabled());
    abort_->setEnabled(m.AbortEnabled());
    load_->setEnabled(m.ProfileButtonsEnabled());
    save_->setEnabled(m.ProfileButtonsEnabled());
    reload_->setEnabled(m.SessionButtonsEnabled());
    icd_->setEnabled(m.SessionButtonsEnabled());
    showing_ = false;
}

// Drops all cell items and widgets and makes one row per model item; each editor is bound to its
// item index i, which is why a change in the items' shape needs a full rebuild.
void TDebugFormConfigure::BuildGrid() {
    const auto& items = Model().Items();
    cfparams_->clearContents();
    cfparams_->setRowCount(static_cast<int>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        const TOptionItem& item = items[i];
        const int r = static_cast<int>(i);
        // Five leading blanks indent the caption; the flags make it selectable but not editable.
        auto* caption = new QTableWidgetItem(QStringLiteral("     ") + Q(item.Caption));
        caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        cfparams_->setItem(r, 0, caption);
        if (item.ReadOnly) {
            auto* value = new QTableWidgetItem(Q(item.Value));
            // Selectable but not enabled, so the read-only value shows greyed and gets no editor.
            value->setFlags(Qt::ItemIsSelectable);
            cfparams_->setItem(r, 1, value);
            continue;
        }
        QWidget* editor = nullptr;
        // Boolean items get a fixed True/False combo; the model's IsTrue checks only the first
        // character, so "True" reads as true and "False" as false.
        if (item.Kind == TOptionKind::Boolean || item.Kind == TOptionKind::List) {
            auto* combo = new QComboBox;
            if (item.Kind == TOptionKind::Boolean)
                combo->addItems({QStringLiteral("True"), QStringLiteral("False")});
            else
                for (const auto& c : item.Choices) combo->addItem(Q(c));
            // The lambda captures the combo and the row index; setCurrentIndex in ShowModel does
            // not emit activated, and showing_ guards as well.
            connect(combo, &QComboBox::activated, this, [this, combo, i](int) {
                if (!showing_) Model().EditItem(i, combo->currentText().toStdString());
            });
            widgets::LeaveWheelToSheet(*combo);
            editor = combo;
        } else {
            auto* edit = new QLineEdit;
            // Integer items accept only what the int validator allows; textEdited is not emitted
            // by ShowModel's setText, and each keystroke goes to the model.
            if (item.Kind == TOptionKind::Integer) edit->setValidator(new QIntValidator(edit));
            connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                if (!showing_) Model().EditItem(i, text.toStdString());
            });
            editor = edit;
        }
        editor->setObjectName(QStringLiteral("cfitem%1").arg(r));
        // The row property lets eventFilter map a focused editor back to its grid row.
        editor->setProperty("row", r);
        editor->installEventFilter(this);
        cfparams_->setCellWidget(r, 1, editor);
    }
    // The caption column is sized to its longest caption, and the value column stretches through
    // setStretchLastSection.
    cfparams_->resizeColumnToContents(0);
}

bool TDebugFormConfigure::eventFilter(QObject* watched, QEvent* event) {
    // Entering an item's editor selects its row, which shows the hint.
    if (event->type() == QEvent::FocusIn) {
        // Any watched object without the row property gives an invalid variant and is ignored;
        // moving to column 0 changes the current row, which through currentCellChanged updates the
        // hint.
        const QVariant row = watched->property("row");
        if (row.isValid() && row.toInt() != cfparams_->currentRow())
            cfparams_->setCurrentCell(row.toInt(), 0);
    }
    // The event is always passed on, so the editor still receives its focus.
    return TDebugDockForm::eventFilter(watched, event);
}

void TDebugFormConfigure::ShowHint(int index) {
    // A negative row means no selection and empties the memo; HintOf also gives an empty text for
    // an index beyond the items.
    cfhint_->setPlainText(index < 0 ? QString() : Q(Model().HintOf(static_cast<size_t>(index))));
}

bool TDebugFormConfigure::Started() {
    // The base result is returned after the repaint; Apply and Abort are forced off afterwards
    // even if the model's flag is on, and the hint memo stays disabled.
    const bool ok = TDebugDockForm::Started();
    ShowModel();
    apply_->setEnabled(false);
    abort_->setEnabled(false);
    cfhint_->setEnabled(false);
    return ok;
}

void TDebugFormConfigure::Stopped() {
    // Without a session the debugger can still be chosen and configured.
    TDebugDockForm::Started();
    cfhint_->setEnabled(false);
    ShowModel();
}

void TDebugFormConfigure::LoadProfileClick() {
    platform::ui::TFileDialog dialog;
    dialog.Filter = kDebugProfileFilter;
    dialog.FilterIndex = 1;
    dialog.InitialDir = pc_dirs::DebuggerProfilesDir();
    // A cancelled dialog or an empty name loads nothing and shows no message.
    if (!platform::ui::Ui().OpenFileDialog(dialog) || dialog.FileName.empty()) return;
    // A profile that cannot be read leaves the windows as they are.
    try {
        session_.LoadProfile(dialog.FileName);
    } catch (const std::exception& e) {
        platform::ui::Ui().MessageBox(e.what(), "Error", platform::ui::TBoxKind::Error);
    }
}

void TDebugFormConfigure::SaveProfileClick() {
    platform::ui::TFileDialog dialog;
    dialog.Filter = kDebugProfileFilter;
    dialog.FilterIndex = 1;
    dialog.InitialDir = pc_dirs::DebuggerProfilesDir();
    if (!platform::ui::Ui().SaveFileDialog(dialog) || dialog.FileName.empty()) return;
    // A copy, since an extension may be added: "setup" becomes "setup.dbg", while "setup.txt" is
    // kept as it is.
    std::string file = dialog.FileName;
    // The dialog's default extension.
    if (std::filesystem::path(file).extension().empty()) file += ".dbg";
    try {
        session_.SaveProfile(file);
    } catch (const std::exception& e) {
        // Told, the window staying as it is: another name can be chosen.
        platform::ui::Ui().MessageBox(e.what(), "Error", platform::ui::TBoxKind::Error);
    }
}

}  // namespace debugger
