#include "platform/inifile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>

#include "platform/filelimit.h"
#include "tests/support/bigfile.h"
#include "tests/support/otheruser.h"
#include "tests/support/tempdir.h"

using platform::TIniFile;
using qeltest::ReadText;
using qeltest::TempDir;
using qeltest::WriteText;

namespace {

const char* const kSample =
    "; settings\r\n"
    "[QelForm]\r\n"
    "Left=10\r\n"
    "  Caption = Hello World  \r\n"
    "Empty=\r\n"
    "Quoted=\"a b\"\r\n"
    "Hex=$1F\r\n"
    "Hex2=0x20\r\n"
    "Path=c:\\a\\b=c\r\n"
    "left=99\r\n"
    "\r\n"
    "[Other]\n"
    "Key=lf line\n";

TEST(IniFile, ReadsFollowTheProfileRules) {
    TempDir dir;
    WriteText(dir / "a.ini", kSample);
    TIniFile ini(dir / "a.ini");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"qelform", "LEFT", "10"},              // sections and keys compare without case
        {"QELFORM", "left", "10"},              // the first of two equal keys wins
        {"QelForm", "Caption", "Hello World"},  // blanks around key and value go
        {"QelForm", "Empty", ""},               // an empty value is a value, not the default
        {"QelForm", "Quoted", "a b"},           // matching quotes are taken off
        {"QelForm", "Path", "c:\\a\\b=c"},      // no escaping; only the first '=' splits
        {"QelForm", "Missing", "dflt"},         // a missing key gives the default
        {"Nowhere", "Left", "dflt"},            // so does a missing section
        {"Other", "Key", "lf line"},            // LF line ends read as well as CR LF
        {"QelForm", "; settings", "dflt"},      // comments are no keys
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected)
            << "[" << c.section << "] " << c.key;
}

TEST(IniFile, AFileFarLargerThanASettingsFileIsRefusedAndLeftAsItIs) {
    TempDir dir;
    const auto path = dir / "qel.ini";
    qeltest::MakeSparseFile(path, TIniFile::kMaxFileBytes + 1);
    const qeltest::TFileStamp before = qeltest::StampOf(path);
    TIniFile ini(path);
    const std::string message = path.string() +
                                " is 4194305 bytes; a settings or project file holds at most "
                                "4194304 bytes";
    const std::function<void()> uses[] = {
        [&] { ini.ReadString("a", "b", ""); },
        [&] { ini.WriteString("a", "b", "c"); },
        [&] { ini.BeginUpdate(); },
    };
    for (const auto& use : uses) {
        try {
            use();
            ADD_FAILURE() << "the file was taken in";
        } catch (const platform::EFileTooLarge& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    EXPECT_EQ(qeltest::StampOf(path), before);
    // Cut back to what a settings file may be, it is read again.
    std::filesystem::resize_file(path, TIniFile::kMaxFileBytes);
    EXPECT_EQ(ini.ReadString("a", "b", "none"), "none");
}

TEST(IniFile, NumbersAndBooleans) {
    TempDir dir;
    WriteText(dir / "a.ini", kSample + std::string("[B]\r\nT=1\r\nF=0\r\nX=abc\r\nN=-5\r\n"));
    TIniFile ini(dir / "a.ini");
    EXPECT_EQ(ini.ReadInteger("QelForm", "Left", 0), 10);
    EXPECT_EQ(ini.ReadInteger("QelForm", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("QelForm", "Hex2", 0), 32);
    EXPECT_EQ(ini.ReadInteger("B", "N", 0), -5);
    EXPECT_EQ(ini.ReadInteger("B", "X", 7), 7) << "text that is no number gives the default";
    EXPECT_EQ(ini.ReadInteger("B", "Missing", 7), 7);
    EXPECT_TRUE(ini.ReadBool("B", "T", false));
    EXPECT_FALSE(ini.ReadBool("B", "F", true));
    EXPECT_TRUE(ini.ReadBool("B", "Missing", true));
}

TEST(IniFile, MissingFileReadsDefaultsAndIsNotCreatedByReading) {
    TempDir dir;
    TIniFile ini(dir / "none.ini");
    EXPECT_EQ(ini.ReadString("A", "B", "d"), "d");
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
}

TEST(IniFile, WritesCreateFileSectionAndKeyAndKeepOrder) {
    TempDir dir;
    TIniFile ini(dir / "sub.ini");
    ini.WriteString("First", "A", "1");
    ini.WriteString("Second", "B", "2");
    ini.WriteString("first", "C", "3");  // goes into [First], after A
    ini.WriteInteger("FIRST", "a", 42);  // replaces A in place, keeps its spelling
    ini.WriteBool("Second", "Flag", true);
    EXPECT_EQ(ReadText(dir / "sub.ini"), "[First]\r\nA=42\r\nC=3\r\n[Second]\r\nB=2\r\nFlag=1\r\n");
}

TEST(IniFile, WriteKeepsCommentsAndBlankLines) {
    TempDir dir;
    WriteText(dir / "a.ini", "; head\r\n[S]\r\nA=1\r\n\r\n; tail\r\n[T]\r\nB=2\r\n");
    TIniFile ini(dir / "a.ini");
    ini.WriteString("S", "New", "x");
    EXPECT_EQ(ReadText(dir / "a.ini"),
              "; head\r\n[S]\r\nA=1\r\nNew=x\r\n\r\n; tail\r\n[T]\r\nB=2\r\n");
}

// An editor's UTF-8 mark before the first line (Notepad saves one) is no
// part of the section or key there, and a write keeps it.
TEST(IniFile, AUtf8MarkBeforeTheFirstLineIsReadPastAndKept) {
    TempDir dir;
    WriteText(dir / "a.pjt", "\xEF\xBB\xBF[Target Data]\r\nFileList=blink.c\r\n");
    TIniFile ini(dir / "a.pjt");
    EXPECT_TRUE(ini.SectionExists("Target Data"));
    EXPECT_EQ(ini.ReadString("Target Data", "FileList", ""), "blink.c");
    ini.WriteString("Units", "Link", "0");
    EXPECT_EQ(ReadText(dir / "a.pjt"),
              "\xEF\xBB\xBF[Target Data]\r\nFileList=blink.c\r\n[Units]\r\nLink=0\r\n");
}

TEST(IniFile, SectionListsAndDeletes) {
    TempDir dir;
    WriteText(dir / "a.ini", "[A]\r\nK1=1\r\nK2=2\r\nk1=3\r\n[B]\r\nX=y\r\n[a]\r\nZ=9\r\n");
    TIniFile ini(dir / "a.ini");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ini.ReadSection("a"), (std::vector<std::string>{"K1", "K2"}));
    auto values = ini.ReadSectionValues("A");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1], (std::pair<std::string, std::string>{"K2", "2"}));
    EXPECT_TRUE(ini.ValueExists("A", "k2"));
    ini.DeleteKey("A", "K2");
    EXPECT_FALSE(ini.ValueExists("A", "K2"));
    ini.EraseSection("b");
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_EQ(ini.ReadString("A", "K1", ""), "1");
}

TEST(IniFile, ReadOnlyFileIsReportedWithTheReasonAndLeftAlone) {
    TempDir dir;
    WriteText(dir / "ro.ini", "[A]\r\nK=1\r\n");
    ::chmod((dir / "ro.ini").c_str(), 0444);
    TIniFile ini(dir / "ro.ini");
    try {
        ini.WriteString("A", "K", "2");
        FAIL() << "a write to a read-only file must fail";
    } catch (const platform::EIniFileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write to " + (dir / "ro.ini").string() + ": the file is read-only");
        EXPECT_EQ(e.Reason(), "the file is read-only");
    }
    EXPECT_EQ(ReadText(dir / "ro.ini"), "[A]\r\nK=1\r\n");

    // Writes that leave the file as it stands need no write: a value
    // written again, a list erased and written back in one update.
    ::chmod((dir / "ro.ini").c_str(), 0644);
    WriteText(dir / "ro.ini", "[A]\r\nK=1\r\n[L]\r\nCount=1\r\nItem0=x\r\n");
    ::chmod((dir / "ro.ini").c_str(), 0444);
    ini.WriteString("A", "K", "1");
    ini.BeginUpdate();
    ini.EraseSection("L");
    ini.WriteInteger("L", "Count", 1);
    ini.WriteString("L", "Item0", "x");
    ini.EndUpdate();
    ini.BeginUpdate();
    ini.EraseSection("L");
    ini.WriteInteger("L", "Count", 0);
    EXPECT_THROW(ini.EndUpdate(), platform::EIniFileError) << "a list that changed is written";
    EXPECT_EQ(ReadText(dir / "ro.ini"), "[A]\r\nK=1\r\n[L]\r\nCount=1\r\nItem0=x\r\n");
}

// A project of the user's in a folder he may not write (quitting the IDE
// writes its list of open files there) is written in place, staying his
// with its mode, nothing left beside it; one of the folder's owner that he
// may not write is refused with the reason.
TEST(IniFile, AFileInAFolderTheUserMayNotWriteIsWrittenInPlace) {
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "needs another user than the one running";
    namespace fs = std::filesystem;
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms(0755));
    const auto pjt = dir / "blink.pjt", theirs = dir / "theirs.pjt";
    for (const auto& file : {pjt, theirs}) WriteText(file, "[Target Data]\r\nFileList=blink.c\r\n");
    ASSERT_EQ(::chown(pjt.c_str(), qeltest::kOtherId, qeltest::kOtherId), 0);
    const auto write = [](const fs::path& file) {
        return [file]() -> std::string {
            try {
                TIniFile(file).WriteString("Opened Files", "1", "blink.c");
            } catch (const platform::EIniFileError& e) {
                return e.what();
            }
            return "written";
        };
    };
    EXPECT_EQ(qeltest::AsOtherUser(write(pjt)), "written");
    EXPECT_EQ(ReadText(pjt),
              "[Target Data]\r\nFileList=blink.c\r\n[Opened Files]\r\n1=blink.c\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(pjt.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, qeltest::kOtherId);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(qeltest::AsOtherUser(write(theirs)),
              "Unable to write to " + theirs.string() + ": Permission denied");
    EXPECT_EQ(ReadText(theirs), "[Target Data]\r\nFileList=blink.c\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 2);
}

// A file a few bytes under the limit is read; a write that would take it
// past the limit (the IDE appending its toolbars at the end of a run) is
// refused, so that the next start does not refuse the file.
TEST(IniFile, AWriteThatWouldPassTheLimitIsRefusedAndTheFileStaysReadable) {
    TempDir dir;
    const auto path = dir / "qel.ini";
    const std::string head = "[QelForm]\r\nLeft=10\r\n;";
    const std::string text =
        head + std::string(TIniFile::kMaxFileBytes - head.size() - 8, 'x') + "\r\n";
    WriteText(path, text);
    const qeltest::TFileStamp before = qeltest::StampOf(path);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("QelForm", "Left", 0), 10);
    const std::string refused = "Unable to write to " + path.string() + ": it would be " +
                                std::to_string(text.size() + 20) +
                                " bytes; a settings or project file holds at most 4194304 bytes";
    const std::function<void()> writes[] = {
        [&] { ini.WriteString("Toolbars", "Main", "1"); },
        [&] {
            ini.BeginUpdate();
            ini.WriteString("Toolbars", "Main", "1");
            ini.EndUpdate();
        },
    };
    for (const auto& write : writes) {
        try {
            write();
            ADD_FAILURE() << "a file past the limit was written";
        } catch (const platform::EIniFileError& e) {
            EXPECT_EQ(e.what(), refused);
        }
        EXPECT_EQ(qeltest::StampOf(path), before);
        EXPECT_FALSE(ini.ValueExists("Toolbars", "Main")) << "the memory goes back to the disk";
    }
    // What fits is written.
    ini.WriteString("QelForm", "Left", "12");
    EXPECT_EQ(TIniFile(path).ReadInteger("QelForm", "Left", 0), 12);
}

// A folder, a named pipe, a device or a socket where a settings file is
// named is refused by name before it is opened: reading a named pipe would
// wait for ever. A link to a file is a file.
TEST(IniFile, WhatIsNoFileIsRefusedBeforeItIsOpened) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.ini").c_str(), 0600), 0);
    ASSERT_TRUE(qeltest::MakeSocketFile(dir / "socket.ini"));
    std::filesystem::create_directory(dir / "folder.ini");
    WriteText(dir / "real.ini", "[A]\r\nK=1\r\n");
    std::filesystem::create_symlink(dir / "real.ini", dir / "link.ini");
    const struct {
        std::filesystem::path file;
        const char* what;
    } cases[] = {
        {dir / "pipe.ini", "a named pipe"},
        {dir / "socket.ini", "a socket"},
        {dir / "folder.ini", "a folder"},
        {"/dev/null", "a device"},
    };
    for (const auto& c : cases) {
        TIniFile ini(c.file);
        const std::function<void()> uses[] = {
            [&] { ini.ReadString("A", "K", ""); },
            [&] { ini.WriteString("A", "K", "2"); },
        };
        for (const auto& use : uses) {
            try {
                use();
                ADD_FAILURE() << c.file << " was taken for a settings file";
            } catch (const platform::ENotAFile& e) {
                EXPECT_EQ(e.what(), c.file.string() + " is " + c.what + ", not a file");
            }
        }
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.ini"));
    TIniFile link(dir / "link.ini");
    EXPECT_EQ(link.ReadString("A", "K", ""), "1");
    link.WriteString("A", "K", "2");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
    EXPECT_EQ(ReadText(dir / "real.ini"), "[A]\r\nK=2\r\n");
}

TEST(IniFile, ParseIntegerTable) {
    struct Case {
        const char* text;
        bool ok;
        long value;
    } cases[] = {
        {"0", true, 0},
        {"  12 ", true, 12},
        {"-7", true, -7},
        {"+7", true, 7},
        {"$FF", true, 255},
        {"0xff", true, 255},
        {"$FFFFFFFF", true, -1},
        {"", false, 0},
        {"12a", false, 0},
        {"$", false, 0},
        {"99999999999", false, 0},
        {"-2147483648", true, -2147483648L},
    };
    for (const auto& c : cases) {
        long v = 0;
        EXPECT_EQ(platform::ParseInteger(c.text, v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(IniFile, ParseFloatTakesPlainDecimalNumbersOnly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1", true, 1},    {" 0.75 ", true, 0.75}, {"+2.5", true, 2.5}, {"-0.5", true, -0.5},
        {".5", true, 0.5}, {"1e2", true, 100},     {"1E-1", true, 0.1}, {"nan", false, 0},
        {"inf", false, 0}, {"-inf", false, 0},     {"1e999", false, 0}, {"0x10", false, 0},
        {"1,5", false, 0}, {"1.5in", false, 0},    {"", false, 0},      {"e5", false, 0},
        {"--1", false, 0}, {"1e", false, 0},       {"+-1", false, 0},   {"-.25", true, -0.25},
        {".", false, 0},
    };
    for (const auto& c : cases) {
        double v = -99;
        EXPECT_EQ(platform::ParseFloat(c.text, v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST(IniFile, ANumberOutsideItsRangeReadsAsTheDefault) {
    TempDir dir;
    WriteText(dir / "a.ini",
              "[N]\r\nIn=5\r\nLow=-1\r\nHigh=11\r\nEdge=10\r\nText=ten\r\n"
              "[F]\r\nIn=0.25\r\nNan=nan\r\nInf=inf\r\nHuge=1e300\r\nNeg=-0.5\r\n");
    TIniFile ini(dir / "a.ini");
    struct Case {
        const char* key;
        long value;
    } integers[] = {{"In", 5}, {"Low", 7}, {"High", 7}, {"Edge", 10}, {"Text", 7}, {"None", 7}};
    for (const auto& c : integers)
        EXPECT_EQ(ini.ReadInteger("N", c.key, 7, 0, 10), c.value) << c.key;
    struct FloatCase {
        const char* key;
        double value;
    } floats[] = {{"In", 0.25}, {"Nan", 1}, {"Inf", 1}, {"Huge", 1}, {"Neg", 1}, {"None", 1}};
    for (const auto& c : floats)
        EXPECT_DOUBLE_EQ(ini.ReadFloat("F", c.key, 1, 0, 99), c.value) << c.key;

    // What is written reads back exactly, with a point.
    for (const double v : {0.0, 0.1, 1.0, 2.75, 98.99}) {
        ini.WriteFloat("F", "Out", v);
        EXPECT_EQ(ini.ReadFloat("F", "Out", -1, 0, 99), v);
    }
    ini.WriteFloat("F", "Out", 0.1);
    EXPECT_EQ(ini.ReadString("F", "Out", ""), "0.1");
}

}  // namespace

namespace {

// A file as a user's files are: last written an hour ago.
void WriteDated(const std::filesystem::path& file, const std::string& text) {
    WriteText(file, text);
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}

TEST(IniFile, ReadsTheFileOnceWhileItIsUnchanged) {
    TempDir dir;
    WriteDated(dir / "a.ini", kSample);
    TIniFile ini(dir / "a.ini");
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(ini.ReadString("QelForm", "Left", ""), "10");
        ini.ReadSections();
        ini.ReadSectionValues("Other");
        ini.ValueExists("QelForm", "Hex");
    }
    EXPECT_EQ(ini.Reads(), 1);
    // The instance's own write leaves the memory as the disk is.
    ini.WriteString("Other", "New", "1");
    EXPECT_EQ(ini.ReadString("Other", "New", ""), "1");
    EXPECT_EQ(ini.Reads(), 1);
}

TEST(IniFile, AnotherProgramsChangeIsSeen) {
    struct Case {
        const char* name;
        std::string text;
        bool keepTime;  // the old modification time put back after the change
    } cases[] = {
        {"a longer file", "[S]\r\nKey=changed\r\n", false},
        {"the same size at once", "[S]\r\nKey=two\r\n", false},
        {"the same size with the old time put back", "[S]\r\nKey=two\r\n", true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteDated(dir / "a.ini", "[S]\r\nKey=one\r\n");
        TIniFile ini(dir / "a.ini");
        ASSERT_EQ(ini.ReadString("S", "Key", ""), "one");
        const auto time = std::filesystem::last_write_time(dir / "a.ini");
        WriteText(dir / "a.ini", c.text);
        if (c.keepTime) std::filesystem::last_write_time(dir / "a.ini", time);
        EXPECT_EQ(ini.ReadString("S", "Key", ""),
                  TIniFile(dir / "a.ini").ReadString("S", "Key", ""))
            << c.name;
        EXPECT_NE(ini.ReadString("S", "Key", ""), "one") << c.name;
    }
}

TEST(IniFile, AnUpdateWritesTheFileOnceAndKeepsAnotherProgramsChange) {
    TempDir dir;
    WriteDated(dir / "a.ini", "[A]\r\nK=1\r\n");
    TIniFile ini(dir / "a.ini");
    ini.BeginUpdate();
    ini.WriteString("A", "K", "2");
    ini.BeginUpdate();  // nested: only the outermost writes
    ini.WriteString("B", "X", "y");
    ini.DeleteKey("A", "Missing");
    ini.EndUpdate();
    EXPECT_EQ(ini.ReadString("A", "K", ""), "2") << "the memory holds the writes";
    EXPECT_EQ(ReadText(dir / "a.ini"), "[A]\r\nK=1\r\n") << "the disk does not yet";
    // Meanwhile another program adds a section.
    WriteText(dir / "a.ini", "[A]\r\nK=1\r\n[Other]\r\nZ=9\r\n");
    ini.EndUpdate();
    EXPECT_EQ(ReadText(dir / "a.ini"), "[A]\r\nK=2\r\n[Other]\r\nZ=9\r\n[B]\r\nX=y\r\n");
    EXPECT_EQ(ini.ReadString("Other", "Z", ""), "9");
}

TEST(IniFile, AnUpdateCutShortOrRefusedLeavesTheFileWhole) {
    TempDir dir;
    WriteText(dir / "a.ini", "[A]\r\nK=1\r\n");
    {
        TIniFile ini(dir / "a.ini");
        ini.BeginUpdate();
        ini.WriteString("A", "K", "2");
        ini.EraseSection("A");
    }  // gone without EndUpdate: an error cut the save short
    EXPECT_EQ(ReadText(dir / "a.ini"), "[A]\r\nK=1\r\n");

    ::chmod((dir / "a.ini").c_str(), 0444);
    TIniFile ini(dir / "a.ini");
    ini.BeginUpdate();
    ini.WriteString("A", "K", "2");
    EXPECT_THROW(ini.EndUpdate(), platform::EIniFileError);
    EXPECT_EQ(ReadText(dir / "a.ini"), "[A]\r\nK=1\r\n");
    EXPECT_EQ(ini.ReadString("A", "K", ""), "1") << "the memory goes back to the disk";
}

// Writes whose keys, values or sections do not stay one line of their kind:
// the writer reads back what any later reader of the file reads.
TEST(IniFile, OddWritesReadBackAsTheFileDoes) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"S", "[T]", "v"},        {"S", "; note", "v"}, {"S", "k", "two\nlines"}, {"S", "a=b", "v"},
        {" S ", "k", "v"},        {"S]x", "k", "v"},    {"New\n[S]", "k", "v"},   {"S", "  ", "v"},
        {"S", "k", "\"quoted\""}, {"S", "k\r", "v\r"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteText(dir / "a.ini", "[S]\r\nk=1\r\nz=2\r\n\r\n[U]\r\nq=3\r\n");
        TIniFile ini(dir / "a.ini");
        ini.ReadSections();
        ini.WriteString(c.section, c.key, c.value);
        ini.WriteString("S", "after", "w");
        TIniFile fresh(dir / "a.ini");
        const std::string label = std::string(c.section) + "/" + c.key + "/" + c.value;
        ASSERT_EQ(ini.ReadSections(), fresh.ReadSections()) << label;
        for (const auto& section : fresh.ReadSections())
            EXPECT_EQ(ini.ReadSectionValues(section), fresh.ReadSectionValues(section))
                << label << " [" << section << "]";
    }
}

TEST(IniFile, ListNumbersAreBoundedByTheEntriesTheSectionHolds) {
    TempDir dir;
    WriteText(dir / "a.ini",
              "[L]\r\nCount=9\r\n1=a\r\n2=b\r\n4=d\r\n07=x\r\nf1=p\r\nf2=q\r\n[E]\r\nCount=3\r\n");
    TIniFile ini(dir / "a.ini");
    struct Case {
        const char* name;
        const char* section;
        long count;
        const char* prefix;
        long first;
        std::vector<long> numbers;
    } cases[] = {
        {"within bounds: every number, missing ones too", "L", 7, "", 1, {1, 2, 3, 4, 5, 6, 7}},
        {"beyond: the entries there are", "L", 2147483647, "", 1, {1, 2, 4}},
        {"beyond, cut at the count", "L", 8, "", 2, {2, 4}},
        {"a prefix", "L", 1000000, "F", 1, {1, 2}},
        {"from 0", "L", 100, "", 0, {1, 2, 4}},
        {"negative", "L", -5, "", 1, {}},
        {"zero", "L", 0, "", 1, {}},
        {"a section without entries", "E", 3, "", 1, {}},
        {"no section", "Nowhere", 3, "", 1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ListNumbers(c.section, c.count, c.prefix, c.first), c.numbers) << c.name;
}

}  // namespace
