#include "icd/imageconfigure.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "icd/controlwnd_model.h"
#include "widgets/qtext.h"

namespace icd {

namespace {

using widgets::Q;

}  // namespace

Timageconfigure::Timageconfigure(QWidget* parent) : QDialog(parent) {
    setObjectName("imageconfigure");
    setWindowTitle("Configure");
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    auto* imageRow = new QHBoxLayout;
    auto* imageLabel = new QLabel("Background Image", this);
    image_ = new QLineEdit(this);
    image_->setObjectName("imagefile");
    image_->setMinimumWidth(260);
    imageLabel->setBuddy(image_);
    auto* browse = new QPushButton("Browse...", this);
    browse->setObjectName("browsebutton");
    browse->setAutoDefault(false);
    imageRow->addWidget(imageLabel);
    imageRow->addWidget(image_, 1);
    imageRow->addWidget(browse);
    outer->addLayout(imageRow);

    auto* group = new QGroupBox("Targets Supported Message", this);
    group->setObjectName("messagegroup");
    auto* grid = new QGridLayout(group);
    visible_ = new QCheckBox("Visible", group);
    visible_->setObjectName("visible");
    grid->addWidget(visible_, 0, 0, 1, 4);
    auto* textLabel = new QLabel("Text", group);
    text_ = new QLineEdit(group);
    text_->setObjectName("messagetext");
    text_->setToolTip("%t - list of targets supported");
    textLabel->setBuddy(text_);
    grid->addWidget(textLabel, 1, 0);
    grid->addWidget(text_, 1, 1, 1, 3);
    auto* posLabel = new QLabel("Position", group);
    x_ = new QSpinBox(group);
    x_->setObjectName("messagex");
    y_ = new QSpinBox(group);
    y_->setObjectName("messagey");
    // The message stands on the picture.
    x_->setRange(0, kPictureWidth - 1);
    y_->setRange(0, kPictureHeight - 1);
    grid->addWidget(posLabel, 2, 0);
    grid->addWidget(new QLabel("X", group), 2, 1);
    grid->addWidget(x_, 2, 2);
    grid->addWidget(new QLabel("Y", group), 3, 1);
    grid->addWidget(y_, 3, 2);
    outer->addWidget(group);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("okbutton");
    ok->setDefault(true);
    auto* apply = new QPushButton("Apply", this);
    apply->setObjectName("applybutton");
    apply->setAutoDefault(false);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("cancelbutton");
    cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);

    connect(visible_, &QCheckBox::toggled, this, [this] { FollowVisible(); });
    connect(browse, &QPushButton::clicked, this, [this] {
        QFileDialog dialog(this, "Background Image");
        dialog.setObjectName("OpenPictureDialog1");
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({"All pictures (*.bmp *.png *.jpg *.jpeg *.gif *.ico)",
                               "Bitmaps (*.bmp)", "All Files (*)"});
        if (!image_->text().isEmpty()) dialog.selectFile(image_->text());
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            image_->setText(dialog.selectedFiles().first());
    });
    connect(apply, &QPushButton::clicked, this, [this] {
        ReadFields();
        ApplyClick();
    });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

bool Timageconfigure::Execute() {
    FormShow();
    return exec() == QDialog::Accepted;
}

void Timageconfigure::ReadFields() {
    ImageFile = image_->text().toStdString();
    MessageVisible = visible_->isChecked();
    MessageText = text_->text().toStdString();
    MessageX = x_->value();
    MessageY = y_->value();
}

void Timageconfigure::FollowVisible() {
    for (QWidget* w : std::initializer_list<QWidget*>{text_, x_, y_})
        w->setEnabled(visible_->isChecked());
}

void Timageconfigure::ViewChanged() {
    const QSignalBlocker block(visible_);
    image_->setText(Q(ImageFile));
    visible_->setChecked(MessageVisible);
    text_->setText(Q(MessageText));
    x_->setValue(MessageX);
    y_->setValue(MessageY);
    FollowVisible();
}

void Timageconfigure::done(int result) {
    if (result == QDialog::Accepted) {
        ReadFields();
        if (!OkClick()) return;
    } else {
        CancelClick();
    }
    QDialog::done(result);
}

}  // namespace icd
