// The main window's tool commands: a listing of the disassembler and a
// comparison's result open in pages, and each command that writes a page
// run again over its open page shows what it wrote then.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ide/editor/qeldasm.h"
#include "ide/editor/qelfcd.h"
#include "ide/editor/qelgcal.h"
#include "ide/editor/qelnotebook_model.h"
#include "ide/editor/sourceeditor.h"
#include "ide/shell/qelapp.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelstart.h"
#include "platform/ui.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/ide/shell/shelluitest.h"
#include "tests/support/hexrecord.h"
#include "tests/support/shelltest.h"

namespace {

using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

using shelluitest::argc;
using shelluitest::argv;

class QelTools : public ::testing::Test {
 protected:
    QelTools() {
        shell::SetDebugLogLevel(shell::kTraceOff);
        app = std::make_unique<shell::TQelApplication>();
        app->CreateWindows("");
        Main().Model().IniFilePath = [this] { return (dir / "qel.ini").string(); };
        Main().show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    ~QelTools() override { app.reset(); }
    shell::Tfqelmain& Main() { return app->Main(); }
    void Trigger(const char* action) {
        QAction* a = Main().ActionNamed(action);
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }

    QApplication qapp{argc, argv};
    shelltest::TInstallBase base;
    qeltest::TempDir dir;
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    platform::ui::TScriptedUi ui;
    std::unique_ptr<shell::TQelApplication> app;
};

TEST_F(QelTools, ADisassemblyOfAGpasmHexOpensAsATextPage) {
    fs::copy_file(fs::path(QEL_TEST_FIXTURES) / "hexdasm" / "p14pages.hex", dir / "p14pages.hex");
    shelltest::OnModal<editor::Tfqeldasm>([&](editor::Tfqeldasm& d) {
        d.findChild<QRadioButton*>("opcode14")->click();
        d.findChild<QRadioButton*>("filehex")->click();
        d.findChild<QLineEdit*>("infile")->setText(
            QString::fromStdString((dir / "p14pages.hex").string()));
        d.findChild<QPushButton*>("DASM")->click();
    });
    Trigger("ActionToolsDisassembler");
    ASSERT_EQ(Main().Pages().PageCount(), 1) << ui.HistoryText();
    EXPECT_EQ(Main().Pages().PageFileName(0), (dir / "asmoutput.c").string());
    auto& page = Main().Pages().Editor(0);
    EXPECT_EQ(page.EditorType(), editor::TextEditor);
    EXPECT_EQ(page.Line(1), "0000: ");
    EXPECT_EQ(page.Line(4), "       GOTO   L0804");

    // Failed, the dialog stays open; closed then, nothing opens.
    shelltest::OnModal<editor::Tfqeldasm>([&](editor::Tfqeldasm& d) {
        d.findChild<QLineEdit*>("infile")->setText(
            QString::fromStdString((dir / "gone.hex").string()));
        d.findChild<QPushButton*>("DASM")->click();
        EXPECT_TRUE(d.isVisible());
        d.findChild<QPushButton*>("Cancel")->click();
    });
    Trigger("ActionToolsDisassembler");
    EXPECT_EQ(Main().Pages().PageCount(), 1);
}

// Each command that writes a file and shows it in a page, run twice with
// other input: the page it opened shows what it wrote the second time, and
// is taken as current (no "Reload from disk?" when focus comes back). A
// listing page the user typed into asks before it takes the new listing.
TEST_F(QelTools, EveryCommandRunAgainShowsWhatItJustWroteInItsOpenPage) {
    fs::create_symlink(fs::path(QEL_TEST_BASE) / "zuvcoff", base.Dir() / "zuvcoff");
    const fs::path fixtures = QEL_TEST_FIXTURES;
    // A 14-bit program of one MOVLW.
    const auto movlw = [](uint8_t k) {
        return qeltest::HexRecord(0, 0, {k, 0x30}) + ":00000001FF\r\n";
    };
    const auto dasm = [&] {
        shelltest::OnModal<editor::Tfqeldasm>([&](editor::Tfqeldasm& d) {
            d.findChild<QRadioButton*>("opcode14")->click();
            d.findChild<QRadioButton*>("filehex")->click();
            d.findChild<QLineEdit*>("infile")->setText(
                QString::fromStdString((dir / "blink.hex").string()));
            d.findChild<QLineEdit*>("filename")->setText("mylisting.asm");
            d.findChild<QPushButton*>("DASM")->click();
        });
        Trigger("ActionToolsDisassembler");
    };
    const struct {
        const char* what;
        std::function<void(int run)> input;  // run 1 or 2
        std::function<void()> command;
        std::string written;
    } rows[] = {
        {"Disassembler", [&](int run) { WriteText(dir / "blink.hex", movlw(run == 1 ? 1 : 3)); },
         dasm, (dir / "mylisting.asm").string()},
        {"Extract Cal Data",
         [&](int run) {
             WriteText(dir / "part.hex",
                       qeltest::HexRecord(0, 0x3FE, {uint8_t(run == 1 ? 0x5A : 0x5B), 0x0C}) +
                           ":00000001FF\r\n");
         },
         [&] {
             shelltest::OnModal<editor::Tfqelgcal>([&](editor::Tfqelgcal& d) {
                 d.findChild<QLineEdit*>("inputfile")
                     ->setText(QString::fromStdString((dir / "part.hex").string()));
                 d.findChild<QLineEdit*>("outfile")->setText("cal.h");
                 d.findChild<QPushButton*>("OK")->click();
             });
             Trigger("ActionToolsExtractCalData");
         },
         (dir / "cal.h").string()},
        {"COD view",
         [&](int run) {
             for (const char* ext : {".cod", ".lst"})
                 fs::copy_file(
                     fixtures / "coddump" / ((run == 1 ? "p14" : "p18") + std::string(ext)),
                     dir / ("blink" + std::string(ext)), fs::copy_options::overwrite_existing);
         },
         [&] {
             ui.AnswerFile((dir / "blink.cod").string());
             Trigger("ActionViewCOD");
         },
         (dir / "blink.cod.txt").string()},
        {"COFF view",
         [&](int run) {
             fs::copy_file(fixtures / "coff" / (run == 1 ? "p14.cof" : "p18.cof"),
                           dir / "blink.cof", fs::copy_options::overwrite_existing);
         },
         [&] {
             ui.AnswerFile((dir / "blink.cof").string());
             Trigger("ActionViewCOFF");
         },
         (dir / "blink.cof.txt").string()},
        {"Compare",
         [&](int run) {
             WriteText(dir / "a.c", "int a;\r\n");
             WriteText(dir / "b.c", run == 1 ? "int b;\r\n" : "int c;\r\n");
         },
         [&] {
             shelltest::OnModal<editor::Tfqelfcd>([&](editor::Tfqelfcd& d) {
                 d.findChild<QLineEdit*>("file1")->setText(
                     QString::fromStdString((dir / "a.c").string()));
                 d.findChild<QLineEdit*>("file2")->setText(
                     QString::fromStdString((dir / "b.c").string()));
                 d.findChild<QPushButton*>("Compare")->click();
             });
             Trigger("ActionToolsFileCompare");
         },
         (dir / "compare.$$$").string()},
    };
    auto& pages = Main().Pages();
    const auto pageText = [&](int page) {
        if (!pages.IsEditor(page)) return std::string("no editor");
        return pages.Editor(page).Text(pages.Editor(page).CrLf() ? "\r\n" : "\n");
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::string first;
        for (int run = 1; run <= 2; ++run) {
            row.input(run);
            row.command();
            const int page = Main().Model().PageOfFile(row.written);
            ASSERT_GE(page, 0) << "run " << run << ": " << ui.HistoryText();
            EXPECT_EQ(pages.ActivePage(), page);
            const std::string text = ReadText(row.written);
            EXPECT_EQ(pageText(page), text) << "run " << run;
            EXPECT_EQ(pages.PageFileAge(page), editor::FileAge(row.written)) << "run " << run;
            if (run == 1) first = text;
        }
        EXPECT_NE(ReadText(row.written), first) << "the second run wrote nothing new";
        EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
        Main().Model().qelactivated();
        EXPECT_TRUE(ui.History().empty()) << "asked again: " << ui.HistoryText();
    }
    EXPECT_EQ(pages.PageCount(), int(std::size(rows)));

    // Typed into, the listing's page asks: No keeps the typed text, Yes
    // takes the new listing.
    const int listing = Main().Model().PageOfFile((dir / "mylisting.asm").string());
    for (const auto answer : {platform::ui::qrNo, platform::ui::qrYes}) {
        pages.Editor(listing).InsertTextAt({1, 1}, "; mine ");
        const std::string typed = pages.Editor(listing).Text();
        WriteText(dir / "blink.hex", movlw(answer == platform::ui::qrNo ? 4 : 5));
        ui.ClearHistory();
        ui.Answer(answer);
        dasm();
        ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
        EXPECT_EQ(ui.History()[0].text,
                  "Disk copy of " + (dir / "mylisting.asm").string() +
                      " has changed, CHANGES HAVE BEEN MADE TO THE EDITOR COPY AS WELL, Reload "
                      "from disk?");
        EXPECT_EQ(pages.Editor(listing).Text(),
                  answer == platform::ui::qrNo ? typed : ReadText(dir / "mylisting.asm"));
    }

    // File > New over the file of an open page: the page shows it empty.
    const std::string made = (dir / "made.c").string();
    WriteText(made, "int a;\r\n");
    ASSERT_GE(Main().Model().doopenfile(made, 'R'), 0);
    ui.ClearHistory();
    ui.AnswerFile(made);
    Trigger("New1");
    EXPECT_EQ(ReadText(made), "");
    EXPECT_EQ(pages.ActiveFileName(), made);
    EXPECT_EQ(pages.ActiveEditor().Text(), "");
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(QelTools, ASecondCompareReloadsTheOpenResultPage) {
    WriteText(dir / "a.c", "int a;\r\nint b;\r\n");
    WriteText(dir / "b.c", "int a;\r\nint c;\r\n");
    const auto compareIn = [&](const fs::path& folder) {
        shelltest::OnModal<editor::Tfqelfcd>([&](editor::Tfqelfcd& d) {
            d.findChild<QLineEdit*>("file1")->setText(
                QString::fromStdString((folder / "a.c").string()));
            d.findChild<QLineEdit*>("file2")->setText(
                QString::fromStdString((folder / "b.c").string()));
            d.findChild<QPushButton*>("Compare")->click();
        });
        Trigger("ActionToolsFileCompare");
    };
    const auto compare = [&] { compareIn(dir.Path()); };
    compare();
    const std::string result = (dir / "compare.$$$").string();
    ASSERT_EQ(Main().Pages().PageCount(), 1) << ui.HistoryText();
    EXPECT_EQ(Main().Pages().PageFileName(0), result);
    EXPECT_EQ(Main().Pages().Editor(0).EditorType(), editor::DiffFileViewer);
    EXPECT_EQ(Main().Pages().Editor(0).Line(4), "I !> int c;");

    WriteText(dir / "b.c", "int a;\r\nint b;\r\nint d;\r\n");
    compare();
    ASSERT_EQ(Main().Pages().PageCount(), 1);
    EXPECT_EQ(Main().Pages().Editor(0).Text(), ReadText(result));
    EXPECT_EQ(Main().Pages().Editor(0).Line(4), "I !> int d;");
    EXPECT_EQ(Main().Pages().PageFileAge(0), editor::FileAge(result));
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();

    // The same folder reached through a link, and another folder: their
    // results go to the one compare page, which never shows a stale one.
    fs::create_directory_symlink(dir.Path(), dir / "link");
    WriteText(dir / "b.c", "int a;\r\nint e;\r\n");
    compareIn(dir / "link");
    ASSERT_EQ(Main().Pages().PageCount(), 1) << ui.HistoryText();
    EXPECT_EQ(Main().Pages().Editor(0).Line(4), "I !> int e;");
    fs::create_directory(dir / "other");
    WriteText(dir / "other" / "a.c", "x;\r\n");
    WriteText(dir / "other" / "b.c", "y;\r\n");
    compareIn(dir / "other");
    ASSERT_EQ(Main().Pages().PageCount(), 1);
    EXPECT_EQ(Main().Pages().PageFileName(0), (dir / "other" / "compare.$$$").string());
    EXPECT_EQ(Main().Pages().Editor(0).Line(3), "I !> y;");
    EXPECT_EQ(Main().Pages().PageFileAge(0), editor::FileAge(dir / "other" / "compare.$$$"));
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();

    // A comparison that cannot run leaves the page as it is, and the dialog
    // open with the names typed until the user closes it.
    fs::remove(dir / "b.c");
    shelltest::OnModal<editor::Tfqelfcd>([&](editor::Tfqelfcd& d) {
        auto* file2 = d.findChild<QLineEdit*>("file2");
        d.findChild<QLineEdit*>("file1")->setText(QString::fromStdString((dir / "a.c").string()));
        file2->setText(QString::fromStdString((dir / "b.c").string()));
        d.findChild<QPushButton*>("Compare")->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(file2->text().toStdString(), (dir / "b.c").string());
        d.close();
    });
    Trigger("ActionToolsFileCompare");
    EXPECT_EQ(Main().Pages().PageCount(), 1);
    EXPECT_EQ(ui.HistoryText(), "Compare Files: File not found: " + (dir / "b.c").string() + "\n");
}

}  // namespace
