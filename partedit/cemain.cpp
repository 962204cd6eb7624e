/*
 * Builds the main window, a picture list box beside five command buttons and a three-way mode
 * group, and hands every click to TReviewDevModel, then redraws the list from the model's entries,
 * selection and mode. The window also serves as the model's TRecordEditors. Each Edit… call goes
 * to the matching form, which the constructor creates once and keeps. The forms must exist before
 * IcdStyleNamesChanged is first called at the end of the constructor, because that call writes
 * into two of them.
 */
#include "partedit/cemain.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "partedit/ceedit.h"
#include "partedit/ceeditdsp.h"
#include "partedit/ceemem.h"
#include "partedit/ceicd.h"
#include "partedit/cesel.h"
#include "widgets/myhtcombou_ui.h"
#include "widgets/screenplace.h"

namespace partedit {

Treviewdev::Treviewdev(const std::string& firstParam)
    : model_(*static_cast<TRecordEditors*>(this), firstParam) {
    setWindowTitle(TReviewDevModel::kCaption);
    setObjectName("reviewdev");

    listbox1_ = new myhtcombou::TmyListBoxPic;
    listbox1_->setObjectName("listbox1");
    listbox1_->ItemHeight = 16;
    listbox1_->HighLightColor = myhtcombou::kPicHighLightColor;
    // A row of -1, such as the one a cleared list reports, makes Select store -1, so nothing is
    // selected.
    connect(listbox1_, &QListWidget::currentRowChanged, this,
            [this](int row) { model_.Select(row); });
    connect(listbox1_, &QListWidget::itemDoubleClicked, this, [this] { BitBtn2Click(); });

    auto* modeBox = new QGroupBox;
    modeBox->setObjectName("list_mode");
    auto* modeLayout = new QVBoxLayout(modeBox);
    const char* const modes[] = {"PIC Parts", "ICD Styles", "Memory"};
    const char* const modeNames[] = {"parts", "icd_styles", "memory"};
    // The index i is the TListMode value: 0 parts, 1 ICD styles, 2 memory, in the order of the
    // three name arrays.
    for (size_t i = 0; i < listMode_.size(); ++i) {
        listMode_[i] = new QRadioButton(modes[i]);
        listMode_[i]->setObjectName(modeNames[i]);
        modeLayout->addWidget(listMode_[i]);
        connect(listMode_[i], &QRadioButton::clicked, this, [this, i] { list_modeClick(int(i)); });
    }

    auto* buttons = new QVBoxLayout;
    struct TButton {
        const char* caption;
        const char* name;
        void (Treviewdev::*click)();
    };
    const TButton kButtons[] = {{"Edit", "BitBtn2", &Treviewdev::BitBtn2Click},
                                {"Delete", "BitBtn3", &Treviewdev::BitBtn3Click},
                                {"Copy", "BitBtn4", &Treviewdev::BitBtn4Click},
                                {"Select", "BitBtn1", &Treviewdev::BitBtn1Click},
                                {"&Close", "BitBtn5", &Treviewdev::BitBtn5Click}};
    for (const TButton& b : kButtons) {
        auto* button = new QPushButton(b.caption);
        button->setObjectName(b.name);
        // The member pointer is captured by value, so each button calls its own handler on this
        // window.
        connect(button, &QPushButton::clicked, this, [this, click = b.click] { (this->*click)(); });
        buttons->addWidget(button);
    }
    buttons->addWidget(modeBox);
    buttons->addStretch();
    // Escape goes through close(), like the Close button, so closeEvent and OnClosed run the same
    // way.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { BitBtn5Click(); });

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(listbox1_, 1);
    layout->addLayout(buttons);
    resize(360, 420);

    // The forms in their order of creation, each made once.
    editDevice_ = std::make_unique<Tedit_device>(this);
    fcesel_ = std::make_unique<Tfcesel>(this);
    fceicd_ = std::make_unique<Tfceicd>(this);
    fceemem_ = std::make_unique<Tfceemem>(this);
    fceeditdsp_ = std::make_unique<TFceeditdsp>(this);
    // A double click in the selection tool opens the part through the model, which picks the
    // 24-bit form or Edit Device; the resulting name is dropped and the main list is left as it
    // was.
    fcesel_->OnEditDevice = [this](const std::string& name) {
        std::string result;
        model_.EditPart(name, result);
    };

    model_.FormCreate();
    // FormCreate has built the style names by now, so both device editors start with the current
    // list.
    IcdStyleNamesChanged(model_.IcdStyleNames());
    ShowList();
}

Treviewdev::~Treviewdev() = default;

void Treviewdev::ShowList() {
    // Without the blocker, clear() would report row -1, Select(-1) would wipe the model's
    // selection before Selected() is read below, and the list would come back with no row
    // selected.
    const QSignalBlocker quiet(listbox1_);
    listbox1_->clear();
    for (const auto& e : model_.Entries()) listbox1_->addItem(QString::fromStdString(e));
    listbox1_->setCurrentRow(model_.Selected());
    // This is needed because at start the "+ICD" parameter may have switched the mode away from
    // the default radio.
    for (size_t i = 0; i < listMode_.size(); ++i) listMode_[i]->setChecked(int(i) == model_.Mode());
}

void Treviewdev::list_modeClick(int mode) {
    // SetMode reloads the list and leaves nothing selected.
    model_.SetMode(static_cast<TListMode>(mode));
    ShowList();
}

void Treviewdev::BitBtn1Click() {
    widgets::FitToScreen(*fcesel_);
    fcesel_->exec();
}

void Treviewdev::BitBtn2Click() {
    model_.Edit();
    ShowList();
}

void Treviewdev::BitBtn3Click() {
    model_.Delete();
    ShowList();
}

void Treviewdev::BitBtn4Click() {
    model_.Copy();
    ShowList();
}

void Treviewdev::BitBtn5Click() { close(); }

void Treviewdev::closeEvent(QCloseEvent* event) {
    // The base handler accepts the event, so OnClosed runs unless some other handler has ignored
    // it.
    QWidget::closeEvent(event);
    if (event->isAccepted() && OnClosed) OnClosed();
}

void Treviewdev::EditDevice(const std::string& name, std::string& resultName) {
    editDevice_->EditDevice(name, resultName);
}
void Treviewdev::EditDspDevice(const std::string& name, std::string& resultName) {
    fceeditdsp_->EditDspDevice(name, resultName);
}
void Treviewdev::EditIcdRecord(const std::string& name, std::string& resultName) {
    fceicd_->EditIcdRecord(name, resultName);
}
void Treviewdev::EditMemoryDevice(const std::string& name, std::string& resultName) {
    fceemem_->EditMemoryDevice(name, resultName);
}
// Only Edit Device and the 24-bit form receive the style names; the ICD and memory forms do not.
void Treviewdev::IcdStyleNamesChanged(const std::vector<std::string>& names) {
    editDevice_->SetIcdStyleNames(names);
    fceeditdsp_->SetIcdStyleNames(names);
}

}  // namespace partedit
