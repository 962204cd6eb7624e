// The main window's tool commands: a listing of the disassembler and a
// comparison's result open in pages, and a second comparison reloads the
// page that shows the first.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ide/editor/qeldasm.h"
#include "ide/editor/qelfcd.h"
#include "ide/editor/qelnotebook_model.h"
#include "ide/editor/sourceeditor.h"
#include "ide/shell/qelapp.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelstart.h"
#include "platform/ui.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/ide/shell/shelluitest.h"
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
