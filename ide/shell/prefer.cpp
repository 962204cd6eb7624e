#include "ide/shell/prefer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

#include "common/qelutils.h"

namespace shell {

namespace {

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption, bool& value) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromUtf8(name));
    QObject::connect(box, &QCheckBox::toggled, box, [&value](bool on) { value = on; });
    return box;
}

QComboBox* DropDown(QWidget* parent, const char* name, const auto& items, int& value) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromUtf8(name));
    for (const char* item : items) combo->addItem(QString::fromUtf8(item));
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                     [&value](int index) { value = index; });
    return combo;
}

}  // namespace

Tpreferences::Tpreferences(std::function<std::string()> iniPath, QWidget* parent,
                           platform::TFileAssociations associations)
    : QDialog(parent), model_(std::move(iniPath), std::move(associations)) {
    setObjectName(QStringLiteral("preferences"));
    setWindowTitle(QStringLiteral("File Formats"));
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(pages_);

    // The "Compiler" page.
    auto* compiler = new QWidget(pages_);
    auto* grid = new QGridLayout(compiler);
    debugFormat_ = RadioGroup(compiler, "debug_format", "Debug File",
                              {"None", "Standard .COD", "ATD .MAP", "Expanded .COD", "COFF"},
                              model_.debug_format);
    objectFormat_ = RadioGroup(compiler, "object_format", "Object File",
                               {"8 Bit HEX", "16 Bit HEX", "Binary"}, model_.object_format);
    listFormat_ = RadioGroup(compiler, "list_format", "List File",
                             {"Zuv", "Standard", "Old Standard", "Symbolic"}, model_.list_format);
    errorFormat_ = RadioGroup(compiler, "error_format", "Error File",
                              {"Original", "Standard", "Multi-Lines"}, model_.error_format);
    auto* errorBox = static_cast<QGroupBox*>(errorFormat_->buttons().front()->parentWidget());
    errorsAll_ = CheckBox(errorBox, "errors_all", "Show All errors", model_.errors_all);
    warningsAll_ = CheckBox(errorBox, "warnings_all", "Show Warnings", model_.warnings_all);
    errorBox->layout()->addWidget(errorsAll_);
    errorBox->layout()->addWidget(warningsAll_);
    grid->addWidget(debugFormat_->buttons().front()->parentWidget(), 0, 0, 2, 1);
    grid->addWidget(listFormat_->buttons().front()->parentWidget(), 0, 1);
    grid->addWidget(objectFormat_->buttons().front()->parentWidget(), 0, 2);
    grid->addWidget(errorBox, 1, 1, 1, 2);

    auto* other = new QGroupBox(QStringLiteral("Other Files"), compiler);
    auto* otherLayout = new QVBoxLayout(other);
    keeptre_ = CheckBox(other, "keeptre", "Call tree file", model_.keeptre);
    keepsta_ = CheckBox(other, "keepsta", "Statistics file", model_.keepsta);
    keepscratch_ = CheckBox(other, "keepscratch", "Scratch files", model_.keepscratch);
    for (QCheckBox* box : {keeptre_, keepsta_, keepscratch_}) otherLayout->addWidget(box);
    grid->addWidget(other, 2, 0);

    auto* stayUp = new QGroupBox(QStringLiteral("Compile Window Up"), compiler);
    auto* stayUpLayout = new QGridLayout(stayUp);
    noerrors_ = DropDown(stayUp, "noerrors", kNoErrorsItems, model_.noerrors);
    onerror_ = DropDown(stayUp, "onerror", kOnErrorItems, model_.onerror);
    stayUpLayout->addWidget(new QLabel(QStringLiteral("No Errors:"), stayUp), 0, 0);
    stayUpLayout->addWidget(noerrors_, 0, 1);
    stayUpLayout->addWidget(new QLabel(QStringLiteral("On Error:"), stayUp), 1, 0);
    stayUpLayout->addWidget(onerror_, 1, 1);
    grid->addWidget(stayUp, 2, 1, 1, 2);
    pages_->addTab(compiler, QStringLiteral("Compiler"));

    connect(errorFormat_, &QButtonGroup::idClicked, this, [this] { ErrorOptionChange(); });
    for (QCheckBox* box : {errorsAll_, warningsAll_})
        connect(box, &QCheckBox::clicked, this, [this] { ErrorOptionChange(); });

    // The "System" page.
    auto* system = new QWidget(pages_);
    auto* systemLayout = new QVBoxLayout(system);
    systemLayout->addWidget(
        new QLabel(QStringLiteral("Associate the following file extensions with QEL:"), system));
    fileFormats_ = new QListWidget(system);
    fileFormats_->setObjectName(QStringLiteral("lstFileFormats"));
    systemLayout->addWidget(fileFormats_);
    systemLayout->addWidget(new QLabel(
        QStringLiteral("NOTE: Modifying these system options will affect all "), system));
    systemLayout->addWidget(new QLabel(QStringLiteral("users who log on this computer."), system));
    pages_->addTab(system, QStringLiteral("System"));
    connect(fileFormats_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (showing_) return;
        const int row = fileFormats_->row(item);
        if (row >= 0 && row < static_cast<int>(model_.lstFileFormats.size()))
            model_.lstFileFormats[static_cast<size_t>(row)].checked =
                item->checkState() == Qt::Checked;
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &Tpreferences::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &Tpreferences::reject);
    layout->addWidget(buttons);
    ShowModel();
}

QButtonGroup* Tpreferences::RadioGroup(QWidget* parent, const char* name, const char* caption,
                                       std::initializer_list<const char*> items, int& value) {
    auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromUtf8(name));
    auto* boxLayout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    int id = 0;
    for (const char* item : items) {
        auto* button = new QRadioButton(QString::fromUtf8(item), box);
        group->addButton(button, id++);
        boxLayout->addWidget(button);
    }
    connect(group, &QButtonGroup::idToggled, box, [&value](int id, bool on) {
        if (on) value = id;
    });
    return group;
}

void Tpreferences::ShowModel() {
    showing_ = true;
    const std::pair<QButtonGroup*, int> groups[] = {{debugFormat_, model_.debug_format},
                                                    {objectFormat_, model_.object_format},
                                                    {listFormat_, model_.list_format},
                                                    {errorFormat_, model_.error_format}};
    for (const auto& [group, index] : groups)
        if (QAbstractButton* b = group->button(index)) b->setChecked(true);
    const std::pair<QCheckBox*, bool> boxes[] = {{errorsAll_, model_.errors_all},
                                                 {warningsAll_, model_.warnings_all},
                                                 {keeptre_, model_.keeptre},
                                                 {keepsta_, model_.keepsta},
                                                 {keepscratch_, model_.keepscratch}};
    for (const auto& [box, on] : boxes) box->setChecked(on);
    errorsAll_->setEnabled(model_.ErrorChecksEnabled());
    warningsAll_->setEnabled(model_.ErrorChecksEnabled());
    noerrors_->setCurrentIndex(model_.noerrors);
    onerror_->setCurrentIndex(model_.onerror);
    fileFormats_->clear();
    for (const auto& item : model_.lstFileFormats) {
        auto* row = new QListWidgetItem(QString::fromStdString(item.text), fileFormats_);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(item.checked ? Qt::Checked : Qt::Unchecked);
    }
    showing_ = false;
}

void Tpreferences::ErrorOptionChange() {
    model_.erroroptionchange();
    ShowModel();
}

void Tpreferences::showEvent(QShowEvent* event) {
    // The associations are read from the desktop each time.
    model_.FillAssociationList();
    ShowModel();
    QDialog::showEvent(event);
}

void Tpreferences::accept() {
    // A refused write keeps the window open with the choices.
    if (!model_.OKBtnClick()) return;
    QDialog::accept();
}

void Tpreferences::reject() {
    // A settings file that cannot be read any more is told, and the window
    // closes all the same.
    try {
        model_.CancelBtnClick();
    } catch (const std::exception& e) {
        ErrorBox(e.what());
    }
    ShowModel();
    QDialog::reject();
}

}  // namespace shell
