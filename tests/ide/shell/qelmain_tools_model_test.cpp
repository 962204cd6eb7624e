// File > Encrypt on the active editor page, and the help topic of the
// identifier at the caret.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <string>

#include "ide/shell/dockinglib_model.h"
#include "ide/shell/qeldll.h"
#include "ide/shell/qelmain_model.h"
#include "ide/shell/qelmain_tools_model.h"
#include "platform/ui.h"
#include "tests/support/shelltest.h"

using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

// Writes each byte as two lowercase hex digits, high nibble first; for example, byte 0xA5 gives
// digits[10] 'a' and then digits[5] '5', so "a5".
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

class Encrypt : public ::testing::Test {
 protected:
    // Members are built in the order they are declared, so pages, docking and site exist before
    // model takes them. IniFilePath points into the temp folder, so each test reads only the
    // qel.ini it writes. FormCreate runs before any test step.
    Encrypt() : model(pages, docking, site) {
        model.IniFilePath = [this] { return (dir / "qel.ini").string(); };
        model.FormCreate();
    }
    // Opens a source with that text in an editor page.
    void Open(const std::string& text) {
        WriteText(source, text);
        // The ASSERT returns only from Open, so the test goes on after a failed open.
        ASSERT_GE(model.doopenfile(source.string(), 'R'), 0);
    }
    std::string Target() { return ReadText(target); }

    shelltest::TInstallBase base;
    qeltest::TempDir dir;
    // Keeps XDG_STATE_HOME inside the temp folder while the fixture lives.
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    platform::ui::TScriptedUi ui;
    editor::TQelNotebookModel pages;
    shell::TDockingLibModel docking;
    shell::TQelMainSite site;
    shell::TQelMainModel model;
    // These are declared after dir, so dir already exists when they are built from it.
    fs::path source = dir / "blink.c";
    fs::path target = dir / "blink.c.encrypted";
};

TEST_F(Encrypt, TheEditorsTextIsEncipheredLineByLineAndTheSameEachRun) {
    // The 16 input bytes (6 + 2 + 6 + 2) give 32 hex digits below, so the copy is as long as the
    // text.
    Open("int a;\r\nint a;\r\n");
    model.EncryptActivePage();
    // The format's bytes for the built-in seed: the counter and the
    // accumulator run on, so two equal lines differ.
    EXPECT_EQ(Hex(Target()), "98b4b98dcea045fc3560b0f7c4dbee11");
    // A first run writes with no question and gives exactly one message.
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, target.string() + " Created");

    // A second run asks before it replaces the copy, and starts afresh.
    ui.ClearHistory();
    ui.Answer(platform::ui::qrYes);
    model.EncryptActivePage();
    EXPECT_EQ(ui.HistoryText(),
              "Confirm: Overwrite " + target.string() + "\n: " + target.string() + " Created\n");
    EXPECT_EQ(Hex(Target()), "98b4b98dcea045fc3560b0f7c4dbee11");

    // Unsaved edits count; No keeps the copy there is.
    pages.Editor(0).ReplaceLine(2, "int bb;");
    ui.Answer(platform::ui::qrYes);
    model.EncryptActivePage();
    // Gives 17 bytes, from "int a;\r\n" and then the edited "int bb;\r\n": the buffer is
    // enciphered, not the file on disk, which the last check shows is unchanged.
    EXPECT_EQ(Target().size(), 6u + 2u + 7u + 2u);
    const std::string kept = Target();
    ui.Answer(platform::ui::qrNo);
    model.EncryptActivePage();
    EXPECT_EQ(Target(), kept);
    EXPECT_EQ(ReadText(source), "int a;\r\nint a;\r\n");
}

TEST_F(Encrypt, ALongLineIsCutAt180CharactersAndNamed) {
    Open("ab\r\n" + std::string(200, 'x') + "\r\n\r\n" + std::string(181, 'y') + "\r\n");
    model.EncryptActivePage();
    // "ab\r\n" is 4 bytes, each cut line is 180 + 2 = 182, and the empty line is 2.
    EXPECT_EQ(Target().size(), 4u + 182u + 2u + 182u);
    EXPECT_EQ(ui.HistoryText(),
              ": " + target.string() + " (lines 2, 4 cut at 180 characters) Created\n");
}

TEST_F(Encrypt, TheSeedComesFromQelIni) {
    Open("int a;\r\nint a;\r\n");
    // qel.ini is written after the page opens, so the seed is read when the encryption runs.
    WriteText(dir / "qel.ini", "[encrypt]\r\nseed=1\r\n");
    model.EncryptActivePage();
    EXPECT_EQ(Hex(Target()), "1e4ddae1551586cc4324bd31f69f086c");
    // A seed that is no byte gives the built-in one.
    WriteText(dir / "qel.ini", "[encrypt]\r\nseed=300\r\n");
    ui.Answer(platform::ui::qrYes);
    model.EncryptActivePage();
    EXPECT_EQ(Hex(Target()), "98b4b98dcea045fc3560b0f7c4dbee11");
}

TEST_F(Encrypt, AFailedWriteLeavesTheOldCopyWhole) {
    // 8000 lines of text make a copy that will not fit in the 4096-byte file-size limit set below.
    Open(std::string(8000, '\n'));
    WriteText(target, "old copy");
    // Every overwrite question is answered Yes, so each run tries to replace the copy.
    ui.SetDefaultAnswer(platform::ui::qrYes);
    const auto expectOldCopy = [&](const char* how) {
        EXPECT_EQ(Target(), "old copy") << how;
        EXPECT_EQ(ui.History().back().kind, platform::ui::TBoxKind::Error) << how;
        // No file whose name starts with a dot may be left in the folder.
        for (const auto& e : fs::directory_iterator(dir.Path()))
            EXPECT_NE(e.path().filename().string().front(), '.') << how << ": " << e.path();
        ui.ClearHistory();
    };

    // The disk fills up half way through the copy.
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{4096, limit.rlim_max};
    // With SIGXFSZ ignored, a write past the limit fails rather than ending the test process; the
    // old handler is put back after.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    model.EncryptActivePage();
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    expectOldCopy("cut short");

    fs::permissions(target, fs::perms::owner_read);
    model.EncryptActivePage();
    // Write permission is given back so the later steps and cleanup can change the file.
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
    expectOldCopy("read-only copy");

    // Root may write anywhere; others meet the folder's permissions.
    if (::geteuid() != 0) {
        // Without write permission on the folder, no new file can be made in it.
        fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
        model.EncryptActivePage();
        fs::permissions(dir.Path(), fs::perms::owner_all);
        expectOldCopy("read-only folder");
    }
}

TEST_F(Encrypt, OnlyAnEditorPageIsEnciphered) {
    // With no page open, nothing is written and no message is shown.
    model.EncryptActivePage();
    WriteText(dir / "blink.hex", ":00000001FF\r\n");
    ASSERT_GE(model.doopenreadonly((dir / "blink.hex").string(), 'H'), 0);
    // A read-only hex page gives no copy and no message.
    model.EncryptActivePage();
    EXPECT_FALSE(fs::exists(dir / "blink.hex.encrypted"));
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST(Cipher, SettingUpAnotherSlotLeavesTheStreamOfSlotZero) {
    const auto stream = [](bool otherSlot) {
        // Each call sets up slot 0 again, so both streams start from the same state.
        qeldll::CipherInit(0, 7);
        std::string bytes;
        for (int i = 0; i < 300; ++i) {
            if (otherSlot && i == 100) {
                qeldll::CipherInit(20, 9);
                qeldll::CipherInit(21, 9);  // past the table: nothing
            }
            bytes += static_cast<char>(qeldll::CipherEncryptByte(static_cast<uint8_t>(i)));
        }
        return bytes;
    };
    EXPECT_EQ(stream(true), stream(false));
    // Every slot holds a permutation: each byte value once.
    std::array<uint8_t, 256> sorted = qeldll::Slot(20).permutation;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 256; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i);
    // The counter shows only the 300 bytes of the last stream, because CipherInit restarted it.
    EXPECT_EQ(qeldll::Slot(0).counter, 300);
}

TEST(KeywordTopic, DirectivesAndWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"#include", "_include"}, {"#use rs232", "_USE_rs232"}, {"#USE \t delay", "_USE_delay"},
        {"#use", "_USE_"},        {"printf", "printf"},         {"", ""},
    };
    // Directives swap '#' for '_'. "#use" becomes "_USE_" in any case, followed by its argument
    // with the blanks and tabs skipped. Other words and the empty string are returned unchanged.
    for (const auto& [ident, topic] : cases) EXPECT_EQ(shell::KeywordTopic(ident), topic) << ident;
}

}  // namespace
