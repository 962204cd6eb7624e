// The ROM window with gpasm's .hex files and small hand-written ones: the
// rows of a 16F877A and an 18F452 program, what the loader keeps and drops,
// damaged files, the red and yellow rows and the scrolling to the program
// counter, offscreen.
#include "ide/debugger/udebugformrom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTableView>
#include <memory>
#include <set>
#include <stdexcept>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/debugger/udebugwindowlinks.h"
#include "tests/ide/debugger/sessionfakes.h"
#include "tests/support/tempdir.h"

using namespace debugger;
using pc_chipr::TDeviceFamily;

namespace {

int argc = 1;
char appName[] = "debugger_rom_test";
char* argv[] = {appName, nullptr};

std::string Rom(const char* name) { return std::string(QEL_TEST_FIXTURES) + "/rom/" + name; }

struct TBreaks final : IBreakpointList {
    std::set<int32_t> addresses;
    bool HasBreakpointAt(int32_t a) const override { return addresses.count(a) != 0; }
};

class RomWindow : public ::testing::Test {
 protected:
    void SetUp() override {
        session_ = std::make_unique<TDbgFormModel>(shell_, view_);
        rom_ = std::make_unique<TDebugFormROM>(nullptr, *session_);
    }
    void SetFamily(TDeviceFamily f) { session_->Device.SetU8(530, static_cast<uint8_t>(f)); }
    QVariant Data(int row, int role) const {
        auto* m = rom_->Table()->model();
        return m->data(m->index(row, 0), role);
    }

    QApplication app_{argc, argv};
    sessiontest::TFakeShell shell_;
    sessiontest::TFakeView view_;
    std::unique_ptr<TDbgFormModel> session_;
    std::unique_ptr<TDebugFormROM> rom_;
    qeltest::TempDir dir_;
};

}  // namespace

TEST_F(RomWindow, A16F877AProgramShowsWordAddressesAndInstructions) {
    SetFamily(TDeviceFamily::Pic14Bit);
    rom_->LoadHexFile(Rom("rom14.hex"));
    EXPECT_EQ(rom_->RowText(0x10), "0010:  2805   GOTO   005");
    EXPECT_EQ(rom_->RowText(0), "0000:  2805   GOTO   005");
    EXPECT_EQ(rom_->RowText(8), "0008:  0000   NOP");
    // After the extended address 0x0000 the words from 0 on are there.
    for (int w : {0, 5, 6, 7, 8, 0x10}) EXPECT_TRUE(rom_->Model().Valid(w)) << w;
    EXPECT_EQ(rom_->RowText(1), "0001:  ") << "a row without data shows only its address";
    EXPECT_EQ(rom_->RowText(0x11), "0011:  ");
    // The configuration word at byte 0x400E is word 0x2007, the highest.
    EXPECT_EQ(rom_->Model().RowLimit(), 0x2008);
    EXPECT_EQ(rom_->Table()->model()->rowCount(), 0x2008);
    SetFamily(TDeviceFamily::Sx);
    EXPECT_EQ(rom_->RowText(0x10), "2805   ") << "other families: no address and no code";
}

TEST_F(RomWindow, An18F452GotoShowsWholeOnItsFirstRowAndConfigurationBytesAreDropped) {
    SetFamily(TDeviceFamily::Pic18);
    rom_->LoadHexFile(Rom("rom18.hex"));
    EXPECT_EQ(rom_->RowText(0x10), "0020:  EF12   GOTO   0024");
    EXPECT_EQ(rom_->RowText(0x11), "0022:  F000   ") << "the second word: address and word only";
    EXPECT_EQ(rom_->RowText(0x12), "0024:  6A81   CLRF   F81");
    // Twice: no decoder state is left between rows.
    EXPECT_EQ(rom_->RowText(0x10), rom_->RowText(0x10));
    // The configuration bytes at 0x300000 leave no trace: the last row is the
    // BRA at byte 0x26.
    EXPECT_EQ(rom_->Model().RowLimit(), 0x14);
    EXPECT_EQ(TDebugFormROMModel::RowAddress(0x10, TDeviceFamily::Pic18), 0x20);
}

TEST_F(RomWindow, SegmentAndStartAddressRecordsAndLowerCaseDigits) {
    SetFamily(TDeviceFamily::Pic18);
    rom_->LoadHexFile(Rom("types.hex"));
    const TDebugFormROMModel& m = rom_->Model();
    EXPECT_EQ(m.Word(0), 0x0201);
    EXPECT_EQ(m.Word(1), 0x0403);
    // Segment 0x1000: byte 0x10000 + 4 on, the digits in lower case.
    EXPECT_TRUE(m.Valid(0x8002));
    EXPECT_EQ(m.Word(0x8002), 0xB2A1);
    EXPECT_EQ(m.Word(0x8003), 0xD4C3);
    // The start-address records (03, 05) store nothing.
    EXPECT_FALSE(m.Valid(0x8000));
    EXPECT_FALSE(m.Valid(0x8001));
    EXPECT_FALSE(m.Valid(2));
    EXPECT_EQ(m.RowLimit(), 0x8004);
}

// Each row shows the word icd programs: its bytes placed by address,
// whichever records hold them and in whatever order, the other byte of a
// word given in part erased (a 14-bit row shows the 14 bits the core has).
TEST_F(RomWindow, EachWordIsTheWordIcdPrograms) {
    const struct {
        const char* what;
        std::string text;
        std::vector<const char*> rows;  // 14-bit rows from 0
    } cases[] = {
        {"a word's bytes in descending order",
         ":0100010028D6\r\n:0100000005FA\r\n",
         {"0000:  2805   GOTO   005", "0001:  "}},
        {"a word over two records",
         ":03000000052806CA\r\n:0100030028D4\r\n",
         {"0000:  2805   GOTO   005", "0001:  2806   GOTO   006"}},
        {"records at 0 (2 bytes) and at 3 (1 byte)",
         ":020000000528D1\r\n:0100030028D4\r\n",
         {"0000:  2805   GOTO   005", "0001:  28FF   GOTO   0FF"}},
    };
    SetFamily(TDeviceFamily::Pic14Bit);
    const std::string file = (dir_ / "words.hex").string();
    for (const auto& c : cases) {
        qeltest::WriteText(file, c.text + ":00000001FF\r\n");
        rom_->LoadHexFile(file);
        for (size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(rom_->RowText(static_cast<int32_t>(r)), c.rows[r]) << c.what;
    }
    EXPECT_EQ(rom_->Model().Word(0), 0x2805);
    EXPECT_EQ(rom_->Model().Word(1), 0x28FF) << "the low byte no record gives is erased";
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(rom_->grab().save(QString(QEL_TEST_SCREENSHOTS) + "/rom_window_split_words.png"));
    qeltest::WriteText(file, ":0100000005FA\r\n:00000001FF\r\n");
    rom_->LoadHexFile(file);
    EXPECT_EQ(rom_->Model().Word(0), 0xFF05);
    EXPECT_EQ(rom_->RowText(0).substr(0, 11), "0000:  3F05")
        << "a low byte alone: the 14 bits the chip holds";
    // Records after the end-of-file record are not read, as icd reads none.
    qeltest::WriteText(file, ":00000001FF\r\n:0100000005FA\r\n");
    rom_->LoadHexFile(file);
    EXPECT_FALSE(rom_->Model().Valid(0));
}

// A word with bits beyond the session's part's, which icd refuses to
// program, is shown no way: the file is refused naming the word, and the
// image stays as it was. The part's configuration word is not judged, as
// icd does not judge it, and a PIC18's words have 16 bits.
TEST_F(RomWindow, AWordIcdRefusesIsRefusedNamingIt) {
    pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
    const std::string file = (dir_ / "wide.hex").string();
    const struct {
        const char* part;
        std::string text;
        std::string refusal;  // after the file's name; empty: loaded
    } cases[] = {
        {"PIC16F877A", ":0200000005FFFA\r\n",
         " holds 0xFF at 0x0001, the upper byte of the program memory word 0x0000: bits beyond "
         "the 14 of the PIC16F877A's words"},
        {"PIC16F877A", ":0100030040BC\r\n",
         " holds 0x40 at 0x0003, the upper byte of the program memory word 0x0001: bits beyond "
         "the 14 of the PIC16F877A's words"},
        {"PIC10F200", ":020000000510E9\r\n",
         " holds 0x10 at 0x0001, the upper byte of the program memory word 0x0000: bits beyond "
         "the 12 of the PIC10F200's words"},
        {"PIC16F877A", ":020000000528D1\r\n:02400E00FFFFB2\r\n", ""},
        {"PIC18F452", ":0200000005FFFA\r\n", ""},
    };
    for (const auto& c : cases) {
        rom_->Model().LoadHexFile(Rom("rom14.hex"));
        ASSERT_TRUE(pc_chipr::FindDevice(c.part, session_->Device)) << c.part;
        qeltest::WriteText(file, c.text + ":00000001FF\r\n");
        try {
            rom_->LoadHexFile(file);
            EXPECT_EQ(c.refusal, "") << c.text << ": loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), file + c.refusal) << c.part;
            EXPECT_EQ(rom_->Model().RowLimit(), 0x2008) << "the image before was kept";
        }
    }
    EXPECT_EQ(rom_->Model().Word(0), 0xFF05) << "a PIC18's word";
}

TEST_F(RomWindow, ADamagedOrMissingFileIsAnErrorAndKeepsTheImage) {
    SetFamily(TDeviceFamily::Pic14Bit);
    rom_->LoadHexFile(Rom("rom14.hex"));
    EXPECT_THROW(rom_->LoadHexFile(Rom("short.hex")), std::runtime_error)
        << "a record shorter than its length byte";
    EXPECT_THROW(rom_->LoadHexFile(Rom("badsum.hex")), std::runtime_error)
        << "a record whose checksum does not match";
    EXPECT_THROW(rom_->LoadHexFile(Rom("missing.hex")), std::runtime_error);
    EXPECT_EQ(rom_->RowText(0x10), "0010:  2805   GOTO   005");
    EXPECT_EQ(rom_->Model().RowLimit(), 0x2008);
}

TEST_F(RomWindow, BreakpointRowsAreRedAndTheProgramCounterRowYellow) {
    SetFamily(TDeviceFamily::Pic14Bit);
    rom_->LoadHexFile(Rom("rom14.hex"));
    TBreaks breaks;
    breaks.addresses = {5, 0x10};
    rom_->SetBreakpoints(&breaks);
    session_->PC = 6;
    const QColor red(255, 0, 0), black(0, 0, 0), yellow(255, 255, 0), white(255, 255, 255);
    EXPECT_EQ(Data(5, Qt::ForegroundRole).value<QColor>(), red);
    EXPECT_EQ(Data(0x10, Qt::ForegroundRole).value<QColor>(), red);
    EXPECT_EQ(Data(6, Qt::ForegroundRole).value<QColor>(), black);
    EXPECT_EQ(Data(6, Qt::BackgroundRole).value<QColor>(), yellow);
    EXPECT_EQ(Data(5, Qt::BackgroundRole).value<QColor>(), white);

    // PIC18 rows carry byte addresses.
    SetFamily(TDeviceFamily::Pic18);
    rom_->LoadHexFile(Rom("rom18.hex"));
    breaks.addresses = {0x20};
    session_->PC = 0x24;
    EXPECT_EQ(Data(0x10, Qt::ForegroundRole).value<QColor>(), red);
    EXPECT_EQ(Data(0x12, Qt::BackgroundRole).value<QColor>(), yellow);
    // Other families have no breakpoint rows.
    SetFamily(TDeviceFamily::Sx);
    EXPECT_EQ(Data(0x10, Qt::ForegroundRole).value<QColor>(), black);

    // The active row keeps the selection's background.
    SetFamily(TDeviceFamily::Pic18);
    rom_->Table()->setCurrentIndex(rom_->Table()->model()->index(0x12, 0));
    EXPECT_FALSE(Data(0x12, Qt::BackgroundRole).isValid());
    EXPECT_EQ(Data(0x10, Qt::ForegroundRole).value<QColor>(), red);
}

TEST_F(RomWindow, TheProgramCounterRowIsScrolledToTheMiddleOnlyWhenOutOfView) {
    struct Case {
        int32_t pc, top, visible, expected;
    } cases[] = {
        {10, 0, 20, 0},                   // in view
        {18, 0, 20, 0},                   // the last fully visible row but one
        {19, 0, 20, 10},                  // the last one: to the middle
        {50, 0, 20, 41}, {5, 30, 20, 0},  // above the view, never below row 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDebugFormROMModel::TopRowFor(c.pc, TDeviceFamily::Pic14Bit, c.top, c.visible),
                  c.expected)
            << "pc " << c.pc << " top " << c.top;
    EXPECT_EQ(TDebugFormROMModel::TopRowFor(100, TDeviceFamily::Pic18, 0, 20), 41)
        << "PIC18: the byte address halved";

    // The window: 0x2008 rows, the PC far below, then moved within the view.
    SetFamily(TDeviceFamily::Pic14Bit);
    rom_->LoadHexFile(Rom("rom14.hex"));
    rom_->resize(300, 17 * 20 + 10);
    rom_->show();
    QApplication::processEvents();
    const int visible = rom_->Table()->viewport()->height() / 17;
    ASSERT_GT(visible, 4);
    session_->PC = 0x1000;
    rom_->RefreshData();
    const int top = rom_->Table()->rowAt(0);
    EXPECT_EQ(top, 0x1000 - visible / 2 + 1);
    session_->PC = top + 2;
    rom_->RefreshData();
    EXPECT_EQ(rom_->Table()->rowAt(0), top) << "a visible PC row does not move the view";

    session_->PC = 0x10;
    rom_->RefreshData();
    QApplication::processEvents();
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(rom_->grab().save(QString(QEL_TEST_SCREENSHOTS) + "/rom_window.png"));
}
