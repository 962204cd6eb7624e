/*
 * A modal form over TfqelgcalModel. Each field writes into the model on every change. The Browse
 * buttons set a field's text through the platform file dialogs, so the model follows through
 * textChanged. The radio group stores the chosen TCalDevice by button id. OK runs model_.Extract
 * and closes with mrOk only on success. On failure Extract has already shown its error, and the
 * dialog stays open with the entries as typed.
 */
#include "ide/editor/qelgcal.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/ui.h"

namespace editor {

namespace {

// Shown in order as word-wrapped labels above the fields.
const char* const kSteps[] = {
    "1. Read the windowed part with your device programmer and save its memory as a .HEX "
    "file.",
    "2. Select that file below and choose the device.",
    "3. Choose a name for the include file the calibration data goes to.",
    "4. Add a #include line for that file to your program, so that each compile puts the "
    "calibration data back. For a one-time programmable part keep the line commented out.",
};

}  // namespace

Tfqelgcal::Tfqelgcal(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle("Extract Calibration Data");
    auto* layout = new QVBoxLayout(this);
    for (const char* step : kSteps) {
        auto* label = new QLabel(step, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }

    inputfile_ = new QLineEdit(this);
    inputfile_->setObjectName("inputfile");
    inputfile_->setMinimumWidth(340);
    connect(inputfile_, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_.InputFile = text.toStdString(); });
    auto* browseIn = new QPushButton("Browse", this);
    browseIn->setObjectName("BrowseInput");
    connect(browseIn, &QPushButton::clicked, this, [this] { BrowseInput(); });
    outfile_ = new QLineEdit(this);
    outfile_->setObjectName("outfile");
    connect(outfile_, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_.OutFile = text.toStdString(); });
    auto* browseOut = new QPushButton("Browse", this);
    browseOut->setObjectName("BrowseOutput");
    connect(browseOut, &QPushButton::clicked, this, [this] { BrowseOutput(); });

    auto* deviceBox = new QGroupBox("Device", this);
    auto* deviceLayout = new QVBoxLayout(deviceBox);
    device_ = new QButtonGroup(deviceBox);
    // The button ids are the TCalDevice values, so button(model_.Device) finds the default and
    // idClicked's id casts back to the enum.
    for (auto [id, name, caption] :
         {std::tuple{cdIs512, "IS512", "508,518"},
          std::tuple{cdIs1024, "IS1024", "505,509,519,671,673"},
          std::tuple{cdIs2048, "IS2048", "672,674"}, std::tuple{cdIs14000, "IS14000", "14000"}}) {
        auto* button = new QRadioButton(caption, deviceBox);
        button->setObjectName(name);
        device_->addButton(button, id);
        deviceLayout->addWidget(button);
    }
    // The model's default, cdIs512, checks the first button; Device must hold one of the four ids,
    // or button() has no button to return.
    device_->button(model_.Device)->setChecked(true);
    connect(device_, &QButtonGroup::idClicked, this,
            [this](int id) { model_.Device = static_cast<TCalDevice>(id); });

    auto* files = new QGridLayout;
    files->addWidget(new QLabel("Input file:", this), 0, 0);
    files->addWidget(inputfile_, 0, 1);
    files->addWidget(browseIn, 0, 2);
    files->addWidget(deviceBox, 1, 1);
    files->addWidget(new QLabel("Include file:", this), 2, 0);
    files->addWidget(outfile_, 2, 1);
    files->addWidget(browseOut, 2, 2);
    layout->addLayout(files);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("OK");
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("Cancel");
    // The button box is not wired to accept(), so an Extract result other than mrOk leaves the
    // dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (model_.Extract() == mrOk) done(mrOk);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(mrCancel); });
    layout->addWidget(buttons);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void Tfqelgcal::BrowseInput() {
    platform::ui::TFileDialog dialog;
    dialog.Title = "Input .HEX filename";
    dialog.Filter = "HEX files|*.hex|All files|*.*";
    // Starts from the current field text; setText below fires textChanged, which updates
    // model_.InputFile.
    dialog.FileName = model_.InputFile;
    if (platform::ui::Ui().OpenFileDialog(dialog))
        inputfile_->setText(QString::fromStdString(dialog.FileName));
}

// Unlike BrowseInput, no title is set; the chosen name reaches the model through outfile_'s
// textChanged.
void Tfqelgcal::BrowseOutput() {
    platform::ui::TFileDialog dialog;
    dialog.Filter = "Include file|*.h,*.cal|All files|*.*";
    dialog.FileName = model_.OutFile;
    if (platform::ui::Ui().SaveFileDialog(dialog))
        outfile_->setText(QString::fromStdString(dialog.FileName));
}

std::string ShowCalibrationDialog(QWidget* parent) {
    Tfqelgcal dialog(parent);
    // Any result other than mrOk, Cancel included, gives an empty string. The path is worked out
    // from the fields as they stood at OK.
    if (dialog.exec() != mrOk) return {};
    return dialog.Model().OutputPath();
}

}  // namespace editor
