// The device list window's rules without a window, on a copy of the built
// devices.dat with fake editors: the ICD style names the device editors
// offer, which form each device opens, and commands that must change
// nothing.
#include "partedit/cemain_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/pc_chipr.h"
#include "platform/ui.h"
#include "tests/partedit/installbase.h"
#include "tests/support/tempdir.h"

namespace {

using partedit::TReviewDevModel;

// Records each editor call in opened as kind:name; so a test can check which form each command
// chose and in what order. Every editor hands the name back as its result except the ICD one,
// which drops the first character, so for "@ICDB 18F452" the model gets "ICDB 18F452" back.
class TFakeEditors final : public partedit::TRecordEditors {
 public:
    void EditDevice(const std::string& name, std::string& result) override {
        opened += "device:" + name + ";";
        result = name;
    }
    void EditDspDevice(const std::string& name, std::string& result) override {
        opened += "dsp:" + name + ";";
        result = name;
    }
    void EditIcdRecord(const std::string& name, std::string& result) override {
        opened += "icd:" + name + ";";
        result = name.substr(1);
    }
    void EditMemoryDevice(const std::string& name, std::string& result) override {
        opened += "memory:" + name + ";";
        result = name;
    }
    void IcdStyleNamesChanged(const std::vector<std::string>&) override {}
    std::string opened;
};

class ListModel : public ::testing::Test {
 protected:
    // When the entry is absent a failure is recorded and the result is the entry count, one past
    // the last index, so the returned index is never a valid position.
    int IndexOf(const TReviewDevModel& m, const std::string& entry) {
        const auto& e = m.Entries();
        const auto it = std::find(e.begin(), e.end(), entry);
        EXPECT_NE(it, e.end()) << entry;
        return int(it - e.begin());
    }

    partedittest::TInstallBase base_;
    // Declared after base_ so that base_ is built first and the reference it hands out is valid:
    // members are initialised in declaration order.
    const std::filesystem::path& db_ = base_.Db();
    platform::ui::TScriptedUi ui_;
    TFakeEditors editors_;
};

TEST_F(ListModel, TheIcdStyleNamesHoldEachLettersDescription) {
    TReviewDevModel m(editors_, "");
    m.FormCreate();
    EXPECT_EQ(m.Mode(), partedit::lmParts);
    EXPECT_EQ(m.Selected(), 0) << "the first entry is selected at start";
    ASSERT_EQ(m.IcdStyleNames().size(), 11u) << m.IcdStyleNamesText();
    // The text joins the names with "|", so its first 19 characters are exactly the first three
    // names with their separators.
    EXPECT_EQ(m.IcdStyleNamesText().substr(0, 19), "none|16F87X|18F452|");
    EXPECT_EQ(m.IcdStyleNames()[10], "16F676");
}

TEST_F(ListModel, EachKindOfRecordOpensItsForm) {
    TReviewDevModel m(editors_, "");
    m.FormCreate();
    for (const char* name : {"PIC16F877A", "DSPIC30F2010", "PIC24FJ64GA002"}) {
        m.Select(IndexOf(m, name));
        m.Edit();
    }
    m.SetMode(partedit::lmMemory);
    EXPECT_EQ(m.Entries(), std::vector<std::string>{"24LC256"});
    // Changing the mode leaves no entry selected, so this Edit opens nothing; the expected string
    // below holds a single memory call.
    m.Edit();
    EXPECT_EQ(m.Selected(), -1);
    m.Select(0);
    m.Edit();
    m.SetMode(partedit::lmIcdStyles);
    // ICD style entries are listed without the "@" that the record name passed to the editor
    // keeps.
    m.Select(IndexOf(m, "ICDB 18F452"));
    m.Edit();
    EXPECT_EQ(editors_.opened,
              "device:PIC16F877A;dsp:DSPIC30F2010;dsp:PIC24FJ64GA002;memory:24LC256;"
              "icd:@ICDB 18F452;");
    EXPECT_EQ(m.Entries()[size_t(m.Selected())], "ICDB 18F452");
}

TEST_F(ListModel, DeleteAnsweredNoAndCancelledCopiesWriteNothing) {
    const std::string before = qeltest::ReadText(db_);
    TReviewDevModel m(editors_, "");
    m.FormCreate();
    const size_t entries = m.Entries().size();
    ui_.Answer(platform::ui::qrNo);
    m.Delete();
    m.Copy();  // no input answered: cancelled
    EXPECT_EQ(m.Entries().size(), entries);
    // Comparing the whole text catches a change anywhere in the file, not only in the listed
    // names.
    EXPECT_TRUE(qeltest::ReadText(db_) == before);
    EXPECT_EQ(editors_.opened, "");
}

// A devices.dat the user may not write (an installed one) is shown, and a
// change to it is refused with a box that names the file and why; the list
// and the file stay as they were.
TEST_F(ListModel, AChangeToADatabaseItCannotWriteIsRefusedNamingTheFile) {
    namespace fs = std::filesystem;
    const std::string before = qeltest::ReadText(db_);
    // Removes every write bit, for owner, group and others, so the model can still read the file
    // but any write to it fails.
    fs::permissions(db_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    TReviewDevModel m(editors_, "");
    m.FormCreate();
    const auto entries = m.Entries();
    ASSERT_FALSE(entries.empty());
    const std::string refused = "Unable to write to " + db_.string() + ": the file is read-only";

    m.Select(IndexOf(m, "PIC16F877A"));
    ui_.Answer(platform::ui::qrYes);
    m.Delete();
    ui_.AnswerInput("PIC16F877B");
    m.Copy();
    // Four boxes in all; the second and fourth are the refusals, one after Delete and one after
    // Copy.
    ASSERT_EQ(ui_.History().size(), 4u) << ui_.HistoryText();
    for (const size_t box : {1u, 3u}) {
        EXPECT_EQ(ui_.History()[box].text, refused) << box;
        EXPECT_EQ(ui_.History()[box].kind, platform::ui::TBoxKind::Error);
    }
    EXPECT_EQ(m.Entries(), entries);
    EXPECT_EQ(editors_.opened, "") << "no editor for a copy that was not made";
    EXPECT_TRUE(qeltest::ReadText(db_) == before);
}

}  // namespace
