#include "icd/firmwareselectionwnd.h"
#include "widgets/qtext.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace icd {

namespace {

using widgets::Q;

}  // namespace

Tfirmwareselectionwnd::Tfirmwareselectionwnd(QWidget* parent) : QDialog(parent) {
    setObjectName("firmwareselectionwnd");
    setWindowTitle("Update Firmware");
    // The system menu alone: no help or size buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Firmware Type", this);
    group->setObjectName("GroupBox1");
    layout->addWidget(group);
    auto* inner = new QVBoxLayout(group);

    radioGroup_ = new QGroupBox("Latest Compatible Versions", group);
    radioGroup_->setObjectName("RadioGroup1");
    radioGroup_->setToolTip("A listing of the latest ZUV firmware versions");
    radioLayout_ = new QVBoxLayout(radioGroup_);
    radioItems_ = new QButtonGroup(this);
    inner->addWidget(radioGroup_);

    buttons_ = new QButtonGroup(this);
    const char* const captions[fbCount] = {
        "ZUV Firmware", "Microchip MPLAB firmware (only Tavi and ICD1)", "Other (Advanced)"};
    const char* const names[fbCount] = {"RadioButton1", "RadioButton2", "RadioButton3"};
    for (int b = 0; b < fbCount; ++b) {
        button_[b] = new QRadioButton(captions[b], group);
        button_[b]->setObjectName(names[b]);
        buttons_->addButton(button_[b], b);
    }

    inner->addWidget(button_[fbZuv]);
    // Said when there is nothing of ours to choose.
    noFirmware_ = new QLabel(group);
    noFirmware_->setObjectName("nofirmware");
    noFirmware_->setWordWrap(true);
    QFont bold = noFirmware_->font();
    bold.setBold(true);
    noFirmware_->setFont(bold);
    inner->addWidget(noFirmware_);
    // Archives the listing could not read, so a user knows why one is missing.
    skipped_ = new QLabel(group);
    skipped_->setObjectName("skippedArchives");
    skipped_->setWordWrap(true);
    inner->addWidget(skipped_);
    auto* versions = new QLabel("Other Versions", group);
    versions->setObjectName("Label1");
    inner->addWidget(versions);
    combo_ = new QComboBox(group);
    combo_->setObjectName("ComboBox1");
    combo_->setMinimumWidth(380);
    versions->setBuddy(combo_);
    inner->addWidget(combo_);

    inner->addWidget(button_[fbOther]);
    otherPanel_ = new QWidget(group);
    otherPanel_->setObjectName("otherPanel");
    auto* panel = new QGridLayout(otherPanel_);
    edit_ = new QLineEdit(otherPanel_);
    edit_->setObjectName("FirmwareEdit");
    panel->addWidget(edit_, 0, 0, 1, 2);
    browse_ = new QPushButton("Browse...", otherPanel_);
    browse_->setObjectName("FirmwareButton");
    panel->addWidget(browse_, 0, 2);
    auto* describes = new QLabel("Description: ", otherPanel_);
    describes->setObjectName("Label3");
    panel->addWidget(describes, 1, 0, Qt::AlignTop);
    description_ = new QLabel(otherPanel_);
    description_->setObjectName("Label4");
    description_->setWordWrap(true);
    description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for a description of a few lines without the window moving.
    description_->setMinimumHeight(description_->fontMetrics().lineSpacing() * 3);
    panel->addWidget(description_, 1, 1, 1, 2);
    panel->setColumnStretch(1, 1);
    inner->addWidget(otherPanel_);

    inner->addWidget(button_[fbMplab]);
    auto* note = new QLabel("Microchip firmware requires that MPLAB 5.xx is installed", group);
    note->setObjectName("Label2");
    inner->addWidget(note);

    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("Button2");
    ok->setDefault(true);
    ok_ = ok;
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Button3");
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);

    connect(buttons_, &QButtonGroup::idClicked, this,
            [this](int id) { ButtonClick(static_cast<TFirmwareButton>(id)); });
    connect(radioItems_, &QButtonGroup::idClicked, this, [this](int id) { RadioGroupClick(id); });
    connect(combo_, &QComboBox::activated, this, [this](int index) { ComboChange(index); });
    connect(edit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { FirmwareEditChange(text.toStdString()); });
    connect(browse_, &QPushButton::clicked, this, [this] { BrowseClick(); });
    connect(ok, &QPushButton::clicked, this, [this] {
        if (OkClick()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    timer_.setObjectName("Timer1");
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, [this] { PollTimer(); });

    ViewChanged();
}

bool Tfirmwareselectionwnd::ShowModal() { return exec() == QDialog::Accepted; }

bool Tfirmwareselectionwnd::ExecuteOpenDialog(platform::ui::TFileDialog& d) {
    QFileDialog dialog(this, Q(d.Title), Q(d.InitialDir));
    dialog.setObjectName("OpenDialog1");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("fw");
    const QStringList filters = {"Firmware Files (*.fw)", "Intel HEX files (*.hex)"};
    dialog.setNameFilters(filters);
    if (d.FilterIndex >= 1 && d.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[d.FilterIndex - 1]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    d.FileName = dialog.selectedFiles().first().toStdString();
    d.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

void Tfirmwareselectionwnd::SetChecked(QButtonGroup* group, int id) {
    // An exclusive group cannot be emptied while it is exclusive.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) {
        const QSignalBlocker block(b);
        b->setChecked(group->id(b) == id);
    }
    group->setExclusive(true);
}

void Tfirmwareselectionwnd::ViewChanged() {
    // The radio items follow the lists.
    const auto& items = RadioItems();
    bool same = radioItems_->buttons().size() == static_cast<qsizetype>(items.size());
    for (size_t i = 0; same && i < items.size(); ++i)
        same = radioItems_->button(static_cast<int>(i))->text() == Q(items[i]);
    if (!same) {
        for (QAbstractButton* b : radioItems_->buttons()) {
            radioItems_->removeButton(b);
            delete b;
        }
        for (size_t i = 0; i < items.size(); ++i) {
            auto* item = new QRadioButton(Q(items[i]), radioGroup_);
            item->setObjectName(QString("RadioGroup1Item%1").arg(i));
            radioLayout_->addWidget(item);
            radioItems_->addButton(item, static_cast<int>(i));
        }
    }
    radioGroup_->setVisible(RadioGroupVisible());
    SetChecked(radioItems_, RadioIndex());

    {
        const QSignalBlocker block(combo_);
        QStringList wanted;
        for (const auto& d : ComboItems()) wanted << Q(d);
        QStringList shown;
        for (int i = 0; i < combo_->count(); ++i) shown << combo_->itemText(i);
        if (shown != wanted) {
            combo_->clear();
            combo_->addItems(wanted);
        }
        combo_->setCurrentIndex(ComboIndex());
    }
    combo_->setEnabled(ComboEnabled());

    int checked = -1;
    for (int b = 0; b < fbCount; ++b) {
        button_[b]->setEnabled(ButtonEnabled(static_cast<TFirmwareButton>(b)));
        if (ButtonChecked(static_cast<TFirmwareButton>(b))) checked = b;
    }
    SetChecked(buttons_, checked);

    otherPanel_->setEnabled(OtherPanelEnabled());
    if (edit_->text() != Q(FirmwareEdit())) {
        const QSignalBlocker block(edit_);
        edit_->setText(Q(FirmwareEdit()));
    }
    QString text = Q(Description());
    text.replace("\r\n", "\n");
    description_->setText(text);
    noFirmware_->setText(Q(NoFirmwareText()));
    noFirmware_->setVisible(!NoFirmwareText().empty());
    skipped_->setText(Q(SkippedText()));
    skipped_->setVisible(!SkippedText().empty());
    ok_->setEnabled(OkEnabled());
}

void Tfirmwareselectionwnd::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
    timer_.start();
    if (RadioGroupVisible() && RadioIndex() >= 0) radioItems_->button(RadioIndex())->setFocus();
}

void Tfirmwareselectionwnd::hideEvent(QHideEvent* event) {
    timer_.stop();
    FormHide();
    QDialog::hideEvent(event);
}

}  // namespace icd
