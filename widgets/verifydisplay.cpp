#include "widgets/verifydisplay.h"
#include "widgets/qtext.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace icd {

namespace {

using widgets::QLocal8Bit;

QColor WindowsColour(uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QTableWidget* MakeList(QWidget* parent, const char* name, const QStringList& columns) {
    auto* list = new QTableWidget(0, int(columns.size()), parent);
    list->setObjectName(name);
    list->setHorizontalHeaderLabels(columns);
    list->verticalHeader()->hide();
    list->setShowGrid(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setWordWrap(false);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
    return list;
}

QTableWidgetItem* Item(const std::string& text, Qt::Alignment align = Qt::AlignLeft) {
    auto* item = new QTableWidgetItem(QLocal8Bit(text));
    item->setTextAlignment(align | Qt::AlignVCenter);
    return item;
}

}  // namespace

TVerificationDisplay::TVerificationDisplay(QWidget* parent) : QDialog(parent) {
    setObjectName("VerificationDisplay");
    setWindowTitle("Verification Results");
    // Wide enough for the three tab captions side by side.
    resize(560, 360);

    resulttabs_ = new QTabWidget(this);
    resulttabs_->setObjectName("resulttabs");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(resulttabs_);

    progSheet_ = new QWidget;
    progSheet_->setObjectName("ProgSheet");
    proglist_ = MakeMemoryList(progSheet_, "proglist");
    resulttabs_->addTab(progSheet_, "Program Memory Results");

    dataSheet_ = new QWidget;
    dataSheet_->setObjectName("datasheet");
    datalist_ = MakeMemoryList(dataSheet_, "datalist");
    resulttabs_->addTab(dataSheet_, "Data Memory Results");

    fuseSheet_ = new QWidget;
    fuseSheet_->setObjectName("fusesheet");
    auto* grid = new QGridLayout(fuseSheet_);
    grid->addWidget(new QLabel("Actual Data (Hex)", fuseSheet_), 0, 0);
    actualfuses_ = new QLineEdit(fuseSheet_);
    actualfuses_->setObjectName("actualfuses");
    actualfuses_->setReadOnly(true);
    grid->addWidget(actualfuses_, 0, 1);
    grid->addWidget(new QLabel("Expected Data (Hex)", fuseSheet_), 1, 0);
    expectedfuses_ = new QLineEdit(fuseSheet_);
    expectedfuses_->setObjectName("expectedfuses");
    grid->addWidget(expectedfuses_, 1, 1);
    fuselist_ = MakeList(fuseSheet_, "fuselist", {"Actual", "Expected"});
    fuselist_->setColumnWidth(0, 128);
    fuselist_->setColumnWidth(1, 128);
    grid->addWidget(fuselist_, 2, 0, 1, 2);
    resulttabs_->addTab(fuseSheet_, "Configuration Fuses");
}

QTableWidget* TVerificationDisplay::MakeMemoryList(QWidget* sheet, const char* name) {
    auto* list = MakeList(sheet, name, {"Address", "Actual", "Expected", ""});
    for (int c = 0; c < 3; ++c) list->setColumnWidth(c, 60);
    list->setColumnWidth(3, 0);
    list->horizontalHeader()->setMinimumSectionSize(0);
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(list);
    return list;
}

bool TVerificationDisplay::Fill(const std::string& report) {
    if (!report_.Load(report)) return false;
    FillMemoryList(proglist_, report_.ProgramRows);
    FillMemoryList(datalist_, report_.DataRows);
    actualfuses_->setText(QLocal8Bit(report_.ActualFuses));
    expectedfuses_->setText(QLocal8Bit(report_.ExpectedFuses));
    FillFuseList();
    QWidget* const sheets[] = {progSheet_, dataSheet_, fuseSheet_};
    for (int s = vsProgram; s <= vsFuses; ++s)
        resulttabs_->setTabVisible(resulttabs_->indexOf(sheets[s]),
                                   report_.SheetVisible(TVerifySheet(s)));
    resulttabs_->setCurrentWidget(sheets[report_.ActiveSheet()]);
    return true;
}

bool TVerificationDisplay::ShowResults(const std::string& report) {
    if (!Fill(report)) return false;
    exec();
    return true;
}

void TVerificationDisplay::FillMemoryList(QTableWidget* list, const std::vector<TVerifyRow>& rows) {
    list->clearContents();
    list->setRowCount(int(rows.size()));
    list->setColumnWidth(3, 0);
    for (int r = 0; r < int(rows.size()); ++r) {
        const TVerifyRow& row = rows[size_t(r)];
        list->setItem(r, 0, Item(row.Address));
        list->setItem(r, 1, Item(row.Actual, Qt::AlignRight));
        list->setItem(r, 2, Item(row.Expected, Qt::AlignRight));
        list->setItem(r, 3, Item(row.Note));
        // The marker's message needs its column opened up.
        if (!row.Note.empty())
            list->setColumnWidth(3,
                                 list->fontMetrics().horizontalAdvance(QLocal8Bit(row.Note)) + 20);
    }
}

void TVerificationDisplay::FillFuseList() {
    fuselist_->clearContents();
    fuselist_->setRowCount(int(report_.FuseRows.size()));
    const QBrush listColour = fuselist_->palette().base();
    for (int r = 0; r < int(report_.FuseRows.size()); ++r) {
        const TFuseRow& row = report_.FuseRows[size_t(r)];
        auto* actual = Item(row.Actual);
        auto* expected = Item(row.Expected);
        // A row with both names shows at a glance whether they agree.
        if (row.HasExpected) {
            for (auto* item : {actual, expected}) {
                item->setForeground(WindowsColour(row.TextColour()));
                item->setBackground(listColour);
            }
        }
        fuselist_->setItem(r, 0, actual);
        fuselist_->setItem(r, 1, expected);
    }
}

}  // namespace icd
