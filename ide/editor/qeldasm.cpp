/*
 * Builds the disassembly dialog: four radio groups for opcode width, label format, input kind and
 * number format, edits for the input and output file, and DASM, Cancel and Help buttons. Every
 * user choice is handed to model_, and Sync then reads the whole state back from the model to
 * check buttons and enable or disable options, so the model decides what is chosen and can
 * override a click. DASM closes the dialog only after Run succeeds, and ShowDisassemblerDialog
 * returns the model's Result, or an empty string when the dialog is cancelled.
 */
#include "ide/editor/qeldasm.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "common/qelhelp.h"
#include "platform/ui.h"

namespace editor {

namespace {

// name becomes the button's object name, and id is its id in the button group, the value later
// handed to the model.
struct TChoice {
    const char* name;
    const char* caption;
    int id;
};

// A group box of radio buttons, each with its id in the button group.
QGroupBox* RadioGroup(QWidget* parent, const char* caption, std::initializer_list<TChoice> choices,
                      QButtonGroup*& group) {
    // The layout, the buttons and the group are children of the box, so Qt deletes them with the
    // dialog; the exclusive group lets at most one button be checked.
    auto* box = new QGroupBox(caption, parent);
    auto* layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    group->setExclusive(true);
    for (const TChoice& c : choices) {
        auto* button = new QRadioButton(c.caption, box);
        button->setObjectName(c.name);
        group->addButton(button, c.id);
        layout->addWidget(button);
    }
    return box;
}

// Checks the button of id, or none when the group has no such button.
void CheckId(QButtonGroup* group, int id) {
    if (QAbstractButton* b = group->button(id)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
    // every button is cleared.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}

}  // namespace

Tfqeldasm::Tfqeldasm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle("Disassembly Parameters");
    auto* opcodeBox = RadioGroup(this, "Disassemble as",
                                 {{"opcode12", "12 Bit opcode", doOpcode12},
                                  {"opcode14", "14 Bit opcode", doOpcode14},
                                  {"opcode16", "16 bit opcode", doOpcode16},
                                  {"opcode24", "24 bit opcode", doOpcode24}},
                                 opcodes_);
    auto* labelBox = RadioGroup(this, "Label format",
                                {{"labeladdr", "Addresses", qeldasm::lfAddresses},
                                 {"labelc", "C Label", qeldasm::lfCLabel},
                                 {"labelmc", "MC ASM Label", qeldasm::lfMcAsmLabel}},
                                labels_);
    auto* inputBox =
        RadioGroup(this, "Input file",
                   {{"filehex", "HEX file", diHex}, {"filebin", "Binary file", diBinary}}, inputs_);
    auto* numberBox = RadioGroup(this, "Numeric Format",
                                 {{"numbersimple", "Simple (12)", qeldasm::nfSimple},
                                  {"numberasm", "ASM (12H)", qeldasm::nfAsm},
                                  {"numberc", "C (0x12)", qeldasm::nfC}},
                                 numbers_);
    // Pairs each group with the model call its ids go to, cast to the model's enum where the call
    // takes one.
    const std::pair<QButtonGroup*, std::function<void(int)>> choices[] = {
        {opcodes_, [this](int id) { model_.ChooseOpcode(static_cast<TDasmOpcode>(id)); }},
        {labels_, [this](int id) { model_.ChooseLabelFormat(id); }},
        {inputs_, [this](int id) { model_.ChooseInput(static_cast<TDasmInput>(id)); }},
        {numbers_, [this](int id) { model_.ChooseNumberFormat(id); }},
    };
    for (const auto& choice : choices) {
        connect(choice.first, &QButtonGroup::idClicked, this,
                [this, choose = choice.second](int id) {
                    choose(id);
                    Sync();
                });
    }

    infile_ = new QLineEdit(this);
    infile_->setObjectName("infile");
    infile_->setMinimumWidth(320);
    // Writes the model on every change, including the setText done by Browse.
    connect(infile_, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_.InFile = text.toStdString(); });
    auto* browse = new QPushButton("...", this);
    browse->setObjectName("Browse");
    browse->setFixedWidth(32);
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    // Only the output edit starts from the model's value.
    filename_ = new QLineEdit(QString::fromStdString(model_.FileName), this);
    filename_->setObjectName("filename");
    connect(filename_, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_.FileName = text.toStdString(); });

    auto* buttons = new QDialogButtonBox(this);
    auto* dasm = buttons->addButton("DASM", QDialogButtonBox::AcceptRole);
    dasm->setObjectName("DASM");
    dasm->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("Cancel");
    buttons->addButton("&Help", QDialogButtonBox::HelpRole)->setObjectName("Help");
    // Accept runs Dasm instead of QDialog::accept.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Dasm(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { qelhelp::ShowHelpTopic("Disassemble"); });

    auto* groups = new QGridLayout;
    groups->addWidget(opcodeBox, 0, 0);
    groups->addWidget(labelBox, 0, 1);
    groups->addWidget(inputBox, 1, 0);
    groups->addWidget(numberBox, 1, 1);
    auto* files = new QGridLayout;
    files->addWidget(new QLabel("Input file:", this), 0, 0);
    files->addWidget(infile_, 0, 1);
    files->addWidget(browse, 0, 2);
    files->addWidget(new QLabel("Output file:", this), 1, 0);
    files->addWidget(filename_, 1, 1, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(files);
    layout->addWidget(buttons);
    // The dialog takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Checks the buttons to match the model's initial state.
    Sync();
}

void Tfqeldasm::Sync() {
    CheckId(opcodes_, model_.Opcode());
    CheckId(labels_, model_.LabelFormat());
    CheckId(inputs_, model_.Input());
    CheckId(numbers_, model_.NumberFormat());
    // Every id used here has a button from the constructor, so button() finds each one.
    inputs_->button(diBinary)->setEnabled(model_.BinaryEnabled());
    // The C and MC ASM label formats are enabled or disabled together, as are the Simple and ASM
    // number formats.
    for (const int id : {qeldasm::lfCLabel, qeldasm::lfMcAsmLabel})
        labels_->button(id)->setEnabled(model_.OtherLabelFormatsEnabled());
    for (const int id : {qeldasm::nfSimple, qeldasm::nfAsm})
        numbers_->button(id)->setEnabled(model_.OtherNumberFormatsEnabled());
}

void Tfqeldasm::Browse() {
    platform::ui::TFileDialog dialog;
    dialog.Filter = "Hex files|*.hex|All files|*.*";
    dialog.FileName = model_.InFile;
    // A cancelled file dialog leaves the input file as it was; a chosen file reaches model_.InFile
    // through textChanged.
    if (platform::ui::Ui().OpenFileDialog(dialog))
        infile_->setText(QString::fromStdString(dialog.FileName));
}

void Tfqeldasm::Dasm() {
    // A failed run was told; the dialog stays open with the user's choices.
    if (model_.Run()) accept();
}

std::string ShowDisassemblerDialog(QWidget* parent) {
    // Modal and on the stack; Cancel, Escape or closing the window all give an empty result.
    Tfqeldasm dialog(parent);
    dialog.Model().FileName = "asmoutput.c";
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.Model().Result();
}

}  // namespace editor
