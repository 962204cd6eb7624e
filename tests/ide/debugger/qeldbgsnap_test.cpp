// The snapshot dialog: profiles written in their key order and read back
// whole, the profile defaults for missing keys, the comment appended to the
// snapshot file, the counters a session start resets, and the dialog itself
// offscreen (the file fields by "Where", "Last C line executed" by "After
// each single step", profiles through its buttons and list, "Now").
#include "ide/debugger/qeldbgsnap.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/support/bigfile.h"
#include "tests/support/otheruser.h"
#include "tests/support/tempdir.h"

using namespace debugger;
namespace ui = platform::ui;

namespace {

// QApplication keeps references to argc and argv for its whole life, so they live at namespace
// scope and outlast every fixture's application object.
int argc = 1;
char appName[] = "snapshot_dialog_test";
char* argv[] = {appName, nullptr};

// Every choice away from a fresh dialog's.
TSnapshotChoices Changed() {
    TSnapshotChoices c;
    c.Where = swUnique;
    c.FileName = "trace.txt";
    c.WhenBreak = c.WhenStep = true;
    c.Status = c.Watches = false;
    c.Breaks = c.Ram = c.Eeprom = true;
    c.RamStart = 0x20;
    c.RamEnd = 0x7F;
    c.RomPc = false;
    c.RomPcPm6 = c.RomRange = true;
    c.RomStart = 0x100;
    c.RomEnd = 0xFFFF;
    c.LastC = c.NextC = c.Perifs = c.Stack = c.Eval = true;
    c.MonitorAll = c.MonitorNew = c.LogAll = c.LogNew = c.Errors = c.Config = true;
    return c;
}

// Field-by-field equality over the 27 choices. A field left out of this list would not be compared
// by any test here.
bool Same(const TSnapshotChoices& a, const TSnapshotChoices& b) {
    return a.Where == b.Where && a.FileName == b.FileName && a.WhenBreak == b.WhenBreak &&
           a.WhenStep == b.WhenStep && a.Status == b.Status && a.Watches == b.Watches &&
           a.Breaks == b.Breaks && a.Ram == b.Ram && a.RamStart == b.RamStart &&
           a.RamEnd == b.RamEnd && a.Eeprom == b.Eeprom && a.RomPc == b.RomPc &&
           a.RomPcPm6 == b.RomPcPm6 && a.RomRange == b.RomRange && a.RomStart == b.RomStart &&
           a.RomEnd == b.RomEnd && a.LastC == b.LastC && a.NextC == b.NextC &&
           a.Perifs == b.Perifs && a.Stack == b.Stack && a.Eval == b.Eval &&
           a.MonitorAll == b.MonitorAll && a.MonitorNew == b.MonitorNew && a.LogAll == b.LogAll &&
           a.LogNew == b.LogNew && a.Errors == b.Errors && a.Config == b.Config;
}

TEST(SnapshotProfile, ARoundTripRestoresEveryChoiceWithTheKeysInTheirOrder) {
    qeltest::TempDir dir;
    TfqeldbgsnapModel written;
    written.Choices = Changed();
    // WriteProfile and ReadProfile work on separate models, so the equality below can only come
    // from what was stored in the file.
    written.WriteProfile((dir / "all.sna").string());
    TfqeldbgsnapModel read;
    read.ReadProfile((dir / "all.sna").string());
    EXPECT_TRUE(Same(read.Choices, written.Choices));
    // ReadSection gives the key names in file order, so this pins the exact order WriteProfile
    // emits, not just the set. The 27 keys match the 27 fields compared by Same.
    EXPECT_EQ(
        platform::TIniFile(dir / "all.sna").ReadSection("snapshot"),
        (std::vector<std::string>{
            "status",   "watches", "breaks",   "ram",       "eeprom",     "rompc",      "rompcpm6",
            "romrange", "perifs",  "stack",    "eval",      "monitorall", "monitornew", "logall",
            "lognew",   "errors",  "config",   "whenbreak", "whenstep",   "lastc",      "nextc",
            "romstart", "romend",  "ramstart", "ramend",    "where",      "filename"}));
    // RomEnd was set to 0xFFFF in Changed, so the stored text 65535 shows that ranges are written
    // in decimal rather than hex.
    EXPECT_EQ(platform::TIniFile(dir / "all.sna").ReadString("snapshot", "romend", ""), "65535")
        << "ranges in decimal";
}

TEST(SnapshotProfile, MissingKeysTakeTheProfileDefaultsNotAFreshDialogs) {
    qeltest::TempDir dir;
    qeltest::WriteText(dir / "status.sna", "[snapshot]\r\nstatus=1\r\n");
    // A profile holding only status=1 and a file that does not exist both fall back to the same
    // defaults. Only Status differs between the two runs.
    for (const std::string file : {"status.sna", "absent.sna"}) {
        SCOPED_TRACE(file);
        TfqeldbgsnapModel m;
        // Filling every choice first proves that ReadProfile overwrites each field when its key is
        // missing, rather than keeping the previous value.
        m.Choices = Changed();
        m.ReadProfile((dir / file).string());
        TSnapshotChoices expected;
        expected = TSnapshotChoices{};
        // Compared with a fresh struct, the profile defaults turn Status, Watches and RomPc off,
        // choose swPrinter, and end ROM at 8191 and RAM at 255. The loop clears the three
        // booleans, then Status is set from the file name.
        for (bool* b : {&expected.Status, &expected.Watches, &expected.RomPc}) *b = false;
        expected.Status = file == "status.sna";
        expected.Where = swPrinter;
        expected.RomEnd = 8191;
        expected.RamEnd = 255;
        EXPECT_TRUE(Same(m.Choices, expected));
        EXPECT_FALSE(m.Choices.Watches) << "on in a fresh dialog, off from a profile";
        EXPECT_EQ(m.Choices.FileName, "debuglog.txt");
    }
}

TEST(SnapshotProfile, AnAddressPastTheFieldsFourDigitsTakesTheDefault) {
    // 73727 is 0x11FFF: it once came back as 0x1FFF.
    qeltest::TempDir dir;
    // Each value fails the field in a different way: 73727 needs five hex digits, -1 is negative,
    // and 65536 is one past 0xFFFF. $FFFF is read as hex and fits in four digits.
    qeltest::WriteText(dir / "far.sna",
                       "[snapshot]\r\nromstart=73727\r\nromend=-1\r\nramstart=$FFFF\r\n"
                       "ramend=65536\r\n");
    TfqeldbgsnapModel m;
    m.ReadProfile((dir / "far.sna").string());
    // RomStart falls back to 0, and RomEnd and RamEnd fall back to the 8191 and 255 that a missing
    // key also gives. Only the in-range $FFFF survives.
    EXPECT_EQ(m.Choices.RomStart, 0);
    EXPECT_EQ(m.Choices.RomEnd, 8191);
    EXPECT_EQ(m.Choices.RamStart, 0xFFFF);
    EXPECT_EQ(m.Choices.RamEnd, 255);
}

TEST(SnapshotProfile, AListNamesTheSnaFilesOfTheProfilesFolder) {
    qeltest::TempDir dir;
    for (const char* name : {"b.sna", "a.SNA", "c.dbg", "d.sna.txt"})
        qeltest::WriteText(dir / name, "");
    TfqeldbgsnapModel m;
    // ProfilesDir is a callable that the model asks for the folder when it lists, so pointing it
    // at the temp dir limits the listing to the files made here.
    m.ProfilesDir = [&] { return dir.Path().string(); };
    // The .sna match ignores case and skips c.dbg and d.sna.txt, whose last extension differs.
    // a.SNA is expected ahead of b.sna, although it was written after it.
    EXPECT_EQ(m.ListProfiles(), (std::vector<std::string>{"a.SNA", "b.sna"}));
}

TEST(SnapshotComment, IsAppendedToAnExistingFileOnly) {
    qeltest::TempDir dir;
    TfqeldbgsnapModel m;
    m.Choices.FileName = (dir / "debuglog.txt").string();
    // With no file at the path, AppendComment throws std::runtime_error instead of creating the
    // log.
    EXPECT_THROW(m.AppendComment({"lost"}), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "debuglog.txt")) << "nothing written";
    // The comment's lines end as the file's do: LF in a snapshot, CR LF in
    // a file the user made so.
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"\n   PC=0010,  W=00\n",
         "\n   PC=0010,  W=00\n\nComments:\n     first\n     \n     third\n"},
        {"before\r\n", "before\r\n\r\nComments:\r\n     first\r\n     \r\n     third\r\n"},
        {"", "\nComments:\n     first\n     \n     third\n"},
    };
    // Each case rewrites the file first, so the cases do not build on each other. For "before\r\n"
    // the result adds an empty line, "Comments:" and each comment line indented by five spaces,
    // all ending in CR LF; the empty second line keeps its indent.
    for (const auto& c : cases) {
        qeltest::WriteText(dir / "debuglog.txt", c.before);
        m.AppendComment({"first", "", "third"});
        EXPECT_EQ(qeltest::ReadText(dir / "debuglog.txt"), c.after) << c.before;
    }
    // A file with no line break is looked at no further than a snapshot
    // line can reach.
    qeltest::MakeSparseFile(dir / "debuglog.txt");
    m.AppendComment({"first"});
    // With no line break to copy, the tail uses LF: one separating LF, the heading, and the
    // indented line.
    const std::string tail = "\nComments:\n     first\n";
    // The size shows that the append added exactly the tail after the kHugeFileBytes already
    // there.
    ASSERT_EQ(std::filesystem::file_size(dir / "debuglog.txt"),
              qeltest::kHugeFileBytes + tail.size());
    std::ifstream in(dir / "debuglog.txt", std::ios::binary);
    // Only the bytes from offset kHugeFileBytes onward are read back, so the test itself never
    // loads the huge file.
    in.seekg(static_cast<std::streamoff>(qeltest::kHugeFileBytes));
    std::string appended(tail.size(), '\0');
    in.read(appended.data(), static_cast<std::streamsize>(appended.size()));
    EXPECT_EQ(appended, tail);
    // A peak resident size below kRefusalPeakBytes shows that AppendComment did not pull the whole
    // file into memory to find its line ending. ru_maxrss is in kilobytes on Linux, hence the
    // multiplication by 1024.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, qeltest::kRefusalPeakBytes);
}

// A comment that cannot be appended says why, naming the file, and leaves
// the file as it was: a log marked read-only, one this user may not write
// (an ordinary user's, in a folder of another), and a named pipe, which is
// refused before it is opened.
TEST(SnapshotComment, ACommentThatCannotBeAppendedSaysWhy) {
    namespace fs = std::filesystem;
    qeltest::TempDir dir;
    // Giving others read and search on the folder lets a different user reach the log inside it,
    // so that refusal comes from the file's own permissions.
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    TfqeldbgsnapModel m;
    const fs::path log = dir / "debuglog1.txt";
    qeltest::WriteText(log, "   PC=0010\n");
    // Removing every write bit makes the first refusal the read-only case.
    fs::permissions(log, qeltest::kAllWrite, fs::perm_options::remove);
    m.Choices.FileName = log.string();
    // Returns the exception's text, or "appended" when none escaped, so each outcome compares as
    // one string.
    const auto append = [&m]() -> std::string {
        try {
            m.AppendComment({"lost"});
        } catch (const std::exception& e) {
            return e.what();
        }
        return "appended";
    };
    EXPECT_EQ(append(), "I/O error writing " + log.string() + ": the file is read-only");
    // Restoring only the owner's write bit leaves the file writable by its owner alone, so the
    // attempt made as another user is denied.
    fs::permissions(log, fs::perms::owner_write, fs::perm_options::add);
    // Switching to another user needs root, so this case runs only when the process has it.
    if (qeltest::RunsAsRoot()) {
        EXPECT_EQ(qeltest::AsOtherUser(append),
                  "I/O error writing " + log.string() + ": Permission denied");
    }
    // Neither refusal changed the log's contents.
    EXPECT_EQ(qeltest::ReadText(log), "   PC=0010\n");

    // Opening a FIFO for writing blocks until a reader appears, which is why the pipe has to be
    // refused before any open.
    ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    m.Choices.FileName = (dir / "pipe.txt").string();
    EXPECT_EQ(append(), (dir / "pipe.txt").string() + " is a named pipe, not a file");
}

TEST(SnapshotCounters, ASessionStartLeavesTheMonitorsFirstLineToBeWritten) {
    TfqeldbgsnapModel m;
    m.MonitorLinesWritten = 7;
    m.LogLinesWritten = 3;
    m.ResetCounters();
    EXPECT_EQ(m.MonitorLinesWritten, 0) << "the Monitor is cleared at every start";
    // The two counters restart at different values after ResetCounters: the Monitor's at 0 and the
    // log's at -1.
    EXPECT_EQ(m.LogLinesWritten, -1);
}

class SnapshotDialog : public ::testing::Test {
 protected:
    // The model is pointed at the empty temp dir before the first listing, so the profile list
    // starts empty.
    SnapshotDialog() {
        dialog.Model().ProfilesDir = [this] { return dir.Path().string(); };
        dialog.ListProfiles();
    }
    // Saves a grab of the widget under QEL_TEST_SCREENSHOTS, creating the folder first. A failed
    // save fails the test and names the file.
    void Shot(QWidget& w, const char* name) {
        QDir().mkpath(QEL_TEST_SCREENSHOTS);
        EXPECT_TRUE(w.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/" + name)) << name;
    }
    // Members are built in declaration order and destroyed in reverse, so the QApplication exists
    // before the scripted ui and the dialog and outlives both.
    QApplication app{argc, argv};
    qeltest::TempDir dir;
    // Answers the file dialogs and records the message boxes the dialog shows, as read back
    // through AnswerFile, FileDialogs and History.
    ui::TScriptedUi scripted;
    Tfqeldbgsnap dialog;
};

TEST_F(SnapshotDialog, PrinterHidesTheFileFieldsAndLastCFollowsTheStepChoice) {
    dialog.show();
    EXPECT_TRUE(dialog.Where()->button(swAppend)->isChecked()) << "a fresh dialog appends";
    EXPECT_EQ(dialog.Field("snapfilename")->text(), "debuglog.txt");
    EXPECT_TRUE(dialog.Check("status")->isChecked());
    EXPECT_TRUE(dialog.Check("rompc")->isChecked());
    Shot(dialog, "snapshot_dialog.png");
    // Choosing the printer updates the model at once and hides the file name field and the
    // browseButton and combutton buttons.
    dialog.Where()->button(swPrinter)->click();
    EXPECT_EQ(dialog.Model().Choices.Where, swPrinter);
    EXPECT_FALSE(dialog.Field("snapfilename")->isVisible());
    EXPECT_FALSE(dialog.Button("browseButton")->isVisible());
    EXPECT_FALSE(dialog.Button("combutton")->isVisible());
    // Switching to overwrite brings the file fields back.
    dialog.Where()->button(swOverwrite)->click();
    EXPECT_TRUE(dialog.Field("snapfilename")->isVisible());
    EXPECT_TRUE(dialog.Button("combutton")->isVisible());

    // lastc is enabled only while WhenStep is on and follows each toggle of whenstep.
    EXPECT_FALSE(dialog.Check("lastc")->isEnabled());
    dialog.Check("whenstep")->click();
    EXPECT_TRUE(dialog.Check("lastc")->isEnabled());
    EXPECT_TRUE(dialog.Model().Choices.WhenStep);
    dialog.Check("whenstep")->click();
    EXPECT_FALSE(dialog.Check("lastc")->isEnabled());

    // A stored "Last C line" loads even while the box is disabled.
    qeltest::WriteText(dir / "lastc.sna", "[snapshot]\r\nlastc=1\r\nwhere=0\r\n");
    // ReadProfile changes only the model, and ShowModel pushes it into the widgets. The enabled
    // state still follows WhenStep, and where=0 selects the printer.
    dialog.Model().ReadProfile((dir / "lastc.sna").string());
    dialog.ShowModel();
    EXPECT_TRUE(dialog.Check("lastc")->isChecked());
    EXPECT_FALSE(dialog.Check("lastc")->isEnabled());
    EXPECT_FALSE(dialog.Field("snapfilename")->isVisible()) << "the profile chose the printer";
}

TEST_F(SnapshotDialog, ProfilesGoThroughTheButtonsAndTheListAndNowAnswersYes) {
    dialog.show();
    QTest::mouseClick(dialog.Check("ram"), Qt::LeftButton);
    QLineEdit* ramEnd = dialog.Field("ramend");
    ramEnd->selectAll();
    // The field drops the non-hex z characters, and the model already holds 0x1FF from the text
    // typed so far.
    QTest::keyClicks(ramEnd, "1ffzz");
    EXPECT_EQ(ramEnd->text(), "1ff") << "hexadecimal digits only";
    EXPECT_EQ(dialog.Model().Choices.RamEnd, 0x1FF) << "four hexadecimal digits at most";
    // The answered name has no extension. The click on BitBtn4 writes mine.sna and relists the
    // folder, so the new profile appears as the only item.
    scripted.AnswerFile((dir / "mine").string());
    QTest::mouseClick(dialog.Button("BitBtn4"), Qt::LeftButton);
    ASSERT_TRUE(std::filesystem::exists(dir / "mine.sna"));
    ASSERT_EQ(dialog.ProfileList()->count(), 1);
    EXPECT_EQ(dialog.ProfileList()->item(0)->text(), "mine.sna");
    // The file dialog is given the .sna filter and starts in the folder ProfilesDir returns.
    EXPECT_EQ(scripted.FileDialogs().back().Filter, "Snapshot Profiles|*.sna");
    EXPECT_EQ(scripted.FileDialogs().back().InitialDir, dir.Path().string());

    // Resetting the model and showing it clears ram, so the double-click below is what brings it
    // back from mine.sna.
    dialog.Model().Choices = TSnapshotChoices{};
    dialog.ShowModel();
    EXPECT_FALSE(dialog.Check("ram")->isChecked());
    QListWidgetItem* item = dialog.ProfileList()->item(0);
    // Emitting itemDoubleClicked directly loads the named profile without a real mouse event.
    // ramend comes back in upper-case hex.
    emit dialog.ProfileList()->itemDoubleClicked(item);
    EXPECT_TRUE(dialog.Check("ram")->isChecked());
    EXPECT_EQ(dialog.Field("ramend")->text(), "1FF");

    // A profile that cannot be written is told, the dialog as it was.
    scripted.AnswerFile((dir / "gone" / "lost").string());
    QTest::mouseClick(dialog.Button("BitBtn4"), Qt::LeftButton);
    EXPECT_EQ(scripted.HistoryText(), "Error: Unable to write to " +
                                          (dir / "gone" / "lost.sna").string() +
                                          ": No such file or directory\n");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Field("ramend")->text(), "1FF");

    scripted.AnswerFile((dir / "mine.sna").string());
    dialog.Model().Choices.Ram = false;
    // With mine.sna answered, the click on BitBtn2 loads it over the model, so Ram is turned back
    // on.
    QTest::mouseClick(dialog.Button("BitBtn2"), Qt::LeftButton);
    EXPECT_TRUE(dialog.Model().Choices.Ram);

    // exec runs a modal loop, so the click on BitBtn1 is queued on a zero timer to fire inside
    // that loop. The dialog then ends with qrYes.
    QTimer::singleShot(0, &dialog,
                       [this] { QTest::mouseClick(dialog.Button("BitBtn1"), Qt::LeftButton); });
    EXPECT_EQ(dialog.exec(), ui::qrYes);
}

TEST_F(SnapshotDialog, AppendCommentWritesTheMemoAfterOk) {
    // The default name, taken in the folder the Debug window gives, where
    // the snapshots went.
    const auto file = dir / "debuglog.txt";
    qeltest::WriteText(file, "snap\r\n");
    // Folder supplies the directory for the relative default name debuglog.txt, so the comment
    // goes to the file written above.
    dialog.Model().Folder = [this] { return dir.Path().string(); };
    ASSERT_EQ(dialog.Model().Choices.FileName, "debuglog.txt");
    dialog.ShowModel();
    dialog.show();
    // A comment the log refuses keeps the comment dialog open with it.
    bool keptOpen = false;
    QString kept;
    // Each call queues one pass over the Comments dialog that the next combutton click opens
    // modally. The pass checks that Clear empties the memo, fills in two lines and accepts only
    // when ok is set. It then records whether the dialog is still open, and with what text, before
    // rejecting it.
    auto answer = [&, this](bool ok) {
        QTimer::singleShot(0, &dialog, [&, this, ok] {
            auto* notes = dynamic_cast<Tfqelnotes*>(QApplication::activeModalWidget());
            ASSERT_NE(notes, nullptr);
            EXPECT_EQ(notes->windowTitle(), "Comments");
            QTest::keyClicks(notes->Memo(), "gone");
            QTest::mouseClick(notes->ClearButton(), Qt::LeftButton);
            EXPECT_TRUE(notes->Memo()->toPlainText().isEmpty()) << "Clear empties the memo";
            notes->Memo()->setPlainText("motor on\nled off");
            if (ok) Shot(*notes, "snapshot_comments.png");
            if (ok) notes->accept();
            keptOpen = notes->isVisible();
            kept = notes->Memo()->toPlainText();
            if (keptOpen) notes->reject();
        });
    };
    // The first pass never accepts, so the dialog is rejected and the file stays as it was.
    answer(false);
    QTest::mouseClick(dialog.Button("combutton"), Qt::LeftButton);
    EXPECT_EQ(qeltest::ReadText(file), "snap\r\n") << "Cancel writes nothing";
    answer(true);
    QTest::mouseClick(dialog.Button("combutton"), Qt::LeftButton);
    // The two memo lines end in CR LF because the file already did, after one separating empty
    // line.
    EXPECT_EQ(qeltest::ReadText(file),
              "snap\r\n\r\nComments:\r\n     motor on\r\n     led off\r\n");

    // The successful write closed the Comments dialog when it was accepted.
    EXPECT_FALSE(keptOpen);

    // With the log removed, the next accept is refused. Exactly one error box is recorded, no file
    // appears, and the Comments dialog stays open with its text until the pass rejects it.
    std::filesystem::remove(file);
    answer(true);
    QTest::mouseClick(dialog.Button("combutton"), Qt::LeftButton);
    ASSERT_EQ(scripted.History().size(), 1u);
    EXPECT_EQ(scripted.History()[0].kind, ui::TBoxKind::Error);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(keptOpen) << "the comment dialog closed on a refused write";
    EXPECT_EQ(kept, "motor on\nled off");
}

// A profile that cannot be read, through Load and the list, is told and
// leaves the choices as they were.
TEST_F(SnapshotDialog, AProfileFarTooLargeIsRefusedAndTheChoicesStay) {
    dialog.show();
    QTest::mouseClick(dialog.Check("ram"), Qt::LeftButton);
    const auto big = dir / "big.sna";
    // The file is kMaxFileBytes + 1 bytes long, which the refusal quotes as 4194305 against the
    // 4194304 limit.
    qeltest::MakeSparseFile(big, platform::TIniFile::kMaxFileBytes + 1);
    dialog.ListProfiles();
    ASSERT_EQ(dialog.ProfileList()->count(), 1);
    scripted.AnswerFile(big.string());
    // Loading through BitBtn2 and through the list's double-click each hits the limit, so the same
    // refusal appears twice. ram stays checked in both the widget and the model.
    QTest::mouseClick(dialog.Button("BitBtn2"), Qt::LeftButton);
    emit dialog.ProfileList()->itemDoubleClicked(dialog.ProfileList()->item(0));
    const std::string refusal = "Error: " + big.string() +
                                " is 4194305 bytes; a settings or project file holds at most "
                                "4194304 bytes\n";
    EXPECT_EQ(scripted.HistoryText(), refusal + refusal);
    EXPECT_TRUE(dialog.Check("ram")->isChecked());
    EXPECT_TRUE(dialog.Model().Choices.Ram);
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
