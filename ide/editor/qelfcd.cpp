/*
 * Builds the Compare Files form over a TfqelfcdModel and keeps the two in step in both directions.
 * Edits of the file boxes, clicks on the type buttons and toggles of the check boxes write into
 * the model, and Sync then copies the model back into every control. While Sync runs, syncing_ is
 * set, so the signals its own setChecked calls raise do not write half-updated state back. The
 * model decides the type a file name implies and the ignore defaults that go with it; the form
 * only shows them.
 */
#include "ide/editor/qelfcd.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/ui.h"

namespace editor {

namespace {

// The object name lets the box be found with findChild; the parent owns and deletes it.
QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

}  // namespace

Tfqelfcd::Tfqelfcd(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle("Compare Files");
    auto* files = new QGridLayout;
    int row = 0;
    // Each tuple holds a pointer to the member that receives the new edit box, so one loop fills
    // both file1_ and file2_.
    for (auto [edit, name, caption] :
         {std::tuple{&file1_, "file1", "File #1:"}, std::tuple{&file2_, "file2", "File #2:"}}) {
        *edit = new QLineEdit(this);
        (*edit)->setObjectName(name);
        (*edit)->setMinimumWidth(340);
        // The lambdas capture the widget pointer itself, so FileEdited can tell which box sent the
        // signal by comparing it with file1_.
        QLineEdit* e = *edit;
        connect(e, &QLineEdit::textChanged, this, [this, e] { FileEdited(e); });
        auto* browse = new QPushButton("...", this);
        browse->setObjectName(QString(name) + "Browse");
        browse->setFixedWidth(32);
        connect(browse, &QPushButton::clicked, this, [this, e] { Browse(e); });
        files->addWidget(new QLabel(caption, this), row, 0);
        files->addWidget(e, row, 1);
        files->addWidget(browse, row, 2);
        ++row;
    }

    auto* typeBox = new QGroupBox("File Type", this);
    typeBox->setObjectName("filetypebox");
    auto* typeLayout = new QVBoxLayout(typeBox);
    // The button ids are the TCompareFileType values, so Sync can pick a button by
    // model_.FileType() and idClicked's id casts straight back to the enum.
    fileType_ = new QButtonGroup(typeBox);
    for (auto [id, name, caption] : {std::tuple{ftSource, "filetypesource", "Source or Text"},
                                     std::tuple{ftListing, "filetypelisting", "Listing"}}) {
        auto* button = new QRadioButton(caption, typeBox);
        button->setObjectName(name);
        fileType_->addButton(button, id);
        typeLayout->addWidget(button);
    }
    // A choice by hand resets ROM, RAM and MOVLB in the model, and Sync then shows those boxes and
    // hides or shows the Ignore group.
    connect(fileType_, &QButtonGroup::idClicked, this, [this](int id) {
        if (syncing_) return;
        model_.ChooseFileType(static_cast<TCompareFileType>(id));
        Sync();
    });

    ignoreBox_ = new QGroupBox("Ignore", this);
    ignoreBox_->setObjectName("ignorebox");
    romcheck_ = Check(ignoreBox_, "romcheck", "ROM addresses");
    ramcheck_ = Check(ignoreBox_, "ramcheck", "RAM addresses");
    ignoreMOVLB_ = Check(ignoreBox_, "IgnoreMOVLB", "MOVLB opcode");
    ignoreMOVLW_ = Check(ignoreBox_, "IgnoreMOVLW", "MOVLW");
    auto* ignoreLayout = new QVBoxLayout(ignoreBox_);
    for (QCheckBox* box : {romcheck_, ramcheck_, ignoreMOVLB_, ignoreMOVLW_})
        ignoreLayout->addWidget(box);
    auto* optionsBox = new QGroupBox("Options", this);
    ignoreCase_ = Check(optionsBox, "IgnoreCase", "Ignore case");
    (new QVBoxLayout(optionsBox))->addWidget(ignoreCase_);
    // One handler copies all five boxes, so every toggle leaves the model matching the form.
    // Without the guard, each setChecked in Sync would copy the boxes not yet updated back over
    // the model.
    for (QCheckBox* box : {romcheck_, ramcheck_, ignoreMOVLB_, ignoreMOVLW_, ignoreCase_}) {
        connect(box, &QCheckBox::toggled, this, [this] {
            if (syncing_) return;
            model_.RomCheck = romcheck_->isChecked();
            model_.RamCheck = ramcheck_->isChecked();
            model_.IgnoreMOVLB = ignoreMOVLB_->isChecked();
            model_.IgnoreMOVLW = ignoreMOVLW_->isChecked();
            model_.IgnoreCase = ignoreCase_->isChecked();
        });
    }

    auto* compare = new QPushButton("Compare", this);
    compare->setObjectName("Compare");
    compare->setDefault(true);
    // mrNone or mrCancel keeps the dialog open; the model has already shown the error.
    connect(compare, &QPushButton::clicked, this, [this] {
        if (model_.Compare() == mrYes) done(mrYes);
    });

    auto* choices = new QHBoxLayout;
    choices->addWidget(typeBox, 0, Qt::AlignTop);
    choices->addWidget(ignoreBox_, 0, Qt::AlignTop);
    choices->addWidget(optionsBox, 0, Qt::AlignTop);
    choices->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(compare);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(files);
    layout->addLayout(choices);
    layout->addLayout(buttons);
    // The model starts as ftSource, so this checks "Source or Text" and hides the Ignore group.
    Sync();
}

// Every step runs between setting and clearing syncing_, with no early return, so the guard is
// never left on.
void Tfqelfcd::Sync() {
    syncing_ = true;
    fileType_->button(model_.FileType())->setChecked(true);
    ignoreBox_->setVisible(model_.IgnoreBoxVisible());
    romcheck_->setChecked(model_.RomCheck);
    ramcheck_->setChecked(model_.RamCheck);
    ignoreMOVLB_->setChecked(model_.IgnoreMOVLB);
    ignoreMOVLW_->setChecked(model_.IgnoreMOVLW);
    ignoreCase_->setChecked(model_.IgnoreCase);
    syncing_ = false;
}

// Either box's name can switch the file type, and the last one edited decides. The model acts only
// when the type changes, so typing more of the same ".lst" name keeps any boxes changed by hand.
void Tfqelfcd::FileEdited(QLineEdit* edit) {
    const std::string text = edit->text().toStdString();
    (edit == file1_ ? model_.File1 : model_.File2) = text;
    model_.FileNameChanged(text);
    Sync();
}

void Tfqelfcd::Browse(QLineEdit* edit) {
    platform::ui::TFileDialog dialog;
    dialog.Filter = "All files|*.*";
    dialog.FileName = edit->text().toStdString();
    // setText raises textChanged, so a chosen name goes through FileEdited like a typed one. A
    // cancelled dialog leaves the box unchanged.
    if (platform::ui::Ui().OpenFileDialog(dialog))
        edit->setText(QString::fromStdString(dialog.FileName));
}

}  // namespace editor
