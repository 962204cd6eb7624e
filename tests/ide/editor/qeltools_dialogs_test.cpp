// The tool dialogs offscreen, driven through their controls: the
// disassembler's option locks and its run, the compare's file type and
// "File not found", the calibration extraction (the last three staying open
// after a failure), and the data sheet viewer
// on a folder of its own, with documents caught on their way to the
// desktop. Each writes its picture to screenshots/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "common/pc_chipr.h"
#include "ide/editor/qeldasm.h"
#include "ide/editor/qelfcd.h"
#include "ide/editor/qelgcal.h"
#include "ide/editor/qelpdf.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/common/dbfixture.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/support/bigfile.h"
#include "tests/support/tempdir.h"

namespace {

using namespace editor;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

int toolsArgc = 1;
char toolsArgv0[] = "editor_tooldialogs_test";
char* toolsArgv[] = {toolsArgv0, nullptr};

void SavePicture(QWidget& w, const char* name) {
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(w.grab().save((QString(QEL_TEST_SCREENSHOTS) + "/") + name)) << name;
}

template <typename T>
T* Child(QWidget& w, const char* name) {
    T* child = w.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

bool Checked(QWidget& w, const char* name) { return Child<QAbstractButton>(w, name)->isChecked(); }
bool Enabled(QWidget& w, const char* name) { return Child<QWidget>(w, name)->isEnabled(); }

TEST(DisassemblerDialog, SixteenAndTwentyFourBitLockTheOtherChoices) {
    QApplication app(toolsArgc, toolsArgv);
    for (const char* opcode : {"opcode16", "opcode24"}) {
        Tfqeldasm d;
        EXPECT_EQ(d.windowTitle(), "Disassembly Parameters");
        EXPECT_EQ(Child<QLineEdit>(d, "filename")->text(), "asmoutput.c");
        for (const char* none :
             {"opcode12", "opcode14", "opcode16", "opcode24", "filehex", "filebin"})
            EXPECT_FALSE(Checked(d, none)) << none;
        EXPECT_TRUE(Checked(d, "labelc"));
        EXPECT_TRUE(Checked(d, "numberc"));
        Child<QRadioButton>(d, "filebin")->click();
        Child<QRadioButton>(d, "numberasm")->click();
        Child<QRadioButton>(d, "opcode14")->click();
        EXPECT_TRUE(Enabled(d, "labelmc")) << "12 and 14 bit lock nothing";

        Child<QRadioButton>(d, opcode)->click();
        EXPECT_TRUE(Checked(d, "filehex")) << opcode;
        EXPECT_TRUE(Checked(d, "labeladdr")) << opcode;
        EXPECT_TRUE(Checked(d, "numberc")) << opcode;
        // Nothing enables them again while the dialog is open.
        Child<QRadioButton>(d, "opcode12")->click();
        for (const char* locked : {"filebin", "labelc", "labelmc", "numbersimple", "numberasm"})
            EXPECT_FALSE(Enabled(d, locked)) << opcode << " " << locked;
        EXPECT_TRUE(Enabled(d, "filehex") && Enabled(d, "labeladdr") && Enabled(d, "numberc"));
        d.show();
        if (std::string(opcode) == "opcode24") SavePicture(d, "qeldasm.png");
    }
}

TEST(DisassemblerDialog, DasmWritesBesideTheInputOrFailsWithoutAName) {
    QApplication app(toolsArgc, toolsArgv);
    platform::ui::TScriptedUi ui;
    qeltest::TempDir dir;
    fs::copy_file(fs::path(QEL_TEST_FIXTURES) / "hexdasm" / "p14pages.hex", dir / "p14pages.hex");
    std::string listing = "not run";
    shelltest::OnModal<Tfqeldasm>([&](Tfqeldasm& d) {
        Child<QRadioButton>(d, "opcode14")->click();
        Child<QRadioButton>(d, "filehex")->click();
        Child<QRadioButton>(d, "labeladdr")->click();
        QTest::keyClicks(Child<QLineEdit>(d, "infile"),
                         QString::fromStdString((dir / "p14pages.hex").string()));
        Child<QPushButton>(d, "DASM")->click();
    });
    listing = ShowDisassemblerDialog();
    EXPECT_EQ(listing, (dir / "asmoutput.c").string()) << ui.HistoryText();
    EXPECT_EQ(ReadText(dir / "asmoutput.c").substr(0, 52),
              "0000: 158A  BSF    0xA,3\r\n0001: 120A  BCF    0xA,4\r\n");

    // A run that fails keeps the dialog open with the user's choices; the
    // input put right, DASM writes the listing.
    shelltest::OnModal<Tfqeldasm>([&](Tfqeldasm& d) {
        Child<QRadioButton>(d, "opcode14")->click();
        Child<QRadioButton>(d, "filehex")->click();
        Child<QRadioButton>(d, "labeladdr")->click();
        auto* infile = Child<QLineEdit>(d, "infile");
        infile->setText(QString::fromStdString((dir / "gone.hex").string()));
        auto* output = Child<QLineEdit>(d, "filename");
        output->setText("second.lst");
        Child<QPushButton>(d, "DASM")->click();
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(ui.History().size(), 1u);
        EXPECT_NE(ui.History()[0].text.find("gone.hex"), std::string::npos) << ui.HistoryText();
        EXPECT_TRUE(Checked(d, "opcode14") && Checked(d, "filehex") && Checked(d, "labeladdr"));
        EXPECT_EQ(output->text(), "second.lst");
        SavePicture(d, "qeldasm-refused.png");
        infile->setText(QString::fromStdString((dir / "p14pages.hex").string()));
        Child<QPushButton>(d, "DASM")->click();
    });
    EXPECT_EQ(ShowDisassemblerDialog(), (dir / "second.lst").string());
    EXPECT_EQ(ReadText(dir / "second.lst"), ReadText(dir / "asmoutput.c"));
    ui.ClearHistory();

    platform::ui::TFileDialog chosen;
    ui.AnswerFile((dir / "p14pages.hex").string());
    shelltest::OnModal<Tfqeldasm>([&](Tfqeldasm& d) {
        Child<QPushButton>(d, "Browse")->click();
        EXPECT_EQ(Child<QLineEdit>(d, "infile")->text().toStdString(),
                  (dir / "p14pages.hex").string());
        d.reject();
    });
    EXPECT_EQ(ShowDisassemblerDialog(), "");
    ASSERT_EQ(ui.FileDialogs().size(), 1u);
    EXPECT_EQ(ui.FileDialogs()[0].Filter, "Hex files|*.hex|All files|*.*");
}

// A 14-bit word with bits beyond the core's, which icd refuses to program,
// is listed no way: a box names the file and the word, and no listing is
// opened. Read as a PIC18's, whose words have 16 bits, it is listed.
TEST(DisassemblerDialog, AWordIcdRefusesIsToldInABoxNamingIt) {
    QApplication app(toolsArgc, toolsArgv);
    platform::ui::TScriptedUi ui;
    qeltest::TempDir dir;
    const std::string wide = (dir / "wide.hex").string();
    WriteText(wide, ":0200000005FFFA\r\n:00000001FF\r\n");
    const auto run = [&](const char* opcode) {
        shelltest::OnModal<Tfqeldasm>([&](Tfqeldasm& d) {
            Child<QRadioButton>(d, opcode)->click();
            Child<QRadioButton>(d, "filehex")->click();
            Child<QLineEdit>(d, "infile")->setText(QString::fromStdString(wide));
            Child<QPushButton>(d, "DASM")->click();
            if (d.isVisible()) {
                SavePicture(d, "qeldasm-wide-word.png");
                d.reject();
            }
        });
        return ShowDisassemblerDialog();
    };
    for (const char* opcode : {"opcode14", "opcode12"}) {
        ui.ClearHistory();
        EXPECT_EQ(run(opcode), "") << opcode;
        ASSERT_EQ(ui.History().size(), 1u) << opcode;
        EXPECT_EQ(ui.History()[0].text,
                  wide +
                      ": holds 0xFF at 0x0001, the upper byte of the word 0x0000: bits beyond "
                      "the " +
                      (opcode == std::string("opcode14") ? "14 of the 14" : "12 of the 12") +
                      "-bit core's words");
        EXPECT_FALSE(fs::exists(dir / "asmoutput.c")) << opcode;
    }
    ui.ClearHistory();
    EXPECT_EQ(run("opcode16"), (dir / "asmoutput.c").string()) << ui.HistoryText();
    EXPECT_EQ(ReadText(dir / "asmoutput.c").substr(0, 5), "0000 ");
}

TEST(CompareDialog, ListingNamesCheckTheIgnoreChoicesAndMissingFilesCancel) {
    QApplication app(toolsArgc, toolsArgv);
    platform::ui::TScriptedUi ui;
    qeltest::TempDir dir;
    Tfqelfcd d;
    d.show();
    EXPECT_EQ(d.windowTitle(), "Compare Files");
    EXPECT_TRUE(Checked(d, "filetypesource"));
    EXPECT_TRUE(Checked(d, "IgnoreCase"));
    EXPECT_FALSE(Child<QGroupBox>(d, "ignorebox")->isVisible());

    QTest::keyClicks(Child<QLineEdit>(d, "file1"),
                     QString::fromStdString((dir / "prog.lst").string()));
    EXPECT_TRUE(Checked(d, "filetypelisting"));
    EXPECT_TRUE(Child<QGroupBox>(d, "ignorebox")->isVisible());
    for (const char* on : {"romcheck", "ramcheck", "IgnoreMOVLB"})
        EXPECT_TRUE(Checked(d, on)) << on;
    EXPECT_FALSE(Checked(d, "IgnoreMOVLW"));
    SavePicture(d, "qelfcd.png");
    Child<QCheckBox>(d, "IgnoreMOVLW")->click();
    Child<QRadioButton>(d, "filetypesource")->click();
    EXPECT_FALSE(Child<QGroupBox>(d, "ignorebox")->isVisible());
    EXPECT_FALSE(d.Model().RomCheck || d.Model().RamCheck || d.Model().IgnoreMOVLB);
    EXPECT_TRUE(d.Model().IgnoreMOVLW);

    // Neither file exists: "File not found" with the first's name, nothing
    // written, and the dialog stays open with the names typed.
    QTest::keyClicks(Child<QLineEdit>(d, "file2"),
                     QString::fromStdString((dir / "old.lst").string()));
    QTimer::singleShot(0, [&] {
        Child<QPushButton>(d, "Compare")->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(Child<QLineEdit>(d, "file2")->text().toStdString(), (dir / "old.lst").string());
        d.reject();
    });
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    EXPECT_EQ(ui.HistoryText(),
              "Compare Files: File not found: " + (dir / "prog.lst").string() + "\n");
    EXPECT_FALSE(fs::exists(dir / "compare.$$$"));
}

// gpasm's listing is no listing the Listing type reads: typed in, it is
// compared as Source, and the result keeps the lines' indentation.
TEST(CompareDialog, AListingOfAnotherKindIsComparedAsSourceWithItsIndentation) {
    QApplication app(toolsArgc, toolsArgv);
    platform::ui::TScriptedUi ui;
    qeltest::TempDir dir;
    const fs::path gpasm = fs::path(QEL_TEST_FIXTURES) / "coddump" / "p14.lst";
    fs::copy_file(gpasm, dir / "old.lst");
    WriteText(dir / "ours.lst", "ZUV listing of blink.c\r\n0000:  GOTO   004\r\n");
    WriteText(dir / "main.c", "int f()\r\n{\r\n\treturn 1;\r\n    }\r\n");
    WriteText(dir / "main2.c", "int f()\r\n{\r\n\treturn 2;\r\n    }\r\n");
    Tfqelfcd d;
    d.show();
    auto* file1 = Child<QLineEdit>(d, "file1");
    const struct {
        fs::path file;
        const char* type;
    } cases[] = {
        {dir / "ours.lst", "filetypelisting"},
        {dir / "old.lst", "filetypesource"},
        {dir / "missing.lst", "filetypelisting"},  // by its name until it is there
        {dir / "main.c", "filetypesource"},
    };
    for (const auto& c : cases) {
        file1->clear();
        QTest::keyClicks(file1, QString::fromStdString(c.file.string()));
        EXPECT_TRUE(Checked(d, c.type)) << c.file;
    }
    QTest::keyClicks(Child<QLineEdit>(d, "file2"),
                     QString::fromStdString((dir / "main2.c").string()));
    QTimer::singleShot(0, [&] { Child<QPushButton>(d, "Compare")->click(); });
    ASSERT_EQ(d.exec(), mrYes) << ui.HistoryText();
    EXPECT_EQ(ReadText(dir / "compare.$$$"),
              "Comparing " + (dir / "main.c").string() + " and " + (dir / "main2.c").string() +
                  "\r\n  int f()\r\n  {\r\nD <! \treturn 1;\r\nI !> \treturn 2;\r\n      }\r\n");
}

TEST(CalibrationDialog, OkWritesTheIncludeFileItNames) {
    QApplication app(toolsArgc, toolsArgv);
    platform::ui::TScriptedUi ui;
    qeltest::TempDir dir;
    WriteText(dir / "read.hex", ":0203FE005A0C97\r\n:00000001FF\r\n");
    ui.AnswerFile((dir / "read.hex").string());
    ui.AnswerFile((dir / "cal.h").string());
    shelltest::OnModal<Tfqelgcal>([&](Tfqelgcal& d) {
        EXPECT_EQ(d.windowTitle(), "Extract Calibration Data");
        EXPECT_TRUE(Checked(d, "IS512"));
        Child<QPushButton>(d, "BrowseInput")->click();
        Child<QPushButton>(d, "BrowseOutput")->click();
        Child<QRadioButton>(d, "IS1024")->click();
        SavePicture(d, "qelgcal.png");
        Child<QPushButton>(d, "OK")->click();
    });
    EXPECT_EQ(ShowCalibrationDialog(), (dir / "cal.h").string());
    EXPECT_EQ(ReadText(dir / "cal.h"), "#rom 0x3ff={0x0000}\r\n");
    ASSERT_EQ(ui.FileDialogs().size(), 2u);
    EXPECT_EQ(ui.FileDialogs()[0].Title, "Input .HEX filename");
    EXPECT_EQ(ui.FileDialogs()[0].Filter, "HEX files|*.hex|All files|*.*");
    EXPECT_EQ(ui.FileDialogs()[1].Filter, "Include file|*.h,*.cal|All files|*.*");

    shelltest::OnModal<Tfqelgcal>([&](Tfqelgcal& d) { Child<QPushButton>(d, "Cancel")->click(); });
    EXPECT_EQ(ShowCalibrationDialog(), "");

    // A damaged file is named with what is wrong in it, and an include file
    // that cannot be written with the reason; the dialog stays open with
    // what was entered, and OK writes once it is put right.
    WriteText(dir / "bad.hex", ":0203FE005A0C98\r\n");
    const fs::path refused = dir / "gone" / "cal.h";
    ui.ClearHistory();
    shelltest::OnModal<Tfqelgcal>([&](Tfqelgcal& d) {
        auto* input = Child<QLineEdit>(d, "inputfile");
        auto* output = Child<QLineEdit>(d, "outfile");
        QTest::keyClicks(input, QString::fromStdString((dir / "bad.hex").string()));
        QTest::keyClicks(output, QString::fromStdString(refused.string()));
        Child<QRadioButton>(d, "IS2048")->click();
        Child<QPushButton>(d, "OK")->click();
        EXPECT_TRUE(d.isVisible());
        input->setText(QString::fromStdString((dir / "read.hex").string()));
        Child<QPushButton>(d, "OK")->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(output->text().toStdString(), refused.string());
        EXPECT_TRUE(Checked(d, "IS2048"));
        SavePicture(d, "qelgcal-refused.png");
        output->setText(QString::fromStdString((dir / "cal2.h").string()));
        Child<QPushButton>(d, "OK")->click();
    });
    EXPECT_EQ(ShowCalibrationDialog(), (dir / "cal2.h").string());
    EXPECT_EQ(ui.HistoryText(),
              "Error: Can not read input file " + (dir / "bad.hex").string() +
                  ": Bad checksum\nError: Can not open output file: Unable to write to " +
                  refused.string() + ": No such file or directory\n");
    EXPECT_EQ(ReadText(dir / "cal2.h"), "#rom 0x7ff={0x0000}\r\n");
    EXPECT_EQ(ReadText(dir / "cal.h"), "#rom 0x3ff={0x0000}\r\n");
}

// Catches the file: URLs that the desktop would open.
class TUrlCatcher : public QObject {
    Q_OBJECT
 public slots:
    void Open(const QUrl& url) { urls.push_back(url.toLocalFile().toStdString()); }

 public:
    std::vector<std::string> urls;
};

// Answers Retry/Cancel boxes through a step of the test's own.
class TQueryUi final : public platform::ui::TUserInterface {
 public:
    TQueryUi() { platform::ui::SetUi(this); }
    ~TQueryUi() override { platform::ui::SetUi(nullptr); }
    int QueryBox(const std::string& text, const std::string&, int buttons,
                 platform::ui::TBoxKind) override {
        asked.push_back(text);
        flags.push_back(buttons);
        return onQuery ? onQuery() : platform::ui::qrCancel;
    }
    void MessageBox(const std::string& text, const std::string&, platform::ui::TBoxKind) override {
        shown.push_back(text);
    }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    bool SelectFolderDialog(platform::ui::TFileDialog& dialog) override {
        if (folder.empty()) return false;
        dialog.FileName = folder;
        return true;
    }

    std::function<int()> onQuery;
    std::vector<std::string> asked, shown;
    std::vector<int> flags;
    std::string folder;
};

class DataSheetDialog : public ::testing::Test {
 protected:
    DataSheetDialog() {
        qeltest::TDbFixture db({"WDT"});
        for (auto [name, id, sheet] : {std::tuple{"PIC16F877A", 0x6C74, "39582b"},
                                       std::tuple{"PIC18F452", 0x7777, "pic18f452"}}) {
            auto rec = qeltest::TDbFixture::Device(name, name[4] == '8'
                                                             ? pc_chipr::TDeviceFamily::Pic18
                                                             : pc_chipr::TDeviceFamily::Pic14Bit);
            rec.SetMplabId(static_cast<uint16_t>(id));
            rec.SetDataSheet(sheet);
            db.Add(rec);
        }
        db.Save(dir / "devices.dat");
        pc_chipr::SetDeviceDb((dir / "devices.dat").string());
        for (const char* name : {"39582b.pdf", "errata.pdf", "AN1234 notes.pdf", "30009.pdf"})
            WriteText(sheets / name, "%PDF-1.4");
        // Typed without its separator.
        WriteText(ini, "[datasheets]\r\ndirectory=" + sheets.string() + "\r\n");
        WriteText(project, "[PROJECT]\r\nProcessor=0x6C74\r\n");
        QDesktopServices::setUrlHandler("file", &catcher, "Open");
    }
    ~DataSheetDialog() override { QDesktopServices::unsetUrlHandler("file"); }

    // Runs the dialog with step driving it.
    void Run(std::function<void(Tfqelpdf&)> step) {
        Tfqelpdf dialog(ini.string(), dir.Path().string());
        shelltest::OnModal<Tfqelpdf>(std::move(step));
        dialog.Run(project.string(), false);
    }
    std::string Directory() const {
        return platform::TIniFile(ini).ReadString("datasheets", "directory", "");
    }

    QApplication app{toolsArgc, toolsArgv};
    qeltest::TempDir dir;
    fs::path sheets = dir / "sheets";
    fs::path ini = dir / "qel.ini";
    fs::path project = dir / "blink.pjt";
    TUrlCatcher catcher;
    TQueryUi ui;
};

TEST_F(DataSheetDialog, TheProjectsDeviceSheetOpensAndTheFolderIsSavedWithItsSeparator) {
    Run([&](Tfqelpdf& d) {
        EXPECT_EQ(d.windowTitle(), "View Data Sheet");
        EXPECT_EQ(Child<QComboBox>(d, "target")->currentText(), "PIC16F877A");
        EXPECT_EQ(Child<QLineEdit>(d, "path")->text().toStdString(), sheets.string() + "/")
            << "the folder gets its separator at once";
        auto* others = Child<QComboBox>(d, "otherlist");
        QStringList names;
        for (int i = 0; i < others->count(); ++i) names << others->itemText(i);
        EXPECT_EQ(names, (QStringList{"AN1234 notes", "errata"})) << "document numbers left out";
        EXPECT_EQ(others->currentIndex(), 0);
        SavePicture(d, "qelpdf.png");
        Child<QPushButton>(d, "ViewDevice")->click();
    });
    EXPECT_EQ(catcher.urls, std::vector<std::string>{(sheets / "39582b.pdf").string()});
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(Directory(), sheets.string() + "/");

    // Without a project file the default device is chosen; none has its id.
    fs::remove(project);
    Run([&](Tfqelpdf& d) {
        EXPECT_EQ(Child<QComboBox>(d, "target")->currentIndex(), -1);
        Child<QComboBox>(d, "otherlist")->setCurrentIndex(1);
        Child<QPushButton>(d, "ViewOther")->click();
    });
    EXPECT_EQ(catcher.urls.back(), (sheets / "errata.pdf").string());
}

// A project file far too large is named with the reason; the dialog opens
// on the default device and the file stays as it was.
TEST_F(DataSheetDialog, AProjectFileFarTooLargeIsToldAndTheDialogStillOpens) {
    qeltest::MakeSparseFile(project, platform::TIniFile::kMaxFileBytes + 1);
    const qeltest::TFileStamp before = qeltest::StampOf(project);
    bool shown = false;
    Run([&](Tfqelpdf& d) {
        shown = true;
        EXPECT_EQ(Child<QComboBox>(d, "target")->currentIndex(), -1);
        d.reject();
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(ui.shown,
              std::vector<std::string>{
                  project.string() + " is 4194305 bytes; a settings or project file holds at most "
                                     "4194304 bytes"});
    EXPECT_EQ(qeltest::StampOf(project), before);
}

TEST_F(DataSheetDialog, AMissingSheetOffersRetryUntilItIsThere) {
    int retries = 0;
    ui.onQuery = [&] {
        // The user copies the sheet into the folder and presses Retry.
        if (++retries == 2) WriteText(sheets / "pic18f452.pdf", "%PDF-1.4");
        return platform::ui::qrOK;
    };
    Run([&](Tfqelpdf& d) {
        Child<QComboBox>(d, "target")->setCurrentIndex(1);
        Child<QPushButton>(d, "ViewDevice")->click();
    });
    const std::string sheet = (sheets / "pic18f452.pdf").string();
    EXPECT_EQ(ui.asked, (std::vector<std::string>{"Not Found: " + sheet, "Not Found: " + sheet}));
    EXPECT_EQ(ui.flags.front(), platform::ui::mbRetry | platform::ui::mbCancel);
    EXPECT_EQ(catcher.urls, std::vector<std::string>{sheet});

    // Cancel ends it without opening anything.
    fs::remove(sheet);
    ui.onQuery = nullptr;
    ui.asked.clear();
    Run([&](Tfqelpdf& d) {
        Child<QComboBox>(d, "target")->setCurrentIndex(1);
        Child<QPushButton>(d, "ViewDevice")->click();
    });
    EXPECT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(catcher.urls.size(), 1u);
}

TEST_F(DataSheetDialog, AnotherFolderRefillsTheListAndAMissingPdfReportsItsError) {
    WriteText(dir / "more" / "manual.pdf", "%PDF-1.4");
    ui.folder = (dir / "more").string();
    Run([&](Tfqelpdf& d) {
        Child<QPushButton>(d, "Browse")->click();
        EXPECT_EQ(Child<QLineEdit>(d, "path")->text().toStdString(), (dir / "more").string() + "/");
        EXPECT_EQ(Child<QComboBox>(d, "otherlist")->itemText(0), "manual");
        // A folder typed by hand, without its separator, and no PDFs in it.
        auto* path = Child<QLineEdit>(d, "path");
        path->setText(QString::fromStdString((dir / "empty").string()));
        emit path->editingFinished();
        EXPECT_EQ(path->text().toStdString(), (dir / "empty").string() + "/");
        EXPECT_EQ(Child<QComboBox>(d, "otherlist")->count(), 0);
        Child<QPushButton>(d, "ViewOther")->click();
    });
    EXPECT_TRUE(catcher.urls.empty());
    EXPECT_EQ(ui.shown, std::vector<std::string>{"Error #2"});
    EXPECT_EQ(Directory(), (dir / "empty").string() + "/");
}

}  // namespace

#include "qeltools_dialogs_test.moc"
