/*
 * Tests for the chip list: the fixture builds an install base in a temporary folder, with three
 * devices saved to utils/devices.dat, and sends every launch to a recorder. The tests check the
 * header path made from a list entry, and the window that lists the chips and opens the selected
 * header on a double click. The base folder and the launcher are set through free functions that
 * the next test would also see, so the destructor puts both back.
 */
#include "cmdline/zuvcchips.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>

#include "cmdline/zuvcchips_model.h"
#include "cmdline/zuvcmain_model.h"
#include "common/pc_dirs.h"
#include "tests/common/dbfixture.h"
#include "tests/support/tempdir.h"

using namespace zuvc;
namespace fs = std::filesystem;

namespace {

// QApplication keeps references to argc and argv, so both live at namespace scope for the whole
// run.
int argc = 1;
char appName[] = "zuvc_ui_test";
char* argv[] = {appName, nullptr};

// Records each launch as a program and parameter pair instead of starting anything, so the
// double-click test can check what would have opened.
class TRecordingLauncher final : public TLauncher {
 public:
    std::vector<std::pair<std::string, std::string>> launched;
    void Launch(const std::string& program, const std::string& parameter) override {
        launched.emplace_back(program, parameter);
    }
};

class ChipList : public ::testing::Test {
 protected:
    ChipList() {
        fs::create_directories(dir / "dll");
        fs::create_directories(dir / "utils");
        fs::create_directories(dir / "zorvu");
        // The program path lies two levels under dir, so the base the code works from is dir
        // itself; the header test expects dir/devices/ from it.
        pc_dirs::ResetForTest((dir / "zuvc" / "zuvc").string());
        using F = pc_chipr::TDeviceFamily;
        qeltest::TDbFixture db({"WDT"});
        db.Add(qeltest::TDbFixture::Device("PIC16F877", F::Pic14Bit));
        db.Add(qeltest::TDbFixture::Device("pic16f84", F::Pic14Bit));
        db.Add(qeltest::TDbFixture::Device("SX28", F::Sx));
        db.Save(dir / "utils" / "devices.dat");
        SetLauncher(&launcher);
    }
    ~ChipList() override {
        SetLauncher(nullptr);
        pc_dirs::ResetForTest("");
    }

    qeltest::TempDir dir;
    TRecordingLauncher launcher;
};

// The headers lie where the compiles look for them: the base's devices/.
TEST_F(ChipList, HeaderPathDropsThePicPrefixInAnyCase) {
    const std::string devices = (dir / "devices").string() + "/";
    EXPECT_EQ(ChipHeaderPath("PIC16F877\tCalvo"), devices + "16F877.h");
    EXPECT_EQ(ChipHeaderPath("pic16f84\tCalvo"), devices + "16f84.h");
    EXPECT_EQ(ChipHeaderPath("SX28\t\tNimbo"), devices + "SX28.h");
    EXPECT_EQ(ChipHeaderPath(""), "");
}

TEST_F(ChipList, WindowListsTheChipsAndOpensAHeaderOnDoubleClick) {
    // Static because a process may hold only one QApplication, while the fixture is built again
    // for every test.
    static QApplication app(argc, argv);
    Tfzuvcchips form;
    EXPECT_EQ(form.windowTitle(), "List of all chips");
    QListWidget* list = form.ListBox();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), "SX28\t\tNimbo");

    form.listboxDblClick();  // nothing selected: nothing opens
    EXPECT_TRUE(launcher.launched.empty());

    // Row 1 is pic16f84: its header path drops the lower-case prefix too, giving 16f84.h.
    list->setCurrentRow(1);
    form.listboxDblClick();
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0].first, "notepad");
    EXPECT_EQ(launcher.launched[0].second, (dir / "devices" / "16f84.h").string());

    // A list opened after the database changed lists it as it is then.
    using F = pc_chipr::TDeviceFamily;
    // The database file is overwritten with a single device; only a form built after this point is
    // expected to show it.
    qeltest::TDbFixture db({"WDT"});
    db.Add(qeltest::TDbFixture::Device("PIC18F452", F::Pic18));
    db.Save(dir / "utils" / "devices.dat");
    Tfzuvcchips again;
    ASSERT_EQ(again.ListBox()->count(), 1);
    EXPECT_EQ(again.ListBox()->item(0)->text().section('\t', 0, 0), "PIC18F452");
}

}  // namespace
