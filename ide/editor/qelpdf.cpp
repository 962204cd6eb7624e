/*
 * A modal dialog that lays out the TfqelpdfModel fields and copies them back and forth. The combos
 * write their index straight into the model. A path typed in or picked with Browse becomes the
 * model's path and refills the list of other PDFs. Each View button saves the folder and closes
 * the dialog with its own result, mrOk or mrYes. Run opens the chosen file only after exec has
 * returned.
 */
#include "ide/editor/qelpdf.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/pc_dirs.h"
#include "ide/editor/modalresult.h"
#include "platform/ui.h"
#include "widgets/myhtcombou_ui.h"

namespace editor {

// The local path becomes a file URL; the result is whatever QDesktopServices::openUrl returns.
bool OpenWithDesktop(const std::string& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
}

Tfqelpdf::Tfqelpdf(const std::string& iniFile, const std::string& baseDir, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      model_(iniFile, baseDir) {
    setWindowTitle("View Data Sheet");
    // The model opens every document through this function.
    model_.OpenFile = OpenWithDesktop;
    target_ = new myhtcombou::TMyHtComboPic(this);
    target_->setObjectName("target");
    target_->ItemHeight = 16;
    target_->setMinimumWidth(220);
    connect(target_, &QComboBox::currentIndexChanged, this,
            [this](int index) { model_.TargetIndex = index; });
    otherlist_ = new QComboBox(this);
    otherlist_->setObjectName("otherlist");
    otherlist_->setMinimumWidth(220);
    connect(otherlist_, &QComboBox::currentIndexChanged, this,
            [this](int index) { model_.OtherIndex = index; });
    path_ = new QLineEdit(this);
    path_->setObjectName("path");
    path_->setMinimumWidth(320);
    connect(path_, &QLineEdit::editingFinished, this, [this] { PathEdited(); });
    auto* browse = new QPushButton("Browse", this);
    browse->setObjectName("Browse");
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    auto* viewDevice = new QPushButton("View", this);
    viewDevice->setObjectName("ViewDevice");
    viewDevice->setDefault(true);
    // The result code tells Run which list to open from; 619 does the same for the second button.
    connect(viewDevice, &QPushButton::clicked, this, [this] { View(mrOk); });
    auto* viewOther = new QPushButton("View", this);
    viewOther->setObjectName("ViewOther");
    connect(viewOther, &QPushButton::clicked, this, [this] { View(mrYes); });

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Microchip Device:", this), 0, 0);
    grid->addWidget(target_, 0, 1);
    grid->addWidget(viewDevice, 0, 2);
    grid->addWidget(new QLabel("Other PDFs", this), 1, 0);
    grid->addWidget(otherlist_, 1, 1);
    grid->addWidget(viewOther, 1, 2);
    grid->addWidget(new QLabel("Dir:", this), 2, 0);
    grid->addWidget(path_, 2, 1);
    grid->addWidget(browse, 2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    // The dialog keeps the fixed size its layout asks for.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void Tfqelpdf::Load(const std::string& projectFile, bool includeSx) {
    model_.Load(projectFile, includeSx);
    {
        const QSignalBlocker block(target_);
        target_->clear();
        for (const std::string& name : model_.Targets)
            target_->addItem(QString::fromStdString(name));
        // The combo shows the device index the model picked from the project.
        target_->setCurrentIndex(model_.TargetIndex);
    }
    ShowOtherPdfs();
}

void Tfqelpdf::ShowOtherPdfs() {
    // The model's path carries its trailing separator, so the field shows it too.
    path_->setText(QString::fromStdString(model_.Path()));
    const QSignalBlocker block(otherlist_);
    otherlist_->clear();
    for (const std::string& name : model_.OtherPdfs)
        otherlist_->addItem(QString::fromStdString(name));
    otherlist_->setCurrentIndex(model_.OtherIndex);
}

void Tfqelpdf::PathEdited() {
    // SetPath resets OtherIndex to the first entry, so the list is refilled only when the text
    // really differs from the model's path.
    if (path_->text().toStdString() == model_.Path()) return;
    model_.SetPath(path_->text().toStdString());
    ShowOtherPdfs();
}

void Tfqelpdf::Browse() {
    platform::ui::TFileDialog dialog;
    dialog.Title = "Select a Folder";
    dialog.InitialDir = model_.Path();
    // Cancelling leaves the path as it was.
    if (!platform::ui::Ui().SelectFolderDialog(dialog)) return;
    model_.SetPath(dialog.FileName);
    ShowOtherPdfs();
}

void Tfqelpdf::View(int result) {
    // A path typed but not yet committed is taken first, so the folder that is saved is the one on
    // screen.
    PathEdited();
    model_.SaveDirectory();
    done(result);
}

void Tfqelpdf::Run(const std::string& projectFile, bool includeSx) {
    Load(projectFile, includeSx);
    const int result = exec();
    // Closing the dialog any other way gives neither result, so nothing is opened.
    if (result == mrOk)
        model_.ViewDevice();
    else if (result == mrYes)
        model_.ViewOther();
}

void ShowDataSheet(const std::string& projectFile, bool includeSx, QWidget* parent) {
    // The dialog lives only for this call, and its settings come from the common ini file and base
    // folder.
    Tfqelpdf dialog(pc_dirs::IniFilePath(), pc_dirs::BaseDir(), parent);
    dialog.Run(projectFile, includeSx);
}

}  // namespace editor
