#include "ide/debugger/qeldbgsnap.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>

#include "platform/ui.h"
#include "widgets/qtext.h"

namespace debugger {

namespace {

using widgets::Q;

// The check boxes: control name, caption, choice.
struct TCheck {
    const char* name;
    const char* caption;
    bool TSnapshotChoices::*field;
};
constexpr TCheck kWhen[] = {
    {"whenbreak", "After every break", &TSnapshotChoices::WhenBreak},
    {"whenstep", "After each single step", &TSnapshotChoices::WhenStep},
};
constexpr TCheck kWhat[] = {
    {"status", "Time, project, PC, W and status", &TSnapshotChoices::Status},
    {"watches", "Watches", &TSnapshotChoices::Watches},
    {"breaks", "Breaks", &TSnapshotChoices::Breaks},
    {"ram", "RAM -", &TSnapshotChoices::Ram},
    {"eeprom", "Data EEPROM", &TSnapshotChoices::Eeprom},
    {"rompc", "ROM - PC location only", &TSnapshotChoices::RomPc},
    {"rompcpm6", "ROM - PC +/-6 locations", &TSnapshotChoices::RomPcPm6},
    {"romrange", "ROM -", &TSnapshotChoices::RomRange},
    {"lastc", "Last C line executed", &TSnapshotChoices::LastC},
    {"nextc", "Next C line to execute", &TSnapshotChoices::NextC},
    {"perifs", "Peripherals", &TSnapshotChoices::Perifs},
    {"stack", "Stack", &TSnapshotChoices::Stack},
    {"eval", "Eval result", &TSnapshotChoices::Eval},
    {"monitorall", "Monitor - All", &TSnapshotChoices::MonitorAll},
    {"monitornew", "Monitor - New lines only", &TSnapshotChoices::MonitorNew},
    {"logall", "Log - All", &TSnapshotChoices::LogAll},
    {"lognew", "Log - New lines only", &TSnapshotChoices::LogNew},
    {"errors", "Error messages", &TSnapshotChoices::Errors},
    {"config", "Configuration", &TSnapshotChoices::Config},
};
struct TRange {
    const char* name;
    uint16_t TSnapshotChoices::*field;
};
constexpr TRange kRanges[] = {
    {"ramstart", &TSnapshotChoices::RamStart},
    {"ramend", &TSnapshotChoices::RamEnd},
    {"romstart", &TSnapshotChoices::RomStart},
    {"romend", &TSnapshotChoices::RomEnd},
};
constexpr const char* kSnapshotProfileFilter = "Snapshot Profiles|*.sna";

}  // namespace

// ------------------------------------------------------------------ Tfqelnotes

Tfqelnotes::Tfqelnotes(QWidget* parent)
    : QDialog(parent), memo_(new QPlainTextEdit), clear_(new QPushButton(QStringLiteral("Clear"))) {
    setObjectName(QStringLiteral("fqelnotes"));
    setWindowTitle(QStringLiteral("Comments"));
    // No title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    memo_->setObjectName(QStringLiteral("memo"));
    layout->addWidget(memo_, 1);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("BitBtn1"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    clear_->setObjectName(QStringLiteral("BitBtn3"));
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(clear_);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(clear_, &QPushButton::clicked, memo_, &QPlainTextEdit::clear);
    resize(360, 220);
}

void Tfqelnotes::accept() {
    try {
        if (OnOk) OnOk(Lines());
    } catch (const std::exception& e) {
        platform::ui::Ui().MessageBox(e.what(), "Error", platform::ui::TBoxKind::Error);
        return;
    }
    QDialog::accept();
}

std::vector<std::string> Tfqelnotes::Lines() const {
    std::vector<std::string> lines;
    const QString text = memo_->toPlainText();
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
    return lines;
}

// ------------------------------------------------------------------ Tfqeldbgsnap

Tfqeldbgsnap::Tfqeldbgsnap(QWidget* parent)
    : QDialog(parent), where_(new QButtonGroup(this)), profilelist_(new QListWidget) {
    setObjectName(QStringLiteral("fqeldbgsnap"));
    setWindowTitle(QStringLiteral("Snapshot of debugger state"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left, 1);

    auto* whereBox = new QGroupBox(QStringLiteral("Where"));
    whereBox->setObjectName(QStringLiteral("where"));
    auto* whereLayout = new QVBoxLayout(whereBox);
    const char* places[] = {"Printer", "Append to file", "Unique file", "Overwrite file"};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(places[i]));
        where_->addButton(radio, i);
        whereLayout->addWidget(radio);
    }
    auto* fileRow = new QHBoxLayout;
    auto* fileName = new QLineEdit;
    fileName->setObjectName(QStringLiteral("snapfilename"));
    fields_["snapfilename"] = fileName;
    auto* browse = new QPushButton(QStringLiteral("..."));
    browse->setObjectName(QStringLiteral("browseButton"));
    browse->setFixedWidth(28);
    auto* comment = new QPushButton(QStringLiteral("Append comment"));
    comment->setObjectName(QStringLiteral("combutton"));
    buttons_["browseButton"] = browse;
    buttons_["combutton"] = comment;
    fileRow->addWidget(fileName, 1);
    fileRow->addWidget(browse);
    whereLayout->addLayout(fileRow);
    whereLayout->addWidget(comment);
    left->addWidget(whereBox);

    auto* whenBox = new QGroupBox(QStringLiteral("When"));
    auto* whenLayout = new QVBoxLayout(whenBox);
    auto addCheck = [this](const TCheck& c, QLayout* into) {
        auto* box = new QCheckBox(QString::fromUtf8(c.caption));
        box->setObjectName(QString::fromUtf8(c.name));
        checks_[c.name] = box;
        into->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this, field = c.field](bool on) {
            if (showing_) return;
            model_.Choices.*field = on;
            Visibility();
        });
    };
    for (const auto& c : kWhen) addCheck(c, whenLayout);
    left->addWidget(whenBox);

    auto* profiles = new QGroupBox(QStringLiteral("Snapshot Profiles"));
    auto* profileLayout = new QVBoxLayout(profiles);
    profilelist_->setObjectName(QStringLiteral("profilelist"));
    profileLayout->addWidget(profilelist_, 1);
    auto* profileButtons = new QHBoxLayout;
    for (const auto& [name, caption] :
         {std::pair{"BitBtn2", "Load"}, std::pair{"BitBtn4", "Save"}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption));
        b->setObjectName(QString::fromUtf8(name));
        buttons_[name] = b;
        profileButtons->addWidget(b);
    }
    profileLayout->addLayout(profileButtons);
    left->addWidget(profiles, 1);

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 1);
    auto* whatBox = new QGroupBox(QStringLiteral("What"));
    auto* whatLayout = new QVBoxLayout(whatBox);
    whatLayout->setSpacing(1);
    auto* hex = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,4}")), this);
    auto rangeRow = [&](const TCheck& c, const char* from, const char* to) {
        auto* row = new QHBoxLayout;
        addCheck(c, row);
        for (const char* name : {from, to}) {
            auto* edit = new QLineEdit;
            edit->setObjectName(QString::fromUtf8(name));
            edit->setMaxLength(4);
            edit->setValidator(hex);
            edit->setFixedWidth(48);
            fields_[name] = edit;
            row->addWidget(edit);
            if (name == from) row->addWidget(new QLabel(QStringLiteral("to")));
        }
        row->addStretch(1);
        whatLayout->addLayout(row);
    };
    for (const auto& c : kWhat) {
        if (std::string(c.name) == "ram")
            rangeRow(c, "ramstart", "ramend");
        else if (std::string(c.name) == "romrange")
            rangeRow(c, "romstart", "romend");
        else
            addCheck(c, whatLayout);
    }
    right->addWidget(whatBox);
    auto* bottom = new QHBoxLayout;
    for (const auto& [name, caption] :
         {std::pair{"BitBtn1", "Now"}, std::pair{"BitBtn3", "Close"}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption));
        b->setObjectName(QString::fromUtf8(name));
        buttons_[name] = b;
        bottom->addWidget(b);
    }
    right->addLayout(bottom);

    for (const auto& r : kRanges)
        connect(fields_[r.name], &QLineEdit::textChanged, this,
                [this, field = r.field](const QString& text) {
                    if (!showing_)
                        model_.Choices.*field = static_cast<uint16_t>(text.toUInt(nullptr, 16));
                });
    connect(fileName, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!showing_) model_.Choices.FileName = text.toStdString();
    });
    connect(where_, &QButtonGroup::idClicked, this, [this](int id) {
        model_.Choices.Where = id;
        Visibility();
    });
    connect(browse, &QPushButton::clicked, this, [this] { BrowseClick(); });
    connect(comment, &QPushButton::clicked, this, [this] { CommentClick(); });
    connect(buttons_["BitBtn2"], &QPushButton::clicked, this, [this] { LoadProfileClick(); });
    connect(buttons_["BitBtn4"], &QPushButton::clicked, this, [this] { SaveProfileClick(); });
    connect(buttons_["BitBtn1"], &QPushButton::clicked, this, [this] {
        if (!OnNow || OnNow()) done(platform::ui::qrYes);
    });
    connect(buttons_["BitBtn3"], &QPushButton::clicked, this, &QDialog::reject);
    connect(profilelist_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        ReadProfile(
            (std::filesystem::path(model_.ProfilesDir()) / item->text().toStdString()).string());
    });
    ShowModel();
    ListProfiles();
}

QCheckBox* Tfqeldbgsnap::Check(const char* name) const {
    auto it = checks_.find(name);
    return it == checks_.end() ? nullptr : it->second;
}

QLineEdit* Tfqeldbgsnap::Field(const char* name) const {
    auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : it->second;
}

QPushButton* Tfqeldbgsnap::Button(const char* name) const {
    auto it = buttons_.find(name);
    return it == buttons_.end() ? nullptr : it->second;
}

void Tfqeldbgsnap::ShowModel() {
    showing_ = true;
    const TSnapshotChoices& c = model_.Choices;
    for (const auto& k : kWhen) checks_[k.name]->setChecked(c.*k.field);
    for (const auto& k : kWhat) checks_[k.name]->setChecked(c.*k.field);
    for (const auto& r : kRanges)
        fields_[r.name]->setText(QString::number(c.*r.field, 16).toUpper());
    fields_["snapfilename"]->setText(Q(c.FileName));
    if (QAbstractButton* b = where_->button(c.Where)) b->setChecked(true);
    showing_ = false;
    Visibility();
}

void Tfqeldbgsnap::Visibility() {
    const bool file = model_.FileFieldsVisible();
    fields_["snapfilename"]->setVisible(file);
    buttons_["browseButton"]->setVisible(file);
    buttons_["combutton"]->setVisible(file);
    checks_["lastc"]->setEnabled(model_.LastCEnabled());
}

void Tfqeldbgsnap::ListProfiles() {
    profilelist_->clear();
    for (const auto& name : model_.ListProfiles()) profilelist_->addItem(Q(name));
}

void Tfqeldbgsnap::LoadProfileClick() {
    platform::ui::TFileDialog dialog;
    dialog.Filter = kSnapshotProfileFilter;
    dialog.InitialDir = model_.ProfilesDir();
    if (platform::ui::Ui().OpenFileDialog(dialog) && !dialog.FileName.empty())
        ReadProfile(dialog.FileName);
    ListProfiles();
}

void Tfqeldbgsnap::ReadProfile(const std::string& fileName) {
    // A profile that cannot be read leaves the choices as they are.
    try {
        model_.ReadProfile(fileName);
    } catch (const std::exception& e) {
        platform::ui::Ui().MessageBox(e.what(), "Error", platform::ui::TBoxKind::Error);
        return;
    }
    ShowModel();
}

void Tfqeldbgsnap::SaveProfileClick() {
    platform::ui::TFileDialog dialog;
    dialog.Filter = kSnapshotProfileFilter;
    dialog.InitialDir = model_.ProfilesDir();
    if (platform::ui::Ui().SaveFileDialog(dialog) && !dialog.FileName.empty()) {
        std::string file = dialog.FileName;
        // The dialog's default extension.
        if (std::filesystem::path(file).extension().empty()) file += ".sna";
        try {
            model_.WriteProfile(file);
        } catch (const std::exception& e) {
            // Told, the dialog staying as it is: another name can be chosen.
            platform::ui::Ui().MessageBox(e.what(), "Error", platform::ui::TBoxKind::Error);
        }
    }
    ListProfiles();
}

void Tfqeldbgsnap::BrowseClick() {
    platform::ui::TFileDialog dialog;
    // Where the snapshot would go now.
    dialog.FileName = model_.FilePath();
    if (!platform::ui::Ui().SaveFileDialog(dialog) || dialog.FileName.empty()) return;
    model_.Choices.FileName = dialog.FileName;
    ShowModel();
}

void Tfqeldbgsnap::CommentClick() {
    Tfqelnotes notes(this);
    // A log that refuses the comment keeps the comment dialog open.
    notes.OnOk = [this](const std::vector<std::string>& lines) { model_.AppendComment(lines); };
    notes.exec();
}

}  // namespace debugger
