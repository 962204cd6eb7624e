#include "ide/shell/prefer_model.h"

#include <gtest/gtest.h>

#include "compiler/qelcomp_model.h"
#include "platform/fileassoc.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "platform/userdirs.h"
#include "tests/support/bigfile.h"
#include "tests/support/runprogram.h"
#include "tests/support/tempdir.h"

using namespace shell;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

class Options : public ::testing::Test {
 protected:
    TPreferencesModel Load(const std::string& settings) {
        WriteText(ini, settings);
        return TPreferencesModel([this] { return ini.string(); }, Assoc());
    }
    platform::TFileAssociations Assoc() {
        return platform::TFileAssociations("qel.desktop", "qel", data, config);
    }
    qeltest::TempDir dir;
    fs::path ini = dir / "qel.ini";
    fs::path data = dir / "data", config = dir / "config";
    platform::ui::TScriptedUi ui;
};

TEST_F(Options, SettingsGiveTheControlsTheWindowFlagsAndTheErrorWord) {
    struct Case {
        const char* name;
        std::string settings;
        int debug, error, object, list;
        bool sta, tre, scratch;
        uint16_t flags, errorWord;
    } cases[] = {
        {"fresh settings", "", 4, 1, 0, 0, true, true, false, 0x3A0, 1},
        {"only the old stayup", "[fileformats]\r\nstayup=1\r\n", 4, 1, 0, 0, true, true, false,
         0x80, 1},
        {"stayup ignored beside stayupne", "[fileformats]\r\nstayup=1\r\nstayupne=0\r\n", 4, 1, 0,
         0, true, true, false, 0, 1},
        {"five seconds, as above on error", "[fileformats]\r\nstayupne=5\r\nstayupoe=1\r\n", 4, 1,
         0, 0, true, true, false, 0x5E0, 1},
        {"ten seconds", "[fileformats]\r\nstayupne=6\r\n", 4, 1, 0, 0, true, true, false, 0xAA0, 1},
        {"hold up", "[fileformats]\r\nstayupne=8\r\nstayupoe=1\r\n", 4, 1, 0, 0, true, true, false,
         0xC0, 1},
        {"multi-lines with warnings", "[fileformats]\r\nerror=2\r\nallwarnings=1\r\n", 4, 2, 0, 0,
         true, true, false, 0x3A0, 0x4000},
        {"multi-lines with both", "[fileformats]\r\nerror=2\r\nallwarnings=1\r\nallerrors=1\r\n", 4,
         2, 0, 0, true, true, false, 0x3A0, 0xC000},
        {"multi-lines with neither checks both", "[fileformats]\r\nerror=2\r\n", 4, 2, 0, 0, true,
         true, false, 0x3A0, 0xC000},
        {"standard clears the checks", "[fileformats]\r\nerror=1\r\nallerrors=1\r\n", 4, 1, 0, 0,
         true, true, false, 0x3A0, 1},
        {"forced COFF wins over debug", "[fileformats]\r\ndebug=3\r\n", 4, 1, 0, 0, true, true,
         false, 0x3A0, 1},
        {"the user's choice once confirmed",
         "[fileformats]\r\nforcecoff=0\r\ndebug=3\r\nobject=2\r\nlist=3\r\nerror=0\r\nsta=0\r\n"
         "tre=0\r\nscratch=1\r\n",
         3, 0, 2, 3, false, false, true, 0x3A0, 0},
        {"values no control has take the defaults",
         "[fileformats]\r\nforcecoff=0\r\ndebug=9\r\nerror=x\r\nobject=-1\r\nlist=4\r\n"
         "stayupne=12\r\n",
         4, 1, 0, 0, true, true, false, 0x3A0, 1},
    };
    for (const auto& c : cases) {
        const TPreferencesModel m = Load(c.settings);
        EXPECT_EQ(m.get_debug_format(), c.debug) << c.name;
        EXPECT_EQ(m.error_format, c.error) << c.name;
        EXPECT_EQ(m.get_object_format(), c.object) << c.name;
        EXPECT_EQ(m.get_list_format(), c.list) << c.name;
        EXPECT_EQ(m.keepsta, c.sta) << c.name;
        EXPECT_EQ(m.keeptre, c.tre) << c.name;
        EXPECT_EQ(m.keepscratch, c.scratch) << c.name;
        EXPECT_EQ(m.CompileWindowFlags(), c.flags) << c.name;
        EXPECT_EQ(m.get_error_format(), c.errorWord) << c.name;
    }
}

TEST_F(Options, EveryNoErrorsChoiceHasItsWindowWord) {
    TPreferencesModel m = Load("");
    const uint16_t words[] = {0, 0x1A0, 0x2A0, 0x3A0, 0x4A0, 0x5A0, 0xAA0, 0xFA0, 0x80};
    for (int i = 0; i < kStayUpItems; ++i) {
        m.noerrors = i;
        m.onerror = 0;
        EXPECT_EQ(m.CompileWindowFlags(), words[i]) << kNoErrorsItems[static_cast<size_t>(i)];
        m.onerror = 1;
        EXPECT_EQ(m.CompileWindowFlags(), words[i] | cwHoldError)
            << kNoErrorsItems[static_cast<size_t>(i)];
    }
}

TEST_F(Options, MultiLinesKeepsAtLeastOneErrorCheck) {
    TPreferencesModel m = Load("");
    EXPECT_FALSE(m.ErrorChecksEnabled());
    m.error_format = 2;
    m.erroroptionchange();
    EXPECT_TRUE(m.ErrorChecksEnabled());
    EXPECT_TRUE(m.errors_all && m.warnings_all) << "neither was checked: both become checked";
    m.errors_all = false;
    m.erroroptionchange();
    EXPECT_EQ(m.get_error_format(), 0x4000) << "one check stays as the user left it";
    m.warnings_all = false;
    m.erroroptionchange();
    EXPECT_EQ(m.get_error_format(), 0xC000);
    m.error_format = 0;
    m.erroroptionchange();
    EXPECT_FALSE(m.errors_all || m.warnings_all);
    EXPECT_EQ(m.get_error_format(), 0);
}

TEST_F(Options, OkWritesEveryKeyAndEndsTheForcedCoffCancelRestores) {
    TPreferencesModel m = Load("[fileformats]\r\nstayup=1\r\n");
    ASSERT_TRUE(m.ForceCoffSeen);
    m.debug_format = 1;
    m.object_format = 1;
    m.keepscratch = true;
    m.noerrors = 2;
    m.onerror = 1;
    m.OKBtnClick();
    const platform::TIniFile file(ini);
    EXPECT_EQ(file.ReadSection("fileformats"),
              (std::vector<std::string>{"stayup", "forcecoff", "debug", "error", "object", "list",
                                        "scratch", "sta", "tre", "allerrors", "allwarnings",
                                        "stayupne", "stayupoe"}));
    EXPECT_EQ(file.ReadString("fileformats", "forcecoff", ""), "0");
    EXPECT_EQ(file.ReadString("fileformats", "stayup", ""), "1") << "never written";

    // The next start keeps the user's debug format.
    const TPreferencesModel next([this] { return ini.string(); }, Assoc());
    EXPECT_EQ(next.get_debug_format(), 1);
    EXPECT_FALSE(next.ForceCoffSeen);
    EXPECT_EQ(next.CompileWindowFlags(), 0x2A0 | cwHoldError);

    // Cancel throws changes away.
    m.debug_format = 0;
    m.error_format = 2;
    m.erroroptionchange();
    m.keepsta = false;
    m.noerrors = 8;
    m.CancelBtnClick();
    EXPECT_EQ(m.get_debug_format(), 1);
    EXPECT_EQ(m.get_error_format(), 1);
    EXPECT_TRUE(m.keepsta);
    EXPECT_EQ(m.CompileWindowFlags(), 0x2A0 | cwHoldError);
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// ---------------------------------------------------------------- associations

class Associations : public Options {
 protected:
    Associations() {
        fs::create_directories(data / "applications");
        WriteText(data / "applications" / "other.desktop", kOther);
        WriteText(config / "mimeapps.list", kMimeApps);
    }
    int Item(const std::string& ext) {
        for (size_t i = 0; i < FileKinds().size(); ++i)
            if (FileKinds()[i].ext == ext) return static_cast<int>(i);
        return -1;
    }
    void Check(TPreferencesModel& m, const std::string& ext, bool on) {
        m.lstFileFormats[static_cast<size_t>(Item(ext))].checked = on;
    }
    std::vector<bool> Checks(TPreferencesModel& m) {
        m.FillAssociationList();
        std::vector<bool> out;
        for (const auto& item : m.lstFileFormats) out.push_back(item.checked);
        return out;
    }
    std::string MimeApps() { return ReadText(config / "mimeapps.list"); }
    // The desktop's tools look here, as they would in a session.
    qeltest::ScopedEnv dataHome{"XDG_DATA_HOME", data.string()};

    static constexpr const char* kOther =
        "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\n"
        "MimeType=text/x-csrc;text/x-chdr;\n";
    static constexpr const char* kMimeApps =
        "# mine\n[Added Associations]\ntext/x-csrc=other.desktop;\n\n"
        "[Default Applications]\ntext/x-csrc=other.desktop;\ntext/x-chdr=other.desktop;\n";
};

TEST_F(Associations, TheListShowsTheNineKindsCheckedWhereOurEntryIsTheDefault) {
    TPreferencesModel m = Load("");
    m.FillAssociationList();
    std::vector<std::string> texts;
    for (const auto& item : m.lstFileFormats) texts.push_back(item.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{".PJT (Project)", ".C (C Source File)", ".H (Header File)",
                                        ".LST (List)", ".SYM (Symbols)", ".TRE (Call Tree)",
                                        ".COF (COFF)", ".COD (Code)", ".HEX (Target Hex)"}));
    EXPECT_EQ(Checks(m), std::vector<bool>(9, false));
    WriteText(config / "mimeapps.list",
              "[Default Applications]\ntext/x-chdr=qel.desktop;other.desktop;\n"
              "text/x-csrc=other.desktop;qel.desktop;\n");
    std::vector<bool> expected(9, false);
    expected[static_cast<size_t>(Item("H"))] = true;
    EXPECT_EQ(Checks(m), expected) << "only where our entry comes first";
}

TEST_F(Associations, CheckingAndUncheckingTouchOnlyOurEntryTypesAndDefaults) {
    TPreferencesModel m = Load("");
    m.ProgramPath = "/opt/my tools/qel";
    m.FillAssociationList();
    Check(m, "C", true);
    Check(m, "HEX", true);
    EXPECT_TRUE(m.ApplyAssociations());

    EXPECT_EQ(MimeApps(),
              "# mine\n[Added Associations]\ntext/x-csrc=other.desktop;\n\n"
              "[Default Applications]\ntext/x-csrc=qel.desktop;other.desktop;\n"
              "text/x-chdr=other.desktop;\ntext/x-qel-target-hex=qel.desktop;\n");
    EXPECT_EQ(ReadText(data / "applications" / "other.desktop"), kOther);
    const std::string entry = ReadText(data / "applications" / "qel.desktop");
    EXPECT_NE(entry.find("\nExec=\"/opt/my tools/qel\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=text/x-csrc;text/x-qel-target-hex;\n"), std::string::npos)
        << entry;
    const std::string package = ReadText(data / "mime" / "packages" / "qel.xml");
    EXPECT_NE(package.find("type=\"text/x-qel-target-hex\""), std::string::npos) << package;
    EXPECT_NE(package.find("<glob pattern=\"*.hex\"/>"), std::string::npos) << package;
    EXPECT_EQ(package.find("x-csrc"), std::string::npos) << "C keeps the desktop's own type";
    // The desktop's caches were brought up to date.
    EXPECT_NE(ReadText(data / "mime" / "globs2").find("text/x-qel-target-hex:*.hex"),
              std::string::npos);
    EXPECT_NE(ReadText(data / "applications" / "mimeinfo.cache").find("qel.desktop"),
              std::string::npos);

    std::vector<bool> expected(9, false);
    expected[static_cast<size_t>(Item("C"))] = expected[static_cast<size_t>(Item("HEX"))] = true;
    EXPECT_EQ(Checks(m), expected);

    // Unchecking gives the other program its place back and leaves no trace.
    Check(m, "C", false);
    EXPECT_TRUE(m.ApplyAssociations());
    EXPECT_NE(MimeApps().find("text/x-csrc=other.desktop;\ntext/x-chdr"), std::string::npos)
        << MimeApps();
    Check(m, "HEX", false);
    EXPECT_TRUE(m.ApplyAssociations());
    EXPECT_EQ(MimeApps(), kMimeApps);
    EXPECT_FALSE(fs::exists(data / "applications" / "qel.desktop"));
    EXPECT_FALSE(fs::exists(data / "mime" / "packages" / "qel.xml"));
    EXPECT_EQ(ReadText(data / "applications" / "other.desktop"), kOther);
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(Associations, UnchangedItemsWriteNothingAndRunNothing) {
    TPreferencesModel m = Load("");
    m.FillAssociationList();
    EXPECT_FALSE(m.ApplyAssociations());
    Check(m, "PJT", true);
    Check(m, "PJT", false);
    m.OKBtnClick();
    EXPECT_EQ(MimeApps(), kMimeApps);
    EXPECT_FALSE(fs::exists(data / "mime")) << "no type written, no cache made";
    EXPECT_EQ(
        std::distance(fs::directory_iterator(data / "applications"), fs::directory_iterator()), 1);
}

// mimeapps.list is read whole and rewritten: one far larger than a settings
// file can be shows every kind unticked with the reason, and a change is
// refused before anything of ours is written.
TEST_F(Associations, AMimeAppsListFarLargerThanASettingsFileIsRefusedAndNothingIsWritten) {
    TPreferencesModel m = Load("");
    const fs::path list = config / "mimeapps.list";
    qeltest::MakeSparseFile(list);
    const qeltest::TFileStamp before = qeltest::StampOf(list);
    const std::string refused = list.string() + " is " + std::to_string(qeltest::kHugeFileBytes) +
                                " bytes; a settings or project file holds at most 4194304 bytes";
    EXPECT_EQ(Checks(m), std::vector<bool>(9, false));
    EXPECT_EQ(ui.HistoryText(), "Error: " + refused + "\n");
    ui.ClearHistory();
    Check(m, "C", true);
    EXPECT_TRUE(m.ApplyAssociations());
    EXPECT_EQ(ui.HistoryText(), "Error: " + refused + "\n");
    EXPECT_EQ(qeltest::StampOf(list), before);
    EXPECT_FALSE(fs::exists(data / "applications" / "qel.desktop"));
    EXPECT_FALSE(fs::exists(data / "mime"));
}

TEST_F(Associations, TheDesktopsOwnToolFindsOurDefault) {
    const fs::path xdgMime = platform::FindProgramOnPath("xdg-mime");
    ASSERT_FALSE(xdgMime.empty()) << "xdg-utils is installed by scripts/setup";
    TPreferencesModel m = Load("");
    // The running program, as the window writes it.
    ASSERT_EQ(m.ProgramPath, platform::ExecutablePath().string());
    m.FillAssociationList();
    Check(m, "PJT", true);
    Check(m, "H", true);
    m.ApplyAssociations();
    for (const char* type : {"application/x-qel-project", "text/x-chdr", "text/x-csrc"}) {
        const auto run = qeltest::RunProgram(
            {"env", "-u", "XDG_CURRENT_DESKTOP", "-u", "DESKTOP_SESSION", "-u", "KDE_FULL_SESSION",
             "XDG_CONFIG_HOME=" + config.string(), "XDG_CONFIG_DIRS=" + (dir / "none").string(),
             "XDG_DATA_HOME=" + data.string(), "XDG_DATA_DIRS=" + (dir / "none").string(),
             xdgMime.string(), "query", "default", type},
            dir.Path(), std::chrono::seconds(30));
        const std::string expected =
            std::string(type) == "text/x-csrc" ? "other.desktop\n" : "qel.desktop\n";
        EXPECT_EQ(run.out, expected) << type << ": " << run.err;
    }
}

// ---------------------------------------------------------------- the desktop entry's rules

TEST(DesktopExec, AnArgumentIsQuotedAndEscapedOnlyWhenItMustBe) {
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/qel", "/usr/bin/qel"},
        {"/opt/my tools/qel", "\"/opt/my tools/qel\""},
        {"/opt/a$b/qel", "\"/opt/a\\\\$b/qel\""},
        {"/opt/say \"hi\"/qel", "\"/opt/say \\\\\"hi\\\\\"/qel\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%/qel", "/opt/100%%/qel"},
    };
    for (const auto& [arg, exec] : cases)
        EXPECT_EQ(platform::DesktopExecArgument(arg), exec) << arg;
}

}  // namespace
