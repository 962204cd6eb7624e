// The target state hub: what each setter stores and announces, to whom and
// in which order.
#include "icd/targetstate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/inifile.h"
#include "tests/support/tempdir.h"

namespace {

// Writes what it is told into one shared log, prefixed with its name.
class TListener final : public icd::ITargetStateListener {
 public:
    // The log is held by reference, so it must outlive the listener; the fixture declares log_
    // before a_ and b_ for this.
    TListener(std::string name, std::string& log) : name_(std::move(name)), log_(log) {}
    void RunStateChanged(bool running) override { Add(running ? "run(1)" : "run(0)"); }
    void StatusChanged(const std::string& text) override { Add("status(" + text + ")"); }
    // Reading key "K" with an empty default puts the file's content into the log, so a load that
    // reached the listener without the file's data would show "load(VED-IDO,)".
    void LoadSettings(platform::TIniFile& ini, const std::string& section) override {
        Add("load(" + section + "," + ini.ReadString(section, "K", "") + ")");
    }
    // The key is the listener's own name, so the test can read back that b, the last listener,
    // wrote into the same file it was given.
    void SaveSettings(platform::TIniFile& ini, const std::string& section) override {
        ini.WriteString(section, name_, "saved");
        Add("save(" + section + ")");
    }
    void OptionsChanged() override { Add("options"); }
    void ModesChanged() override { Add("modes"); }
    void DisplayChanged() override { Add("display"); }

 private:
    // Every entry ends in a space, which is why each expected log string has a trailing space.
    void Add(const std::string& what) { log_ += name_ + ":" + what + " "; }
    std::string name_;
    std::string& log_;
};

class TargetStateTest : public ::testing::Test {
 protected:
    icd::TTargetState state_;
    std::string log_;
    TListener a_{"a", log_}, b_{"b", log_};
};

}  // namespace

// AddListener is expected to call RunStateChanged at once with the current value: a hears run(0)
// when added, both the change and b's late arrival then report run(1), and a hears nothing more
// when b joins.
TEST_F(TargetStateTest, AddingAListenerTellsItTheRunStateAtOnce) {
    state_.AddListener(&a_);
    state_.SetRunning(true);
    state_.AddListener(&b_);
    EXPECT_EQ(log_, "a:run(0) a:run(1) b:run(1) ");
}

// The rows run in order against one shared state, so each "same ..." row repeats the row above it
// and relies on that value already being stored.
TEST_F(TargetStateTest, EachSetterStoresThenAnnouncesToAllInOrder) {
    state_.AddListener(&a_);
    state_.AddListener(&b_);
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<bool()> stored;
        // The test builds the full expectation from this, so "options" must become "a:options
        // b:options " with a told before b.
        const char* announced;  // what each listener hears, "" for nothing
    } cases[] = {
        {"running", [&] { state_.SetRunning(true); }, [&] { return state_.Running(); }, "run(1)"},
        {"same running", [&] { state_.SetRunning(true); }, [&] { return state_.Running(); }, ""},
        {"status", [&] { state_.SetStatus("PIC16F877A"); },
         [&] { return state_.Status() == "PIC16F877A"; }, "status(PIC16F877A)"},
        {"status by case", [&] { state_.SetStatus("pic16f877a"); },
         [&] { return state_.Status() == "pic16f877a"; }, "status(pic16f877a)"},
        {"same status", [&] { state_.SetStatus("pic16f877a"); }, [] { return true; }, ""},
        {"warnings", [&] { state_.SetShowWarnings(true); }, [&] { return state_.ShowWarnings(); },
         "options"},
        {"same warnings", [&] { state_.SetShowWarnings(true); }, [] { return true; }, "options"},
        {"firmware source", [&] { state_.SetFirmwareSource(icd::fsMicrochip); },
         [&] { return state_.FirmwareSource() == icd::fsMicrochip; }, "options"},
        {"low voltage", [&] { state_.SetLowVoltageWarning(true); },
         [&] { return state_.LowVoltageWarning(); }, "options"},
        {"download complete", [&] { state_.SetShowDownloadComplete(true); },
         [&] { return state_.ShowDownloadComplete(); }, "options"},
        {"erase mode", [&] { state_.SetEraseMode(icd::deNoErase); },
         [&] { return state_.EraseMode() == icd::deNoErase; }, "modes"},
        {"same erase mode", [&] { state_.SetEraseMode(icd::deNoErase); }, [] { return true; },
         "modes"},
        {"program mode", [&] { state_.SetProgramMode(icd::pmEraseProgram); },
         [&] { return state_.ProgramMode() == icd::pmEraseProgram; }, "modes"},
        {"image", [&] { state_.SetImageFile("spbu.bmp"); },
         [&] { return state_.ImageFile() == "spbu.bmp"; }, "display"},
        {"same image", [&] { state_.SetImageFile("spbu.bmp"); }, [] { return true; }, ""},
        {"position", [&] { state_.SetMessagePosition(208, 114); },
         [&] { return state_.MessageX() == 208 && state_.MessageY() == 114; }, "display"},
        {"same x, new y", [&] { state_.SetMessagePosition(208, 115); },
         [&] { return state_.MessageY() == 115; }, "display"},
        {"same position", [&] { state_.SetMessagePosition(208, 115); }, [] { return true; }, ""},
        {"text", [&] { state_.SetMessageText("Targets Supported: %t"); },
         [&] { return state_.MessageText() == "Targets Supported: %t"; }, "display"},
        {"visible", [&] { state_.SetMessageVisible(true); },
         [&] { return state_.MessageVisible(); }, "display"},
        {"same visible", [&] { state_.SetMessageVisible(true); }, [] { return true; }, ""},
    };
    // The log is cleared per row, so each expectation covers only that row's setter; stored() is
    // checked before the announcement.
    for (const auto& c : cases) {
        log_.clear();
        c.set();
        EXPECT_TRUE(c.stored()) << c.what << ": the value is stored";
        const std::string heard = std::string(c.announced);
        // Per the table, running, status, image, position and visible stay silent when the value
        // is unchanged, and status counts a case change as new. Warnings and erase mode announce
        // even when repeated.
        EXPECT_EQ(log_, heard.empty() ? "" : "a:" + heard + " b:" + heard + " ") << c.what;
    }
}

TEST_F(TargetStateTest, SettingsGoThroughEveryListenerInOrderAndClearEmpties) {
    qeltest::TempDir dir;
    platform::TIniFile ini(dir / "qel.ini");
    // Seeding "K" with "v" is what makes each listener log "v" on load.
    ini.WriteString("VED-IDO", "K", "v");
    state_.AddListener(&a_);
    state_.AddListener(&b_);
    log_.clear();
    // Loading is expected to reach every listener before any save starts, in the order they were
    // added.
    state_.LoadSettings(ini, "VED-IDO");
    state_.SaveSettings(ini, "VED-IDO");
    EXPECT_EQ(log_, "a:load(VED-IDO,v) b:load(VED-IDO,v) a:save(VED-IDO) b:save(VED-IDO) ");
    // b's value read back from the same ini object shows the hub passed the file itself to the
    // listeners.
    EXPECT_EQ(ini.ReadString("VED-IDO", "b", ""), "saved");

    // After clearing, a later setter reaches no one and the count reads zero.
    state_.ClearListeners();
    log_.clear();
    state_.SetEraseMode(icd::deAlwaysErase);
    EXPECT_EQ(log_, "");
    EXPECT_EQ(state_.ListenerCount(), 0u);
}

// A listener removing itself mid-announcement must not make the hub skip or repeat the listener
// added after it.
TEST_F(TargetStateTest, AListenerThatLeavesWhileToldDoesNotDisturbTheOthers) {
    struct TLeaving final : icd::ITargetStateListener {
        icd::TTargetState* state = nullptr;
        void RunStateChanged(bool) override {}
        void StatusChanged(const std::string&) override {}
        void LoadSettings(platform::TIniFile&, const std::string&) override {}
        void SaveSettings(platform::TIniFile&, const std::string&) override {}
        // The removal happens inside the loop that is announcing the option change.
        void OptionsChanged() override { state->RemoveListener(this); }
        void ModesChanged() override {}
        void DisplayChanged() override {}
    } leaving;
    // The back pointer is set before adding, since it is used during the first announcement.
    leaving.state = &state_;
    state_.AddListener(&leaving);
    state_.AddListener(&a_);
    log_.clear();
    state_.SetShowWarnings(true);
    // leaving writes nothing to the log, so exactly one entry means a was told once; the count
    // then shows the removal took effect.
    EXPECT_EQ(log_, "a:options ");
    EXPECT_EQ(state_.ListenerCount(), 1u);
}
