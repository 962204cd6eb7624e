// The Data EE window on the simulated 16F877A: its 256 bytes in rows of 8
// or 16, read once per session, an edit written to the target and read
// back, and a part without EEPROM.
#include "ide/debugger/udebugformdataee.h"

#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "ide/debugger/udbgproxy.h"
#include "tests/ide/debugger/simsession.h"

using namespace debugger;

namespace {

// Builds a Data EE window on the simulated session and makes it the session's only window, so each
// start, halt and refresh reaches it.
class DataEeWindow : public sessiontest::TSimSessionTest {
 protected:
    void SetUp() override {
        TSimSessionTest::SetUp();
        ee_ = std::make_unique<TDebugFormDataEE>(nullptr, *model_);
        ee_->resize(300, 400);
        ee_->show();
        model_->SetWindows({ee_.get()});
    }
    void TearDown() override {
        TSimSessionTest::TearDown();
        // The base TearDown runs first, so the session stops while the window still exists; only
        // then is the window destroyed.
        ee_.reset();
    }
    // Column 0 of the table holds the row's address and columns 1 onward hold the bytes, so
    // Cell(r, 0) is an address and Cell(r, c) is a byte.
    QString Cell(int row, int column) const {
        auto* m = ee_->Table()->model();
        return m->data(m->index(row, column)).toString();
    }
    // In these tests the foreground is red for a byte that changed at the last read or write, and
    // blue for one read back unchanged.
    QColor Colour(int row, int column) const {
        auto* m = ee_->Table()->model();
        return m->data(m->index(row, column), Qt::ForegroundRole).value<QColor>();
    }
    // The target's EEPROM byte, read past the window.
    uint8_t TargetByte(uint16_t address) {
        // Reads through the driver directly, so the check does not depend on what the window's
        // model holds.
        uint8_t b = 0;
        TShortString err = {};
        model_->WithDriver([&](TDbgProxy& p) { p.ReadEeprom(1, address, 1, &b, err, 255); });
        return b;
    }

    std::unique_ptr<TDebugFormDataEE> ee_;
};

}  // namespace

TEST_F(DataEeWindow, The16F877AEepromShowsInRowsOf8Or16AndIsReadOncePerSession) {
    model_->EnableDebugger();
    ASSERT_EQ(model_->State(), dsReady) << ui_.HistoryText();
    TDebugFormDataEEModel& m = ee_->Model();
    EXPECT_EQ(m.Size(), 256);
    EXPECT_TRUE(m.EeRead) << "the first halt reads it";
    EXPECT_TRUE(ee_->Table()->isVisible());
    EXPECT_FALSE(ee_->Memo()->isVisible());
    // 256 bytes at 8 per row give 32 rows, and the 8 byte columns plus the address column give 9.
    EXPECT_EQ(ee_->Table()->model()->rowCount(), 32);
    EXPECT_EQ(ee_->Table()->model()->columnCount(), 9);
    EXPECT_EQ(ee_->Table()->model()->headerData(1, Qt::Horizontal).toString(), "0/8");
    EXPECT_EQ(Cell(1, 0), "08");
    // The last of the 32 rows starts at 31 * 8 = 248, which is F8.
    EXPECT_EQ(Cell(31, 0), "F8");
    // An erased EEPROM.
    EXPECT_EQ(Cell(0, 1), "FF");
    // Before the first read the model held zeros, so every FF counts as a change.
    EXPECT_EQ(Colour(0, 1), QColor(255, 0, 0)) << "changed from the zeros before the read";

    // At 500 pixels wide the window switches to 16 columns, so 256 / 16 = 16 rows, the last byte
    // column is headed F and row 1 starts at 0x10.
    ee_->resize(500, 400);
    QApplication::processEvents();
    EXPECT_EQ(m.Columns, 16);
    EXPECT_EQ(ee_->Table()->model()->rowCount(), 16);
    EXPECT_EQ(ee_->Table()->model()->headerData(16, Qt::Horizontal).toString(), "F");
    EXPECT_EQ(Cell(1, 0), "10");
    // At 434 pixels it falls back to 8 columns, so the switch lies between 434 and 500.
    ee_->resize(434, 400);
    QApplication::processEvents();
    EXPECT_EQ(m.Columns, 8);
    EXPECT_EQ(ee_->Table()->model()->rowCount(), 32);

    // An edit goes to the target.
    auto* t = ee_->Table()->model();
    ASSERT_TRUE(t->flags(t->index(2, 3)) & Qt::ItemIsEditable);
    // In the 8-column layout row 2 starts at 16 and column 3 is offset 2, so the byte is at 18.
    // Lower-case hex is accepted and shown in upper case.
    EXPECT_TRUE(t->setData(t->index(2, 3), "5a", Qt::EditRole));
    EXPECT_FALSE(t->setData(t->index(2, 4), "XY", Qt::EditRole)) << "two hexadecimal digits";
    EXPECT_EQ(TargetByte(2 * 8 + 2), 0x5A);
    EXPECT_EQ(Cell(2, 3), "5A");
    EXPECT_EQ(Colour(2, 3), QColor(255, 0, 0));
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();

    // A second halt does not read again; "Refresh" does, and what changed
    // since shows red.
    TShortString err = {};
    const uint8_t seven = 7;
    // Changes the target behind the window's back.
    model_->WithDriver([&](TDbgProxy& p) { p.WriteEeprom(1, 0, 1, &seven, err, 255); });
    // A plain refresh acts like a halt and does not read again once EeRead is set, so the cell
    // still shows FF.
    model_->RefreshWindows();
    EXPECT_EQ(Cell(0, 1), "FF");
    QTest::mouseClick(ee_->RefreshButton(), Qt::LeftButton);
    EXPECT_EQ(Cell(0, 1), "07");
    EXPECT_EQ(Colour(0, 1), QColor(255, 0, 0));
    EXPECT_EQ(Cell(2, 3), "5A");
    EXPECT_EQ(Colour(2, 3), QColor(0, 0, 255)) << "read back unchanged";

    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(ee_->grab().save(QString(QEL_TEST_SCREENSHOTS) + "/dataee_window.png"));

    // Outside Ready nothing is editable; "Auto Read" off keeps the halt from
    // reading even in a new session.
    model_->SetState(dsRunning);
    EXPECT_FALSE(t->flags(t->index(2, 3)) & Qt::ItemIsEditable);
    // The window goes back to Ready before the settings are saved.
    model_->SetState(dsReady);
    ee_->AutoReadBox()->setChecked(false);
    platform::TIniFile project(shell_.base + ".pjt");
    ee_->SaveSettings(project);
    // The default of true means a false can only have come from the save.
    EXPECT_FALSE(project.ReadBool("debugeedata", "autoread", true));
}

TEST_F(DataEeWindow, APartWithoutEepromShowsOnlyTheNote) {
    // Started() is called without EnableDebugger, so no target session runs in this test.
    model_->Device.SetU8(536, 0);
    ee_->Started();
    EXPECT_FALSE(ee_->Model().HasEeprom());
    EXPECT_TRUE(ee_->Memo()->isVisible());
    EXPECT_EQ(ee_->Memo()->toPlainText(), "The device does not support EE data");
    EXPECT_FALSE(ee_->Table()->isVisible());
    EXPECT_FALSE(ee_->Panel()->isVisible());
    // With no EEPROM there is nothing to read, and ReadAll reports false.
    EXPECT_FALSE(ee_->ReadAll(true)) << "Refresh does nothing";
    EXPECT_EQ(ee_->Table()->model()->rowCount(), 0);
    EXPECT_FALSE(ee_->Model().CanEdit());
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(ee_->grab().save(QString(QEL_TEST_SCREENSHOTS) + "/dataee_none.png"));
}
