// The driver's warnings: the dialog unless qel.ini turned them off, its
// answer back to the driver, and "Show Warnings" kept in qel.ini; a PIC18F6720
// download for the boot block mode through the real driver.
#include "ide/debugger/warningwnd_model.h"

#include "tests/ide/debugger/watchsession.h"

using namespace debugger;
using namespace watchsession;

namespace {

// The dialog as a test answers it, recording what it was shown.
struct TScriptedWarnings {
    std::vector<std::string> shown;
    TWarningReply reply;
    TScriptedWarnings() {
        MakeWarningDialog = [this] {
            struct TDialog final : IWarningDialog {
                TScriptedWarnings* owner;
                explicit TDialog(TScriptedWarnings* o) : owner(o) {}
                TWarningReply Execute(const std::string& caption,
                                      const std::string& text) override {
                    owner->shown.push_back(caption + ": " + text);
                    return owner->reply;
                }
            };
            return std::unique_ptr<IWarningDialog>(std::make_unique<TDialog>(this));
        };
    }
    ~TScriptedWarnings() { MakeWarningDialog = saved; }
    std::function<std::unique_ptr<IWarningDialog>()> saved = MakeWarningDialog;
};

TEST(IcdWarnings, AnsweredByTheDialogUnlessTurnedOff) {
    qeltest::TempDir dir;
    const std::string ini = (dir.Path() / "qel.ini").string();
    auto setting = [&] {
        return platform::TIniFile(ini).ReadString("ICD-WARNINGS", "warnings", "(none)");
    };
    TScriptedWarnings dialog;
    struct Case {
        const char* stored;  // nullptr: no key yet
        bool continues, tick;
        uint8_t answer;
        const char* after;
        bool shown;
    } cases[] = {
        {nullptr, true, true, 0, "on", true},  {"on", false, true, 1, "on", true},  // "Stop"
        {"ON", true, false, 0, "off", true},    // unticked: off from now on
        {"off", false, true, 0, "off", false},  // off: go on, nothing shown
        {"no", false, true, 0, "no", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        if (c.stored) platform::TIniFile(ini).WriteString("ICD-WARNINGS", "warnings", c.stored);
        dialog.shown.clear();
        dialog.reply = {c.continues, c.tick};
        EXPECT_EQ(IcdWarningCallback("text", "ICD Warning", ini), c.answer);
        EXPECT_EQ(dialog.shown.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(dialog.shown[0], "ICD Warning: text");
        }
        EXPECT_EQ(setting(), c.after);
    }
}

TEST(IcdWarnings, AChoiceThatCannotBeKeptIsReportedAndTheAnswerStands) {
    qeltest::TempDir dir;
    platform::ui::TScriptedUi ui;
    TScriptedWarnings dialog;
    dialog.reply = {true, false};
    // qel.ini's folder is gone: the choice cannot be written.
    const std::string ini = (dir.Path() / "gone" / "qel.ini").string();
    EXPECT_EQ(IcdWarningCallback("text", "ICD Warning", ini), 0);
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_NE(ui.History()[0].text.find("Unable to write to"), std::string::npos)
        << ui.HistoryText();
}

using DriverWarnings = WatchSession;

TEST_F(DriverWarnings, ABootBlockDownloadWarnsAndStopCancelsIt) {
    qeltest::ScopedEnv part("QEL_SIMICD_TARGET", "PIC18F6720");
    standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
    // CONFIG3L 0x81: the boot block mode.
    WriteHex(work_ / "proj.hex", "PIC18F6720", Fixture("pic18", "f6720.hex"), ":020000040030CA",
             ":01000400817A");
    ProgramCod().Write(work_ / "proj.cod");
    TScriptedWarnings dialog;
    dialog.reply = {false, true};
    model_->EnableDebugger();
    EXPECT_EQ(dialog.shown,
              std::vector<std::string>{
                  "ICD Warning: The file being downloaded is for Microprocessor Boot Block mode. "
                  "Any code beyond the boot block will cause verification errors."});
    EXPECT_EQ(model_->State(), dsNotReady);
    EXPECT_EQ(Errors(), "Canceled by the user\n");

    // Unticked and continued: the download goes on, and the next one asks
    // nothing.
    dialog.shown.clear();
    dialog.reply = {true, false};
    ui_.ClearHistory();
    model_->ReloadTarget();
    EXPECT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(platform::TIniFile(shell_.ini).ReadString("ICD-WARNINGS", "warnings", ""), "off");
    EXPECT_NE(Errors().find("Canceled"), 0u);
    dialog.shown.clear();
    model_->ReloadTarget();
    EXPECT_TRUE(dialog.shown.empty());
}

}  // namespace
