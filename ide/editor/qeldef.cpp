/*
 * Builds the Global Defines dialog around a TDefinesModel that it owns. The check box and grid
 * cells write into the model as the user edits, and ShowRows copies the model's rows back into the
 * grid after the constructor loads ini settings and after Load or Clear. Load and Save open file
 * choosers in the project folder and show any thrown error in an error box. OK writes the model
 * into the ini file and closes the dialog only when that write succeeds or there is no ini path.
 */
#include "ide/editor/qeldef.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "common/qelutils.h"
#include "platform/inifile.h"
#include "platform/ui.h"

namespace editor {

namespace {

constexpr int kRowHeight = 17;

// Each byte becomes one character, matching the toLatin1 used when a cell's text is stored back
// into the model.
QString Latin1Text(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
}

}  // namespace

Tfqeldef::Tfqeldef(std::function<std::string()> iniPath, std::function<std::string()> projectDir,
                   QWidget* parent)
    : QDialog(parent), iniPath_(std::move(iniPath)), projectDir_(std::move(projectDir)) {
    setObjectName(QStringLiteral("fqeldef"));
    setWindowTitle(QStringLiteral("Global Defines"));
    setFixedSize(353, 305);

    enabled_ = new QCheckBox(QStringLiteral("Enabled"), this);
    enabled_->setGeometry(8, 6, 120, 20);
    // The model follows the box at once, so GlobalDefinesText changes before OK is pressed.
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) { model_.enabled = on; });

    grid_ = new QTableWidget(TDefinesModel::kRows, 2, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Identifier"), QStringLiteral("Value")});
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid_->horizontalHeader()->setFixedHeight(kRowHeight + 2);
    grid_->setColumnWidth(0, 95);
    grid_->setColumnWidth(1, 218);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Both scroll bars are off, so the grid is sized to show every row: 317 wide, and header 19
    // plus 17 per row plus 4 high.
    grid_->setGeometry(8, 30, 95 + 218 + 4,
                       (kRowHeight + 2) + TDefinesModel::kRows * kRowHeight + 4);
    // Edits land in the model straight away, so Save and OK both use the text as typed.
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // ShowRows sets showing_ while it fills the cells, so those fills are not treated as user
        // edits.
        if (showing_) return;
        // Column 0 holds the identifier; any other column is the value.
        auto& cell = column == 0 ? model_.rows[size_t(row)].name : model_.rows[size_t(row)].value;
        cell = grid_->item(row, column)->text().toLatin1().toStdString();
    });

    const char* notes[] = {"NOTE:  The above defines apply only to compiles done",
                           "within QEL when ENABLED is checked.  ",
                           "These defines do NOT apply to MPLAB compiles."};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromLatin1(notes[i]), this);
        label->setGeometry(8, 210 + i * 18, 340, 18);
    }
    load_ = new QPushButton(QStringLiteral("Load"), this);
    save_ = new QPushButton(QStringLiteral("Save"), this);
    clear_ = new QPushButton(QStringLiteral("Clear"), this);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    int x = 8;
    for (auto* b : {load_, save_, clear_, ok_}) {
        b->setGeometry(x, 270, 78, 26);
        x += 86;
    }
    ok_->setDefault(true);
    connect(load_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(save_, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(clear_, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(ok_, &QPushButton::clicked, this, [this] { BitBtn4Click(); });

    // Without an ini path the dialog starts from the model's default rows.
    if (iniPath_) model_.LoadSettings(platform::TIniFile(iniPath_()));
    ShowRows();
}

void Tfqeldef::ShowRows() {
    showing_ = true;
    for (int r = 0; r < TDefinesModel::kRows; ++r) {
        const auto& row = model_.rows[size_t(r)];
        grid_->setItem(r, 0, new QTableWidgetItem(Latin1Text(row.name)));
        grid_->setItem(r, 1, new QTableWidgetItem(Latin1Text(row.value)));
    }
    showing_ = false;
}

// Load replaces the rows with the defines read from a chosen .def file.
void Tfqeldef::BitBtn1Click() {
    platform::ui::TFileDialog dialog;
    dialog.Filter = "Global Defines|*.def";
    dialog.InitialDir = projectDir_ ? projectDir_() : std::string();
    // A cancelled chooser leaves the model and grid untouched.
    if (!platform::ui::Ui().OpenFileDialog(dialog)) return;
    try {
        // A thrown error leaves the rows as they were, because LoadDefFile assigns them only after
        // a full read.
        model_.LoadDefFile(dialog.FileName);
    } catch (const std::exception& e) {
        shell::ErrorBox(e.what());
    }
    // This runs even after an error, so the grid always shows what the model holds.
    ShowRows();
}

// Save leaves the model unchanged, so the grid needs no refresh.
void Tfqeldef::BitBtn2Click() {
    platform::ui::TFileDialog dialog;
    dialog.Filter = "Global defines|*.def";
    dialog.InitialDir = projectDir_ ? projectDir_() : std::string();
    if (!platform::ui::Ui().SaveFileDialog(dialog)) return;
    try {
        model_.SaveDefFile(dialog.FileName);
    } catch (const std::exception& e) {
        shell::ErrorBox(e.what());
    }
}

void Tfqeldef::BitBtn3Click() {
    model_.Clear();
    // Without this the grid would still show the cleared text, and the next cell edit would write
    // it back.
    ShowRows();
}

void Tfqeldef::BitBtn4Click() {
    if (iniPath_) {
        // One write, so that a refused one leaves the file as it was; the
        // window then stays open with the defines typed.
        try {
            platform::TIniFile ini(iniPath_());
            ini.BeginUpdate();
            model_.SaveSettings(ini);
            ini.EndUpdate();
        } catch (const std::exception& e) {
            shell::ErrorBox(e.what());
            return;
        }
    }
    // Reached only when there is no ini path or the write succeeded.
    accept();
}

}  // namespace editor
