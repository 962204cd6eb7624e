#include "common/qelhelp.h"

#include <gtest/gtest.h>

#include "common/qelutils.h"
#include "common/shellfolders.h"
#include "platform/clock.h"
#include "platform/pump/qelpump.h"
#include "platform/ui.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

class TRecorder : public qelhelp::THelpViewer {
 public:
    std::vector<std::string> urls;
    bool OpenUrl(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
};

class Help : public ::testing::Test {
 protected:
    Help() : previous(shell::ShellFolders()) {
        shell::TShellFolders f;
        f.compilerDir = dir.Path();
        shell::SetShellFolders(f);
        fs::create_directories(dir / "zuvc.chm");
        qeltest::WriteText(dir / "nimbo.hlp", "");
        qelhelp::SetHelpViewer(&viewer);
        qelhelp::LoadHtmlHelp();
    }
    ~Help() override {
        qelhelp::SetHelpViewer(nullptr);
        shell::SetShellFolders(previous);
    }
    shell::TShellFolders previous;
    qeltest::TempDir dir;
    TRecorder viewer;
};

TEST_F(Help, MessageNumbersMapToErrorAndWarningAnchors) {
    qelhelp::SetHelpFile("zuvc");
    ASSERT_TRUE(qelhelp::HtmlMode());
    const std::string chm = "file://" + (dir / "zuvc.chm").string();
    struct Case {
        uint16_t number;
        std::string url;
    } cases[] = {
        {1123, chm + "/Error_Messages/Errors.htm#E123"},
        {1205, chm + "/Warnings/Warnings.htm#W205"},
        {1000, chm + "/Error_Messages/Errors.htm#E0"},
        {0xFFFF, chm + "/Warnings/Warnings.htm#W535"},
    };
    for (const auto& c : cases) {
        viewer.urls.clear();
        qelhelp::ShowMessageHelp(c.number);
        EXPECT_EQ(viewer.urls, std::vector<std::string>{c.url}) << c.number;
    }
    viewer.urls.clear();
    qelhelp::ShowHelpTopic("Invoking_the_Command_Line_Compiler");
    EXPECT_EQ(viewer.urls,
              std::vector<std::string>{chm + "/Invoking_the_Command_Line_Compiler.htm"});
}

TEST_F(Help, WithoutHtmlHelpTheClassicFileIsChosen) {
    platform::ui::TScriptedUi ui;
    qelhelp::SetHelpFile("nimbo");  // no nimbo.chm
    EXPECT_FALSE(qelhelp::HtmlMode());
    EXPECT_EQ(qelhelp::HelpFile(), (dir / "nimbo.hlp").string());
    qelhelp::ShowMessageHelp(1071);
    EXPECT_EQ(viewer.urls.back(), "file://" + (dir / "nimbo.hlp").string() + "#1071");

    qelhelp::SetHelpViewer(nullptr);  // no control: even a .chm is not used
    qelhelp::SetHelpFile("zuvc");
    EXPECT_FALSE(qelhelp::HtmlMode());
    qelhelp::ShowHelpContents();
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "Cannot find the help file " + (dir / "zuvc.hlp").string());
}

int pumped = 0;
void CountPump() { ++pumped; }

TEST(WaitSeconds, WaitsOnTheProcessClockWhilePumping) {
    platform::TVirtualClock clock;
    platform::TScopedClock scoped(clock);
    qel_pump_register(&CountPump);
    pumped = 0;
    shell::WaitSeconds(0);
    EXPECT_EQ(clock.NowMs(), 0);
    EXPECT_EQ(pumped, 0);
    shell::WaitSeconds(1.5);
    EXPECT_EQ(clock.NowMs(), 1500);
    EXPECT_GT(pumped, 0);
    qel_pump_register(nullptr);
}

}  // namespace
