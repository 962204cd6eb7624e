// The Global Defines: the names and the compiler's text, .def files and the
// settings, then the window offscreen through its grid and buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTableWidget>

#include "ide/editor/qeldef.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/support/bigfile.h"
#include "tests/support/tempdir.h"

using namespace editor;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

// The cases show the rules: blanks anywhere in a name are dropped, and a name starting with a
// digit or a sign such as '#' gets a leading underscore while the rest stays. A name of blanks
// only becomes "space", and a name starting with a letter or an underscore is unchanged.
TEST(DefineNames, Normalized) {
    const std::pair<const char*, const char*> cases[] = {
        {"my flag", "myflag"}, {"9LIVES", "_9LIVES"}, {"   ", "space"},
        {"_x", "_x"},          {"#a", "_#a"},         {"Abc", "Abc"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeDefineName(in), out) << in;
}

// Rows are indexed 0 to 8. A row counts only when its name is not empty, so the unset row 1 and
// the nameless row 3 add nothing, and text is built only while enabled is set.
TEST(DefinesText, EnabledRowsWithANameInRowOrder) {
    TDefinesModel m;
    m.rows[0] = {"A", "1"};
    m.rows[2] = {"B", "two words"};
    m.rows[3] = {"", "skipped"};
    // Each entry ends with a Tab, so a Tab inside a value would split it; the expected text shows
    // that Tab turned into a blank.
    m.rows[4] = {"9X", "a\tb"};
    EXPECT_EQ(m.GlobalDefinesText(), "") << "off until Enabled is checked";
    m.enabled = true;
    // Traced: "A=1\t", then "B=two words\t", then row 4 with its name normalized and its Tab
    // replaced, "_9X=a b\t". The last entry keeps its trailing Tab too.
    EXPECT_EQ(m.GlobalDefinesText(), "A=1\tB=two words\t_9X=a b\t");
}

TEST(DefFiles, LoadSkipsOtherLinesAndSaveWritesNormalizedNames) {
    qeltest::TempDir dir;
    const fs::path file = dir / "a.def";
    // Only the lower-case "#define" is taken, so "#DEFINE A 1" and "// note" are skipped. Extra
    // blanks or a Tab after the directive or the name are passed over, the value keeps its inner
    // blanks, and CRLF endings are stripped.
    std::string text =
        "#define DEBUG\r\n#define  X 1\r\n#DEFINE A 1\r\n// note\r\n"
        "#define LONG some value here\r\n#define T\t1\r\n#define U \t two\r\n";
    // The five defines above fill rows 0 to 4, so N0 to N3 fill rows 5 to 8, and N4 and N5 find no
    // row.
    for (int i = 0; i < 6; ++i)
        text += "#define N" + std::to_string(i) + " " + std::to_string(i) + "\n";
    WriteText(file, text);
    TDefinesModel m;
    m.rows[8] = {"old", "row"};
    m.LoadDefFile(file);
    EXPECT_EQ(m.rows[0].name, "DEBUG");
    EXPECT_EQ(m.rows[0].value, "");
    EXPECT_EQ(m.rows[1].name, "X");
    EXPECT_EQ(m.rows[1].value, "1");
    EXPECT_EQ(m.rows[2].name, "LONG");
    EXPECT_EQ(m.rows[2].value, "some value here");
    EXPECT_EQ(m.rows[3].name, "T") << "a Tab parts name and value";
    EXPECT_EQ(m.rows[3].value, "1");
    EXPECT_EQ(m.rows[4].name, "U");
    EXPECT_EQ(m.rows[4].value, "two");
    EXPECT_EQ(m.rows[8].name, "N3") << "nine rows: later lines are not loaded";

    // This model was never enabled and still saves. Each named row becomes one CRLF line with its
    // normalized name, and the empty row 1 writes no line.
    m.Clear();
    m.rows[0] = {"my flag", "1"};
    m.rows[2] = {"B", "x y"};
    m.SaveDefFile(dir / "out.def");
    EXPECT_EQ(ReadText(dir / "out.def"), "#define myflag 1\r\n#define B x y\r\n");
    EXPECT_THROW(m.LoadDefFile(dir / "missing.def"), std::runtime_error);
}

// Settings store the named rows packed from D1 up, each name normalized and its value under the
// matching V key, so grid rows 0 and 2 come back as rows 0 and 1.
TEST(DefinesSettings, RowsOneAndThreeComeBackAsOneAndTwo) {
    qeltest::TempDir dir;
    platform::TIniFile ini(dir / "qel.ini");
    // A stale D3 shows that saving blanks the keys past the last stored row, so an old name does
    // not come back on the next load.
    ini.WriteString("defines", "D3", "stale");
    TDefinesModel m;
    m.rows[0] = {"A", "1"};
    m.rows[2] = {"C D", "3"};
    m.SaveSettings(ini);
    EXPECT_EQ(ini.ReadString("defines", "D1", "?"), "A");
    EXPECT_EQ(ini.ReadString("defines", "D2", "?"), "CD");
    EXPECT_EQ(ini.ReadString("defines", "V2", "?"), "3");
    EXPECT_EQ(ini.ReadString("defines", "D3", "?"), "");
    TDefinesModel next;
    next.LoadSettings(platform::TIniFile(dir / "qel.ini"));
    EXPECT_EQ(next.rows[0].name, "A");
    EXPECT_EQ(next.rows[1].name, "CD");
    EXPECT_EQ(next.rows[2].name, "");
}

namespace {
// QApplication keeps references to argc and argv, so they live in static storage for the whole
// run.
int argc = 1;
char appName[] = "qeldef_test";
char* argv[] = {appName, nullptr};
}  // namespace

TEST(DefinesWindow, GridButtonsAndTheSettingsAcrossARestart) {
    QApplication app(argc, argv);
    platform::ui::TScriptedUi ui;
    qeltest::TempDir dir;
    const std::string ini = (dir / "qel.ini").string();
    auto iniPath = [ini] { return ini; };
    auto projectDir = [&dir] { return dir.Path().string(); };
    {
        // The inner scope destroys this window before the second is built, so the second can only
        // show what OK stored.
        Tfqeldef w(iniPath, projectDir);
        EXPECT_EQ(w.windowTitle(), "Global Defines");
        EXPECT_EQ(w.Grid()->horizontalHeaderItem(0)->text(), "Identifier");
        EXPECT_EQ(w.Grid()->rowCount(), 9);
        w.Grid()->item(0, 0)->setText("A");
        w.Grid()->item(0, 1)->setText("1");
        w.Grid()->item(2, 0)->setText("B");
        w.Grid()->item(2, 1)->setText("two words");
        EXPECT_EQ(w.GlobalDefinesText(), "");
        w.EnabledBox()->click();
        EXPECT_EQ(w.GlobalDefinesText(), "A=1\tB=two words\t");
        w.show();
        QDir().mkpath(QEL_TEST_SCREENSHOTS);
        EXPECT_TRUE(w.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/defines.png"));

        // The scripted UI answers the next file dialog with this path, so Save writes there with
        // no user.
        ui.AnswerFile((dir / "saved.def").string());
        w.SaveButton()->click();
        EXPECT_EQ(ReadText(dir / "saved.def"), "#define A 1\r\n#define B two words\r\n");
        ASSERT_FALSE(ui.FileDialogs().empty());
        EXPECT_EQ(ui.FileDialogs().back().InitialDir, dir.Path().string());

        w.ClearButton()->click();
        EXPECT_EQ(w.GlobalDefinesText(), "");
        EXPECT_EQ(w.Grid()->item(0, 0)->text(), "");
        ui.AnswerFile((dir / "saved.def").string());
        w.LoadButton()->click();
        // The saved file held two lines, so B, typed in grid row 2, loads into row 1.
        EXPECT_EQ(w.Grid()->item(1, 1)->text(), "two words");
        w.OkButton()->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    // The next start shows the stored rows, with Enabled off.
    Tfqeldef again(iniPath, projectDir);
    // The new window reads the rows back from the settings file when it is built, but Enabled does
    // not come back checked.
    EXPECT_EQ(again.Grid()->item(0, 0)->text(), "A");
    EXPECT_EQ(again.Grid()->item(1, 0)->text(), "B");
    EXPECT_FALSE(again.EnabledBox()->isChecked());
    EXPECT_EQ(again.GlobalDefinesText(), "");
}

// Load of a file far larger than nine defines is refused before a byte of it
// is read, with the file named; the grid keeps its rows.
TEST(DefinesWindow, LoadRefusesAHugeFileAndKeepsTheRows) {
    QApplication app(argc, argv);
    platform::ui::TScriptedUi ui;
    qeltest::TempDir dir;
    const std::string ini = (dir / "qel.ini").string();
    Tfqeldef w([ini] { return ini; }, [&dir] { return dir.Path().string(); });
    w.Grid()->item(0, 0)->setText("KEEP");
    const fs::path huge = dir / "huge.def";
    qeltest::MakeSparseFile(huge);
    ui.AnswerFile(huge.string());
    w.LoadButton()->click();
    // The refusal is reported as an error naming the file, its size and the limit, and the grid is
    // left alone.
    EXPECT_EQ(ui.HistoryText(), "Error: " + huge.string() + " is " +
                                    std::to_string(qeltest::kHugeFileBytes) +
                                    " bytes; a global defines file holds at most 1048576 bytes\n");
    EXPECT_EQ(w.Grid()->item(0, 0)->text(), "KEEP");
    // The code treats ru_maxrss as kilobytes, and a peak under kRefusalPeakBytes shows the file's
    // contents were never read into memory.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, qeltest::kRefusalPeakBytes)
        << "the file was taken into memory";
}

// A settings file the user may not write: OK says so naming the file, and
// the window stays open with the rows typed; the file stays as it was.
TEST(DefinesWindow, OkOnAReadOnlySettingsFileKeepsTheWindowOpen) {
    QApplication app(argc, argv);
    platform::ui::TScriptedUi ui;
    qeltest::TempDir dir;
    const fs::path ini = dir / "qel.ini";
    WriteText(ini, "[defines]\r\nD1=OLD\r\nV1=0\r\n");
    // Without the owner's write bit, reading the settings at construction still works while
    // storing them on OK fails.
    fs::permissions(ini, fs::perms::owner_write, fs::perm_options::remove);
    Tfqeldef w([ini] { return ini.string(); }, [&dir] { return dir.Path().string(); });
    w.show();
    w.Grid()->item(1, 0)->setText("NEW");
    w.OkButton()->click();
    EXPECT_TRUE(w.isVisible()) << "the window closed on a refused write";
    ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
    // rfind at position 0 tests for a prefix, so only the start of the message, naming the file,
    // is fixed.
    EXPECT_EQ(ui.History()[0].text.rfind("Unable to write to " + ini.string(), 0), 0u)
        << ui.HistoryText();
    EXPECT_EQ(w.Grid()->item(1, 0)->text(), "NEW");
    EXPECT_EQ(ReadText(ini), "[defines]\r\nD1=OLD\r\nV1=0\r\n");
}
