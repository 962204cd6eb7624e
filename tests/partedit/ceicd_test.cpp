// The ICD Information form offscreen on a copy of the built devices.dat,
// driven through its real controls: "+" on the first row, an alias chosen
// in "How", an executive loaded through the open dialog, "Size:", forced
// fuses and OK, read back from the database; the name field keeps the
// style's prefix and Escape writes nothing. The picture goes to
// screenshots/.
#include "partedit/ceicd.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include "common/pc_chipr.h"
#include "platform/ui.h"
#include "tests/partedit/formtest.h"
#include "tests/support/tempdir.h"
#include "tests/support/wheel.h"

namespace {

using namespace partedittest;
using pc_chipr::TIcdRecord;

// As in the model tests, each test uses a private database copy, and the HEX trace goes into the
// temporary directory.
class IcdForm : public ::testing::Test {
 protected:
    void SetUp() override {
        std::filesystem::copy_file(std::string(QEL_TEST_BASE) + "/utils/devices.dat", db_);
        pc_chipr::SetDeviceDb(db_.string());
        ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }
    TIcdRecord Stored(const std::string& name) {
        pc_chipr::TDeviceRecord rec;
        EXPECT_TRUE(pc_chipr::FindDevice(name, rec)) << name;
        return TIcdRecord(rec);
    }

    App app_;
    platform::ui::TScriptedUi ui_;
    qeltest::TempDir dir_;
    std::filesystem::path db_ = dir_ / "devices.dat";
};

// The file answer is scripted before the form is shown, so the dialog opened by Button1 gets
// icd14.hex.
TEST_F(IcdForm, EditsAreSavedOnOkAndReadBackFromTheDatabase) {
    const TIcdRecord before = Stored("@ICDA 16F87X");
    partedit::Tfceicd form;
    ui_.AnswerFile(std::string(QEL_TEST_FIXTURES) + "/icdhex/icd14.hex");
    std::string unit, bytes, firstRow, secondRow, aliasRow, sizeAfterClick, chip;
    bool ramTable = false, ramRange = true;
    WhenShown(&form, [&] {
        unit = Child<QLabel>(form, "unit1")->text().toStdString();
        // For a 14-bit style the reserved-RAM table is shown and the RAM start field is hidden.
        ramTable = Child<QTableView>(form, "rramtable")->isVisible();
        ramRange = Child<QLineEdit>(form, "ramstart")->isVisible();
        auto* chips = Child<QListWidget>(form, "chips");
        chip = chips->count() > 0 ? chips->item(0)->text().toStdString() : "";
        auto* reads = Child<QTableView>(form, "dnrtable");
        // Row 1 is made current, so "+" (Button2) inserts at the first row.
        reads->setCurrentIndex(reads->model()->index(0, 0));
        QTest::mouseClick(Child<QPushButton>(form, "Button2"), Qt::LeftButton);
        firstRow =
            (Cell(reads, 0, 0) + " " + Cell(reads, 0, 1) + " " + Cell(reads, 0, 2)).toStdString();
        secondRow =
            (Cell(reads, 1, 0) + " " + Cell(reads, 1, 1) + " " + Cell(reads, 1, 2)).toStdString();
        // Row 3 becomes an alias: its address column shows the next entry's
        // start and the row below moves on past it.
        const QModelIndex how = reads->model()->index(2, 2);
        reads->setCurrentIndex(how);
        reads->edit(how);
        auto* box = qobject_cast<QComboBox*>(reads->indexWidget(how));
        ASSERT_NE(box, nullptr) << "no list for How";
        // The wheel over the open list scrolls the table and chooses nothing.
        const int shown = box->currentIndex();
        qeltest::TurnWheel(*box, -120);
        EXPECT_EQ(box->currentIndex(), shown) << "the wheel changed How";
        // The alias is picked by its shown text. The current cell then moves back to row 1 before
        // the cells are read.
        box->setCurrentIndex(box->findText("Use Alias ==>"));
        reads->setCurrentIndex(reads->model()->index(0, 0));
        aliasRow =
            (Cell(reads, 2, 2) + " " + Cell(reads, 2, 3) + " " + Cell(reads, 3, 0)).toStdString();
        QTest::mouseClick(Child<QPushButton>(form, "Button1"), Qt::LeftButton);
        // icd14.hex loads 512 bytes, shown as 200h.
        bytes = Child<QLabel>(form, "bytesloaded")->text().toStdString();
        auto* forced = Child<QLineEdit>(form, "forced");
        forced->selectAll();
        QTest::keyClicks(forced, "nowdt, PUT");
        auto* start = Child<QLineEdit>(form, "dstart");
        start->selectAll();
        // With the start at 1E80 words, clicking "Size:" fills to the block end: 0x2000 − 0x1E80 =
        // 0x180.
        QTest::keyClicks(start, "001E80");
        QTest::mouseClick(Child<QLabel>(form, "Label2"), Qt::LeftButton);
        sizeAfterClick = Child<QLineEdit>(form, "dsize")->text().toStdString();
        Picture(form, "icd_information");
        QTest::mouseClick(Child<QPushButton>(form, "OKBtn"), Qt::LeftButton);
    });
    std::string result;
    ASSERT_TRUE(form.EditIcdRecord("@ICDA 16F87X", result)) << ui_.HistoryText();
    // The result is the style name without its "@".
    EXPECT_EQ(result, "ICDA 16F87X");
    EXPECT_EQ(unit, "W");
    EXPECT_TRUE(ramTable);
    EXPECT_FALSE(ramRange) << "RAM start and end are for 24-bit styles";
    EXPECT_FALSE(chip.empty());
    EXPECT_EQ(firstRow, "0000 00 None") << "+ on the first row starts it empty";
    EXPECT_EQ(secondRow, "0000 02 Read ICD");
    EXPECT_EQ(aliasRow, "Use Alias ==> 0003 0014");
    EXPECT_EQ(bytes, "200h bytes");
    EXPECT_EQ(sizeAfterClick, "0180");

    const TIcdRecord saved = Stored("@ICDA 16F87X");
    // Entry 0 is the inserted empty one, entry 1 is the old first entry, and entry 2 is the chosen
    // alias.
    EXPECT_TRUE(saved.ReadAlgorithm(0) == (pc_chipr::TReadAlgorithmEntry{0, 0, 0}));
    EXPECT_TRUE(saved.ReadAlgorithm(1) == before.ReadAlgorithm(0));
    EXPECT_EQ(saved.ReadAlgorithm(2).how, pc_chipr::rhUseAlias);
    EXPECT_EQ(saved.Image(2), 0x01);
    EXPECT_EQ(saved.BytesLoaded(), 0x200);
    EXPECT_EQ(saved.DebugStart(), 0x1E80u);
    EXPECT_EQ(saved.DebugSize(), 0x180);
    EXPECT_EQ(pc_chipr::FuseName(saved.ForcedFuse(0)), "NOWDT");
    EXPECT_EQ(pc_chipr::FuseName(saved.ForcedFuse(1)), "PUT");
    EXPECT_GT(saved.Changed(), before.Changed());
}

// Delete at the start must not remove the "I" of the prefix. " new" on the 11-character "ICDA
// 16F87X" is cut at 14, which leaves " ne".
TEST_F(IcdForm, TheNameKeepsItsPrefixAndEscapeWritesNothing) {
    const std::string bytes = qeltest::ReadText(db_);
    partedit::Tfceicd form;
    std::string shown;
    WhenShown(&form, [&] {
        auto* name = Child<QLineEdit>(form, "icd_name");
        name->setFocus();
        name->setCursorPosition(0);
        QTest::keyClick(name, Qt::Key_Delete);
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClicks(name, " new");
        shown = name->text().toStdString();
        // Escape must make EditIcdRecord return false, while result still holds the loaded name
        // and the database bytes stay as they were.
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    std::string result;
    EXPECT_FALSE(form.EditIcdRecord("@ICDA 16F87X", result));
    EXPECT_EQ(shown, "ICDA 16F87X ne") << "the prefix stays and the name ends at 14";
    EXPECT_EQ(result, "ICDA 16F87X");
    EXPECT_TRUE(qeltest::ReadText(db_) == bytes) << "Escape wrote the record";
}

}  // namespace
