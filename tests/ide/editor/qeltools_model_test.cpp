// The tool dialogs' rules without their windows: where the disassembler's
// listing goes, the compare's file type and result, and the data sheet
// viewer's device, folder and document opening.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/pc_chipr.h"
#include "ide/editor/qeldasm_model.h"
#include "ide/editor/qelfcd_model.h"
#include "ide/editor/qelpdf_model.h"
#include "platform/ui.h"
#include "tests/common/dbfixture.h"
#include "tests/support/bigfile.h"
#include "tests/support/otheruser.h"
#include "tests/support/tempdir.h"

namespace {

using namespace editor;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

TEST(DasmModel, ARelativeListingGoesBesideTheInput) {
    EXPECT_EQ(ListingPath("asmoutput.c", "/work/hex/prog.hex"), "/work/hex/asmoutput.c");
    EXPECT_EQ(ListingPath("out/list.txt", "/work/hex/prog.hex"), "out/list.txt");
    EXPECT_EQ(ListingPath("/tmp/list.txt", "/work/hex/prog.hex"), "/tmp/list.txt");
    EXPECT_EQ(ListingPath("asmoutput.c", "prog.hex"),
              (fs::current_path() / "asmoutput.c").string());
}

TEST(DasmModel, AFailedRunNamesNoListingAndLeavesTheOldOne) {
    qeltest::TempDir dir;
    platform::ui::TScriptedUi ui;
    WriteText(dir / "asmoutput.c", "old listing");
    WriteText(dir / "bad.hex", ":0400000030123G\r\n");
    TfqeldasmModel model;
    model.ChooseOpcode(doOpcode14);
    model.ChooseInput(diHex);
    for (const char* input : {"missing.hex", "bad.hex"}) {
        ui.ClearHistory();
        model.InFile = (dir / input).string();
        EXPECT_FALSE(model.Run()) << input;
        EXPECT_EQ(model.Result(), "") << input;
        ASSERT_EQ(ui.History().size(), 1u) << input;
        EXPECT_NE(ui.History()[0].text.find(input), std::string::npos) << ui.HistoryText();
    }
    EXPECT_EQ(ReadText(dir / "asmoutput.c"), "old listing");

    // An empty field (or one of blanks) names no file, not the working folder; a named pipe as
    // a binary input is refused before it is opened.
    ASSERT_EQ(::mkfifo((dir / "pipe.bin").c_str(), 0600), 0);
    const struct {
        std::string input, output, message;
        TDasmInput kind;
    } refused[] = {
        {"", "asmoutput.c", "Cannot open the input file: the Input file field is empty", diHex},
        {(dir / "bad.hex").string(), "", "Cannot write the listing: the Output file field is empty",
         diHex},
        {" \t", "asmoutput.c", "Cannot open the input file: the Input file field is empty", diHex},
        {(dir / "pipe.bin").string(), "asmoutput.c",
         (dir / "pipe.bin").string() + " is a named pipe, not a file", diBinary},
    };
    model.ChooseOpcode(doOpcode12);
    for (const auto& r : refused) {
        ui.ClearHistory();
        model.ChooseInput(r.kind);
        model.InFile = r.input;
        model.FileName = r.output;
        EXPECT_FALSE(model.Run()) << r.message;
        EXPECT_EQ(ui.HistoryText(), "Error: " + r.message + "\n");
    }
    EXPECT_EQ(ReadText(dir / "asmoutput.c"), "old listing");
}

// The Output file is the user's word: one he may not write there (beside a
// program in a folder he may not write, a file he marked read-only) is
// refused with why and what to do, never written to his state folder nor
// over the file he marked.
TEST(DasmModel, AnOutputThatCannotBeWrittenThereIsRefusedNeverPutElsewhere) {
    qeltest::TempDir dir;
    const fs::path installed = dir / "installed", state = dir / "state";
    fs::create_directories(installed);
    fs::create_directories(state);
    WriteText(installed / "prog.hex", ":020000001230BC\r\n:00000001FF\r\n");
    WriteText(dir / "mine.asm", "my own\r\n");
    fs::permissions(dir / "mine.asm", fs::perms(0444));
    fs::permissions(installed, fs::perms(0555));
    qeltest::GiveToOtherUser(state);
    fs::permissions(dir.Path(), fs::perms(0755));
    const struct {
        const char* what;
        fs::path output;
        std::string reason;
        std::string old;  // what it held, kept
    } rows[] = {
        {"beside a program in a folder he may not write", installed / "asmoutput.c",
         "its folder " + installed.string() + " cannot be written (Permission denied)", ""},
        {"a file he marked read-only", dir / "mine.asm", "the file is read-only", "my own\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A folder binds a user it does not let write, not root; the
        // read-only mark binds root too.
        const bool other = row.old.empty();
        const std::string told = [&] {
            const auto run = [&]() -> std::string {
                const qeltest::ScopedEnv stateHome("XDG_STATE_HOME", state.string());
                platform::ui::TScriptedUi ui;
                TfqeldasmModel model;
                model.ChooseOpcode(doOpcode14);
                model.ChooseInput(diHex);
                model.InFile = (installed / "prog.hex").string();
                model.FileName = row.output.string();
                const bool ran = model.Run();
                return (ran ? "ran " + model.Result() + "\n" : "") + ui.HistoryText();
            };
            return other ? qeltest::AsOtherUser(run) : run();
        }();
        EXPECT_EQ(told, "Error: Unable to write to " + row.output.string() + ": " + row.reason +
                            "; name another Output file\n");
        EXPECT_EQ(fs::exists(row.output) ? ReadText(row.output) : "", row.old);
        EXPECT_FALSE(fs::exists(state / "qel" / row.output.filename()));
    }
    fs::permissions(installed, fs::perms(0755));
}

TEST(CompareModel, TheFileNamesExtensionSetsTheType) {
    const struct {
        const char* name;
        TCompareFileType type;
    } cases[] = {
        {"x.lst", ftListing},
        {"X.LST", ftListing},
        {"C:\\my.dir\\x.lst", ftListing},
        {"/src/my.lst/x.c", ftSource},
        {"a.b.lst", ftListing},
        {"prog.c", ftSource},
        {"lst", ftSource},
        {"", ftSource},
    };
    for (const auto& c : cases) {
        TfqelfcdModel model;
        model.ChooseFileType(c.type == ftListing ? ftSource : ftListing);
        model.FileNameChanged(c.name);
        EXPECT_EQ(model.FileType(), c.type) << c.name;
        EXPECT_EQ(model.RomCheck, c.type == ftListing) << c.name;
    }
    // Only a change of type acts: a choice made by hand survives another
    // listing name.
    TfqelfcdModel model;
    model.FileNameChanged("a.lst");
    model.IgnoreMOVLB = false;
    model.IgnoreMOVLW = true;
    model.FileNameChanged("b.lst");
    EXPECT_FALSE(model.IgnoreMOVLB);
    model.FileNameChanged("b.c");
    EXPECT_FALSE(model.RomCheck || model.RamCheck || model.IgnoreMOVLB);
    EXPECT_TRUE(model.IgnoreMOVLW) << "MOVLW keeps its state";
}

TEST(CompareModel, AFailedComparisonIsNotShown) {
    qeltest::TempDir dir;
    platform::ui::TScriptedUi ui;
    WriteText(dir / "a.c", "int a;\r\n");
    WriteText(dir / "b.c", "int b;\r\n");
    TfqelfcdModel model;
    model.File1 = (dir / "a.c").string();
    model.File2 = (dir / "b.c").string();
    model.ChooseFileType(ftListing);  // these are no listings
    EXPECT_EQ(model.Compare(), mrNone) << "the dialog stays open";
    EXPECT_EQ(ui.HistoryText(), "Error: Error! One of the file is not a compatible list file.\n" +
                                    model.File1 + "\n" + model.File2 + "\n");
    model.ChooseFileType(ftSource);
    EXPECT_EQ(model.Compare(), mrYes);
    EXPECT_EQ(model.OutputFile(), (dir / "compare.$$$").string());
    EXPECT_EQ(ReadText(model.OutputFile()), "Comparing " + model.File1 + " and " + model.File2 +
                                                "\r\nD <! int a;\r\nI !> int b;\r\n");

    // A named pipe is named as what it is, and a listing name does not open
    // it to look for a listing's first line.
    ASSERT_EQ(::mkfifo((dir / "pipe.lst").c_str(), 0600), 0);
    model.FileNameChanged((dir / "pipe.lst").string());
    model.File2 = (dir / "pipe.lst").string();
    ui.ClearHistory();
    EXPECT_EQ(model.Compare(), mrNone) << "the dialog stays open";
    EXPECT_EQ(ui.HistoryText(), "Compare Files: " + model.File2 + " is a named pipe, not a file\n");
}

// Both files are read whole and the result opens in the editor: a file the
// editor would not open is refused, unread, either way round, and the last
// result stays. Naming a .lst with no line break reads its first line no
// further than the editor's widest line.
TEST(CompareModel, AFileFarLargerThanTheEditorOpensIsRefusedUnread) {
    qeltest::TempDir dir;
    platform::ui::TScriptedUi ui;
    WriteText(dir / "a.c", "int a;\r\n");
    const fs::path huge = dir / "huge.lst";
    qeltest::MakeSparseFile(huge);
    WriteText(dir / "compare.$$$", "last result");
    const std::string refused = huge.string() + " is " + std::to_string(qeltest::kHugeFileBytes) +
                                " bytes; a file the editor opens holds at most 33554432 bytes";
    for (const bool second : {true, false}) {
        ui.ClearHistory();
        TfqelfcdModel model;
        model.FileNameChanged(huge.string());
        EXPECT_EQ(model.FileType(), ftSource) << "zeros are no listing line";
        model.File1 = second ? (dir / "a.c").string() : huge.string();
        model.File2 = second ? huge.string() : (dir / "a.c").string();
        EXPECT_EQ(model.Compare(), mrCancel);
        EXPECT_EQ(ui.HistoryText(), "Compare Files: " + refused + "\n");
    }
    EXPECT_EQ(ReadText(dir / "compare.$$$"), "last result");
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, qeltest::kRefusalPeakBytes);
}

// Files in a folder this user may not write (an installed example): the
// result goes to his own state folder and is shown from there.
TEST(CompareModel, TheResultOfFilesInAFolderTheUserCannotWriteGoesToHisStateFolder) {
    qeltest::TempDir dir;
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    WriteText(dir / "examples" / "a.c", "int a;\r\n");
    WriteText(dir / "examples" / "b.c", "int b;\r\n");
    fs::create_directories(dir / "state");
    qeltest::GiveToOtherUser(dir.Path());
    qeltest::MakeReadOnlyTree(dir / "examples");
    const qeltest::ScopedEnv state("XDG_STATE_HOME", (dir / "state").string());
    const std::string result = (dir / "state" / "qel" / "compare.$$$").string();
    EXPECT_EQ(qeltest::AsOtherUser([&]() -> std::string {
                  platform::ui::TScriptedUi ui;
                  TfqelfcdModel model;
                  model.File1 = (dir / "examples" / "a.c").string();
                  model.File2 = (dir / "examples" / "b.c").string();
                  if (model.Compare() != mrYes) return "refused: " + ui.HistoryText();
                  if (model.OutputFile() != result) return "the result is " + model.OutputFile();
                  if (ReadText(result).find("D <! int a;\r\nI !> int b;\r\n") == std::string::npos)
                      return "the result reads " + ReadText(result);
                  return "";
              }),
              "");
    EXPECT_FALSE(fs::exists(dir / "examples" / "compare.$$$"));
    fs::permissions(dir / "examples", fs::perms::owner_write, fs::perm_options::add);
}

TEST(DataSheetModel, TheProjectsProcessorPicksTheDevice) {
    qeltest::TempDir dir;
    const struct {
        const char* what;
        const char* project;  // nullptr: no file
        uint16_t id;
    } cases[] = {
        {"no project file", nullptr, kDefaultDeviceId},
        {"no Processor key", "[PROJECT]\r\nTarget=x\r\n", 0},
        {"hexadecimal", "[PROJECT]\r\nProcessor=0x6C74\r\n", 0x6C74},
        {"decimal", "[project]\r\nprocessor=1234\r\n", 1234},
        {"past 16 bits", "[PROJECT]\r\nProcessor=100218\r\n", 0},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / "p.pjt";
        fs::remove(file);
        if (c.project != nullptr) WriteText(file, c.project);
        EXPECT_EQ(ProjectDeviceId(file.string()), c.id) << c.what;
    }

    qeltest::TDbFixture db({"WDT"});
    const auto add = [&db](const char* name, pc_chipr::TDeviceFamily family, uint16_t id) {
        auto rec = qeltest::TDbFixture::Device(name, family);
        rec.SetMplabId(id);
        db.Add(rec);
    };
    using F = pc_chipr::TDeviceFamily;
    add("PIC12F675", F::Pic12Bit, 0x1111);
    add("SX28", F::Sx, 0x2222);
    add("PIC16F877A", F::Pic14Bit, 0x3333);
    add("PIC17C44", F::Pic17, 0x4444);
    add("PIC18F452", F::Pic18, 0x3333);
    add("dsPIC30F2010", F::Pic24Bit, 0x5555);
    add("24LC256", F::Memory, 0x6666);
    db.Save(dir / "devices.dat");
    pc_chipr::SetDeviceDb((dir / "devices.dat").string());
    const std::vector<std::string> pics = {"PIC12F675", "PIC16F877A", "PIC18F452", "dsPIC30F2010"};
    EXPECT_EQ(ListDataSheetDevices(0x1111, false).names, pics);
    EXPECT_EQ(ListDataSheetDevices(0x1111, false).index, 0);
    EXPECT_EQ(ListDataSheetDevices(0x3333, false).index, 2) << "the last with the id";
    EXPECT_EQ(ListDataSheetDevices(0, false).index, -1) << "no device has id 0";
    EXPECT_EQ(ListDataSheetDevices(0x4444, false).index, -1) << "PIC17 is not listed";
    EXPECT_EQ(ListDataSheetDevices(0x2222, true).names.size(), 5u);
    EXPECT_EQ(ListDataSheetDevices(0x2222, true).index, 1);
    pc_chipr::SetDeviceDb((dir / "none.dat").string());
    EXPECT_TRUE(ListDataSheetDevices(0x1111, false).names.empty());
}

TEST(DataSheetModel, OtherPdfsLeaveOutDocumentNumbersAndOtherFiles) {
    qeltest::TempDir dir;
    for (const char* name : {"Zeta.pdf", "alpha.PDF", "Beta.pdf", "39582b.pdf", "notes.txt",
                             ".hidden.pdf", "pdf", "a.pdf.bak"})
        WriteText(dir / name, "%PDF");
    fs::create_directories(dir / "folder.pdf");
    EXPECT_EQ(OtherPdfNames(dir.Path().string()),
              (std::vector<std::string>{"alpha", "Beta", "Zeta"}));
    EXPECT_EQ(OtherPdfNames((dir / "gone").string()), std::vector<std::string>{});
}

TEST(DataSheetModel, OpeningReportsFailuresInEachRunMode) {
    qeltest::TempDir dir;
    platform::ui::TScriptedUi ui;
    qeltest::ScopedEnv env("QEL_SHEETS", dir.Path().string());
    WriteText(dir / "sheet.pdf", "%PDF");
    const std::string present = (dir / "sheet.pdf").string();
    const std::string missing = (dir / "gone.pdf").string();
    const struct {
        int runmode;
        std::string file;
        bool opens;  // what the desktop answers
        bool result;
        const char* message;
    } cases[] = {
        {0, present, true, true, nullptr},
        {0, missing, true, false, "Error #2"},
        {0, present, false, false, "Error #31"},
        {1, "%QEL_SHEETS%/sheet.pdf", true, true, nullptr},
        {1, missing, true, false, "ERROR: No such file or directory"},
        {1, present, false, false, "ERROR: No program is set up to open this kind of document."},
        // A run mode the settings do not have opens as the plain one.
        {2, present, true, true, nullptr},
        {-1, present, true, true, nullptr},
    };
    for (const auto& c : cases) {
        WriteText(dir / "qel.ini", "[datasheets]\r\nrunmode=" + std::to_string(c.runmode) + "\r\n");
        TfqelpdfModel model((dir / "qel.ini").string(), dir.Path().string());
        model.Load("", false);
        std::vector<std::string> opened;
        model.OpenFile = [&](const std::string& file) {
            opened.push_back(file);
            return c.opens;
        };
        ui.ClearHistory();
        EXPECT_EQ(model.OpenDocument(c.file), c.result) << c.file;
        if (c.message == nullptr) {
            EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
        } else {
            ASSERT_EQ(ui.History().size(), 1u) << c.file;
            EXPECT_EQ(ui.History()[0].text, c.message);
        }
        if (c.result) {
            EXPECT_EQ(opened, std::vector<std::string>{present}) << c.file;
        }
    }
}

TEST(DataSheetModel, EnvironmentStringsExpandWhereSet) {
    qeltest::ScopedEnv env("QEL_PDF_DIR", "/opt/sheets");
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"%QEL_PDF_DIR%/a.pdf", "/opt/sheets/a.pdf"},
        {"x%QEL_PDF_DIR%%QEL_PDF_DIR%", "x/opt/sheets/opt/sheets"},
        {"%QEL_NOT_SET_ANYWHERE%/%QEL_PDF_DIR%", "%QEL_NOT_SET_ANYWHERE%//opt/sheets"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandEnvironmentStrings(c.text), c.expanded) << c.text;
}

}  // namespace
