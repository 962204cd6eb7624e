// The watch library binding: the real zuvwatch.so from the watch folder, a
// library that lacks a name the IDE never calls, and enabling the debugger
// twice or after a failed load.
#include "ide/debugger/uwatchproxy.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui.h"

using debugger::TWatchProxy;

namespace {

// Returns the message of the runtime_error that TWatchProxy's constructor throws, or "(bound)" if
// binding succeeds; a bound proxy is destroyed again when the try block ends.
std::string WatchBindError(const std::string& file) {
    try {
        TWatchProxy proxy(file);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(bound)";
}

TEST(WatchProxy, BindsTheWatchFoldersLibraryAndCallsThroughIt) {
    // The host's base is a base of links to the build's: the same file.
    EXPECT_TRUE(std::filesystem::equivalent(debugger::WatchLibraryPath(),
                                            std::string(QEL_TEST_BASE) + "/watch/zuvwatch.so"))
        << debugger::WatchLibraryPath();
    TWatchProxy proxy(debugger::WatchLibraryPath());
    char name[ZUVWATCH_NAME_SIZE] = "x";
    // With no debug file loaded yet, the library answers ZUVWATCH_NOTHING_LOADED, which shows the
    // call went through the bound entry point.
    EXPECT_EQ(proxy.ZUVWATCH_GET_FILENAME(0, name), ZUVWATCH_NOTHING_LOADED);
    const std::string cod = std::string(QEL_TEST_FIXTURES) + "/watch/p14.cod";
    EXPECT_EQ(proxy.ZUVWATCH_LOAD_COD(2, cod.c_str()), ZUVWATCH_COD_SIGNATURE)
        << "gpasm's file lacks our compilers' record";
}

TEST(WatchProxy, ALibraryLackingANameTheIdeNeverCallsIsRefusedAndFreed) {
    const std::string missing = std::string(QEL_TEST_BINARY_DIR) + "/nothere.so";
    EXPECT_EQ(WatchBindError(missing),
              "Couldn't load the watch library. The file \"" + missing + "\" couldn't be found.");
    EXPECT_EQ(WatchBindError(QEL_FAKE_WATCH_NOIO),
              std::string("The file \"") + QEL_FAKE_WATCH_NOIO +
                  "\" doesn't seem to be a valid watch library.");
    // RTLD_NOLOAD gives a handle only if the library is still resident, so a null handle shows the
    // refused binding unloaded it; a handle that is found is closed so it doesn't stay loaded for
    // the next tests.
    void* h = ::dlopen(QEL_FAKE_WATCH_NOIO, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(h, nullptr) << "the refused library stays loaded";
    if (h != nullptr) ::dlclose(h);
}

TEST(WatchProxy, EnablingLoadsOnceAndAFailedLoadIsTriedAgain) {
    using namespace platform::ui;
    TScriptedUi ui;
    std::unique_ptr<TWatchProxy> proxy;
    const std::string missing = std::string(QEL_TEST_BINARY_DIR) + "/nothere.so";
    // A failed load leaves the pointer null and reports the same text through one Error box.
    EXPECT_FALSE(debugger::LoadWatchLibrary(proxy, missing));
    EXPECT_EQ(proxy, nullptr);
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].caption, "Error");
    EXPECT_EQ(ui.History()[0].kind, TBoxKind::Error);
    EXPECT_EQ(ui.History()[0].text,
              "Couldn't load the watch library. The file \"" + missing + "\" couldn't be found.");

    // Uses the default library path; the history stays at one box, so a successful load shows
    // nothing.
    ASSERT_TRUE(debugger::LoadWatchLibrary(proxy));
    TWatchProxy* first = proxy.get();
    ASSERT_NE(first, nullptr);
    // With a binding already held, the call keeps the existing object instead of loading again.
    EXPECT_TRUE(debugger::LoadWatchLibrary(proxy));
    EXPECT_EQ(proxy.get(), first) << "a second enable made a new binding";
    EXPECT_EQ(ui.History().size(), 1u) << ui.HistoryText();
}

}  // namespace
