// The Memory Device model on a copy of the built devices.dat: the sheet's
// items read and write the record (sizes past 16 bits, an empty pinout, the
// data sheet's ".pdf"), the change date stays, and a missing record opens
// nothing.
#include "partedit/ceemem_model.h"

#include <gtest/gtest.h>

#include "common/pc_chipr.h"
#include "platform/ui.h"
#include "tests/support/tempdir.h"

namespace {

using pc_chipr::TDeviceRecord;

// Each test copies the built devices.dat into its own temporary directory and points the device
// database at that copy, so Save and Load only ever touch the copy. dir_ is declared before db_,
// and members are initialised in declaration order, so the directory exists by the time db_ is
// built from it.
class MemoryModel : public ::testing::Test {
 protected:
    void SetUp() override {
        std::filesystem::copy_file(std::string(QEL_TEST_BASE) + "/utils/devices.dat", db_);
        pc_chipr::SetDeviceDb(db_.string());
    }
    // This reads the record straight from the database rather than through the model. EXPECT
    // rather than ASSERT lets a missing name return a default record, so the test goes on.
    TDeviceRecord Stored(const std::string& name) {
        TDeviceRecord rec;
        EXPECT_TRUE(pc_chipr::FindDevice(name, rec)) << name;
        return rec;
    }
    // ASSERT_GE inside a void helper returns only from the helper. An unknown caption therefore
    // fails the test but does not stop the caller.
    void Set(cegrid::TInspectorGrid& g, const std::string& caption, int64_t v) {
        int i = g.Find(caption);
        ASSERT_GE(i, 0) << caption;
        g.SetValue(size_t(i), v);
    }
    void SetText(cegrid::TInspectorGrid& g, const std::string& caption, const std::string& t) {
        int i = g.Find(caption);
        ASSERT_GE(i, 0) << caption;
        g.SetText(size_t(i), t);
    }

    platform::ui::TScriptedUi ui_;
    qeltest::TempDir dir_;
    std::filesystem::path db_ = dir_ / "devices.dat";
};

// A parent of -1 marks a top-level item, so "Memory" is a plain item here and not a group.
TEST_F(MemoryModel, TheSheetShowsTheRecordInItsOrder) {
    partedit::TMemoryEditModel m;
    ASSERT_TRUE(m.Load("24LC256"));
    std::vector<std::string> captions;
    for (const auto& it : m.Grid().Items()) captions.push_back(it.caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"Identification", "HW Device ID", "HW Mask",
                                                  "Data Sheet PDF", "Package", "DIP Pins", "Pinout",
                                                  "Memory", "Algorithm", "Obsolete"}));
    auto& g = m.Grid();
    EXPECT_EQ(g.Items()[size_t(g.Find("Memory"))].parent, -1);
    EXPECT_EQ(cegrid::GetNumber(g, "Memory"), 32768);
    EXPECT_EQ(g.Display(size_t(g.Find("Data Sheet PDF"))), "21203.pdf");
    EXPECT_EQ(g.Display(size_t(g.Find("Pinout"))), "A");

    // The failed Load is expected to leave exactly one message. The successful Load before it must
    // leave none.
    EXPECT_FALSE(m.Load("NO SUCH PART"));
    ASSERT_EQ(ui_.History().size(), 1u);
}

// A memory size of 131072 is 2 × 65536 + 0, so it must be stored as low word 0 and high word 2.
// The data sheet name is stored without its ".pdf", and an emptied pinout is stored as '?'.
TEST_F(MemoryModel, SaveSplitsTheSizeStoresAnEmptyPinoutAsQuestionMarkAndKeepsTheDate) {
    const TDeviceRecord before = Stored("24LC256");
    partedit::TMemoryEditModel m;
    ASSERT_TRUE(m.Load("24LC256"));
    Set(m.Grid(), "Memory", 131072);
    SetText(m.Grid(), "Pinout", "");
    SetText(m.Grid(), "Data Sheet PDF", "21203c.pdf");
    Set(m.Grid(), "HW Mask", 0xFFF0);
    Set(m.Grid(), "Obsolete", 1);
    ASSERT_TRUE(m.Save()) << ui_.HistoryText();

    const TDeviceRecord saved = Stored("24LC256");
    EXPECT_EQ(saved.ProgramWords(), 0);
    EXPECT_EQ(saved.ProgramWordsHigh(), 2);
    EXPECT_EQ(saved.Pinout(), '?');
    EXPECT_EQ(saved.DataSheet(), "21203c");
    EXPECT_EQ(saved.HwMask(), 0xFFF0);
    EXPECT_EQ(saved.Obsolete(), 1);
    // The change date must survive a Save even though fields were edited.
    EXPECT_EQ(saved.Changed(), before.Changed());

    // Reloading joins the two halves again: 2 × 65536 + 0 gives back 131072.
    ASSERT_TRUE(m.Load("24LC256"));
    EXPECT_EQ(cegrid::GetNumber(m.Grid(), "Memory"), 131072);
}

}  // namespace
