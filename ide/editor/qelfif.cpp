/*
 * Lays out the find dialog with fixed geometry, and one instance serves two modes. ShowFindDialog
 * hides the search-scope group and shows the direction group; ShowFindInFiles does the reverse and
 * moves Find All into Find's place. A button click first copies every control into the TFindModel
 * through TakeChoices, then lets the model search, then reloads the history combo, since the
 * search has added its text. The folder options appear only in find-in-files mode with "Given
 * directory" chosen, and the fixed height grows to fit them.
 */
#include "ide/editor/qelfif.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/inifile.h"
#include "platform/ui.h"
#include "widgets/qtext.h"

namespace editor {

namespace {

constexpr int kWidth = 420;
// The folder group sits at y 166 and is 76 high, ending at 242, so kFolderHeight of 250 fits it
// and kHeight of 170 cuts it off.
constexpr int kHeight = 170, kFolderHeight = 250;
constexpr int kButtonLeft = 330, kButtonTop = 8, kButtonHeight = 25;

using widgets::Latin1;

}  // namespace

Tfqelfif::Tfqelfif(TFindHost& host, const std::function<std::string()>& iniPath, QWidget* parent)
    : QDialog(parent), model_(host) {
    setObjectName(QStringLiteral("fqelfif"));
    setWindowTitle(QStringLiteral("Find in Files"));
    setFixedSize(kWidth, kHeight);

    auto* label = new QLabel(QStringLiteral("Text to find:"), this);
    label->setGeometry(8, 12, 80, 20);
    text_ = new QComboBox(this);
    text_->setEditable(true);
    text_->setInsertPolicy(QComboBox::NoInsert);
    text_->setGeometry(90, 8, 230, 24);
    ignoreCase_ = new QCheckBox(QStringLiteral("Ignore Case"), this);
    ignoreCase_->setGeometry(90, 36, 200, 20);
    ignoreCase_->setChecked(true);

    searchGroup_ = new QGroupBox(QStringLiteral("Search all files in"), this);
    directionGroup_ = new QGroupBox(QStringLiteral("Direction from cursor"), this);
    // Both groups take the same place and only one shows per mode. The caption order matches
    // kSearchProject, kSearchFolder, kSearchIncludes and kBackward, kEntireFile, kForward, so an
    // index is both the radio and the model's value.
    const char* searchCaptions[] = {"Project", "Given directory", "Include directories"};
    const char* directionCaptions[] = {"Backward", "Entire File", "Forward"};
    for (QGroupBox* group : {searchGroup_, directionGroup_}) {
        group->setGeometry(8, 60, 312, 100);
        auto* layout = new QVBoxLayout(group);
        for (int i = 0; i < 3; ++i) {
            const bool search = group == searchGroup_;
            auto* radio = new QRadioButton(
                QString::fromLatin1(search ? searchCaptions[i] : directionCaptions[i]), group);
            layout->addWidget(radio);
            (search ? searchIn_ : direction_)[i] = radio;
            // toggled fires for the button turned off and for the one turned on, so searchinClick
            // runs twice per change. This does no harm, because it only reads the current state.
            if (search) connect(radio, &QRadioButton::toggled, this, [this] { searchinClick(); });
        }
    }
    // This already raises toggled and calls searchinClick before folderGroup_ exists, which is why
    // that method checks for null.
    searchIn_[kSearchProject]->setChecked(true);
    direction_[kForward]->setChecked(true);

    findBtn_ = new QPushButton(QStringLiteral("Find"), this);
    findBtn_->setDefault(true);
    findBtn_->setGeometry(kButtonLeft, kButtonTop, 80, kButtonHeight);
    findAllBtn_ = new QPushButton(QStringLiteral("Find All"), this);
    findAllBtn_->setGeometry(kButtonLeft, kButtonTop + kButtonHeight + 7, 80, kButtonHeight);
    connect(findBtn_, &QPushButton::clicked, this, [this] { FindBtnClick(); });
    connect(findAllBtn_, &QPushButton::clicked, this, [this] { FindAllBtnClick(); });

    folderGroup_ = new QGroupBox(QStringLiteral("Given Directory Options"), this);
    folderGroup_->setGeometry(8, 166, 404, 76);
    auto* mask = new QLabel(QStringLiteral("Mask:"), folderGroup_);
    mask->setGeometry(8, 22, 40, 20);
    folder_ = new QLineEdit(Latin1(model_.folder), folderGroup_);
    folder_->setGeometry(50, 20, 310, 22);
    dirBtn_ = new QPushButton(QStringLiteral("..."), folderGroup_);
    dirBtn_->setGeometry(366, 20, 28, 22);
    connect(dirBtn_, &QPushButton::clicked, this, [this] { dirbutClick(); });
    subfolders_ = new QCheckBox(QStringLiteral("Include subdirectories"), folderGroup_);
    subfolders_->setGeometry(50, 48, 250, 20);
    folderGroup_->hide();

    // Without an ini path the history starts empty.
    if (iniPath) model_.LoadHistory(platform::TIniFile(iniPath()));
    ShowHistory();
}

// clear() also empties the editable combo's text, so the text is saved first and put back.
void Tfqelfif::ShowHistory() {
    const QString current = text_->currentText();
    text_->clear();
    for (const auto& item : model_.History()) text_->addItem(Latin1(item));
    text_->setEditText(current);
}

void Tfqelfif::TakeChoices() {
    model_.text = Latin1(text_->currentText());
    model_.ignoreCase = ignoreCase_->isChecked();
    for (int i = 0; i < 3; ++i) {
        if (searchIn_[i]->isChecked()) model_.searchIn = i;
        if (direction_[i]->isChecked()) model_.direction = i;
    }
    model_.folder = Latin1(folder_->text());
    model_.subfolders = subfolders_->isChecked();
}

// searchinClick runs after findInFiles is set, so the folder group and the height follow the new
// mode. exec blocks until the dialog closes.
void Tfqelfif::ShowFindInFiles() {
    model_.findInFiles = true;
    setWindowTitle(QStringLiteral("Find in files"));
    text_->setEditText(QString());
    searchGroup_->show();
    directionGroup_->hide();
    findBtn_->hide();
    findAllBtn_->move(kButtonLeft, kButtonTop);
    findAllBtn_->setDefault(true);
    searchinClick();
    exec();
}

// The scope is reset to Project, so the next Find in files opens on Project unless the user
// changes it.
void Tfqelfif::ShowFindDialog(const std::string& text) {
    model_.findInFiles = false;
    setWindowTitle(QStringLiteral("Find"));
    text_->setEditText(Latin1(text));
    searchIn_[kSearchProject]->setChecked(true);
    searchGroup_->hide();
    directionGroup_->show();
    findBtn_->show();
    findBtn_->setDefault(true);
    findAllBtn_->move(kButtonLeft, kButtonTop + kButtonHeight + 7);
    searchinClick();
    exec();
}

// The controls are set to what the model will use, so the dialog shows that search the next time
// it opens.
void Tfqelfif::FindAllInProject(const std::string& word) {
    text_->setEditText(Latin1(word));
    ignoreCase_->setChecked(true);
    searchIn_[kSearchProject]->setChecked(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    model_.FindAllInProject(word);
    QApplication::restoreOverrideCursor();
    ShowHistory();
}

// The text is selected, so typing replaces the last search at once.
void Tfqelfif::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    text_->setFocus();
    text_->lineEdit()->selectAll();
}

// On a miss the model has already warned, and the dialog stays open for another try.
void Tfqelfif::FindBtnClick() {
    TakeChoices();
    const bool found = model_.Find();
    ShowHistory();
    if (found) accept();
}

// On a miss or a failure the model has reported it, and the dialog stays open.
void Tfqelfif::FindAllBtnClick() {
    TakeChoices();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool found = model_.FindAll();
    QApplication::restoreOverrideCursor();
    ShowHistory();
    if (found && isVisible()) accept();
}

void Tfqelfif::searchinClick() {
    // The folder's options show only while a folder is searched.
    if (folderGroup_ == nullptr) return;
    // In single-page mode the folder group stays hidden, whichever scope button is checked.
    const bool folder = model_.findInFiles && searchIn_[kSearchFolder]->isChecked();
    folderGroup_->setVisible(folder);
    setFixedSize(kWidth, folder ? kFolderHeight : kHeight);
}

// The dialog opens at the folder typed; a cancel leaves the box as it was.
void Tfqelfif::dirbutClick() {
    platform::ui::TFileDialog dialog;
    dialog.Title = "Select a Folder";
    dialog.InitialDir = Latin1(folder_->text());
    if (platform::ui::Ui().SelectFolderDialog(dialog)) folder_->setText(Latin1(dialog.FileName));
}

}  // namespace editor
