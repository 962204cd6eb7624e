// When the split-firmware notice is due, the stored choice, and the
// reading time that refuses one close.
#include "icd/splitfwwnd_model.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "icd/cntdlg_model.h"
#include "platform/inifile.h"
#include "tests/icd/icdprogtest.h"

namespace {

class SplitFirmware : public icdtest::TStubBase {
 protected:
    platform::TIniFile Ini() { return platform::TIniFile(pc_dirs::IniFilePath()); }
};

}  // namespace

TEST_F(SplitFirmware, DueByRevisionClassAndTheStoredChoice) {
    struct Case {
        const char* revision;  // "" : the call fails
        const char* stored;    // nullptr: no key
        bool due;
    } cases[] = {
        {"0x23", nullptr, true}, {"0x65", nullptr, false}, {"0xA1", nullptr, false},
        {"", nullptr, true},     {"0x23", "true", true},   {"0x23", "false", false},
        {"0x23", "No", false},   {"0x23", "TRUE", true},
    };
    for (const auto& c : cases) {
        usb_->reset();
        if (*c.revision)
            usb_->set("revision", c.revision);
        else
            usb_->fail("DBG_READ_REVISION", "No answer");
        auto ini = Ini();
        if (c.stored)
            ini.WriteString("Global Warnings", "SplitFW", c.stored);
        else
            ini.DeleteKey("Global Warnings", "SplitFW");
        EXPECT_EQ(icd::TSplitFwModel::NoticeNeeded(), c.due)
            << c.revision << " " << (c.stored ? c.stored : "-");
    }
    icd::TSplitFwModel::StoreChoice(false);
    EXPECT_EQ(Ini().ReadString("Global Warnings", "SplitFW", ""), "False");
    icd::TSplitFwModel::StoreChoice(true);
    EXPECT_EQ(Ini().ReadString("Global Warnings", "SplitFW", ""), "True");
    EXPECT_TRUE(ui_.History().empty());
}

// A read-only qel.ini whose failure was said already (the connection not
// remembered): the user's choice is still said once to be lost, then
// nothing more. A read-only file is kept so also from root.
TEST_F(SplitFirmware, AChoiceTheSettingsCannotKeepIsSaidOnce) {
    const std::string path = pc_dirs::IniFilePath();
    Ini().WriteString("Global Warnings", "SplitFW", "True");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    icd::ResetSettingsRun();
    icd::ShowReadOnly(path, "the file is read-only");
    icd::TSplitFwModel::StoreChoice(false);
    icd::TSplitFwModel::StoreChoice(false);
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    icd::ResetSettingsRun();
    const std::string head = "ICD Error: Could not write to the ini file. Make sure " + path +
                             " is not read-only. (the file is read-only)";
    EXPECT_EQ(ui_.HistoryText(),
              head + "\n" + head +
                  " Not showing the split firmware notice at start is not remembered.\n");
    EXPECT_EQ(Ini().ReadString("Global Warnings", "SplitFW", ""), "True");
}

TEST_F(SplitFirmware, AnEarlyCloseIsRefusedOnceWithAReminder) {
    icd::TSplitFwModel model;
    model.StartTimer();
    EXPECT_FALSE(model.CloseRequested());
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_EQ(ui_.History()[0].text, icd::kSplitFwReminder);
    EXPECT_EQ(ui_.History()[0].caption, "ICD");
    EXPECT_TRUE(model.CloseRequested()) << "the second close works";

    model.StartTimer();
    model.ShowOnStartupChanged(false);
    EXPECT_TRUE(model.CloseRequested()) << "unchecking the box ends the reading time";
    model.StartTimer();
    model.TimerElapsed();
    EXPECT_TRUE(model.CloseRequested());
    EXPECT_EQ(ui_.History().size(), 1u);
}
