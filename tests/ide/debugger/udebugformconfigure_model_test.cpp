// The Debug Configure options: the installed debuggers by their own names,
// the stored choice, the option rows with the IDE's first, the grid's values
// kept in qel.ini per debugger, Apply and abort, and the IDE options the
// debugger reads from the rows.
#include "ide/debugger/udebugformconfigure_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "ide/debugger/udbgproxy.h"
#include "platform/inifile.h"
#include "tests/support/tempdir.h"

using namespace debugger;

namespace {

// Both driver paths are built from the test base folder, so the tests list the same files wherever
// the tree is.
std::string ConfigureUsbDriver() {
    return std::string(QEL_TEST_BASE) + "/debuggers/ZUVUSB/zuvusb.so";
}
std::string SerialDriver() { return std::string(QEL_TEST_BASE) + "/debuggers/ZUVICD/zuvicd.so"; }

class ConfigureOptions : public ::testing::Test {
 protected:
    // The hooks read the fixture's members at each call, so a test can change candidates and call
    // ListDebuggers again to relist.
    ConfigureOptions() {
        model.IniFilePath = [this] { return ini.string(); };
        model.CandidateDlls = [this] { return candidates; };
    }
    // Each call opens the file anew, so reads see what the model wrote last.
    platform::TIniFile Ini() const { return platform::TIniFile(ini); }
    // The items' captions, kinds (B, I, L, S; "R" when read-only) and values.
    std::vector<std::string> Grid() const {
        std::vector<std::string> out;
        for (const auto& item : model.Items()) {
            const char kind = "BILS"[static_cast<int>(item.Kind)];
            out.push_back(item.Caption + ";" + kind + (item.ReadOnly ? "R" : "") + ";" +
                          item.Value);
        }
        return out;
    }
    // The stored choice is read during ListDebuggers, so it is written before relisting.
    void Choose(const std::string& name) {
        Ini().WriteString("qeldebug", "Debugger-type", name);
        model.ListDebuggers();
    }

    qeltest::TempDir dir;
    std::filesystem::path ini = dir / "qel.ini";
    // Default candidates: the simulator and the USB build, in that order.
    std::vector<std::string> candidates = {QEL_FAKE_SIMULATOR, ConfigureUsbDriver()};
    TDebugFormConfigureModel model;
};

TEST_F(ConfigureOptions, OnlyLibrariesThatNameThemselvesAreListedAndTheStoredOneIsChosen) {
    // A file ending in .so that is not a library must be skipped without failing the listing.
    const auto notALibrary = dir / "notes.so";
    qeltest::WriteText(notALibrary, "not a library");
    // Four candidates, yet only two names come back: the fake driver and the text file give no
    // name.
    candidates = {QEL_FAKE_DRIVER, notALibrary.string(), QEL_FAKE_SIMULATOR, ConfigureUsbDriver()};
    struct Case {
        const char* stored;
        int index;
    } cases[] = {
        {"", 1}, {"ved-ido", 1}, {"Simulator", 0}, {"Gone", 0}};  // none stored: the USB build
    for (const auto& c : cases) {
        Choose(c.stored);
        EXPECT_EQ(model.DebuggerNames(), (std::vector<std::string>{"Simulator", "VED-IDO"}));
        EXPECT_EQ(model.DriverPaths(),
                  (std::vector<std::string>{QEL_FAKE_SIMULATOR, ConfigureUsbDriver()}));
        EXPECT_EQ(model.ItemIndex(), c.index) << "stored " << c.stored;
    }
    Choose("ved-ido");
    EXPECT_EQ(model.DriverPath(), ConfigureUsbDriver());
    // The section name is the listed name in upper case, so "Simulator" gives "SIMULATOR".
    EXPECT_EQ(model.SectionName(), "VED-IDO");
    EXPECT_TRUE(model.IsUsbBuild());
    EXPECT_FALSE(model.IsSimulator());
    model.SetItemIndex(0);
    EXPECT_TRUE(model.IsSimulator());
    EXPECT_EQ(model.SectionName(), "SIMULATOR");
    // The choice is stored under the listed spelling, not the upper-case section name.
    model.StoreDebuggerChoice();
    EXPECT_EQ(Ini().ReadString("qeldebug", "Debugger-type", ""), "Simulator");

    // With nothing listed the index is -1, the name empty, and asking for a path throws
    // out_of_range.
    candidates.clear();
    model.ListDebuggers();
    EXPECT_EQ(model.ItemIndex(), -1);
    EXPECT_EQ(model.DebuggerName(), "");
    EXPECT_THROW(model.DriverPath(), std::out_of_range);
}

// A fresh install has no stored choice: the build icd connected through
// (its driver index in qel.ini), else the USB build. A build chosen is the
// one chosen last, here or in icd's connection (which stores only its
// index), while that one is listed; the simulator chosen is kept whatever
// icd used.
TEST_F(ConfigureOptions, WithoutAStoredChoiceTheBuildIcdUsesElseTheUsbBuildIsChosen) {
    // The serial build comes first, then USB, then the simulator, so positions alone cannot decide
    // the choice.
    candidates = {SerialDriver(), ConfigureUsbDriver(), QEL_FAKE_SIMULATOR};
    struct Case {
        const char* stored;
        const char* icdKind;  // nullptr: no key
        const char* chosen;
    } cases[] = {
        {"", nullptr, "VED-IDO"},
        {"", "0", "ZER-Izivur"},
        {"", "1", "VED-IDO"},
        {"", "7", "VED-IDO"},
        {"", "x", "VED-IDO"},
        {"Simulator", "0", "Simulator"},
        {"ZER-IZIVUR", "1", "VED-IDO"},
        {"VED-IDO", "0", "ZER-Izivur"},
        {"VED-IDO", nullptr, "VED-IDO"},
        {"VED-IDO", "x", "VED-IDO"},
        {"ZER-Izivur", "0", "ZER-Izivur"},
    };
    for (const auto& c : cases) {
        // The file is removed for each case so the previous case's keys cannot leak into it.
        std::filesystem::remove(ini);
        if (c.icdKind != nullptr) Ini().WriteString("Tavi-DEBUGGER", "ICD-KIND", c.icdKind);
        Choose(c.stored);
        ASSERT_EQ(model.DebuggerNames().size(), 3u);
        EXPECT_EQ(model.DebuggerName(), c.chosen)
            << "stored '" << c.stored << "', ICD kind " << (c.icdKind ? c.icdKind : "none");
    }
    // Only the serial build installed: it is the one there is, as icd
    // falls back to it too.
    std::filesystem::remove(ini);
    candidates = {QEL_FAKE_SIMULATOR, SerialDriver()};
    model.ListDebuggers();
    EXPECT_EQ(model.DebuggerName(), "ZER-Izivur") << "no USB build: the serial build";
    // Kind "1" names the USB build, which is not listed, so the stored serial build stays.
    Ini().WriteString("Tavi-DEBUGGER", "ICD-KIND", "1");
    Choose("ZER-Izivur");
    EXPECT_EQ(model.DebuggerName(), "ZER-Izivur") << "the build icd chose last is not listed";
    // No ICD build at all: the first entry is taken.
    candidates = {QEL_FAKE_SIMULATOR};
    model.ListDebuggers();
    EXPECT_EQ(model.DebuggerName(), "Simulator") << "no ICD build: the first entry";
}

// A build chosen in Configure is the one icd connects through too (the ICD
// Program button, Tools > ICD); the simulator leaves icd's as it was.
TEST_F(ConfigureOptions, ABuildChosenIsStoredForIcdToo) {
    candidates = {SerialDriver(), ConfigureUsbDriver(), QEL_FAKE_SIMULATOR};
    const struct {
        const char* chosen;
        const char* icdKind;
    } cases[] = {{"ZER-Izivur", "0"}, {"VED-IDO", "1"}, {"Simulator", "1"}};
    // Listed once; the names then map each case to its index as the Configure box would.
    model.ListDebuggers();
    const std::vector<std::string> names = model.DebuggerNames();
    for (const auto& c : cases) {
        // Chosen in the list, as the Configure page's box chooses it.
        model.SetItemIndex(
            static_cast<int>(std::find(names.begin(), names.end(), c.chosen) - names.begin()));
        // Storing writes the name and, for an ICD build, ICD-KIND: "0" for the serial build, "1"
        // for USB.
        model.StoreDebuggerChoice();
        EXPECT_EQ(Ini().ReadString("qeldebug", "Debugger-type", ""), c.chosen);
        EXPECT_EQ(Ini().ReadString("Tavi-DEBUGGER", "ICD-KIND", ""), c.icdKind) << c.chosen;
    }
}

TEST_F(ConfigureOptions, TheIdeRowsComeFirstAndTheGridShowsTheValuesStoredForTheDebugger) {
    Choose("Simulator");
    Ini().WriteString("SIMULATOR", "COMPILE_RELOAD", "False");
    Ini().WriteString("SIMULATOR", "MOUSE_OVER_RADIX", "Binary");
    // A read-only row is never read from the file.
    Ini().WriteString("SIMULATOR", "MULTIPLE_BREAKPOINTS_ENABLED", "True");
    TDbgProxy simulator(QEL_FAKE_SIMULATOR);
    model.LoadOptions(&simulator);
    // Eight IDE rows come first, then the driver's Processor row, nine in all.
    EXPECT_EQ(Grid(), (std::vector<std::string>{
                          "Compile Reload;B;False",
                          "Mouse over eval;B;True",
                          "Timeout Mouse over;B;True",
                          "Mouse over radix;L;Binary",
                          "Userstream enabled;B;True",
                          "Echo on Monitor;B;True",
                          "Multiple Breakpoints Enabled;SR;False",
                          "Monitor Font Size;I;9",
                          "Processor;SR;",
                      }));
    EXPECT_EQ(model.Items()[3].Choices,
              (std::vector<std::string>{"Default", "Hexadecimal", "Binary"}));
    // A row keeps five fields, Name;Type;Choices;Value;Hint, with Choices empty for a Boolean.
    EXPECT_EQ(model.OptionRows()[0],
              "Compile Reload;B;;False;When TRUE the target will be reloaded after every compile");
    EXPECT_EQ(model.HintOf(1),
              "When TRUE expresions will be evaluated when the mouse moves over them");
    EXPECT_FALSE(model.CompileReload);
    EXPECT_EQ(model.MouseOverRadix, mrBinary);
    EXPECT_FALSE(model.MultipleBreakpoints);
    EXPECT_FALSE(model.ApplyEnabled());
    // Captions match whatever the case; a missing row answers a single blank rather than an empty
    // string.
    EXPECT_EQ(model.GetOption("compile RELOAD"), "False");
    EXPECT_EQ(model.GetOption("Port"), " ") << "no such row";

    // Another debugger has its own values: the defaults here.
    model.SetItemIndex(1);
    model.LoadOptions(nullptr);
    // Without a driver only the eight IDE rows remain.
    EXPECT_EQ(model.OptionRows().size(), 8u) << "no driver, no driver rows";
    EXPECT_EQ(Grid()[0], "Compile Reload;B;True");
    EXPECT_TRUE(model.CompileReload);
}

TEST_F(ConfigureOptions, ResetOptionPutsTheSessionsFormOfARowInItsPlace) {
    Choose("Simulator");
    TDbgProxy simulator(QEL_FAKE_SIMULATOR);
    model.LoadOptions(&simulator);
    // The Processor row takes the session's value and stays read-only.
    EXPECT_TRUE(model.ResetOption("processor", "PIC18F452"));
    EXPECT_EQ(model.OptionRows()[8],
              "Processor;SR;;PIC18F452;The target microcontroller part number");
    // The breakpoint row becomes editable, but its value is False whatever value is passed.
    EXPECT_TRUE(model.ResetOption("Multiple Breakpoints Enabled", "True"));
    EXPECT_EQ(model.OptionRows()[6],
              "Multiple Breakpoints Enabled;B;;False;When True multiple software breakpoints are "
              "allowed on pic18s")
        << "editable, and False whatever the value";
    // Any other IDE row given to ResetOption is removed, dropping the rows from nine to eight.
    EXPECT_TRUE(model.ResetOption("Echo on Monitor", "True"));
    EXPECT_EQ(model.GetOption("Echo on Monitor"), " ") << "any other row goes";
    // An unknown caption returns false and changes nothing.
    EXPECT_FALSE(model.ResetOption("Port", "x"));
    EXPECT_EQ(model.OptionRows().size(), 8u);
    // After the removal the grid moves up by one: Multiple Breakpoints from 6 to 5 and Processor
    // from 8 to 7.
    model.RebuildGrid();
    EXPECT_EQ(Grid()[5], "Multiple Breakpoints Enabled;B;False");
    EXPECT_EQ(Grid()[7], "Processor;SR;PIC18F452");
}

TEST_F(ConfigureOptions, ApplyStoresTheEditsUnderTheDebuggersSectionAndAbortRestores) {
    Choose("Simulator");
    TDbgProxy simulator(QEL_FAKE_SIMULATOR);
    model.LoadOptions(&simulator);
    int changes = 0;
    model.OnChanged = [&] { ++changes; };
    model.EditItem(0, "False");
    // Row 8 is the read-only Processor row, so the edit is refused and the grid keeps it empty.
    model.EditItem(8, "PIC18F452");  // read-only: refused
    EXPECT_TRUE(model.ApplyEnabled());
    EXPECT_GT(changes, 0);
    // Abort rereads the values through the driver and clears Apply, writing nothing to the file.
    model.AbortEdits(&simulator);
    EXPECT_FALSE(model.ApplyEnabled());
    EXPECT_EQ(Grid()[0], "Compile Reload;B;True");
    EXPECT_EQ(Grid()[8], "Processor;SR;");
    EXPECT_FALSE(Ini().SectionExists("SIMULATOR")) << "nothing written before Apply";

    model.EditItem(0, "False");
    model.EditItem(7, "12");
    // Apply writes every editable row, edited or not (MOUSE_OVER_EVAL keeps True), and leaves
    // read-only rows out.
    model.ApplyOptions();
    EXPECT_FALSE(model.ApplyEnabled());
    EXPECT_EQ(Ini().ReadString("SIMULATOR", "COMPILE_RELOAD", ""), "False");
    EXPECT_EQ(Ini().ReadString("SIMULATOR", "MONITOR_FONT_SIZE", ""), "12");
    EXPECT_EQ(Ini().ReadString("SIMULATOR", "MOUSE_OVER_EVAL", ""), "True");
    EXPECT_FALSE(Ini().ValueExists("SIMULATOR", "PROCESSOR")) << "read-only rows are not stored";
    EXPECT_FALSE(Ini().ValueExists("SIMULATOR", "MULTIPLE_BREAKPOINTS_ENABLED"));
    // Applied values take effect at once in the model's fields.
    EXPECT_EQ(model.GetOption("Compile Reload"), "False");
    EXPECT_FALSE(model.CompileReload);
    EXPECT_EQ(model.MonitorFontSize, 12);
}

TEST_F(ConfigureOptions, TheIdeOptionsReadTheRowsAsTheyStand) {
    Choose("Simulator");
    int breakpointChanges = 0, fontSize = 0;
    model.OnMultipleBreakpointsChanged = [&] { ++breakpointChanges; };
    model.OnMonitorFontSize = [&](int size) { fontSize = size; };
    struct Case {
        const char* key;
        const char* value;
        // Each check reads the model after the case's key is written and LoadOptions reruns.
        std::function<bool()> check;
    } cases[] = {
        {"MOUSE_OVER_EVAL", "Trouble", [&] { return model.MouseOverEval; }},
        {"MOUSE_OVER_EVAL", "true", [&] { return !model.MouseOverEval; }},
        {"MOUSE_OVER_RADIX", "Hexadecimal", [&] { return model.MouseOverRadix == mrHexadecimal; }},
        // Not a choice of the list: the radix stays.
        {"MOUSE_OVER_RADIX", "binary", [&] { return model.MouseOverRadix == mrHexadecimal; }},
        {"MONITOR_FONT_SIZE", "14", [&] { return model.MonitorFontSize == 14 && fontSize == 14; }},
        // Not a number: the last size stays, nothing is raised.
        {"MONITOR_FONT_SIZE", "large", [&] { return model.MonitorFontSize == 14; }},
        {"MONITOR_FONT_SIZE", "", [&] { return model.MonitorFontSize == 14; }},
        // Nor is a size no font takes, or one that would fill the screen
        // with a letter.
        {"MONITOR_FONT_SIZE", "0", [&] { return model.MonitorFontSize == 14 && fontSize == 14; }},
        {"MONITOR_FONT_SIZE", "-9", [&] { return model.MonitorFontSize == 14; }},
        {"MONITOR_FONT_SIZE", "1000000", [&] { return model.MonitorFontSize == 14; }},
        {"MONITOR_FONT_SIZE", "72", [&] { return model.MonitorFontSize == 72 && fontSize == 72; }},
        {"MONITOR_FONT_SIZE", "6", [&] { return model.MonitorFontSize == 6 && fontSize == 6; }},
    };
    // The cases run in order; each refused font size relies on 14 having been accepted before it.
    for (const auto& c : cases) {
        Ini().WriteString("SIMULATOR", c.key, c.value);
        model.LoadOptions(nullptr);
        EXPECT_TRUE(c.check()) << c.key << "=" << c.value;
    }

    // The Breaks window hears of a change of the breakpoint option only.
    model.ResetOption("Multiple Breakpoints Enabled", "");
    Ini().WriteString("SIMULATOR", "MULTIPLE_BREAKPOINTS_ENABLED", "True");
    breakpointChanges = 0;
    // Rebuilding twice fires the callback once, since the second rebuild finds no change.
    model.RebuildGrid();
    model.RebuildGrid();
    EXPECT_TRUE(model.MultipleBreakpoints);
    EXPECT_EQ(breakpointChanges, 1);
}

TEST_F(ConfigureOptions, SectionAndKeyNamesAreUpperCaseWithoutBlanks) {
    // Letters go to upper case and blanks become underscores; hyphens stay, so "VED-IDO" is
    // unchanged.
    EXPECT_EQ(IniSectionName("VED-IDO"), "VED-IDO");
    EXPECT_EQ(IniSectionName("ZER-Izivur"), "ZER-IZIVUR");
    EXPECT_EQ(IniSectionName("Multiple Breakpoints Enabled"), "MULTIPLE_BREAKPOINTS_ENABLED");
    // The row splits into at most five fields, so a semicolon in the hint stays in it.
    const TOptionRow row = ParseOptionRow("Baud Rate;IR;;115200;Speed; in bits");
    EXPECT_EQ(row.Name + "|" + row.Type + "|" + row.Choices + "|" + row.Value + "|" + row.Hint,
              "Baud Rate|IR||115200|Speed; in bits");
    // Missing fields come back empty.
    const TOptionRow shortRow = ParseOptionRow("Flag;B");
    EXPECT_EQ(shortRow.Type, "B");
    EXPECT_EQ(shortRow.Value, "");
}

}  // namespace
