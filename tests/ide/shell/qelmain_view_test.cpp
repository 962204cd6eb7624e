// The View menu's file views in the real main window: a binary file in hex
// and the dumps of COD and COFF debug files, picked from the menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>

#include "ide/editor/qelnotebook.h"
#include "ide/shell/qelapp.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelstart.h"
#include "platform/ui.h"
#include "tests/ide/shell/shelluitest.h"
#include "tests/support/shelltest.h"

using namespace shell;
using qeltest::ReadText;
namespace fs = std::filesystem;

namespace {

using shelluitest::argc;
using shelluitest::argv;
using shelluitest::SavePicture;
using shelluitest::Settle;

const fs::path kFixtures = QEL_TEST_FIXTURES;

class ViewWindow : public ::testing::Test {
 protected:
    ViewWindow() { SetDebugLogLevel(kTraceOff); }
    Tfqelmain& Show() {
        app = std::make_unique<TQelApplication>();
        app->CreateWindows("");
        app->Main().Model().IniFilePath = [this] { return ini.string(); };
        app->Main().resize(900, 560);
        app->Main().show();
        Settle();
        return app->Main();
    }
    // The View menu's entry with that caption, chosen as a user would.
    void Choose(const QString& caption) {
        app->Main().RunIdle();
        for (QAction* menu : app->Main().menuBar()->actions()) {
            if (menu->text() != QStringLiteral("&View")) continue;
            for (QAction* a : menu->menu()->actions()) {
                if (a->text() != caption) continue;
                ASSERT_TRUE(a->isVisible() && a->isEnabled()) << caption.toStdString();
                a->trigger();
                Settle();
                return;
            }
        }
        FAIL() << "no View entry " << caption.toStdString();
    }
    std::string Copy(const fs::path& from) {
        const fs::path to = dir / from.filename();
        fs::copy_file(from, to);
        return to.string();
    }

    QApplication qapp{argc, argv};
    shelltest::TInstallBase base;
    qeltest::TempDir dir;
    fs::path ini = dir / "qel.ini";
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    platform::ui::TScriptedUi ui;
    std::unique_ptr<TQelApplication> app;
};

}  // namespace

TEST_F(ViewWindow, TheBinaryAndDebugFileViewsFromTheViewMenu) {
    fs::create_symlink(fs::path(QEL_TEST_BASE) / "zuvcoff", base.Dir() / "zuvcoff");
    Tfqelmain& m = Show();

    ui.AnswerFile(Copy(kFixtures / "hex" / "prog14.hex"));
    Choose("&Binary File");
    ASSERT_EQ(m.Notebook().count(), 1);
    EXPECT_NE(m.Notebook().ViewerWindow(0), nullptr);
    EXPECT_EQ(m.Notebook().tabText(0), "prog14.hex");
    SavePicture(m, "main-window-binary-file.png");

    const std::string cod = Copy(kFixtures / "coddump" / "p14.cod");
    Copy(kFixtures / "coddump" / "p14.lst");
    ui.AnswerFile(cod);
    Choose("&COD Debug File");
    ASSERT_EQ(m.Notebook().count(), 2);
    EXPECT_EQ(m.Notebook().tabText(1), "p14.cod.txt");
    EXPECT_NE(m.Notebook().EditorWindow(1), nullptr);
    SavePicture(m, "main-window-cod-dump.png");

    const std::string cof = Copy(kFixtures / "coff" / "p14.cof");
    ui.AnswerFile(cof);
    Choose("COFF Debug File");
    ASSERT_EQ(m.Notebook().count(), 3);
    EXPECT_EQ(m.Notebook().tabText(2), "p14.cof.txt");
    EXPECT_EQ(m.Notebook().currentIndex(), 2);
    EXPECT_NE(ReadText(cof + ".txt").find("CoffFile ("), std::string::npos);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is gone";
    SavePicture(m, "main-window-coff-dump.png");
    EXPECT_EQ(ui.HistoryText(), "");
}
