// A throw-away install base for the PIC Wizard: the built devices.dat and
// the shipped fuses.txt, ints.txt, QEL.HT, DEFAULT.PJT and drivers.dat (or a test's own), a
// home without a settings file of its own, and a work folder for the new
// projects. The folder lookups are pointed at it and reset afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "common/shellfolders.h"
#include "platform/ui.h"
#include "tests/support/tempdir.h"

namespace wizardtest {

namespace fs = std::filesystem;

class TPicWizardBase {
 public:
    // drivers: the text of utils/drivers.dat; the shipped one when null.
    explicit TPicWizardBase(const char* drivers = nullptr) : previous_(shell::ShellFolders()) {
        for (const char* sub : {"dll", "zorvu", "utils", "ide", "work"})
            fs::create_directories(dir_ / sub);
        const fs::path built(QEL_TEST_BASE);
        fs::copy_file(built / "utils" / "devices.dat", dir_ / "utils" / "devices.dat");
        for (const char* name : {"fuses.txt", "ints.txt", "QEL.HT"})
            fs::copy_file(built / "zorvu" / name, dir_ / "zorvu" / name);
        fs::copy_file(built / "zorvu" / "DEFAULT.PJT", dir_ / "zorvu" / "DEFAULT.PJT");
        if (drivers != nullptr)
            qeltest::WriteText(dir_ / "utils" / "drivers.dat", drivers);
        else
            fs::copy_file(built / "utils" / "drivers.dat", dir_ / "utils" / "drivers.dat");
        pc_dirs::ResetForTest((dir_ / "ide" / "qel").string());
        shell::TShellFolders folders = previous_;
        folders.baseDir = dir_.Path();
        folders.compilerDir = dir_ / "zorvu";
        shell::SetShellFolders(folders);
    }
    ~TPicWizardBase() {
        shell::SetShellFolders(previous_);
        pc_chipr::SetDeviceDb("");
        pc_dirs::ResetForTest("");
    }
    TPicWizardBase(const TPicWizardBase&) = delete;
    TPicWizardBase& operator=(const TPicWizardBase&) = delete;

    fs::path Dir() const { return dir_.Path(); }
    fs::path Work() const { return dir_ / "work"; }
    fs::path Compiler() const { return dir_ / "zorvu"; }

 private:
    qeltest::TempDir dir_;
    qeltest::ScopedEnv home_{"HOME", dir_.Path().string()};
    shell::TShellFolders previous_;
};

// Compares a written file with its reviewed golden under
// tests/fixtures/wizard; the work folder stands as %DIR% in it. With
// QEL_UPDATE_GOLDENS set the golden is written instead: review every
// changed line against what the pages must write before keeping it.
inline void ExpectGolden(const fs::path& file, const fs::path& work, const std::string& golden) {
    std::string text = qeltest::ReadText(file);
    const std::string dir = work.string();
    for (size_t at; (at = text.find(dir)) != std::string::npos;)
        text.replace(at, dir.size(), "%DIR%");
    const fs::path path = fs::path(QEL_TEST_FIXTURES) / "wizard" / golden;
    if (std::getenv("QEL_UPDATE_GOLDENS") != nullptr) qeltest::WriteText(path, text);
    EXPECT_EQ(text, qeltest::ReadText(path)) << golden;
}

// A typed field checked at the wizard's OK: what the user types first, the
// message OK then gives (empty: none, the project written at once), the
// page the wizard comes up on again and what he corrects there, and a text
// the header holds once written.
template <typename TWizard>
struct TFieldCase {
    const char* what;
    std::function<void(TWizard&)> typed;
    std::string refused;
    const char* page;
    std::function<void(TWizard&)> corrected;
    const char* written;
};

// Runs a case through run (the wizard's run given its show step; the save
// dialog is answered already) and checks it; shownPage gives the caption of
// the page the wizard shows. The header and main file come back.
template <typename TWizard, typename TRun, typename TShownPage>
void ExpectFieldCase(const TFieldCase<TWizard>& c, TWizard& w, const TRun& run,
                     const TShownPage& shownPage, const platform::ui::TScriptedUi& ui,
                     std::string& header, std::string& main) {
    int shown = 0;
    std::string cFile, hFile;
    run(w, cFile, hFile, [&](TWizard& s, const auto&) {
        if (++shown == 1) {
            c.typed(s);
        } else {
            EXPECT_EQ(shownPage(s), std::string(c.page)) << c.what;
            c.corrected(s);
        }
        return shown < 3;
    });
    if (!c.refused.empty()) {
        EXPECT_EQ(shown, 2) << c.what << ": shown again";
        EXPECT_EQ(ui.HistoryText(), "New project: " + c.refused + "\n") << c.what;
    } else {
        EXPECT_EQ(shown, 1) << c.what;
        EXPECT_TRUE(ui.History().empty()) << c.what << ": " << ui.HistoryText();
    }
    ASSERT_FALSE(hFile.empty()) << c.what;
    header = qeltest::ReadText(hFile);
    main = qeltest::ReadText(cFile);
    EXPECT_NE(header.find(c.written), std::string::npos) << c.what << "\n" << header;
}

// A wizard run as a new user runs it: the save dialog answered with file,
// OK pressed once with every field as the wizard starts. run is the
// wizard's run given its show step. The project's header and main file come
// back, empty when OK refused (its message stays in ui).
template <typename TRun>
void RunWithDefaults(platform::ui::TScriptedUi& ui, const fs::path& file, const TRun& run,
                     std::string& header, std::string& main) {
    ui.ClearHistory();
    ui.AnswerFile(file.string());
    std::string cFile, hFile;
    int shown = 0;
    run(cFile, hFile, [&shown](auto&, const auto&) { return ++shown == 1; });
    header = hFile.empty() ? std::string() : qeltest::ReadText(hFile);
    main = cFile.empty() ? std::string() : qeltest::ReadText(cFile);
}

}  // namespace wizardtest
