/*
 * Tests how selecting a compiler row loads that row's engine library, keeps only one engine loaded
 * at a time, and marks rows whose engine cannot be used. Each test builds a TInstallBase, drives
 * SelectCompiler, LoadedRow, CompileEntry and ProductTable, and asks the dynamic loader whether an
 * engine's file is still mapped. A failed load leaves LoadedRow at kIdeRow with no compile entry,
 * and sets the row to psError with its message. A later RunCompiler tries the engine again once it
 * is installed.
 */
#include "compiler/enginebinding.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "compiler/qelcomp_model.h"
#include "platform/ui.h"
#include "tests/support/shelltest.h"

using namespace shell;
using shelltest::TInstallBase;

namespace {

// RTLD_NOLOAD returns a handle only for a library that is already mapped and never loads one. The
// dlclose drops the reference that this dlopen just added, so the check does not keep the engine
// loaded.
bool IsLoaded(const std::filesystem::path& file) {
    void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) ::dlclose(h);
    return h != nullptr;
}

TEST(EngineBinding, LoadingAsksTheEngineForItsVersionWithTheHandshake) {
    TInstallBase base;
    EXPECT_EQ(LoadedRow(), kIdeRow);
    SelectCompiler(1);
    EXPECT_EQ(LoadedRow(), 1);
    ASSERT_NE(CompileEntry(), nullptr);
    // The stand-in answers "0.0" unless the path's second character is 'a'.
    EXPECT_EQ(ProductTable()[1].VersionText, "1.0 stand-in");
    EXPECT_TRUE(IsLoaded(base.EnginePath("calvo")));
}

TEST(EngineBinding, SwitchingFreesTheOtherEngineAndSameChoiceKeepsIt) {
    TInstallBase base;
    SelectCompiler(1);
    const auto first = CompileEntry();
    // Selecting the loaded row again keeps the same entry pointer, so the engine is not reloaded.
    SelectCompiler(1);
    EXPECT_EQ(CompileEntry(), first);
    SelectCompiler(2);
    EXPECT_EQ(LoadedRow(), 2);
    EXPECT_FALSE(IsLoaded(base.EnginePath("calvo")));
    EXPECT_TRUE(IsLoaded(base.EnginePath("ferix")));
    // Switching back frees the other engine too, so only one engine is loaded at a time.
    SelectCompiler(1);
    EXPECT_FALSE(IsLoaded(base.EnginePath("ferix")));
    UnloadCompilerDll();
    EXPECT_FALSE(IsLoaded(base.EnginePath("calvo")));
    EXPECT_EQ(LoadedRow(), kIdeRow);
}

TEST(EngineBinding, EnginesThatDoNotLoadOrLackAnEntryMarkTheRow) {
    TInstallBase base({"calvo"});
    base.InstallEngine("brisa", QEL_ENGINE_NOCOMPILE);
    base.InstallEngine("ulvan", QEL_ENGINE_NOVERSION);
    qeltest::WriteText(base.EnginePath("nimbo"), "not a library");
    struct Case {
        int row;
        std::string error;
    } cases[] = {
        {0, "Can not open " + base.EnginePath("brisa").string() +
                ": the entry point COMPILE is missing"},
        {3, "Can not open " + base.EnginePath("ulvan").string() +
                ": the entry point GET_VERSION32 is missing"},
        {4, "Can not open " + base.EnginePath("nimbo").string()},
        {5, "Can not open " + base.EnginePath("klym").string()},  // no file at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Loading calvo first shows that a failed selection still frees the engine that was loaded
        // before, as checked below.
        SelectCompiler(1);
        SelectCompiler(c.row);
        EXPECT_EQ(LoadedRow(), kIdeRow);
        EXPECT_EQ(CompileEntry(), nullptr);
        EXPECT_EQ(ProductTable()[c.row].Status, psError);
        EXPECT_EQ(ProductTable()[c.row].ErrorText, c.error);
        EXPECT_FALSE(IsLoaded(base.EnginePath("calvo")));
    }
}

TEST(EngineBinding, AFailedLoadIsReportedAndTheNextCompileCanSucceed) {
    TInstallBase base({"calvo"});
    qeltest::WriteText(base.EnginePath("ferix"), "not a library");
    CheckInstallation();
    platform::ui::TScriptedUi ui;
    const auto src = base.Src("main");
    qeltest::WriteText(src.string() + ".c", "int main;\n");
    qeltest::WriteText(src.string() + ".engine", "");  // the stand-in's: a clean compile
    TCompileRequest r;
    r.Compiler = "Ferix";
    r.BasePath = src.string();
    r.SourceExt = "c";
    r.OutputMode = "hex";
    r.ErrorFileName = src.string() + ".err";
    TCompileResult result;
    uint16_t last = 0xFFFF;
    // The failed load still returns 0. It reports the message once through the UI and writes it,
    // prefixed "Error: ", to the error file.
    EXPECT_EQ(RunCompiler(r, result, last), 0);
    ASSERT_EQ(ui.History().size(), 1u);
    const std::string error = "Can not open " + base.EnginePath("ferix").string();
    EXPECT_EQ(ui.History()[0].text, error);
    EXPECT_EQ(qeltest::ReadText(src.string() + ".err"), "Error: " + error + "\r\n");

    // With a real engine in place of the junk file, the same request loads it. The history stays
    // at one entry, so no new failure is reported.
    base.InstallEngine("ferix");
    EXPECT_EQ(RunCompiler(r, result, last), 0);  // processor 0 by default
    EXPECT_EQ(ui.History().size(), 1u) << ui.HistoryText();
    EXPECT_EQ(ProductTable()[2].Status, psPresent);
    EXPECT_TRUE(std::filesystem::exists(src.string() + ".hex"));
}

}  // namespace
