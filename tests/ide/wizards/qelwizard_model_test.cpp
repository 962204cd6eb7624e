// The PIC Wizard without its window, over the shipped device database,
// fuses.txt, DEFAULT.PJT and drivers.dat: the pages' rules, the code they
// write, whole projects against reviewed goldens, and a sweep of every
// device with random settings.
#include "ide/wizards/qelwizard_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "common/fuseinfo.h"
#include "common/icdtext.h"
#include "common/pc_chipr.h"
#include "ide/wizards/qelsxwiz_model.h"
#include "ide/wizards/wizfiles.h"
#include "platform/atomicfile.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "platform/userdirs.h"
#include "tests/ide/wizards/compilable.h"
#include "tests/ide/wizards/csyntax.h"
#include "tests/ide/wizards/datasheetpins.h"
#include "tests/ide/wizards/picwizardfixture.h"
#include "tests/ide/wizards/rateoracle.h"
#include "tests/support/fullfile.h"

using namespace wizards;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

using wizardtest::ExpectGolden;

int Page(const char* caption) {
    for (int i = 0; i < kPageCount; ++i)
        if (std::string(WizardPages()[size_t(i)].caption) == caption) return i;
    ADD_FAILURE() << "no page " << caption;
    return 0;
}

void Select(TPicWizard& w, const std::string& device) {
    const auto& items = w.general.NP_DEVICE.items;
    const auto it = std::find(items.begin(), items.end(), device);
    ASSERT_NE(it, items.end()) << device;
    w.general.NP_DEVICE.itemIndex = static_cast<int>(it - items.begin());
    NP_DEVICEChange(w);
}

void Check(TCheckList& list, const std::string& caption) {
    const auto it = std::find(list.items.begin(), list.items.end(), caption);
    ASSERT_NE(it, list.items.end()) << caption;
    list.checked[size_t(it - list.items.begin())] = true;
}

// OK's word for a driver's analog input that the A/D setup leaves none of.
const char* const kPotRefused =
    "Potentiometer, on any free analog pin: POT_IN needs a pin the Analog page's \"Analog "
    "Pins\" make analog and nothing else takes, and none is free; choose there pins that give it "
    "one, or leave the driver analog_in.c out.";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class PicWizard : public ::testing::Test {
 protected:
    wizardtest::TPicWizardBase base;
    platform::ui::TScriptedUi ui;
};

TEST(PicWizardTimes, FormatTimeShowsTenthsBelowAThousandInTheLargestUnit) {
    struct Case {
        int64_t t;
        const char* text;
    } cases[] = {
        {0, ".0 us"},
        {5, ".5 us"},
        {999, "99.9 us"},
        {1000, "100 us"},
        {9990, "999 us"},
        {9991, ".9 ms"},
        {12345, "1.2 ms"},
        {9999990, "999 ms"},
        {9999991, ".9 s"},
        {123456789, "12.3 s"},
        {5242880000000, "524288 s"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTime(c.t), c.text) << c.t;
}

TEST(PicWizardTimes, PeriodTextRoundsHalvesToEvenAndTakesNoFrequencyAsOne) {
    struct Case {
        int64_t f, n;
        const char* text;
    } cases[] = {
        {5000000, 2, ".4 us"},  {20000000, 1, ".0 us"},  // 0.5 rounds to 0
        {20000000, 3, ".2 us"},                          // 1.5 rounds to 2
        {0, 1, "1.0 s"},        {1, 524288, "524288 s"}, {1000000, 256, "256 us"},
    };
    for (const auto& c : cases) EXPECT_EQ(PeriodText(c.f, c.n), c.text) << c.f << " " << c.n;
}

TEST_F(PicWizard, MadeWithTheDeviceListTheClockAndTheDriverCatalogue) {
    TPicWizard w;
    EXPECT_EQ(w.general.NP_DEVICE.Selected(), "PIC16C74");
    const auto& items = w.general.NP_DEVICE.items;
    EXPECT_NE(std::find(items.begin(), items.end(), "PIC10F200"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "DSPIC30F2010"), items.end());
    EXPECT_EQ(std::find(items.begin(), items.end(), "SX28AC"), items.end()) << "no SX parts";
    EXPECT_EQ(w.general.np_clock.value, 20000000);
    EXPECT_EQ(w.timers.frequency0.value, 5000000) << "the timers were worked out once";
    ASSERT_EQ(w.drivers.size(), 8u);
    EXPECT_EQ(w.driversPage.driverlist.items[0], "Character LCD, 4-bit bus on port D");
    EXPECT_FALSE(w.sameLineBraces);
    std::vector<std::string> captions;
    for (const auto& page : WizardPages()) captions.push_back(page.caption);
    EXPECT_EQ(captions, (std::vector<std::string>{
                            "General", "Communications", "SPI and LCD", "Timers", "FerixTimers",
                            "Analog", "Other", "Interrupts", "Drivers", "I/O Pins",
                            "High/Low Voltage", "Intr Oscillator Config", "Header Files"}));
}

TEST_F(PicWizard, TheCodeStyleCarriesFromOneRunOfTheProgramToTheNext) {
    const std::string ini = (base.Compiler() / "qel.ini").string();
    struct Case {
        const char* stored;  // nullptr: no key
        int item;
    } cases[] = {{nullptr, 0}, {"sameline", 1}, {"nextline", 0}, {"Next Line", 1}};
    for (const auto& c : cases) {
        if (c.stored != nullptr)
            platform::TIniFile(ini).WriteString("QELWIZARD", "CODESTYLE", c.stored);
        TPicWizard w;
        EXPECT_EQ(w.general.functiongenoptions.itemIndex, c.item) << (c.stored ? c.stored : "none");
        EXPECT_EQ(w.sameLineBraces, c.item == 1);
    }
    {
        TPicWizard w;
        w.general.functiongenoptions.itemIndex = 1;
        functiongenoptionsClick(w);
        w.FormDestroy();
    }
    EXPECT_EQ(platform::TIniFile(ini).ReadString("QELWIZARD", "CODESTYLE", ""), "sameline");
    TPicWizard next;
    EXPECT_TRUE(next.sameLineBraces);
    next.general.functiongenoptions.itemIndex = 0;
    next.FormDestroy();
    EXPECT_EQ(platform::TIniFile(ini).ReadString("QELWIZARD", "CODESTYLE", ""), "nextline");
}

TEST_F(PicWizard, ADeviceChangeResetsWhatDependsOnTheDevice) {
    TPicWizard w;
    Select(w, "PIC16F877A");
    EXPECT_EQ(w.record.Name(), "PIC16F877A");
    EXPECT_EQ(w.pins.pins.size(), 33u);
    EXPECT_EQ(w.pins.pins.back().name, "E2");
    EXPECT_TRUE(w.general.enableicd.enabled);
    EXPECT_TRUE(w.general.enable16.enabled) << "RAM at 120h";
    EXPECT_FALSE(w.general.OtherFusesFrame1.Controls().empty());
    EXPECT_EQ(w.communications.np_I2C_sda.Selected(), "C4");
    EXPECT_EQ(w.communications.np_I2C_scl.Selected(), "C3");

    w.timers.nowdt.checked = false;
    w.timers.t0resbox.itemIndex = 4;
    w.general.Fuses_Display.checked = false;
    w.pins.pins[0].identifiers = "LED";
    Select(w, "PIC12F675");
    EXPECT_TRUE(w.timers.nowdt.checked);
    EXPECT_EQ(w.timers.wdtsbox.itemIndex, 0);
    EXPECT_EQ(w.timers.t0resbox.itemIndex, 0);
    EXPECT_TRUE(w.general.Fuses_Display.checked);
    EXPECT_EQ(w.pins.pins.size(), 6u);
    EXPECT_EQ(w.pins.pins[0].identifiers, "PIN_A0");
    EXPECT_FALSE(w.general.enableicd.enabled);
    EXPECT_FALSE(w.general.enable16.enabled);
    // No B6: the last pin, A5, is RC's; the first the reset input and the
    // oscillator leave after SCL's A0.
    EXPECT_EQ(w.communications.np_I2C_sda.Selected(), "A1");
    EXPECT_EQ(w.communications.np_I2C_scl.Selected(), "A0");

    // A name the database does not hold changes nothing.
    w.general.NP_DEVICE.items.push_back("PIC99X1");
    w.general.NP_DEVICE.itemIndex = int(w.general.NP_DEVICE.items.size()) - 1;
    w.timers.nowdt.checked = false;
    NP_DEVICEChange(w);
    EXPECT_EQ(w.record.Name(), "PIC12F675");
    EXPECT_FALSE(w.timers.nowdt.checked);
}

TEST_F(PicWizard, TheHeaderLinesFollowTheGeneralPage) {
    TPicWizard w;
    Select(w, "PIC16F877A");
    std::vector<std::string> lines = Lines(GeneralPageCode(w, 1));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "#device adc=8") << "the analog options start at 8 bits";
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "#FUSES NOWDT                 \t//No watch dog timer");
    EXPECT_EQ(lines.back(), "#use delay(clock=20000000)");
    EXPECT_EQ(GeneralPageCode(w, 2), "");
    EXPECT_EQ(GeneralPageCode(w, 3), "");

    w.general.enable16.checked = w.general.enableicd.checked = w.general.delaywdt.checked = true;
    w.general.Fuses_Display.checked = false;
    w.general.np_clock.value = 4000000;
    w.analog.adcbits.items = {"Units: 0-255", "Units: 0-1023", "Units: 0-65472"};
    struct Case {
        int item;
        const char* line;
    } adc[] = {{0, "#device adc=8"}, {1, "#device adc=10"}, {2, "#device adc=16"}};
    for (const auto& c : adc) {
        w.analog.adcbits.itemIndex = c.item;
        lines = Lines(GeneralPageCode(w, 1));
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], "#device *=16");
        EXPECT_EQ(lines[1], "#device ICD=TRUE");
        EXPECT_EQ(lines[2], c.line);
        EXPECT_EQ(lines[3].substr(0, 25), "#FUSES NOWDT, RC, NOPUT, ") << lines[3];
        EXPECT_EQ(lines[4], "#use delay(clock=4000000,RESTART_WDT)");
    }
    // Boxes the device does not offer write nothing, checked or not.
    Select(w, "PIC12F675");
    w.general.Fuses_Display.checked = false;
    w.analog.adcbits.items.clear();
    lines = Lines(GeneralPageCode(w, 1));
    EXPECT_EQ(lines[0].substr(0, 13), "#FUSES NOWDT,");
}

TEST_F(PicWizard, APic18FuseListCarriesTheWatchdogPostscaler) {
    TPicWizard w;
    Select(w, "PIC18F4520");
    w.general.Fuses_Display.checked = false;
    struct Case {
        bool notUsed;
        int reset;
        const char* head;
    } cases[] = {
        {true, 4, "#FUSES NOWDT, WDT128, "},
        {false, 0, "#FUSES WDT, WDT1, "},
        {false, 4, "#FUSES WDT, WDT16, "},  // 288 ms
        {false, 7, "#FUSES WDT, WDT128, "},
    };
    for (const auto& c : cases) {
        w.timers.nowdt.checked = c.notUsed;
        w.timers.wdtsbox.itemIndex = c.reset;
        const std::string fuses = Lines(GeneralPageCode(w, 1))[1];
        EXPECT_EQ(fuses.substr(0, strlen(c.head)), c.head) << fuses;
        EXPECT_EQ(fuses.find(", WDT,"), std::string::npos) << "the frame offers no WDT fuse";
    }
}

// The oscillator fuses of a header.
std::string Oscillator(const std::string& header) {
    std::string found;
    for (const std::string& fuse : wizardtest::FuseNames(header))
        if (fuse == "LP" || fuse == "XT" || fuse == "HS" || fuse == "RC")
            found += (found.empty() ? "" : " ") + fuse;
    return found;
}

// The pins marked with any of usages, in table order: "A4(CLKOUT) A5(RC_OSC)".
std::string Marked(const TPicWizard& w, std::initializer_list<const char*> usages) {
    std::string text;
    for (const TPin& pin : w.pins.pins)
        for (const char* usage : usages)
            if (("," + pin.identifiers + ",").find(",(" + std::string(usage) + "),") !=
                std::string::npos)
                text += (text.empty() ? "" : " ") + pin.name + "(" + usage + ")";
    return text;
}

// Whether a fuse, a page or a driver gives the pin a job (as its marks and
// the drivers' names show), so that no name the user types may stand on it.
bool HasAJob(const TPin& pin) {
    return !pin.claimed.empty() || ("," + pin.identifiers).find(",(") != std::string::npos;
}

// Chooses keyword in the fuse frame as the user does: the item of its list,
// or its check box checked (or unchecked, for the box's other keyword).
bool ChooseFuse(TPicWizard& w, const std::string& keyword) {
    auto& frame = w.general.OtherFusesFrame1;
    const auto& controls = frame.Controls();
    for (size_t i = 0; i < controls.size(); ++i) {
        const bool list = controls[i].Kind == fuseselection::TFuseControl::TKind::DropDown;
        const auto first = frame.Names.begin() + std::ptrdiff_t(controls[i].FirstName);
        const auto last = first + std::ptrdiff_t(list ? controls[i].Items.size() : 2);
        const auto at = std::find(first, std::min(last, frame.Names.end()), keyword);
        if (at == last || at == frame.Names.end()) continue;
        if (list)
            frame.Choose(i, int(at - first));
        else
            frame.Click(i, at == first);
        return true;
    }
    ADD_FAILURE() << "no fuse " << keyword;
    return false;
}

// On a part whose data name no erased-state oscillator the oscillator
// suits the clock, whether the clock or the device was set last and
// whether or not the clock's field was left, until the user chooses one.
TEST_F(PicWizard, TheOscillatorFitsTheClockWhicheverWasSetLast) {
    struct Case {
        int64_t clock;
        const char* pic18f4520;
        const char* pic18f4550;  // which has no LP mode
    } cases[] = {
        {200000, "LP", "XT"},  {200001, "XT", "XT"},   {4000000, "XT", "XT"},
        {4000001, "HS", "HS"}, {20000000, "HS", "HS"},
    };
    for (const Case& c : cases) {
        for (const char* device : {"PIC18F4520", "PIC18F4550"}) {
            const std::string what = std::string(device) + " at " + std::to_string(c.clock);
            const std::string oscillator =
                std::string(device) == "PIC18F4520" ? c.pic18f4520 : c.pic18f4550;
            TPicWizard deviceFirst;
            Select(deviceFirst, device);
            deviceFirst.general.np_clock.value = 32768;
            FitOscillatorToClock(deviceFirst);  // the field left
            deviceFirst.general.np_clock.value = c.clock;
            FitOscillatorToClock(deviceFirst);
            TPicWizard clockFirst;
            clockFirst.general.np_clock.value = c.clock;
            Select(clockFirst, device);
            TPicWizard typedOnly;
            Select(typedOnly, device);
            typedOnly.general.np_clock.value = c.clock;  // OK pressed in the field
            for (TPicWizard* w : {&deviceFirst, &clockFirst, &typedOnly}) {
                PrepareCode(*w);
                const std::string header = HeaderFileText(*w);
                EXPECT_EQ(Oscillator(header), oscillator) << what << "\n" << header;
                EXPECT_NE(header.find("#use delay(clock=" + std::to_string(c.clock) + ")"),
                          std::string::npos)
                    << what;
            }
        }
    }

    // The user's own choice stays whatever the clock; so does the
    // erased-state oscillator of a part whose data name it.
    TPicWizard w;
    Select(w, "PIC18F4520");
    ChooseFuse(w, "XT");
    w.general.np_clock.value = 32768;
    PrepareCode(w);
    EXPECT_EQ(Oscillator(HeaderFileText(w)), "XT");
    Select(w, "PIC16F877A");
    PrepareCode(w);
    EXPECT_EQ(Oscillator(HeaderFileText(w)), "RC");
    w.general.np_clock.value = 20000000;
    PrepareCode(w);
    EXPECT_EQ(Oscillator(HeaderFileText(w)), "RC");
}

TEST_F(PicWizard, OneFusePerLinePadsNamesToTheColumnAndAddsTheirDescriptions) {
    WriteText(
        base.Compiler() / "fuses.txt",
        "TWENTYONE_CHARACTERS_ One\r\nTWENTYTWO_CHARACTERS__ Two\r\n"
        "DOUBLE first\r\nDOUBLE  second  \r\nDOUBLEX not this\r\n RESERVED not a keyword\r\n");
    std::string many;
    for (int i = 1; i <= 32; ++i) many += "F" + std::to_string(i) + ", ";
    struct Case {
        std::string list;
        std::vector<std::string> lines;
    } cases[] = {
        {"TWENTYONE_CHARACTERS_", {"", "#FUSES TWENTYONE_CHARACTERS_ \t//One", ""}},
        {"TWENTYTWO_CHARACTERS__", {"", "#FUSES TWENTYTWO_CHARACTERS__\t//Two", ""}},
        {"NOWDT, DOUBLE",
         {"", "#FUSES NOWDT                 ", "#FUSES DOUBLE                \t//first",
          "\t//second", ""}},
        {"RESERVED", {"", "#FUSES RESERVED              \t//Reserved", ""}},
        {"NOWDT, ", {"", "#FUSES NOWDT                 ", ""}},  // no fuses of the frame
    };
    for (const auto& c : cases) EXPECT_EQ(Lines(FuseLines(c.list)), c.lines) << c.list;
    const auto lines = Lines(FuseLines(many + "LAST"));
    ASSERT_EQ(lines.size(), 35u) << "every fuse gets its line";
    EXPECT_EQ(lines[33], "#FUSES LAST                  ");

    fs::remove(base.Compiler() / "fuses.txt");
    EXPECT_THROW(FuseLines("NOWDT"), EWizardFileError);
}

TEST_F(PicWizard, TheTimerTimesFollowTheClockAndTheChoices) {
    TPicWizard w;
    Select(w, "PIC16F877A");
    TTimersPage& t = w.timers;
    t.t0resbox.itemIndex = 1;
    ShowPage(w, Page("Timers"));
    EXPECT_EQ(t.t0resbox.items[1], ".4 us");
    EXPECT_EQ(t.t0resbox.items[8], "51.2 us");
    EXPECT_EQ(t.overflow0.caption, "102 us");
    EXPECT_FALSE(t.frequency0.enabled);
    EXPECT_FALSE(t.np_rtcc8bit.enabled);
    EXPECT_TRUE(t.timer1.enabled);
    EXPECT_TRUE(t.timer2.enabled);

    // An external timer 0 clock past 32-bit arithmetic.
    t.t0srcbox.itemIndex = 1;
    t.t0resbox.itemIndex = 0;
    update_timers_page(w);
    EXPECT_TRUE(t.frequency0.enabled);
    t.frequency0.value = 99999999;
    update_timers_page(w);
    EXPECT_EQ(t.overflow0.caption, "2.5 us");

    // Timer 2 at 4 MHz.
    w.general.np_clock.value = 4000000;
    t.t2enabled.checked = true;
    t.t2p.value = 255;
    t.t2i.value = 1;
    update_timers_page(w);
    EXPECT_EQ(t.t2ptime.caption, "256 us");
    EXPECT_EQ(t.t2itime.caption, "256 us");
    EXPECT_EQ(t.t2resolution.items, (std::vector<std::string>{"1.0 us", "4.0 us", "16.0 us"}));
    t.t2i.value = 16;
    t.t2resolution.itemIndex = 2;
    t2pChange(w);
    EXPECT_EQ(t.t2ptime.caption, "4.0 ms");
    EXPECT_EQ(t.t2itime.caption, "65.5 ms");
    t.t2enabled.checked = false;
    update_timers_page(w);
    EXPECT_FALSE(t.t2p.enabled);

    // Timer 1's controls by its mode.
    struct Mode {
        int mode;
        bool res, freq, clockOut, sync;
    } modes[] = {{0, false, false, false, false},
                 {1, true, false, false, false},
                 {2, true, true, true, true},
                 {1, true, false, false, false}};
    t.t1clockout.checked = true;
    for (const auto& m : modes) {
        t.t1mode.itemIndex = m.mode;
        update_timers_page(w);
        EXPECT_EQ(t.t1res.enabled, m.res) << m.mode;
        EXPECT_EQ(t.frequency1.enabled, m.freq) << m.mode;
        EXPECT_EQ(t.t1clockout.enabled, m.clockOut) << m.mode;
        EXPECT_EQ(t.t1sync.enabled, m.sync) << m.mode;
    }
    EXPECT_FALSE(t.t1clockout.checked) << "internal clears the crystal output";
    EXPECT_EQ(t.frequency1.value, 1000000);
    EXPECT_EQ(t.t1int[0].caption, "65.5 ms");
    EXPECT_EQ(t.t1res.items[3], "8.0 us");

    // A clock OK refuses gives the timers counting it no time, at either
    // bound; one within them does.
    t.t0srcbox.itemIndex = 0;
    t.t1mode.itemIndex = 1;
    for (const auto& [hz, shown] :
         {std::pair<int64_t, bool>{0, false}, {100000000, false}, {99999999, true}, {1, true}}) {
        w.general.np_clock.value = hz;
        t.t2enabled.checked = true;
        update_timers_page(w);
        const std::string what = std::to_string(hz) + " Hz";
        for (const std::string& time :
             {t.t0resbox.items[0], t.overflow0.caption, t.t1res.items[0], t.t1int[0].caption,
              t.t2resolution.items[0], t.t2ptime.caption, t.t2itime.caption})
            EXPECT_EQ(time.empty(), !shown) << what << ": " << time;
        ShowPage(w, Page("Other"));
        w.other.ccpx.itemIndex = 0;
        w.other.ccp1mode.itemIndex = 1;
        update_other_page(w);
        EXPECT_EQ(w.other.ccp1l3.caption.find("no time") != std::string::npos, !shown)
            << what << ": " << w.other.ccp1l3.caption;
    }
    w.general.np_clock.value = 4000000;

    // A PIC18 counts 16 bits unless told 8, and its timer 0 can be off.
    Select(w, "PIC18F4520");
    w.general.np_clock.value = 20000000;
    t.t0srcbox.itemIndex = 0;
    t.t0resbox.itemIndex = 1;
    update_timers_page(w);
    EXPECT_EQ(t.overflow0.caption, "26.2 ms");
    t.np_rtcc8bit.checked = true;
    update_timers_page(w);
    EXPECT_EQ(t.overflow0.caption, "102 us");
    t.np_rtccoff.checked = true;
    update_timers_page(w);
    EXPECT_FALSE(t.t0srcbox.enabled);
    EXPECT_FALSE(t.np_rtcc8bit.enabled);
    EXPECT_TRUE(t.t0resbox.enabled == false);
    // Back on a 14-bit part the source can be chosen again.
    Select(w, "PIC16F877A");
    update_timers_page(w);
    EXPECT_TRUE(t.t0srcbox.enabled);
}

TEST_F(PicWizard, TheWatchdogAndTimer0LineByFamily) {
    TPicWizard w;
    struct Case {
        const char* device;
        bool notUsed, off, bits8;
        int reset, source, res;
        const char* code;
    } cases[] = {
        {"PIC16F877A", false, false, false, 0, 0, 3,
         "   setup_timer_0(RTCC_INTERNAL);setup_wdt(WDT_18MS);\r\n"},
        {"PIC16F877A", false, false, false, 7, 2, 3,
         "   setup_timer_0(RTCC_EXT_H_TO_L);setup_wdt(WDT_2304MS);\r\n"},
        {"PIC16F877A", true, false, false, 5, 1, 0,
         "   setup_timer_0(RTCC_EXT_L_TO_H|RTCC_DIV_1);\r\n"},
        {"PIC10F200", true, true, true, 0, 0, 8,
         "   setup_timer_0(RTCC_INTERNAL|RTCC_DIV_256);\r\n"},
        {"PIC18F4520", true, false, false, 0, 0, 0,
         "   setup_wdt(WDT_OFF);\r\n   setup_timer_0(RTCC_INTERNAL);\r\n"},
        {"PIC18F4520", false, false, true, 3, 1, 2,
         "   setup_wdt(WDT_ON);\r\n   setup_timer_0(RTCC_EXT_L_TO_H|RTCC_DIV_4|RTCC_8_bit);\r\n"},
        {"PIC18F4520", false, true, true, 3, 1, 2,
         "   setup_wdt(WDT_ON);\r\n   setup_timer_0(RTCC_OFF);\r\n"},
    };
    for (const auto& c : cases) {
        Select(w, c.device);
        TTimersPage& t = w.timers;
        t.nowdt.checked = c.notUsed;
        t.np_rtccoff.checked = c.off;
        t.np_rtcc8bit.checked = c.bits8;
        t.wdtsbox.itemIndex = c.reset;
        t.t0srcbox.itemIndex = c.source;
        t.t0resbox.itemIndex = c.res;
        // Timers 1 and 2 are off until the page has been shown.
        t.timer1.enabled = t.timer2.enabled = false;
        EXPECT_EQ(TimersPageCode(w, 3), c.code) << c.device;
        EXPECT_EQ(TimersPageCode(w, 1) + TimersPageCode(w, 2), "");
    }
}

TEST_F(PicWizard, TimerOneTwoThreeAndFourLines) {
    TPicWizard w;
    Select(w, "PIC18F4520");
    ShowPage(w, Page("Timers"));
    TTimersPage& t = w.timers;
    const auto lines = [&] {
        auto all = Lines(TimersPageCode(w, 3));
        return std::vector<std::string>(all.begin() + 2, all.end());
    };
    EXPECT_EQ(lines(), (std::vector<std::string>{"   setup_timer_1(T1_DISABLED);",
                                                 "   setup_timer_2(T2_DISABLED,0,1);"}));
    t.t1mode.itemIndex = 2;
    t.t1res.itemIndex = 2;
    t.t1clockout.checked = t.t1sync.checked = true;
    t.t2enabled.checked = true;
    t.t2resolution.itemIndex = 1;
    t.t2p.value = 249;
    t.t2i.value = 10;
    update_timers_page(w);
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "   setup_timer_1(T1_EXTERNAL|T1_DIV_BY_4|T1_CLK_OUT|T1_EXTERNAL_SYNC);",
                           "   setup_timer_2(T2_DIV_BY_4,249,10);"}));

    TFerixTimersPage& f = w.ferixTimers;
    ShowPage(w, Page("FerixTimers"));
    EXPECT_FALSE(f.timer4box.visible) << "the PIC18F4520 has no timer 4";
    EXPECT_EQ(FerixTimersPageCode(w, 3), "   setup_timer_3(T3_DISABLED|T3_DIV_BY_1);\r\n");
    EXPECT_FALSE(f.t3_res.enabled);
    f.t3_mode.itemIndex = 3;
    f.t3_res.itemIndex = 3;
    update_ferixtimers_page(w);
    EXPECT_TRUE(f.frequency3.enabled);
    EXPECT_EQ(f.t3_res.items[3], "1.6 us");
    EXPECT_EQ(f.t3int[0].caption, "13.1 ms");
    EXPECT_EQ(FerixTimersPageCode(w, 3), "   setup_timer_3(T3_EXTERNAL_SYNC|T3_DIV_BY_8);\r\n");

    // Timer 4 where the record has one.
    w.record.SetTimer4(1);
    update_ferixtimers_page(w);
    EXPECT_TRUE(f.timer4box.visible);
    f.t4enabled.checked = true;
    f.t4resolution.itemIndex = 2;
    f.t4p.value = 99;
    f.t4i.value = 4;
    update_ferixtimers_page(w);
    EXPECT_EQ(f.t4ptime.caption, "320 us");
    EXPECT_EQ(Lines(FerixTimersPageCode(w, 3))[1], "   setup_timer_4(T4_DIV_BY_16,99,4);");
    f.t4enabled.checked = false;
    EXPECT_EQ(Lines(FerixTimersPageCode(w, 3))[1], "   setup_timer_4(T4_DISABLED,0,1);");

    // Other families write no PIC18 timers.
    Select(w, "PIC16F877A");
    update_ferixtimers_page(w);
    EXPECT_FALSE(f.timer3.enabled);
    EXPECT_FALSE(f.timer4box.visible);
    EXPECT_EQ(FerixTimersPageCode(w, 3), "");
}

// The names typed on the I/O Pins page stay when the page is shown again,
// as they do when the code is made.
TEST_F(PicWizard, PinNamesBecomeDefinesAndShowingThePageAgainKeepsThem) {
    TPicWizard w;
    Select(w, "PIC16F877A");
    const int pins = Page("I/O Pins");
    ShowPage(w, pins);
    w.pins.Find("B0")->identifiers = "LED,BUTTON";
    w.pins.Find("B1")->identifiers = "PIN_B1, MOTOR ,,\"text\",(USE),PIN_B12";
    w.pins.Find("B2")->identifiers = "PIN_B2,LAMP";
    const std::string defines =
        "#define LED   PIN_B0\r\n#define BUTTON   PIN_B0\r\n"
        "#define MOTOR   PIN_B1\r\n#define PIN_B12   PIN_B1\r\n#define LAMP   PIN_B2\r\n";
    EXPECT_EQ(IoPinsPageCode(w, 1), defines);
    EXPECT_EQ(IoPinsPageCode(w, 2), "");
    ShowPage(w, Page("Timers"));
    ShowPage(w, pins);
    EXPECT_EQ(w.pins.Find("B0")->identifiers, "LED,BUTTON");
    EXPECT_EQ(w.pins.Find("B2")->identifiers, "PIN_B2,LAMP");
    EXPECT_EQ(IoPinsPageCode(w, 1), defines);
    PrepareCode(w);
    EXPECT_NE(HeaderFileText(w).find("#define LAMP   PIN_B2\r\n"), std::string::npos);

    // A stream's line names its pins as the I/O Pins page names them when
    // OK writes it, whether or not the Communications page shows it: a
    // name given to RS232#1's receive pin, or taken back, while RS232#2 is
    // shown.
    struct {
        const char* before;
        const char* after;
        const char* line;
    } renamed[] = {
        {"PIN_C7", "RXD", "rcv=RXD,"},
        {"RXD", "PIN_C7", "rcv=PIN_C7,"},
    };
    for (const auto& r : renamed) {
        TPicWizard s;
        Select(s, "PIC16F877A");
        ShowPage(s, pins);
        s.pins.Find("C7")->identifiers = r.before;
        ShowPage(s, Page("Communications"));
        s.communications.np_rs232x.itemIndex = 1;
        np_rs232xChange(s);
        ShowPage(s, pins);
        s.pins.Find("C7")->identifiers = r.after;
        PrepareCode(s);
        EXPECT_EQ(TypedFieldsError(s), "") << r.after;
        // RS232#2 took the page's choices: the same pins.
        int streams = 0;
        for (const std::string& line : Lines(HeaderFileText(s)))
            if (line.rfind("#use rs232(", 0) == 0) {
                ++streams;
                EXPECT_NE(line.find(r.line), std::string::npos) << r.after << ": " << line;
            }
        EXPECT_EQ(streams, 2) << r.after;
    }

    // The pull-ups of port B, or of port A on a part without one.
    struct Case {
        const char* device;
        const char* caption;
        const char* code;
    } cases[] = {
        {"PIC16F877A", "Enable Pullups on port B", "   port_b_pullups(TRUE);\r\n"},
        {"PIC12F675", "Enable Pullups on port A", "   port_a_pullups(TRUE);\r\n"},
    };
    for (const auto& c : cases) {
        Select(w, c.device);
        w.ioPins.pullups.checked = false;
        ShowPage(w, pins);
        EXPECT_EQ(w.ioPins.pullups.caption, c.caption);
        EXPECT_EQ(IoPinsPageCode(w, 3), "");
        w.ioPins.pullups.checked = true;
        EXPECT_EQ(IoPinsPageCode(w, 3), c.code);
    }
    Select(w, "PIC10F200");
    ShowPage(w, pins);
    EXPECT_FALSE(w.ioPins.pullups.checked) << "a 12-bit part starts without them";
}

TEST_F(PicWizard, ThePinsShowWhatTheTimersAndDriversTookInOrder) {
    TPicWizard w;
    Select(w, "PIC16F877A");
    // As clicks on the Timers page set them.
    w.timers.t0srcbox.itemIndex = 2;
    w.timers.t1mode.itemIndex = 2;
    update_timers_page(w);
    w.timers.t1clockout.checked = true;
    update_timers_page(w);
    Check(w.driversPage.driverlist, "Status LEDs, on any two free pins");
    Check(w.driversPage.driverlist, "Serial EEPROM on the I2C bus");
    Check(w.driversPage.driverlist, "Character LCD, 4-bit bus on port D");
    // The comparators comparing A0 to A3 (A0_A3_A1_A2), as the Other page's
    // arrows set them.
    w.other.comparatorMode = 2;
    ShowComparatorLabels(w);
    ShowPage(w, Page("I/O Pins"));
    EXPECT_EQ(w.pins.Find("A4")->identifiers, "PIN_A4,(Timer0)");
    EXPECT_EQ(w.pins.Find("C0")->identifiers, "PIN_C0,(Timer1)");
    EXPECT_EQ(w.pins.Find("C1")->identifiers, "PIN_C1,(Timer1)");
    EXPECT_EQ(w.pins.Find("C4")->identifiers, "PIN_C4,EEPROM_SDA");
    EXPECT_EQ(w.pins.Find("C3")->identifiers, "PIN_C3,EEPROM_SCL");
    EXPECT_EQ(w.pins.Find("D0")->identifiers, "PIN_D0,LCD_E");
    // The comparators' inputs (A0 to A3 on this part) are taken before the
    // drivers look for free pins, whether or not the Other page was shown.
    EXPECT_EQ(w.pins.Find("A0")->identifiers, "PIN_A0,(Comp1+)");
    EXPECT_EQ(w.pins.Find("A5")->identifiers, "PIN_A5,LED_RED");
    EXPECT_EQ(w.pins.Find("B0")->identifiers, "PIN_B0,LED_GREEN");
    EXPECT_EQ(DriversPageCode(w, 1), "");
    EXPECT_EQ(DriversPageCode(w, 2),
              "#include <hd44780.c>\r\n#include <eeprom_i2c.c>\r\n#include <status_leds.c>\r\n");
    EXPECT_EQ(DriversPageCode(w, 3), "   lcd_init();\r\n   eeprom_init();\r\n   leds_init();\r\n");
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();

    // An analog driver on a part whose pins are all digital: it is told,
    // and gets no pin.
    Check(w.driversPage.driverlist, "Potentiometer, on any free analog pin");
    ShowPage(w, Page("I/O Pins"));
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "Can not allocate all pins");
    EXPECT_EQ(w.pins.Find("A0")->identifiers, "PIN_A0,(Comp1+)");
    ASSERT_EQ(w.pins.shortfalls.size(), 1u);
    EXPECT_EQ(w.pins.shortfalls[0].reason, "no free analog pin is left for POT_IN");
    // Shown again, the page says it no more.
    ShowPage(w, Page("I/O Pins"));
    EXPECT_EQ(ui.History().size(), 1u);
}

// Every part the wizard offers, as its data sheet has it: the port pin its
// reset input MCLR shares, its low-voltage programming input PGM, the
// in-circuit debugger's PGC and PGD, and the pins it can only read. As a
// part starts (MCLR and LVP on, DEBUG off, as erased) the reset and
// programming inputs take their pins; NOMCLR, NOLVP and DEBUG free those
// and give the debugger its own, as debugging in circuit does with DEBUG
// off.
TEST_F(PicWizard, EachPartMarksThePinsItsFusesTakeAndKnowsThoseItOnlyReads) {
    const auto marks = [](const TPicWizard& w) { return Marked(w, {"MCLR", "PGM", "PGC", "PGD"}); };
    const auto readOnly = [](const TPicWizard& w) {
        std::string text;
        for (const TPin& pin : w.pins.pins)
            if (!pin.inputOnly.empty()) text += (text.empty() ? "" : " ") + pin.name;
        return text;
    };
    struct Sheet {
        const char* started;    // marked as the part starts
        const char* chosen;     // marked with NOMCLR, NOLVP and DEBUG
        const char* inputOnly;  // the pins it can only read
    };
    const std::map<std::string, Sheet> sheets = {
        {"PIC10F200", {"A3(MCLR)", "", "A3"}},
        {"PIC12F675", {"A3(MCLR)", "", "A3"}},
        {"PIC12F629", {"A3(MCLR)", "", "A3"}},
        {"PIC16F630", {"A3(MCLR)", "", "A3"}},
        {"PIC16F676", {"A3(MCLR)", "", "A3"}},
        {"PIC16C74", {"", "", ""}},
        {"PIC16F84A", {"", "", ""}},
        {"PIC16F628A", {"A5(MCLR) B4(PGM)", "", "A5"}},
        {"PIC16F877A", {"B3(PGM)", "B6(PGC) B7(PGD)", ""}},
        {"PIC16F887", {"B3(PGM) E3(MCLR)", "B6(PGC) B7(PGD)", "E3"}},
        // LVP enters through MCLR: no PGM pin.
        {"PIC16F1937", {"E3(MCLR)", "B6(PGC) B7(PGD)", "E3"}},
        {"PIC18F452", {"B5(PGM)", "B6(PGC) B7(PGD)", ""}},
        {"PIC18F4520", {"B5(PGM) E3(MCLR)", "B6(PGC) B7(PGD)", "E3"}},
        // RC4 and RC5 are the USB module's D- and D+.
        {"PIC18F4550", {"B5(PGM) E3(MCLR)", "B6(PGC) B7(PGD)", "C4 C5 E3"}},
        {"PIC18F6720", {"B5(PGM)", "B6(PGC) B7(PGD)", ""}},
        // Their MCLR has a pin of its own, and the wizard writes them no
        // fuses.
        {"DSPIC30F2010", {"", "", ""}},
        {"DSPIC33FJ128GP7", {"", "", ""}},
        {"PIC24FJ64GA002", {"", "", ""}},
    };
    for (const std::string& device : TPicWizard().general.NP_DEVICE.items) {
        const auto sheet = sheets.find(device);
        ASSERT_NE(sheet, sheets.end()) << device << " is offered: its pins are to be checked";
        TPicWizard w;
        Select(w, device);
        ShowPage(w, Page("I/O Pins"));
        EXPECT_EQ(marks(w), sheet->second.started) << device;
        EXPECT_EQ(readOnly(w), sheet->second.inputOnly) << device;
        const auto& names = w.general.OtherFusesFrame1.Names;
        for (const char* fuse : {"NOMCLR", "NOLVP", "DEBUG"})
            if (std::find(names.begin(), names.end(), fuse) != names.end()) ChooseFuse(w, fuse);
        ShowPage(w, Page("I/O Pins"));
        EXPECT_EQ(marks(w), sheet->second.chosen) << device << " NOMCLR NOLVP DEBUG";
        EXPECT_EQ(readOnly(w), sheet->second.inputOnly) << device << " whatever the fuses";
        // Debugged in circuit the debugger has its pins as with DEBUG, on
        // every part that offers it.
        if (std::find(names.begin(), names.end(), "NODEBUG") != names.end())
            ChooseFuse(w, "NODEBUG");
        w.general.enableicd.checked = true;
        ShowPage(w, Page("I/O Pins"));
        EXPECT_EQ(marks(w), sheet->second.chosen) << device << " NOMCLR NOLVP, ICD ticked";
    }
    // LVP holds the PIC16F1937's MCLR whatever NOMCLR says.
    TPicWizard w;
    Select(w, "PIC16F1937");
    ChooseFuse(w, "NOMCLR");
    ShowPage(w, Page("I/O Pins"));
    EXPECT_EQ(marks(w), "E3(MCLR)");
    // The SX parts have MCLR, the oscillator and the RTCC on pins of their
    // own, no PGM pin, and read no pin only.
    for (const char* sx : {"SX28AC", "SX52BD"}) {
        const TPartPins* part = FindPartPins(sx);
        ASSERT_NE(part, nullptr) << sx;
        EXPECT_EQ(ResetPin(part, ""), "") << sx;
        EXPECT_EQ(ProgrammingPin(part, ""), "") << sx;
        EXPECT_TRUE(DebuggerPins(part, "DEBUG").empty()) << sx;
        EXPECT_TRUE(InputOnlyPins(part).empty()) << sx;
    }
}

// Every part the wizard offers, its timers counting their clock inputs
// (timer 1 with its crystal) and each CCP module in PWM: the pins marked are
// those of its data sheet, CCP2's where its fuse puts it, the enhanced
// module's bridge outputs too; a part without such pins marks none.
TEST_F(PicWizard, EachPartMarksTheTimerAndCcpPinsOfItsDataSheet) {
    const std::map<std::string, std::string> sheets = {
        {"PIC10F200", "A2(Timer0)"},
        {"PIC12F675", "A2(Timer0) A4(Timer1) A5(Timer1)"},
        {"PIC12F629", "A2(Timer0) A4(Timer1) A5(Timer1)"},
        {"PIC16F630", "A2(Timer0) A4(Timer1) A5(Timer1)"},
        {"PIC16F676", "A2(Timer0) A4(Timer1) A5(Timer1)"},
        {"PIC16C74", "A4(Timer0) C0(Timer1) C1(Timer1)(PWM2) C2(PWM1)"},
        {"PIC16F84A", "A4(Timer0)"},
        {"PIC16F628A", "A4(Timer0) B3(PWM1) B6(Timer1) B7(Timer1)"},
        {"PIC16F877A", "A4(Timer0) C0(Timer1) C1(Timer1)(PWM2) C2(PWM1)"},
        {"PIC16F887", "A4(Timer0) C0(Timer1) C1(Timer1)(PWM2) C2(PWM1)"},
        {"PIC16F1937",
         "A4(Timer0) C0(Timer1) C1(Timer1)(PWM2) C2(PWM1) D1(PWM4) E0(PWM3) E2(PWM5)"},
        {"PIC18F452", "A4(Timer0) C0(Timer1)(Timer3) C1(Timer1)(PWM2) C2(PWM1)"},
        {"PIC18F4520",
         "A4(Timer0) C0(Timer1)(Timer3) C1(Timer1)(PWM2) C2(PWM1) D5(BRIDGE1) D6(BRIDGE1) "
         "D7(BRIDGE1)"},
        {"PIC18F4550",
         "A4(Timer0) C0(Timer1)(Timer3) C1(Timer1)(PWM2) C2(PWM1) D5(BRIDGE1) D6(BRIDGE1) "
         "D7(BRIDGE1)"},
        {"PIC18F6720",
         "A4(Timer0) C0(Timer1)(Timer3) C1(Timer1)(PWM2) C2(PWM1) G0(PWM3) G3(PWM4) G4(PWM5)"},
        // Timer 1's pins (RC13, RC14) lie outside the ports the wizard
        // lists for these.
        {"DSPIC30F2010", ""},
        {"DSPIC33FJ128GP7", ""},
        {"PIC24FJ64GA002", "A4(Timer1) B4(Timer1)"},
    };
    const auto marks = [](const TPicWizard& w) {
        std::string text;
        for (const TPin& pin : w.pins.pins) {
            std::string own;
            for (const char* usage :
                 {"Timer0", "Timer1", "Timer3", "PWM1", "PWM2", "PWM3", "PWM4", "PWM5", "BRIDGE1"})
                if (("," + pin.identifiers + ",").find(",(" + std::string(usage) + "),") !=
                    std::string::npos)
                    own += "(" + std::string(usage) + ")";
            if (!own.empty()) text += (text.empty() ? "" : " ") + pin.name + own;
        }
        return text;
    };
    const auto everything = [](TPicWizard& w) {
        ShowPage(w, Page("Timers"));
        w.timers.t0srcbox.itemIndex = 1;
        w.timers.t1mode.itemIndex = 2;
        update_timers_page(w);
        w.timers.t1clockout.checked = true;
        update_timers_page(w);
        ShowPage(w, Page("FerixTimers"));
        w.ferixTimers.t3_mode.itemIndex = 2;
        update_ferixtimers_page(w);
        ShowPage(w, Page("Other"));
        for (size_t n = 0; n < w.other.ccpx.items.size(); ++n) {
            w.other.ccpx.itemIndex = int(n);
            w.other.ccp1mode.itemIndex = 3;
            update_other_page(w);
        }
        ShowPage(w, Page("I/O Pins"));
    };
    const std::vector<std::string> offered = TPicWizard().general.NP_DEVICE.items;
    for (const std::string& device : offered) {
        const auto sheet = sheets.find(device);
        ASSERT_NE(sheet, sheets.end()) << device << " is offered: its pins are to be checked here";
        EXPECT_NE(FindPartPins(device), nullptr) << device;
        TPicWizard w;
        Select(w, device);
        everything(w);
        EXPECT_EQ(marks(w), sheet->second) << device;
    }
    // CCP2 follows the fuse that moves it.
    TPicWizard w;
    Select(w, "PIC18F6720");
    ASSERT_TRUE(w.general.OtherFusesFrame1.SelectFuse("CCP2E7"));
    everything(w);
    EXPECT_EQ(marks(w),
              "A4(Timer0) C0(Timer1)(Timer3) C1(Timer1) C2(PWM1) E7(PWM2) G0(PWM3) G3(PWM4) "
              "G4(PWM5)");
    ShowPage(w, Page("Other"));
    w.other.ccpx.itemIndex = 1;
    w.other.ccp1mode.itemIndex = 1;
    update_other_page(w);
    EXPECT_EQ(w.other.ccp1l1.caption, "After 1 Rising edge on E7,  the timer 1");
    // Timers that count no pin, and a part the wizards do not list, take
    // none.
    TPicWizard unlisted;
    Select(unlisted, "PIC16F877A");
    ShowPage(unlisted, Page("I/O Pins"));
    EXPECT_EQ(marks(unlisted), "");
    unlisted.record.SetName("PIC16F876A");
    everything(unlisted);
    EXPECT_EQ(marks(unlisted), "");
    ShowPage(unlisted, Page("Other"));
    unlisted.other.ccpx.itemIndex = 0;
    unlisted.other.ccp1mode.itemIndex = 2;
    update_other_page(unlisted);
    EXPECT_EQ(unlisted.other.ccp1l2.caption, "Interrupt and Clear Pin CCP1");
}

// A driver's free pins are none a page holds: the status LEDs pass the
// PIC18F4520's RA5 while the voltage detector measures it ("External"),
// and take it at a limit of the detector's own. A team's own drivers.dat
// asking a fixed output on a pin the part can only read is refused, naming
// the driver and how to get on; the same pin asked as an input is given.
TEST_F(PicWizard, ADriverTakesNoPinAPageHoldsAndATeamsCatalogueMeetsTheSameRules) {
    TPicWizard w;
    Select(w, "PIC18F4520");
    // A0 to A3 the A/D converter's, A4 timer 0's, A6 and A7 the crystal's.
    ShowPage(w, Page("Analog"));
    const auto& names = w.analog.pinNames;
    w.analog.adc_pinsrb.itemIndex =
        int(std::find(names.begin(), names.end(), "AN0_TO_AN3") - names.begin());
    ShowPage(w, Page("Timers"));
    w.timers.t0srcbox.itemIndex = 1;
    update_timers_page(w);
    ShowPage(w, Page("High/Low Voltage"));
    w.voltage.hlvd_enable.checked = true;
    update_hldv_page(w);
    Check(w.driversPage.driverlist, "Status LEDs, on any two free pins");
    ShowPage(w, Page("I/O Pins"));
    EXPECT_EQ(w.pins.Find("A5")->identifiers, "PIN_A5,(LVDIN)");
    EXPECT_EQ(w.pins.Find("B0")->identifiers, "PIN_B0,LED_RED");
    EXPECT_EQ(w.pins.Find("B1")->identifiers, "PIN_B1,LED_GREEN");
    PrepareCode(w);
    EXPECT_EQ(TypedFieldsError(w), "");
    EXPECT_NE(MainFileText(w, "x.h").find("   setup_low_volt_detect(LVD_LVDIN|LVD_TRIGGER_ABOVE);"),
              std::string::npos);
    w.voltage.hlvd_volt.itemIndex = 1;  // 4.5 V
    ShowPage(w, Page("I/O Pins"));
    EXPECT_EQ(w.pins.Find("A5")->identifiers, "PIN_A5,LED_RED");
    EXPECT_EQ(w.pins.Find("B0")->identifiers, "PIN_B0,LED_GREEN");
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();

    // drivers.dat as a team writes its own: a relay driven on GP3, a sensor
    // read there.
    struct {
        const char* line;
        std::string refused;
        const char* written;
    } cases[] = {
        {"relay.c|relay_init();|Relay on GP3|1A3RELAY",
         "Relay on GP3: pin A3 is an input only on this part (it shares the reset input MCLR); "
         "leave the driver relay.c out on the Drivers page.",
         nullptr},
        {"sense.c|sense_init();|Sensor on GP3|0A3SENSE", "", "#define SENSE   PIN_A3"},
    };
    for (const auto& c : cases) {
        TPicWizard tiny;
        Select(tiny, "PIC12F675");
        ChooseFuse(tiny, "NOMCLR");
        tiny.drivers = ReadDrivers({c.line});
        FillDriverList(tiny.drivers, tiny.driversPage.driverlist);
        tiny.driversPage.driverlist.checked[0] = true;
        PrepareCode(tiny);
        EXPECT_EQ(TypedFieldsError(tiny), c.refused) << c.line;
        if (c.refused.empty()) {
            EXPECT_NE(HeaderFileText(tiny).find(c.written), std::string::npos) << c.line;
        } else {
            EXPECT_EQ(WizardPages()[size_t(tiny.shownPage)].caption, std::string("Drivers"));
        }
    }
}

// The potentiometer reads an A/D input of the project's own A/D setup, on
// every part offered. The defaults make no pin analog: OK says so and opens
// the Analog page; there the first choice that makes a free pin analog (the
// PIC12F675's GP0 receives) gives it one, which the written
// setup_adc_ports call makes analog, and the project compiles. A part
// without an A/D converter the wizard sets up is told to leave it out.
TEST_F(PicWizard, ThePotentiometerReadsAPinTheAnalogPageMakesAnalog) {
    // No A/D converter on their data sheets; the 16-bit parts' the wizard
    // does not set up.
    const std::set<std::string> withoutAdc = {"PIC10F200",       "PIC12F629",     "PIC16F630",
                                              "PIC16F84A",       "PIC16F628A",    "DSPIC30F2010",
                                              "DSPIC33FJ128GP7", "PIC24FJ64GA002"};
    std::vector<wizardtest::TCProject> projects;
    int given = 0;
    for (const std::string& device : TPicWizard().general.NP_DEVICE.items) {
        TPicWizard w;
        Select(w, device);
        Check(w.driversPage.driverlist, "Potentiometer, on any free analog pin");
        // What OK says, which it says alone.
        const auto ok = [&w] {
            const TQuietPins quiet(w.pins);
            PrepareCode(w);
            return TypedFieldsError(w);
        };
        if (withoutAdc.count(device) != 0) {
            EXPECT_EQ(ok(),
                      "Potentiometer, on any free analog pin: the part has no A/D input the "
                      "wizard sets up to read POT_IN with; leave the driver analog_in.c out.")
                << device;
            EXPECT_EQ(WizardPages()[size_t(w.shownPage)].caption, std::string("Drivers"));
            continue;
        }
        // The clock the Analog page starts with, a converter that runs.
        TAnalogPage& a = w.analog;
        ASSERT_GE(a.adcclock.itemIndex, 0) << device;
        const std::string clock = a.clockNames[size_t(a.adcclock.itemIndex)];
        EXPECT_NE(clock, "ADC_OFF") << device;
        EXPECT_EQ(ok(), kPotRefused) << device;
        EXPECT_EQ(WizardPages()[size_t(w.shownPage)].caption, std::string("Analog")) << device;
        const size_t choices = a.checkBoxCount > 0 ? size_t(a.checkBoxCount) : a.pinNames.size();
        for (size_t n = 0; n < choices; ++n) {
            if (a.checkBoxCount > 0) {
                for (size_t k = 0; k < choices; ++k) a.checkBoxes[k].checked = k == n;
            } else {
                if (a.pinNames[n] == "NO_ANALOGS") continue;
                a.adc_pinsrb.itemIndex = int(n);
            }
            if (ok().empty()) break;
        }
        ASSERT_EQ(ok(), "") << device;
        ++given;
        const std::string header = HeaderFileText(w), main = MainFileText(w, "x.h");
        const size_t at = header.find("#define POT_IN   PIN_");
        ASSERT_NE(at, std::string::npos) << device << header;
        const std::string pin = header.substr(at + 21, header.find('\r', at) - at - 21);
        std::set<std::string> inputs, references;
        for (const std::string& line : Lines(main))
            if (line.find("setup_adc_ports(") != std::string::npos)
                wizardtest::AnalogPorts(*wizardtest::DataSheetOf(device), line, inputs, references);
        EXPECT_EQ(inputs.count(pin), 1u) << device << ": POT_IN on " << pin << "\n" << main;
        // The refused OK left the clock as the user chose it: the converter
        // runs.
        EXPECT_NE(main.find("   setup_adc(" + clock), std::string::npos) << device << "\n" << main;
        wizardtest::TCProject p{device, header, main, {}};
        TCodeNames names;
        AddGeneratorNames(w, names);
        p.constants = wizardtest::DeviceHeaderNames(names);
        for (const TPin& each : w.pins.pins) p.constants.push_back("PIN_" + each.name);
        projects.push_back(std::move(p));
    }
    EXPECT_GE(given, 10);
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
    bool noCompiler = false;
    EXPECT_EQ(wizardtest::CompileAll(projects, base.Dir() / "gcc", noCompiler), "");
    if (noCompiler) GTEST_SKIP() << "no gcc to compile with";
}

// Every part the wizard offers, its pins as the wizard's table has them
// against the data sheets' (datasheetpins.h, written apart), and what its
// pages take with each choice: the A/D inputs and references of every
// Analog Pins choice (read off the choice's constant), the comparators'
// inputs and outputs in every mode (read off the mode's name), the
// reference's output, the voltage detector's input, the synchronous serial
// port's pins. A wrong row of either table shows here.
TEST_F(PicWizard, EveryPartsPinsAreItsDataSheets) {
    const auto marked = [](const TPicWizard& w, const std::string& usage) {
        std::set<std::string> pins;
        for (const TPin& pin : w.pins.pins)
            if (("," + pin.identifiers + ",").find(",(" + usage + "),") != std::string::npos)
                pins.insert(pin.name);
        return pins;
    };
    const auto set = [](std::initializer_list<std::string> pins) {
        std::set<std::string> s;
        for (const std::string& p : pins)
            if (!p.empty()) s.insert(p);
        return s;
    };
    for (const std::string& device : TPicWizard().general.NP_DEVICE.items) {
        const wizardtest::TDataSheetPins* sheet = wizardtest::DataSheetOf(device);
        ASSERT_NE(sheet, nullptr) << device << " is offered: its data sheet's pins belong here";
        const TPartPins* part = FindPartPins(device);
        ASSERT_NE(part, nullptr) << device;
        EXPECT_EQ(part->t0, sheet->t0cki) << device;
        EXPECT_EQ(part->t1, sheet->t1osoCki) << device;
        EXPECT_EQ(part->t1osc, sheet->t1osi) << device;
        EXPECT_EQ(part->t3, sheet->t3cki) << device;
        for (size_t n = 0; n < 5; ++n) EXPECT_EQ(part->ccp[n], sheet->ccp[n]) << device << n;
        EXPECT_EQ(part->ccp2Fuse, sheet->ccp2Fuse) << device;
        EXPECT_EQ(part->ccp2FusePin, sheet->ccp2Moved) << device;
        for (size_t n = 0; n < 3; ++n) EXPECT_EQ(part->bridge[n], sheet->bridge[n]) << device;
        EXPECT_EQ(part->shutdown, sheet->flt0) << device;
        EXPECT_EQ(part->osc1, sheet->osc1) << device;
        EXPECT_EQ(part->osc2, sheet->osc2) << device;
        EXPECT_EQ(part->mclr, sheet->mclr) << device;
        EXPECT_EQ(part->lvpHoldsMclr, sheet->lvpKeepsMclr) << device;
        EXPECT_EQ(part->pgm, sheet->pgm) << device;
        EXPECT_EQ(part->debug[0], sheet->pgc) << device;
        EXPECT_EQ(part->debug[1], sheet->pgd) << device;
        EXPECT_EQ(part->lvdin, sheet->lvdin) << device;
        for (size_t n = 0; n < 4; ++n) EXPECT_EQ(part->lcdCom[n], sheet->lcdCom[n]) << device << n;
        std::vector<std::string> inputOnly;
        for (const TInputOnlyPin& p : InputOnlyPins(part))
            if (p.pin != sheet->mclr) inputOnly.push_back(p.pin);
        EXPECT_EQ(inputOnly,
                  std::vector<std::string>(sheet->inputOnly.begin(), sheet->inputOnly.end()))
            << device;
        std::string erased;
        for (const TOscillatorPin& p : OscillatorPins(part, ""))
            if (p.use == TOscillatorUse::ClockOutput) erased = p.pin;
        EXPECT_EQ(erased, sheet->erasedClockOut) << device;

        TPicWizard w;
        Select(w, device);
        if (w.Byte(540) != 0) {
            const TSspPins ssp = SspPins(w, 0);
            EXPECT_EQ((std::vector<std::string>{ssp.sck, ssp.sdi, ssp.sdo, ssp.ss}),
                      (std::vector<std::string>{sheet->ssp[0], sheet->ssp[1], sheet->ssp[2],
                                                sheet->ssp[3]}))
                << device;
        }
        // Each Analog Pins choice, and each reference range.
        TAnalogPage& a = w.analog;
        const size_t choices = a.checkBoxCount == 0 ? a.pinNames.size() : size_t(a.checkBoxCount);
        for (size_t n = 0; n < choices; ++n) {
            if (a.checkBoxCount == 0) {
                a.adc_pinsrb.itemIndex = int(n);
            } else {
                for (int k = 0; k < a.checkBoxCount; ++k)
                    a.checkBoxes[size_t(k)].checked = k == int(n);
            }
            for (size_t r = 0; r < std::max<size_t>(a.rangeNames.size(), 1); ++r) {
                if (!a.rangeNames.empty()) a.adcrange.itemIndex = int(r);
                ShowPage(w, Page("I/O Pins"));
                std::set<std::string> inputs, references;
                for (const std::string& line : Lines(AnalogPageCode(w, 3)))
                    if (line.find("setup_adc_ports(") != std::string::npos)
                        wizardtest::AnalogPorts(*sheet, icd::Trim(line), inputs, references);
                const std::string what = device + " " + a.pinNames[n] + " " +
                                         (a.rangeNames.empty() ? "" : a.rangeNames[r]);
                EXPECT_EQ(marked(w, "ADC"), inputs) << what;
                std::set<std::string> refs = marked(w, "Vrefh");
                for (const std::string& p : marked(w, "Vrefl")) refs.insert(p);
                EXPECT_EQ(refs, references) << what;
            }
        }
        // Each comparator mode, with the reference out where the part routes
        // it.
        const bool vref = w.other.vrefra2.enabled;
        if (vref) {
            w.other.vref.itemIndex = 1;
            w.other.vrefra2.checked = true;
        }
        for (int mode = 0; mode < 10; ++mode) {
            w.other.comparatorMode = mode;
            ShowComparatorLabels(w);
            ShowPage(w, Page("I/O Pins"));
            std::vector<std::string> in, out;
            for (const std::string& line : Lines(OtherPageCode(w, 3)))
                if (line.find("setup_comparator(") != std::string::npos)
                    wizardtest::ComparatorPins(icd::Trim(line), in, out);
            std::set<std::string> inputs;
            for (const char* usage : {"Comp1+", "Comp1-", "Comp2+", "Comp2-"})
                for (const std::string& p : marked(w, usage)) inputs.insert(p);
            const std::string what = device + " comparator mode " + std::to_string(mode);
            EXPECT_EQ(inputs, std::set<std::string>(in.begin(), in.end())) << what;
            for (const std::string& p : in)
                EXPECT_TRUE(std::find(sheet->comparatorIn.begin(), sheet->comparatorIn.end(), p) !=
                            sheet->comparatorIn.end())
                    << what << ": " << p << " is no comparator input of the part";
            std::set<std::string> outputs = marked(w, "Comp1OUT");
            for (const std::string& p : marked(w, "Comp2OUT")) outputs.insert(p);
            EXPECT_EQ(outputs, std::set<std::string>(out.begin(), out.end())) << what;
            EXPECT_EQ(marked(w, "Comp1OUT"), set({out.empty() ? "" : sheet->comparatorOut[0]}))
                << what;
            if (out.size() > 1) {
                EXPECT_EQ(marked(w, "Comp2OUT"), set({sheet->comparatorOut[1]})) << what;
            }
        }
        EXPECT_EQ(marked(w, "Vref"), set({vref ? sheet->cvref : ""})) << device;
        // The voltage detector at "External".
        w.voltage.hlvd_enable.checked = w.voltage.lvd_enable.checked = true;
        update_hldv_page(w);
        ShowPage(w, Page("I/O Pins"));
        EXPECT_EQ(marked(w, "LVDIN"), set({w.Byte(1018) != 0 ? sheet->lvdin : ""})) << device;
    }
}

// The oscillator's pins follow the mode the #FUSES line writes, each part's
// as its data sheet places them: a crystal takes OSC1 and OSC2, an
// external clock OSC1 and, with a clock output, OSC2; RC OSC1 and, with
// the clock output, OSC2; the internal oscillator OSC2 only for its clock
// output. A part whose OSC1 and OSC2 have pins of their own marks none.
TEST_F(PicWizard, EachPartMarksTheOscillatorPinsOfTheModeItsFusesWrite) {
    const auto marks = [](const TPicWizard& w) {
        return Marked(w, {"OSC1", "OSC2", "CLKIN", "RC_OSC", "CLKOUT"});
    };
    // Each part as it starts, at 20 MHz.
    const std::map<std::string, std::string> defaults = {
        {"PIC10F200", ""},
        {"PIC12F675", "A4(CLKOUT) A5(RC_OSC)"},
        {"PIC12F629", "A4(CLKOUT) A5(RC_OSC)"},
        {"PIC16F630", "A4(CLKOUT) A5(RC_OSC)"},
        {"PIC16F676", "A4(CLKOUT) A5(RC_OSC)"},
        {"PIC16C74", ""},
        {"PIC16F84A", ""},
        {"PIC16F628A", "A6(CLKOUT) A7(RC_OSC)"},
        {"PIC16F877A", ""},
        {"PIC16F887", "A6(CLKOUT) A7(RC_OSC)"},
        {"PIC16F1937", "A7(CLKIN)"},  // ECH, and NOCLKOUT
        // RC_IO, erased: OSC1 has a pin of its own, RA6 is free.
        {"PIC18F452", ""},
        {"PIC18F4520", "A6(OSC2) A7(OSC1)"},  // HS, for the clock
        {"PIC18F4550", "A6(OSC2)"},
        {"PIC18F6720", ""},
        // The frame offers a 24-bit part no fuses: its pins are judged by
        // the erased configuration.
        {"DSPIC30F2010", ""},
        {"DSPIC33FJ128GP7", ""},
        // Erased: the FRC, the primary oscillator off, the clock out on RA3
        // (the 33FJ's RC15 is on no port the wizard lists).
        {"PIC24FJ64GA002", "A3(CLKOUT)"},
    };
    for (const std::string& device : TPicWizard().general.NP_DEVICE.items) {
        const auto part = defaults.find(device);
        ASSERT_NE(part, defaults.end()) << device << " is offered: its oscillator is to be checked";
        TPicWizard w;
        Select(w, device);
        ShowPage(w, Page("I/O Pins"));
        EXPECT_EQ(marks(w), part->second) << device;
    }
    // The modes the user chooses.
    struct Case {
        const char* device;
        std::vector<const char*> fuses;
        const char* marked;
    } cases[] = {
        {"PIC12F675", {"INTRC"}, "A4(CLKOUT)"},
        {"PIC12F675", {"INTRC_IO"}, ""},
        {"PIC12F675", {"EC_IO"}, "A5(CLKIN)"},
        {"PIC12F675", {"RC_IO"}, "A5(RC_OSC)"},
        {"PIC12F675", {"LP"}, "A4(OSC2) A5(OSC1)"},
        {"PIC16F628A", {"INTRC"}, "A6(CLKOUT)"},
        {"PIC16F628A", {"HS"}, "A6(OSC2) A7(OSC1)"},
        // The 16F1937's clock output is a fuse of its own, which a crystal
        // leaves alone.
        {"PIC16F1937", {"CLKOUT"}, "A6(CLKOUT) A7(CLKIN)"},
        {"PIC16F1937", {"INTRC_IO", "CLKOUT"}, "A6(CLKOUT)"},
        {"PIC16F1937", {"INTRC_IO"}, ""},
        {"PIC16F1937", {"RC"}, "A7(RC_OSC)"},
        {"PIC16F1937", {"XT", "CLKOUT"}, "A6(OSC2) A7(OSC1)"},
        {"PIC18F452", {"RC"}, "A6(CLKOUT)"},
        {"PIC18F452", {"EC_IO"}, ""},
        {"PIC18F4520", {"EC"}, "A6(CLKOUT) A7(CLKIN)"},
        {"PIC18F4520", {"RC_IO"}, "A7(RC_OSC)"},
        {"PIC18F4520", {"INTRC_IO"}, ""},
        // The USB module's crystal runs beside the internal oscillator.
        {"PIC18F4550", {"INTHS"}, "A6(OSC2)"},
        {"PIC18F4550", {"INTRC"}, "A6(CLKOUT)"},
        {"PIC18F4550", {"ECPLL_IO"}, ""},
    };
    for (const Case& c : cases) {
        TPicWizard w;
        Select(w, c.device);
        std::string what = c.device;
        for (const char* fuse : c.fuses) {
            ChooseFuse(w, fuse);
            what += std::string(" ") + fuse;
        }
        ShowPage(w, Page("I/O Pins"));
        EXPECT_EQ(marks(w), c.marked) << what;
    }
    // A 24-bit part's primary oscillator and its OSC2 fuse, as a #FUSES
    // line would give them.
    struct Rule {
        const char* device;
        const char* fuses;
        const char* pins;
    } rules[] = {
        {"PIC24FJ64GA002", "FRC, EC, OSCIO", "A2 in"},
        {"PIC24FJ64GA002", "FRC, EC, NOOSCIO", "A2 in, A3 out"},
        {"PIC24FJ64GA002", "FRC, NOPR, NOOSCIO", "A3 out"},
        {"PIC24FJ64GA002", "PR, HS, NOOSCIO", "A2 xtal, A3 xtal"},
        {"DSPIC33FJ128GP7", "FRC, NOPR, OSCIO", ""},
        {"DSPIC30F2010", "PRIMARY, XT_PLL8", "C15 xtal"},
        {"PIC24FJ64GA002", "", "A3 out"},
        {"DSPIC33FJ128GP7", "", "C15 out"},
        {"DSPIC30F2010", "", ""},
        {"PIC16F877A", "HS", ""},
    };
    for (const Rule& r : rules) {
        std::string pins;
        for (const TOscillatorPin& p : OscillatorPins(FindPartPins(r.device), r.fuses)) {
            static const char* const uses[] = {"xtal", "in", "rc", "out"};
            pins += (pins.empty() ? "" : ", ") + p.pin + " " + uses[int(p.use)];
        }
        EXPECT_EQ(pins, r.pins) << r.device << ": " << r.fuses;
    }
    EXPECT_TRUE(OscillatorPins(nullptr, "HS").empty());

    // A driver's free pins are not the oscillator's: with the comparators
    // on A0 to A3 and timer 0 counting on A4 the status LEDs pass the
    // crystal's A6 and A7.
    TPicWizard w;
    Select(w, "PIC18F4520");
    w.other.comparatorMode = 2;
    ShowComparatorLabels(w);
    ShowPage(w, Page("Timers"));
    w.timers.t0srcbox.itemIndex = 1;
    update_timers_page(w);
    Check(w.driversPage.driverlist, "Status LEDs, on any two free pins");
    ShowPage(w, Page("I/O Pins"));
    EXPECT_EQ(w.pins.Find("A5")->identifiers, "PIN_A5,LED_RED");
    EXPECT_EQ(w.pins.Find("A6")->identifiers, "PIN_A6,(OSC2)");
    EXPECT_EQ(w.pins.Find("A7")->identifiers, "PIN_A7,(OSC1)");
    EXPECT_EQ(w.pins.Find("B0")->identifiers, "PIN_B0,LED_GREEN");
}

TEST_F(PicWizard, TheShownPageWritesTheCodeViewAndTheRunResetsToTheFirstPage) {
    TPicWizard w;
    Select(w, "PIC16F877A");
    ShowPage(w, Page("Header Files"));
    EXPECT_EQ(ViewCode(w), "") << "a page without code";
    ShowPage(w, Page("Timers"));
    EXPECT_EQ(PageCode(w, 3), TimersPageCode(w, 3));
    EXPECT_EQ(ViewCode(w), "\r\nInserted into .c file in main():\r\n\r\n" + TimersPageCode(w, 3));
    ShowPage(w, kPageCount);
    EXPECT_EQ(w.shownPage, Page("Timers"));

    w.rs232Texts[0] = "#use rs232(baud=9600)\r\n";
    w.ccpTexts[1] = "x";
    ui.CancelFile();
    std::string c = "kept.c", h = "kept.h";
    RunPicWizard(w, c, h, "", [](TPicWizard&, const TWizardOk&) { return true; });
    EXPECT_EQ(w.shownPage, 0);
    EXPECT_EQ(w.rs232Texts[0], "");
    EXPECT_EQ(w.ccpTexts[1], "");
    EXPECT_EQ(c, "kept.c") << "a cancelled save dialog leaves the names";
    EXPECT_EQ(h, "kept.h");
}

TEST_F(PicWizard, OutputNamesLookAtTheFileNameOnly) {
    struct Case {
        const char *main, *h, *base, *ext;
    } cases[] = {
        {"/p/prog.c", "/p/prog.h", "/p/prog", "c"},
        {"/p/v1.code/prog.c", "/p/v1.code/prog.h", "/p/v1.code/prog", "c"},
        {"/p/Prog.C", "/p/Prog.h", "/p/Prog", "C"},
        {"/p/prog.cpp", "/p/prog.h", "/p/prog", "cpp"},
        {"/p/prog.txt", "/p/prog.txt.h", "/p/prog.txt", ""},
        {"/p/a.b.c", "/p/a.b.h", "/p/a.b", "c"},
    };
    for (const auto& c : cases) {
        const TWizardOutput out = OutputNames(c.main);
        EXPECT_EQ(out.cFile, c.main);
        EXPECT_EQ(out.hFile, c.h) << c.main;
        EXPECT_EQ(out.projectBase, c.base) << c.main;
        EXPECT_EQ(out.projectExt, c.ext) << c.main;
    }
    EXPECT_EQ(DeviceHeaderName("PIC16C74"), "16C74");
    EXPECT_EQ(DeviceHeaderName("PIC18F4520"), "18F4520");
    EXPECT_EQ(DeviceHeaderName("DSPIC30F2010"), "30F2010");
    EXPECT_EQ(DeviceHeaderName("PICKIT"), "");
}

TEST_F(PicWizard, CancellingTheWizardOrAMissingDataFileWritesNothing) {
    TPicWizard w;
    w.general.NP_DEVICE.itemIndex = 0;
    ui.AnswerFile((base.Work() / "gone").string());
    std::string c = "x", h = "y";
    RunPicWizard(w, c, h, "", [](TPicWizard&, const TWizardOk&) { return false; });
    EXPECT_EQ(c, "");
    EXPECT_EQ(h, "");
    EXPECT_EQ(w.general.MAIN_NAME.caption, (base.Work() / "gone.c").string());
    EXPECT_TRUE(fs::is_empty(base.Work()));

    // fuses.txt goes while the wizard is up: one fuse per line needs it.
    ui.AnswerFile((base.Work() / "nofuses").string());
    EXPECT_THROW(RunPicWizard(w, c, h, "",
                              [&](TPicWizard&, const TWizardOk&) {
                                  fs::remove(base.Compiler() / "fuses.txt");
                                  return true;
                              }),
                 EWizardFileError);
    EXPECT_TRUE(fs::is_empty(base.Work()));
}

// A typed value no compiler takes keeps the wizard open with a message that
// names its field, on the page that holds it; what the user plainly means
// is written as a compiler takes it.
TEST_F(PicWizard, TypedFieldsACompilerRefusesKeepTheWizardOpen) {
    struct Case {
        const char* baud;
        int stream;           // the stream the rate is typed for (0 is RS232#1)
        const char* address;  // nullptr: no I2C slave
        const char* refused;  // how the message starts; nullptr: accepted
        const char* written;  // in the header when accepted
    } cases[] = {
        {"", 0, nullptr, "Baud (RS232#1): enter the rate in bits per second", nullptr},
        {"96OO", 0, nullptr, "Baud (RS232#1): \"96OO\" is not a rate in bits per second", nullptr},
        {"0", 0, nullptr, "Baud (RS232#1): \"0\" is not a rate", nullptr},
        {"9,600", 1, nullptr, "Baud (RS232#2): \"9,600\" is not a rate", nullptr},
        {" 019200 ", 0, nullptr, nullptr, "#use rs232(baud=19200,parity=N,"},
        {"9600", 0, "", "Slave Address: enter the I2C address in hexadecimal", nullptr},
        {"9600", 0, "0x", "Slave Address: \"0x\" is not a hexadecimal number", nullptr},
        {"9600", 0, "5O", "Slave Address: \"5O\" is not a hexadecimal number", nullptr},
        {"9600", 0, "0x50", nullptr, ",address=0x50)"},
        {"9600", 0, "50", nullptr, ",address=0x50)"},
        {"9600", 0, " 0XaF ", nullptr, ",address=0xaF)"},
        {"9600", 0, "0x5", nullptr, ",address=0x5)"},
        {"9600", 0, "FFF", "Slave Address: \"FFF\" is more than a byte", nullptr},
        {"9600", 0, "0x00A0", nullptr, ",address=0x00A0)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string what = std::string("baud \"") + c.baud + "\", address \"" +
                                 (c.address != nullptr ? c.address : "-") + "\"";
        TPicWizard w;
        Select(w, "PIC16F877A");
        ui.ClearHistory();
        ui.AnswerFile((base.Work() / ("typed" + std::to_string(++n))).string());
        int shown = 0;
        std::string cFile, hFile;
        RunPicWizard(w, cFile, hFile, "", [&](TPicWizard& s, const TWizardOk&) {
            TCommunicationsPage& comms = s.communications;
            if (++shown == 1) {
                comms.np_rs232x.itemIndex = c.stream;
                update_communications_page(s);
                comms.np_rs232_b.text = c.baud;
                update_communications_page(s);  // another of the stream's controls clicked
                if (c.stream != 0) {            // then the first stream, at a sound rate
                    comms.np_rs232x.itemIndex = 0;
                    update_communications_page(s);
                    // The rate the other stream on its UART gets at last.
                    comms.np_rs232_b.text = "4800";
                }
                if (c.address != nullptr) {
                    comms.NP_I2C.checked = true;
                    comms.np_i2c_mode.itemIndex = 1;
                    update_communications_page(s);
                    comms.np_i2c_add.text = c.address;
                }
            } else {
                EXPECT_EQ(WizardPages()[size_t(s.shownPage)].caption, std::string("Communications"))
                    << what;
                comms.np_rs232x.itemIndex = c.stream;
                update_communications_page(s);
                comms.np_rs232_b.text = "4800";
                comms.np_i2c_add.text = "A0";
            }
            return shown < 3;
        });
        const std::string header = ReadText(hFile);
        if (c.refused != nullptr) {
            EXPECT_EQ(shown, 2) << what << ": shown again";
            ASSERT_EQ(ui.History().size(), 1u) << what;
            EXPECT_EQ(ui.History()[0].text.rfind(c.refused, 0), 0u) << ui.History()[0].text;
            EXPECT_NE(header.find("baud=4800,"), std::string::npos) << what << "\n" << header;
        } else {
            EXPECT_EQ(shown, 1) << what;
            EXPECT_TRUE(ui.History().empty()) << what << ": " << ui.HistoryText();
            EXPECT_NE(header.find(c.written), std::string::npos) << what << "\n" << header;
        }
        std::set<std::string> pins;
        for (const TPin& pin : w.pins.pins) pins.insert(pin.name);
        wizardtest::ExpectCompilable(header, ReadText(cFile), pins, {}, what);
    }
}

// The other typed fields that reach the code are checked at OK as the baud
// rate and the address are: the message names the field, the wizard comes
// up again on its page, and what the user puts right there is written.
TEST_F(PicWizard, EveryOtherTypedFieldIsCheckedAtOk) {
    const auto pin = [](const char* name, const char* identifiers) {
        return [=](TPicWizard& w) {
            ShowPage(w, Page("I/O Pins"));
            w.pins.Find(name)->identifiers = identifiers;
        };
    };
    const auto stream = [](const char* name) {
        return [=](TPicWizard& w) {
            ShowPage(w, Page("Communications"));
            w.communications.np_rs232_stream.text = name;
            update_communications_page(w);
        };
    };
    const auto pick = [](TComboBox& list, const char* item) {
        const auto at = std::find(list.items.begin(), list.items.end(), item);
        ASSERT_NE(at, list.items.end()) << item;
        list.itemIndex = int(at - list.items.begin());
    };
    // Stream n's choices made on the Communications page, the page showing
    // stream 0 afterwards.
    const auto onStream = [](int n, const std::function<void(TCommunicationsPage&)>& choose) {
        return [=](TPicWizard& w) {
            ShowPage(w, Page("Communications"));
            w.communications.np_rs232x.itemIndex = n;
            np_rs232xChange(w);
            choose(w.communications);
            update_communications_page(w);
            w.communications.np_rs232x.itemIndex = 0;
            np_rs232xChange(w);
        };
    };
    const auto baud = [](const char* rate) {
        return [=](TPicWizard& w) {
            ShowPage(w, Page("Communications"));
            w.communications.np_rs232_b.text = rate;
        };
    };
    const auto clock = [](int64_t hz) {
        return [=](TPicWizard& w) { w.general.np_clock.value = hz; };
    };
    const std::string advice =
        " is not a name for the code; start it with a letter or _ and use only letters, digits "
        "and _.";
    const std::string keyword = " is a keyword of the compiler; choose another name.";
    const std::string taken =
        " is a name the code has already, from the compiler, the device's header or the wizard; "
        "choose another name.";
    const std::string otherRate = "; enter another rate, or another clock on the General page.";
    // CCP n (from 1) in mode (0 Off to 3 PWM).
    const auto ccp = [](int n, int mode) {
        return [=](TPicWizard& w) {
            ShowPage(w, Page("Other"));
            w.other.ccpx.itemIndex = n - 1;
            w.other.ccp1mode.itemIndex = mode;
            update_other_page(w);
        };
    };
    // I2C on the Communications page: mode 0 Master, 1 Slave.
    const auto i2c = [&](int mode, bool forceHw, const char* sda, const char* scl) {
        return [=](TPicWizard& w) {
            ShowPage(w, Page("Communications"));
            TCommunicationsPage& c = w.communications;
            c.NP_I2C.checked = true;
            update_communications_page(w);
            c.np_i2c_mode.itemIndex = mode;
            c.np_i2c_frchw.checked = forceHw;
            c.np_i2c_add.text = "A0";
            if (sda != nullptr) pick(c.np_I2C_sda, sda);
            if (scl != nullptr) pick(c.np_I2C_scl, scl);
            update_communications_page(w);
        };
    };
    const auto spi = [](bool slave, bool selectPin) {
        return [=](TPicWizard& w) {
            ShowPage(w, Page("SPI and LCD"));
            w.spiLcd.spi1.NP_SPI.checked = true;
            update_spilcd_page(w);
            w.spiLcd.spi1.SPI_MS.itemIndex = slave ? 1 : 0;
            update_spilcd_page(w);
            w.spiLcd.spi1.spi_ss.checked = selectPin;
        };
    };
    const auto noSpi = [](TPicWizard& w) { w.spiLcd.spi1.NP_SPI.checked = false; };
    const auto noRs232 = [](TPicWizard& w) {
        ShowPage(w, Page("Communications"));
        w.communications.NP_RS232.checked = false;
        update_communications_page(w);
    };
    const auto onPart = [](const char* part, std::function<void(TPicWizard&)> then) {
        return [=](TPicWizard& w) {
            Select(w, part);
            then(w);
        };
    };
    const auto both = [](std::function<void(TPicWizard&)> a, std::function<void(TPicWizard&)> b) {
        return [=](TPicWizard& w) {
            a(w);
            b(w);
        };
    };
    const std::string sspPins =
        " needs the pins of the part's synchronous serial port (SDA C4, SCL C3), not ";
    // Timer 0 counting its clock input; timer 1 counting its own, and
    // running its crystal.
    const auto timer0 = [](TPicWizard& w) {
        ShowPage(w, Page("Timers"));
        w.timers.t0srcbox.itemIndex = 1;
        update_timers_page(w);
    };
    const auto timer1 = [](bool crystal) {
        return [=](TPicWizard& w) {
            ShowPage(w, Page("Timers"));
            w.timers.t1mode.itemIndex = 2;
            update_timers_page(w);
            w.timers.t1clockout.checked = crystal;
            update_timers_page(w);
        };
    };
    const auto fuse = [](const char* name) { return [=](TPicWizard& w) { ChooseFuse(w, name); }; };
    const auto icd = [](bool ticked) {
        return [=](TPicWizard& w) { w.general.enableicd.checked = ticked; };
    };
    // The enhanced CCP1 in PWM: its bridge (0 full, 2 half) and shutdown
    // (4: on INT0).
    const auto bridge = [](int output, int shutdown) {
        return [=](TPicWizard& w) {
            ShowPage(w, Page("Other"));
            w.other.ccpx.itemIndex = 0;
            w.other.ccp1mode.itemIndex = 3;
            w.other.eccp_out.itemIndex = output;
            w.other.eccp_off.itemIndex = shutdown;
            update_other_page(w);
        };
    };
    const auto sends = [&](const char* pin) {
        return [=](TPicWizard& w) {
            pick(w.communications.np_rs232_x, pin);
            update_communications_page(w);
        };
    };
    const auto secondOn = [&](const char* xmit, const char* rcv) {
        return onStream(1, [=](TCommunicationsPage& c) {
            pick(c.np_rs232_x, xmit);
            pick(c.np_rs232_r, rcv);
        });
    };
    const auto firstOn = [&](const char* xmit, const char* rcv) {
        return onStream(0, [=](TCommunicationsPage& c) {
            pick(c.np_rs232_x, xmit);
            pick(c.np_rs232_r, rcv);
        });
    };
    const std::string serves = "; a pin can serve one of them.";
    // CCP n (from 1) comparing, match 0 to 3: clear, set, interrupt only,
    // timer 1 reset.
    const auto compare = [](int n, int match) {
        return [=](TPicWizard& w) {
            ShowPage(w, Page("Other"));
            w.other.ccpx.itemIndex = n - 1;
            w.other.ccp1mode.itemIndex = 2;
            w.other.ccp1match.itemIndex = match;
            update_other_page(w);
        };
    };
    static const std::string k200(200, 'T'), k150(150, 'T');
    static const std::string kXmit150 = ",xmit=" + k150 + ",";
    const std::string keypadCaption = "Keypad, 4 rows and 3 columns on port B";
    const auto keypad = [=](TPicWizard& w) { Check(w.driversPage.driverlist, keypadCaption); };
    // The High/Low Voltage page's detector on or off at limit (0
    // External).
    const auto detector = [](bool on, int limit) {
        return [=](TPicWizard& w) {
            ShowPage(w, Page("High/Low Voltage"));
            w.voltage.hlvd_enable.checked = w.voltage.lvd_enable.checked = on;
            update_hldv_page(w);
            w.voltage.hlvd_volt.itemIndex = w.voltage.lvd_volt.itemIndex = limit;
        };
    };
    // The internal oscillator on, its system clock the choice (0 Timer1).
    const auto systemClock = [](int choice) {
        return [=](TPicWizard& w) {
            ShowPage(w, Page("Intr Oscillator Config"));
            w.oscillator.osc_enable.checked = true;
            update_osc_page(w);
            for (TRadioGroup* clock :
                 {&w.oscillator.osc_clock1, &w.oscillator.osc_clock2, &w.oscillator.osc_clock3})
                if (clock->enabled)
                    clock->itemIndex = std::min(choice, int(clock->items.size()) - 1);
        };
    };
    // The comparators in mode (0 to 9), as the Other page's arrows step it.
    const auto comparators = [](int mode) {
        return [=](TPicWizard& w) {
            ShowPage(w, Page("Other"));
            while (w.other.comparatorMode != mode) np_spinUpClick(w);
        };
    };
    const std::string comparatorsFree =
        serves +
        " To free it, step the Other page's comparator mode to one that puts no output "
        "on a pin.";
    // The reference at 1.25 V out on RA2.
    const auto vrefOut = [](TPicWizard& w) {
        ShowPage(w, Page("Other"));
        w.other.vref.itemIndex = 1;
        w.other.vrefra2.checked = true;
    };
    // The Analog page's reference range, by item.
    const auto range = [](int item) {
        return [=](TPicWizard& w) {
            ShowPage(w, Page("Analog"));
            w.analog.adcrange.itemIndex = item;
        };
    };
    // The Analog page's choice of pins, by its constant.
    const auto analogPins = [](const char* name) {
        return [=](TPicWizard& w) {
            ShowPage(w, Page("Analog"));
            const auto& names = w.analog.pinNames;
            const auto at = std::find(names.begin(), names.end(), name);
            ASSERT_NE(at, names.end()) << name;
            w.analog.adc_pinsrb.itemIndex = int(at - names.begin());
        };
    };
    // The Hardware LCD in the mode of the second list (0 static to 3 for
    // 1:4 mux).
    const auto lcd = [](int mode) {
        return [=](TPicWizard& w) {
            ShowPage(w, Page("SPI and LCD"));
            w.spiLcd.NP_LCD.checked = true;
            update_spilcd_page(w);
            w.spiLcd.lcd_type2.itemIndex = mode;
        };
    };
    const auto tick = [](const char* caption) {
        return [=](TPicWizard& w) { Check(w.driversPage.driverlist, caption); };
    };
    const auto noDrivers = [](TPicWizard& w) {
        w.driversPage.driverlist.checked.assign(w.driversPage.driverlist.items.size(), false);
    };
    const std::string pgm = " is also the low-voltage programming input (PGM) while LVP is on";
    // What frees a pin a fuse or peripheral holds, told after the refusal;
    // for a name typed there, with the other way on.
    const auto frees = [&](const std::string& how) { return serves + " To free it, " + how + "."; };
    const std::string singleOutput = frees(
        R"~(choose "Single Output" for the "Output Config" of the Other page's ECCP Settings)~");
    const std::string spiFrees = frees(R"~(untick "Hardware SPI#1" on the SPI and LCD page)~");
    const auto named = [&](const std::string& how) {
        return serves + " Give the name another pin, or, to free this one, " + how + ".";
    };
    const wizardtest::TFieldCase<TPicWizard> cases[] = {
        {"clock emptied", [](TPicWizard& w) { w.general.np_clock.value = 0; },
         "Oscilator Frequency: enter the clock in Hz, such as 20000000.", "General",
         [](TPicWizard& w) { w.general.np_clock.value = 4000000; }, "#use delay(clock=4000000)"},
        {"stream name with a blank", stream("my stream"),
         "Stream (RS232#1): \"my stream\"" + advice, "Communications", stream("my_stream"),
         ",bits=9,stream=my_stream)"},
        {"pin name led by a digit", pin("B0", "1LED"), "I/O Pins, pin B0: \"1LED\"" + advice,
         "I/O Pins", pin("B0", "LED1"), "#define LED1   PIN_B0"},
        {"pin name with a blank", pin("B0", "PIN_B0,MY LED"),
         "I/O Pins, pin B0: \"MY LED\"" + advice, "I/O Pins", pin("B0", "PIN_B0,MY_LED"),
         "#define MY_LED   PIN_B0"},
        {"transmit pin without a name", pin("C6", ""),
         "I/O Pins, pin C6: the first name is the pin's name in the code; enter one such as "
         "PIN_C6.",
         "I/O Pins", pin("C6", "TX"), ",xmit=TX,"},
        {"blanks around names",
         [&](TPicWizard& w) {
             stream(" PC ")(w);
             pin("B0", " LED , BUTTON ")(w);
         },
         "", "", nullptr,
         "#define LED   PIN_B0\r\n#define BUTTON   PIN_B0\r\n"
         "#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9,stream=PC)\r\n"},
        // A pin's name in the code is written as the #define gives it.
        {"blanks around the transmit pin's name", pin("C6", " LED "), "", "", nullptr,
         "#define LED   PIN_C6\r\n#use rs232(baud=9600,parity=N,xmit=LED,rcv=PIN_C7,bits=9)\r\n"},
        // Names the compiler refuses: its keywords, names the code has
        // (main, the device header's constants, an interrupt the part has),
        // a name on two pins, another pin's name.
        {"pin named void", pin("B0", "void"), "I/O Pins, pin B0: \"void\"" + keyword, "I/O Pins",
         pin("B0", "LED"), "#define LED   PIN_B0"},
        {"pin named main", pin("B0", "PIN_B0,main"), "I/O Pins, pin B0: \"main\"" + taken,
         "I/O Pins", pin("B0", "PIN_B0,LED"), "#define LED   PIN_B0"},
        {"pin named as a constant of the header", pin("B0", "RTCC_INTERNAL"),
         "I/O Pins, pin B0: \"RTCC_INTERNAL\"" + taken, "I/O Pins", pin("B0", "LED"),
         "#define LED   PIN_B0"},
        {"pin named as the serial receive interrupt", pin("B0", "int_rda"),
         "I/O Pins, pin B0: \"int_rda\"" + taken, "I/O Pins", pin("B0", "LED"),
         "#define LED   PIN_B0"},
        {"one name on two pins",
         [&](TPicWizard& w) {
             pin("B1", "LED")(w);
             pin("B2", "PIN_B2,LED")(w);
         },
         "I/O Pins, pin B2: \"LED\" is also a name of pin B1; a name can stand for one pin only.",
         "I/O Pins", pin("B2", "LED2"), "#define LED   PIN_B1\r\n#define LED2   PIN_B2\r\n"},
        {"the transmit pin named as another pin", pin("C6", "PIN_B0"),
         "I/O Pins, pin C6: \"PIN_B0\" names pin B0 in the code; choose a name of this pin's "
         "own, such as PIN_C6.",
         "I/O Pins", pin("C6", "TX"), ",xmit=TX,"},
        {"another pin's name as a further name", pin("B0", "PIN_B0,PIN_C6"),
         "I/O Pins, pin B0: \"PIN_C6\" names pin C6 in the code; choose a name of this pin's "
         "own, such as PIN_B0.",
         "I/O Pins", pin("B0", "PIN_B0,LED"), "#define LED   PIN_B0"},
        // A fuse word that the code has besides (INTRC, an LCD mode too)
        // is the code's: no stream's.
        {"PIC16F628A: a stream named INTRC, a fuse and a word of the code",
         onPart("PIC16F628A", stream("INTRC")), "Stream (RS232#1): \"INTRC\"" + taken,
         "Communications", stream("PC"), ",stream=PC)"},
        {"stream named int", stream("int"), "Stream (RS232#1): \"int\"" + keyword, "Communications",
         stream("PC"), ",stream=PC)"},
        {"stream named as a pin",
         [&](TPicWizard& w) {
             pin("B0", "LED")(w);
             stream("led")(w);
         },
         "Stream (RS232#1): \"led\" is also a name of pin B0; choose another name.",
         "Communications", stream("PC"), ",stream=PC)"},
        {"one stream name twice",
         [&](TPicWizard& w) {
             stream("PC")(w);
             onStream(1, [](TCommunicationsPage& c) { c.np_rs232_stream.text = "pc"; })(w);
         },
         "Stream (RS232#2): \"pc\" is also the stream name of RS232#1; each stream needs a name "
         "of its own.",
         "Communications", stream("PC2"), ",stream=PC2)"},
        // One pin for two roles of the #use lines.
        {"one pin transmits and receives",
         [&](TPicWizard& w) {
             ShowPage(w, Page("Communications"));
             pick(w.communications.np_rs232_r, "C6");
             update_communications_page(w);
         },
         "Receive (RS232#1): pin C6 is also the transmit pin of RS232#1" +
             frees("choose another pin for Transmit (RS232#1) on the Communications page"),
         "Communications",
         [&](TPicWizard& w) {
             pick(w.communications.np_rs232_r, "C7");
             update_communications_page(w);
         },
         ",xmit=PIN_C6,rcv=PIN_C7,"},
        {"a stream's receive pin is the I2C clock",
         onStream(1,
                  [&](TCommunicationsPage& c) {
                      pick(c.np_rs232_x, "B1");
                      pick(c.np_rs232_r, "C3");
                      c.NP_I2C.checked = true;
                  }),
         "SCL: pin C3 is also the receive pin of RS232#2" +
             frees("choose another pin for Receive (RS232#2) on the Communications page"),
         "Communications",
         [&](TPicWizard& w) {
             ShowStream(w, 1);
             pick(w.communications.np_rs232_r, "B2");
             update_communications_page(w);
         },
         "xmit=PIN_B1,rcv=PIN_B2,bits=9)\r\n#use i2c(Master,Fast,sda=PIN_C4,scl=PIN_C3)"},
        // Numbers the code cannot use: a clock past its field, rates the
        // UART of C6 and C7 cannot make (20e6 / (16 (n + 1)) or
        // 20e6 / (64 (n + 1)), n a byte, within 3%), a clock too slow for any.
        {"clock past its field", clock(123456789012),
         "Oscilator Frequency: 123456789012 is more than the field takes; enter the clock in Hz, "
         "at most 99999999.",
         "General", clock(4000000), "#use delay(clock=4000000)"},
        {"a 20-digit rate", baud("12345678901234567890"),
         "Baud (RS232#1): a 20000000 Hz clock cannot make 12345678901234567890 bits per second "
         "within 3% on pins C6 and C7, whose UART makes 1221 to 1250000" +
             otherRate,
         "Communications", baud("19200"), "#use rs232(baud=19200,"},
        {"300 bit/s on the UART at 20 MHz", baud("300"),
         "Baud (RS232#1): a 20000000 Hz clock cannot make 300 bits per second within 3% on pins "
         "C6 and C7, whose UART makes 1221 to 1250000" +
             otherRate,
         "Communications", baud("1200"), "#use rs232(baud=1200,"},
        {"a 1 Hz clock",
         [&](TPicWizard& w) {
             clock(1)(w);
             baud("9600")(w);
         },
         "Baud (RS232#1): a 1 Hz clock cannot make 9600 bits per second within 3%" + otherRate,
         "Communications", [&](TPicWizard& w) { clock(4000000)(w); }, "#use delay(clock=4000000)"},
        {"300 bit/s in software on B1 and B2",
         onStream(0,
                  [&](TCommunicationsPage& c) {
                      pick(c.np_rs232_x, "B1");
                      pick(c.np_rs232_r, "B2");
                      c.np_rs232_b.text = "300";
                  }),
         "", "", nullptr, "#use rs232(baud=300,parity=N,xmit=PIN_B1,rcv=PIN_B2,bits=9)"},
        // Each family's rates: the enhanced UART's 16-bit count on the
        // PIC18F4520; a bit loop in software of eight instruction cycles at
        // least, four clocks each (1e6 / 8 = 125000 at 4 MHz, and 3% over
        // it); a 24-bit part's UART dividing its instruction clock (four
        // clocks on the dsPIC30F, two on the dsPIC33F) by 16 times a 16-bit
        // count, the dsPIC33F's also by 4 (BRGH). The dsPICs send on their
        // UART's pins, F3 and F2, from the start.
        {"300 bit/s on the PIC18F4520's UART at 20 MHz",
         [&](TPicWizard& w) {
             Select(w, "PIC18F4520");
             baud("300")(w);
         },
         "", "", nullptr, "#use rs232(baud=300,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9)"},
        {"128865 bit/s in software at 4 MHz",
         [&](TPicWizard& w) {
             clock(4000000)(w);
             onStream(0, [&](TCommunicationsPage& c) {
                 pick(c.np_rs232_x, "B1");
                 pick(c.np_rs232_r, "B2");
                 c.np_rs232_b.text = "128865";
             })(w);
         },
         "", "", nullptr, "#use rs232(baud=128865,parity=N,xmit=PIN_B1,rcv=PIN_B2,bits=9)"},
        {"128866 bit/s in software at 4 MHz",
         [&](TPicWizard& w) {
             clock(4000000)(w);
             onStream(0, [&](TCommunicationsPage& c) {
                 pick(c.np_rs232_x, "B1");
                 pick(c.np_rs232_r, "B2");
                 c.np_rs232_b.text = "128866";
             })(w);
         },
         "Baud (RS232#1): a 4000000 Hz clock cannot make 128866 bits per second within 3% in "
         "software on pins B1 and B2, which makes at most 125000" +
             otherRate,
         "Communications", baud("125000"), "#use rs232(baud=125000,"},
        {"5 Mbit/s in software at 20 MHz",
         onStream(0,
                  [&](TCommunicationsPage& c) {
                      pick(c.np_rs232_x, "B1");
                      pick(c.np_rs232_r, "B2");
                      c.np_rs232_b.text = "5000000";
                  }),
         "Baud (RS232#1): a 20000000 Hz clock cannot make 5000000 bits per second within 3% in "
         "software on pins B1 and B2, which makes at most 625000" +
             otherRate,
         "Communications", baud("625000"), "#use rs232(baud=625000,"},
        {"8192 bit/s in software from 32768 Hz",
         [&](TPicWizard& w) {
             clock(32768)(w);
             onStream(0, [&](TCommunicationsPage& c) {
                 pick(c.np_rs232_x, "B1");
                 pick(c.np_rs232_r, "B2");
                 c.np_rs232_b.text = "8192";
             })(w);
         },
         "Baud (RS232#1): a 32768 Hz clock cannot make 8192 bits per second within 3% in "
         "software on pins B1 and B2, which makes at most 1024" +
             otherRate,
         "Communications", baud("1024"), "#use rs232(baud=1024,"},
        {"300 bit/s on the dsPIC30F2010's UART at 20 MHz",
         [&](TPicWizard& w) {
             Select(w, "DSPIC30F2010");
             baud("300")(w);
         },
         "", "", nullptr, "#use rs232(baud=300,parity=N,xmit=PIN_F3,rcv=PIN_F2,bits=9)"},
        {"625000 bit/s on the dsPIC30F2010's UART at 20 MHz",
         [&](TPicWizard& w) {
             Select(w, "DSPIC30F2010");
             baud("625000")(w);
         },
         "Baud (RS232#1): a 20000000 Hz clock cannot make 625000 bits per second within 3% on "
         "pins F3 and F2, whose UART makes 5 to 312500" +
             otherRate,
         "Communications", baud("312500"), "#use rs232(baud=312500,"},
        {"5 Mbit/s on the dsPIC33FJ128GP7's UART at 20 MHz",
         [&](TPicWizard& w) {
             Select(w, "DSPIC33FJ128GP7");
             baud("5000000")(w);
         },
         "Baud (RS232#1): a 20000000 Hz clock cannot make 5000000 bits per second within 3% on "
         "pins F3 and F2, whose UART makes 10 to 2500000" +
             otherRate,
         "Communications", baud("2500000"), "#use rs232(baud=2500000,"},
        // The reset input MCLR's pin can only be read: with MCLR on it
        // serves no stream, and the defaults receive elsewhere.
        {"PIC12F675's defaults", onPart("PIC12F675", [](TPicWizard&) {}), "", "", nullptr,
         "xmit=PIN_A2,rcv=PIN_A0,"},
        {"PIC12F675 sends on its input-only pin A3",
         onPart("PIC12F675", onStream(0,
                                      [&](TCommunicationsPage& c) {
                                          pick(c.np_rs232_x, "A3");
                                          pick(c.np_rs232_r, "A2");
                                      })),
         "Transmit (RS232#1): pin A3 is an input only on this part (it shares the reset input "
         "MCLR); choose another pin.",
         "Communications",
         [&](TPicWizard& w) {
             pick(w.communications.np_rs232_x, "A1");
             update_communications_page(w);
         },
         "xmit=PIN_A1,rcv=PIN_A2,"},
        {"two streams on one UART at two rates",
         onStream(1,
                  [&](TCommunicationsPage& c) {
                      pick(c.np_rs232_x, "C6");
                      pick(c.np_rs232_r, "C7");
                      c.np_rs232_b.text = "19200";
                      c.np_rs232_stream.text = "S2";
                  }),
         "Baud (RS232#2): RS232#1 runs on the same UART (pins C6 and C7) at 9600 bits per "
         "second, and a UART has one rate; enter 9600, or choose other pins.",
         "Communications", baud("9600"),
         "#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9,stream=S2)"},
        // The clock field's bounds.
        {"the largest clock", clock(99999999), "", "", nullptr, "#use delay(clock=99999999)"},
        {"a 1 Hz clock without RS-232",
         [&](TPicWizard& w) {
             clock(1)(w);
             ShowPage(w, Page("Communications"));
             w.communications.NP_RS232.checked = false;
             update_communications_page(w);
         },
         "", "", nullptr, "#use delay(clock=1)"},
        {"a clock past the largest", clock(100000000),
         "Oscilator Frequency: 100000000 is more than the field takes; enter the clock in Hz, at "
         "most 99999999.",
         "General", clock(4000000), "#use delay(clock=4000000)"},
        // A pin or the port it belongs to serves one role, whichever page
        // took it; a page's marks that the code does not act on (the
        // comparator's diagram while it is off) take nothing.
        {"RS232#1 sends on CCP1's PWM output",
         [&](TPicWizard& w) {
             ccp(1, 3)(w);
             onStream(0, [&](TCommunicationsPage& c) { pick(c.np_rs232_x, "C2"); })(w);
         },
         "Transmit (RS232#1): pin C2 is also the PWM output of CCP1" +
             frees(R"~(set CCP1's "Mode" to Off on the Other page)~"),
         "Communications",
         [&](TPicWizard& w) {
             pick(w.communications.np_rs232_x, "C6");
             update_communications_page(w);
         },
         "#use rs232(baud=9600,parity=N,xmit=PIN_C6,"},
        {"I2C and SPI masters on one port",
         [&](TPicWizard& w) {
             ShowPage(w, Page("Communications"));
             w.communications.NP_I2C.checked = true;
             update_communications_page(w);
             ShowPage(w, Page("SPI and LCD"));
             w.spiLcd.spi1.NP_SPI.checked = true;
             update_spilcd_page(w);
         },
         "SDA: pin C4 is also the SPI data input (SDI)" + spiFrees, "Communications",
         [&](TPicWizard& w) {
             w.communications.NP_I2C.checked = false;
             update_communications_page(w);
         },
         "#use rs232(baud=9600,"},
        {"an I2C driver and SPI on one port",
         [&](TPicWizard& w) {
             Check(w.driversPage.driverlist, "Serial EEPROM on the I2C bus");
             spi(false, false)(w);
         },
         "Serial EEPROM on the I2C bus: pin C3 is also the SPI clock (SCK)" + spiFrees,
         "SPI and LCD", noSpi, "#use rs232(baud=9600,"},
        // The synchronous serial port's pins are the part's own.
        {"PIC18F4550: I2C on its port's pins B0 and B1 and SPI",
         onPart("PIC18F4550", both(both(noRs232, i2c(0, false, nullptr, nullptr)),
                                   spi(false, false))),
         "SDA: pin B0 is also the SPI data input (SDI)" + spiFrees,
         "Communications", noSpi, "#use i2c(Master,Fast,sda=PIN_B0,scl=PIN_B1)"},
        {"PIC18F4550: SPI sends on the receive pin C7",
         onPart("PIC18F4550", spi(false, false)),
         "Receive (RS232#1): pin C7 is also the SPI data output (SDO)" + spiFrees,
         "Communications", noSpi, "#use rs232(baud=9600,"},
        {"PIC18F4550: an I2C slave starts on its port's pins",
         onPart("PIC18F4550", i2c(1, false, nullptr, nullptr)), "", "", nullptr,
         "#use i2c(Slave,Fast,sda=PIN_B0,scl=PIN_B1,address=0xA0)"},
        {"PIC18F6720: an SPI slave's select pin is F7",
         onPart("PIC18F6720", both(spi(true, true), onStream(1,
                                                            [&](TCommunicationsPage& c) {
                                                                pick(c.np_rs232_x, "F7");
                                                                pick(c.np_rs232_r, "F6");
                                                            }))),
         "Transmit (RS232#2): pin F7 is also the SPI slave select input (SS)" + spiFrees,
         "Communications",
         [&](TPicWizard& w) {
             pick(w.communications.np_rs232_x, "A5");
             update_communications_page(w);
         },
         "xmit=PIN_A5,rcv=PIN_F6,bits=9)"},
        // Only the port listens as a slave or runs the bus in hardware.
        {"an I2C slave on B6 and B7", i2c(1, false, "B6", "B7"),
         "SDA: an I2C slave" + sspPins + "B6; choose pin C4.", "Communications",
         i2c(1, false, "C4", "C3"),
         "#use i2c(Slave,Fast,sda=PIN_C4,scl=PIN_C3,address=0xA0)"},
        {"an I2C slave with its clock on B7", i2c(1, false, "C4", "B7"),
         "SCL: an I2C slave" + sspPins + "B7; choose pin C3.", "Communications",
         i2c(1, false, "C4", "C3"), "#use i2c(Slave,Fast,sda=PIN_C4,scl=PIN_C3,address=0xA0)"},
        {"Force_hw on B6 and B7", i2c(0, true, "B6", "B7"),
         "SDA: Force_hw" + sspPins + "B6; choose pin C4.", "Communications",
         i2c(0, true, "C4", "C3"), "#use i2c(Master,Fast,sda=PIN_C4,scl=PIN_C3,force_hw)"},
        {"a master in software on B6 and B7", i2c(0, false, "B6", "B7"), "", "", nullptr,
         "#use i2c(Master,Fast,sda=PIN_B6,scl=PIN_B7)"},
        {"CCP2's PWM output is timer 1's oscillator pin",
         [&](TPicWizard& w) {
             ShowPage(w, Page("Timers"));
             w.timers.t1mode.itemIndex = 2;
             update_timers_page(w);
             w.timers.t1clockout.checked = true;
             update_timers_page(w);
             ccp(2, 3)(w);
         },
         "Mode (CCP2): pin C1 is also the timer 1 oscillator pin" +
             frees(R"~(untick "Clock out for crystal" on the Timers page)~"),
         "Timers", ccp(2, 0), "#use rs232(baud=9600,"},
        // Each part's timers count on its own clock inputs and its CCP
        // modules drive its own pins (its data sheet's), CCP2 where its fuse
        // puts it.
        {"PIC12F675: timer 0 counts on A2, which sends", onPart("PIC12F675", timer0),
         "Transmit (RS232#1): pin A2 is also the timer 0 clock input" + frees(R"~(set Timer 0's "Source" to Internal on the Timers page)~"), "Communications",
         sends("A1"), "xmit=PIN_A1,rcv=PIN_A0,"},
        // On the internal oscillator without its clock output A4 and A5
        // are free.
        {"PIC12F629: A4 sends while timer 0 counts on A2",
         onPart("PIC12F629",
                both(both(fuse("INTRC_IO"), timer0), onStream(0,
                                                              [&](TCommunicationsPage& c) {
                                                                  pick(c.np_rs232_x, "A4");
                                                              }))),
         "", "", nullptr, "xmit=PIN_A4,rcv=PIN_A0,"},
        {"PIC12F675: timer 1 counts on A5, which sends",
         onPart("PIC12F675",
                both(both(fuse("INTRC_IO"), timer1(false)),
                     onStream(0, [&](TCommunicationsPage& c) { pick(c.np_rs232_x, "A5"); }))),
         "Transmit (RS232#1): pin A5 is also the timer 1 clock input" + frees(R"~(set Timer 1's "Mode" to Internal or Disabled on the Timers page)~"), "Communications",
         sends("A1"), "xmit=PIN_A1,rcv=PIN_A0,"},
        {"PIC16F630: timer 1's crystal on A5 and A4, which sends",
         onPart("PIC16F630",
                both(both(fuse("INTRC_IO"), timer1(true)),
                     onStream(0, [&](TCommunicationsPage& c) { pick(c.np_rs232_x, "A4"); }))),
         "Transmit (RS232#1): pin A4 is also the timer 1 oscillator pin" + frees(R"~(untick "Clock out for crystal" on the Timers page)~"),
         "Communications", sends("C0"), "xmit=PIN_C0,rcv=PIN_A0,"},
        {"PIC16F628A: CCP1's PWM on B3, which RS232#2 sends on",
         onPart("PIC16F628A", both(ccp(1, 3), secondOn("B3", "B0"))),
         "Transmit (RS232#2): pin B3 is also the PWM output of CCP1" + frees(R"~(set CCP1's "Mode" to Off on the Other page)~"), "Communications",
         sends("B5"), "xmit=PIN_B5,rcv=PIN_B0,"},
        {"PIC16F628A: timer 1 counts on B6, which RS232#2 sends on",
         onPart("PIC16F628A", both(timer1(false), secondOn("B6", "B0"))),
         "Transmit (RS232#2): pin B6 is also the timer 1 clock input" + frees(R"~(set Timer 1's "Mode" to Internal or Disabled on the Timers page)~"), "Communications",
         sends("B5"), "xmit=PIN_B5,rcv=PIN_B0,"},
        {"PIC16F1937: CCP4's PWM on D1, which RS232#2 sends on",
         onPart("PIC16F1937", both(ccp(4, 3), secondOn("D1", "D2"))),
         "Transmit (RS232#2): pin D1 is also the PWM output of CCP4" + frees(R"~(set CCP4's "Mode" to Off on the Other page)~"), "Communications",
         sends("D3"), "xmit=PIN_D3,rcv=PIN_D2,"},
        // The fuse that moves CCP2 to E7 leaves C1 free.
        {"PIC18F6720: CCP2 on E7 by its fuse, which RS232#2 sends on",
         onPart("PIC18F6720", both(both(fuse("CCP2E7"), ccp(2, 3)), secondOn("E7", "E6"))),
         "Transmit (RS232#2): pin E7 is also the PWM output of CCP2" + frees(R"~(set CCP2's "Mode" to Off on the Other page)~"), "Communications",
         sends("C1"), "xmit=PIN_C1,rcv=PIN_E6,"},
        // A full bridge drives P1B to P1D (D5 to D7), a half bridge P1B.
        {"PIC18F4520: the full bridge drives D6, which RS232#2 sends on",
         onPart("PIC18F4520", both(bridge(0, 0), secondOn("D6", "D4"))),
         "Transmit (RS232#2): pin D6 is also the bridge output P1C of CCP1" + singleOutput,
         "Communications", bridge(2, 0), "xmit=PIN_D6,rcv=PIN_D4,"},
        // The page says which pins the bridge drives, and offers the single
        // output, which drives CCP1's own pin alone.
        {"PIC18F4520: the LCD driver on port D beside the full bridge",
         onPart("PIC18F4520",
                both(bridge(0, 0), tick("Character LCD, 4-bit bus on port D"))),
         "Character LCD, 4-bit bus on port D: pin D5 is also the bridge output P1B of CCP1" +
             singleOutput,
         "Other",
         [&](TPicWizard& w) {
             EXPECT_EQ(w.other.ccp1l3.caption,
                       "Pulse Width Modulator Outputs on C2, D5, D6, D7 (full bridge)");
             bridge(3, 0)(w);
             EXPECT_EQ(w.other.ccp1l3.caption, "Pulse Width Modulator Output on C2");
         },
         "#define LCD_D5   PIN_D5"},
        {"PIC18F4550: the LCD driver on port D beside the half bridge",
         onPart("PIC18F4550",
                both(bridge(2, 0), tick("Character LCD, 4-bit bus on port D"))),
         "Character LCD, 4-bit bus on port D: pin D5 is also the bridge output P1B of CCP1" +
             singleOutput,
         "Other", bridge(3, 0), "#define LCD_D5   PIN_D5"},
        {"PIC18F4520: the bridge's shutdown reads B0, which RS232#2 receives on",
         onPart("PIC18F4520", both(bridge(2, 4), secondOn("B1", "B0"))),
         "Receive (RS232#2): pin B0 is also the auto-shutdown input of CCP1" + frees(R"~(set "Auto Shutdown" to Off on the Other page)~"),
         "Communications",
         [&](TPicWizard& w) {
             pick(w.communications.np_rs232_r, "B2");
             update_communications_page(w);
         },
         "xmit=PIN_B1,rcv=PIN_B2,"},
        // The oscillator takes the pins of the mode the #FUSES line writes:
        // RC its RC pin and its clock output, a crystal both its pins, an
        // external clock its input; another mode frees them.
        {"PIC12F675: RC puts its clock out on A4, which sends",
         onPart("PIC12F675",
                onStream(0, [&](TCommunicationsPage& c) { pick(c.np_rs232_x, "A4"); })),
         "Transmit (RS232#1): pin A4 is also the oscillator's clock output with the RC fuse" + frees(R"~(choose "Resistor/capacitor oscillator, OSC2 is an I/O pin" among the General page's fuses)~"),
         "Communications", fuse("RC_IO"), "xmit=PIN_A4,rcv=PIN_A0,"},
        {"PIC16F676: RC's network on A5, which sends",
         onPart("PIC16F676",
                onStream(0, [&](TCommunicationsPage& c) { pick(c.np_rs232_x, "A5"); })),
         "Transmit (RS232#1): pin A5 is also the oscillator's RC pin with the RC fuse" + frees(R"~(choose an oscillator other than "Resistor/capacitor oscillator, CLKOUT on the OSC2 pin" among the General page's fuses)~"), "Communications",
         fuse("INTRC"), "xmit=PIN_A5,rcv=PIN_A0,"},
        {"PIC16F628A: RS232#2 on A6 and A7, RC's clock output and network",
         onPart("PIC16F628A", secondOn("A6", "A7")),
         "Transmit (RS232#2): pin A6 is also the oscillator's clock output with the RC fuse" + frees(R"~(choose "Resistor/capacitor oscillator, OSC2 is an I/O pin" among the General page's fuses)~"),
         "Communications", fuse("INTRC_IO"), "xmit=PIN_A6,rcv=PIN_A7,"},
        {"PIC16F887: RS232#2 receives on A7, RC's network",
         onPart("PIC16F887", secondOn("B1", "A7")),
         "Receive (RS232#2): pin A7 is also the oscillator's RC pin with the RC fuse" + frees(R"~(choose an oscillator other than "Resistor/capacitor oscillator, CLKOUT on the OSC2 pin" among the General page's fuses)~"), "Communications",
         fuse("INTRC"), "xmit=PIN_B1,rcv=PIN_A7,"},
        {"PIC16F1937: RS232#2 receives on A7, the external clock's input",
         onPart("PIC16F1937", secondOn("A6", "A7")),
         "Receive (RS232#2): pin A7 is also the oscillator's clock input with the ECH fuse" + frees(R"~(choose an oscillator other than "External clock, high power (4 MHz to 32 MHz)" among the General page's fuses)~"),
         "Communications",
         [&](TPicWizard& w) {
             pick(w.communications.np_rs232_r, "D2");
             update_communications_page(w);
         },
         "xmit=PIN_A6,rcv=PIN_D2,"},
        {"PIC16F1937: its CLKOUT fuse puts the clock out on A6, which RS232#2 sends on",
         onPart("PIC16F1937", both(fuse("CLKOUT"), secondOn("A6", "D2"))),
         "Transmit (RS232#2): pin A6 is also the oscillator's clock output with the ECH and CLKOUT fuses" + frees(R"~(untick "Clock output on the CLKOUT pin" among the General page's fuses)~"),
         "Communications", fuse("NOCLKOUT"), "xmit=PIN_A6,rcv=PIN_D2,"},
        {"PIC18F4520: RS232#2 on A6 and A7, the HS crystal's",
         onPart("PIC18F4520", secondOn("A6", "A7")),
         "Transmit (RS232#2): pin A6 is also a pin of the oscillator's crystal with the HS fuse" + frees(R"~(choose an oscillator other than "High speed crystal or resonator" among the General page's fuses)~"),
         "Communications", fuse("INTRC_IO"), "xmit=PIN_A6,rcv=PIN_A7,"},
        {"PIC18F4550: RS232#2 sends on A6, the HS crystal's",
         onPart("PIC18F4550", secondOn("A6", "B2")),
         "Transmit (RS232#2): pin A6 is also a pin of the oscillator's crystal with the HS fuse" + frees(R"~(choose an oscillator other than "High speed crystal or resonator" among the General page's fuses)~"),
         "Communications", fuse("EC_IO"), "xmit=PIN_A6,rcv=PIN_B2,"},
        {"PIC18F452: RS232#2 sends on A6, RC's clock output",
         onPart("PIC18F452", both(fuse("RC"), secondOn("A6", "B2"))),
         "Transmit (RS232#2): pin A6 is also the oscillator's clock output with the RC fuse" + frees(R"~(choose "Resistor/capacitor oscillator, OSC2 is an I/O pin" among the General page's fuses)~"),
         "Communications", fuse("RC_IO"), "xmit=PIN_A6,rcv=PIN_B2,"},
        // Timer 1's crystal and an analog input on the pins RC takes.
        {"PIC12F675: timer 1's crystal on A4 and A5, which RC takes",
         onPart("PIC12F675", timer1(true)),
         "Clock out for crystal: pin A4 is also the oscillator's clock output with the RC fuse" + frees(R"~(choose "Resistor/capacitor oscillator, OSC2 is an I/O pin" among the General page's fuses)~"), "General",
         fuse("INTRC_IO"), "#FUSES INTRC_IO "},
        {"PIC12F675: AN3 on A4, RC's clock output",
         onPart("PIC12F675",
                [](TPicWizard& w) {
                    ShowPage(w, Page("Analog"));
                    const auto& items = w.analog.adc_pinsrb.items;
                    // The 8-pin part's list names GP4.
                    for (size_t n = 0; n < items.size() && n < w.analog.checkBoxes.size(); ++n)
                        w.analog.checkBoxes[n].checked = items[n].find("GP4") != std::string::npos;
                }),
         "Analog Pins: pin A4 is also the oscillator's clock output with the RC fuse" + frees(R"~(choose "Resistor/capacitor oscillator, OSC2 is an I/O pin" among the General page's fuses)~"), "Analog",
         fuse("INTRC_IO"), "#FUSES INTRC_IO "},
        // With MCLR on, its pin (an input only) is the reset input; NOMCLR
        // frees it to be read.
        {"PIC12F675: RS232#1 receives on A3, the master clear input",
         onPart("PIC12F675",
                onStream(0, [&](TCommunicationsPage& c) { pick(c.np_rs232_r, "A3"); })),
         "Receive (RS232#1): pin A3 is also the master clear input (MCLR)" + frees(R"~(untick "Master clear pin enabled" among the General page's fuses)~"),
         "Communications", fuse("NOMCLR"), "xmit=PIN_A2,rcv=PIN_A3,"},
        {"PIC10F200: RS232#1 receives on A3, the master clear input",
         onPart("PIC10F200",
                onStream(0, [&](TCommunicationsPage& c) { pick(c.np_rs232_r, "A3"); })),
         "Receive (RS232#1): pin A3 is also the master clear input (MCLR)" + frees(R"~(untick "Master clear pin enabled" among the General page's fuses)~"),
         "Communications", fuse("NOMCLR"), "xmit=PIN_A2,rcv=PIN_A3,"},
        {"PIC16F628A: RS232#2 receives on A5, the master clear input",
         onPart("PIC16F628A", secondOn("B5", "A5")),
         "Receive (RS232#2): pin A5 is also the master clear input (MCLR)" + frees(R"~(untick "Master clear pin enabled" among the General page's fuses)~"),
         "Communications", fuse("NOMCLR"), "xmit=PIN_B5,rcv=PIN_A5,"},
        {"PIC16F887: RS232#2 receives on E3, the master clear input",
         onPart("PIC16F887", secondOn("B1", "E3")),
         "Receive (RS232#2): pin E3 is also the master clear input (MCLR)" + frees(R"~(untick "Master clear pin enabled" among the General page's fuses)~"),
         "Communications", fuse("NOMCLR"), "xmit=PIN_B1,rcv=PIN_E3,"},
        // I2C drives its data line, which the reset input's pin cannot.
        {"PIC18F4520: I2C's data on E3, the master clear input and an input only",
         onPart("PIC18F4520",
                [&](TPicWizard& w) {
                    ShowPage(w, Page("Communications"));
                    w.communications.NP_I2C.checked = true;
                    pick(w.communications.np_I2C_sda, "E3");
                    update_communications_page(w);
                }),
         "SDA: pin E3 is an input only on this part (it shares the reset input MCLR); choose "
         "another pin.",
         "Communications",
         [&](TPicWizard& w) {
             pick(w.communications.np_I2C_sda, "C4");
             update_communications_page(w);
         },
         "#use i2c(Master,Fast,sda=PIN_C4,"},
        // RE3 can only be read, whatever the fuse.
        {"PIC16F1937: RS232#2 sends on E3, an input only",
         onPart("PIC16F1937", both(fuse("NOMCLR"), secondOn("E3", "B2"))),
         "Transmit (RS232#2): pin E3 is an input only on this part (it shares the reset input "
         "MCLR); choose another pin.",
         "Communications", sends("B1"), "xmit=PIN_B1,rcv=PIN_B2,"},
        // Erased, the PIC24FJ64GA002 puts its clock out on RA3.
        {"PIC24FJ64GA002: RS232#1 sends on A3, the erased configuration's clock output",
         onPart("PIC24FJ64GA002",
                onStream(0, [&](TCommunicationsPage& c) { pick(c.np_rs232_x, "A3"); })),
         "Transmit (RS232#1): pin A3 is also the oscillator's clock output as the part comes erased (NOPR and NOOSCIO)" + serves,
         "Communications", sends("B0"), "xmit=PIN_B0,rcv=PIN_A2,"},
        // A compare that leaves its pin alone (an interrupt only, or timer 1
        // reset) takes no pin; one that sets or clears it does.
        {"PIC16F877A: CCP1 compares with an interrupt only, RS232#2 sending on C2",
         both(compare(1, 2), secondOn("C2", "B2")), "", "", nullptr, "xmit=PIN_C2,rcv=PIN_B2,"},
        {"PIC16F877A: CCP1 compares to reset timer 1, RS232#2 sending on C2",
         both(compare(1, 3), secondOn("C2", "B2")), "", "", nullptr, "xmit=PIN_C2,rcv=PIN_B2,"},
        {"PIC16F877A: CCP2 compares to set its pin C1, which RS232#2 sends on",
         both(compare(2, 1), secondOn("C1", "B2")),
         "Transmit (RS232#2): pin C1 is also the compare output of CCP2" + frees(R"~(set CCP2's "Mode" to Off on the Other page)~"),
         "Communications", compare(2, 2), "xmit=PIN_C1,rcv=PIN_B2,"},
        // A comparator's output drives the pin its part's diagram joins it
        // to: RA4 for the PIC16F877A's first.
        {"PIC16F877A: comparator 1's output on A4, which RS232#2 sends on",
         [&](TPicWizard& w) {
             ShowPage(w, Page("Other"));
             for (int i = 0; i < 3; ++i) np_spinUpClick(w);  // A0_A3_A1_A2_OUT_ON_A4_A5
             secondOn("A4", "B2")(w);
         },
         "Transmit (RS232#2): pin A4 is also the output of comparator 1" + frees(R"~(step the Other page's comparator mode to one that puts no output on a pin)~"),
         "Communications", sends("B1"), "xmit=PIN_B1,rcv=PIN_B2,"},
        // The voltage detector's limit "External" measures its input pin,
        // RA5 (HLVDIN, LVDIN) on the PIC18 parts.
        {"PIC18F4520: the HLVD measures A5, which RS232#2 sends on",
         onPart("PIC18F4520", both(detector(true, 0), secondOn("A5", "B2"))),
         "Transmit (RS232#2): pin A5 is also the voltage detector's input (HLVDIN)" +
             frees(R"~(choose a "Voltage Detect Limit" other than External, or untick "HLVD Enabled", on the High/Low Voltage page)~"),
         "Communications", sends("B1"), "xmit=PIN_B1,rcv=PIN_B2,"},
        {"PIC18F4520: the HLVD at a limit of its own leaves A5",
         onPart("PIC18F4520", both(detector(true, 1), secondOn("A5", "B2"))), "", "", nullptr,
         "xmit=PIN_A5,rcv=PIN_B2,"},
        {"PIC18F4550: a name on A5 while the HLVD measures it",
         onPart("PIC18F4550", both(detector(true, 0), pin("A5", "PIN_A5,LED"))),
         "I/O Pins, pin A5: \"LED\" names a pin that is also the voltage detector's input "
         "(HLVDIN)" +
             named(R"~(choose a "Voltage Detect Limit" other than External, or untick "HLVD Enabled", on the High/Low Voltage page)~"),
         "I/O Pins", detector(false, 0), "#define LED   PIN_A5"},
        {"PIC18F452: the LVD measures A5, which RS232#2 receives on",
         onPart("PIC18F452", both(detector(true, 0), secondOn("B1", "A5"))),
         "Receive (RS232#2): pin A5 is also the voltage detector's input (LVDIN)" +
             frees(R"~(choose a "Voltage Detect Limit" other than External, or untick "LVD Enabled", on the High/Low Voltage page)~"),
         "Communications",
         [&](TPicWizard& w) {
             pick(w.communications.np_rs232_r, "B2");
             update_communications_page(w);
         },
         "xmit=PIN_B1,rcv=PIN_B2,"},
        {"PIC18F4520: the SPI slave's select pin A5, which the HLVD measures",
         onPart("PIC18F4520", both(detector(true, 0), spi(true, true))),
         "Hardware SPI#1: pin A5 is also the voltage detector's input (HLVDIN)" +
             frees(R"~(choose a "Voltage Detect Limit" other than External, or untick "HLVD Enabled", on the High/Low Voltage page)~"),
         "High/Low Voltage", detector(true, 2), "#use rs232(baud=9600,"},
        // The system clock on timer 1's oscillator takes its crystal's pins,
        // T1OSO (RC0) and T1OSI (RC1).
        {"PIC18F4520: the system clock on timer 1, RS232#2 sending on C0",
         onPart("PIC18F4520", both(systemClock(0), secondOn("C0", "B2"))),
         "Transmit (RS232#2): pin C0 is also a pin of timer 1's oscillator, which runs the system "
         "clock" +
             frees(R"~(choose a "System Clock Select" other than Timer1 on the Intr Oscillator Config page)~"),
         "Communications", sends("B1"), "xmit=PIN_B1,rcv=PIN_B2,"},
        {"PIC18F4550: CCP2's PWM on C1 with the system clock on timer 1",
         onPart("PIC18F4550", both(systemClock(0), ccp(2, 3))),
         "Mode (CCP2): pin C1 is also a pin of timer 1's oscillator, which runs the system clock" +
             frees(R"~(choose a "System Clock Select" other than Timer1 on the Intr Oscillator Config page)~"),
         "Intr Oscillator Config", systemClock(2), "#use rs232(baud=9600,"},
        {"PIC18F6720: a name on C1 with the system clock on timer 1",
         onPart("PIC18F6720", both(systemClock(0), pin("C1", "PIN_C1,LED"))),
         "I/O Pins, pin C1: \"LED\" names a pin that is also a pin of timer 1's oscillator, "
         "which runs the system clock" +
             named(R"~(choose a "System Clock Select" other than Timer1 on the Intr Oscillator Config page)~"),
         "I/O Pins", systemClock(1), "#define LED   PIN_C1"},
        // A page's peripheral holds its pins from the names typed too.
        {"PIC16F877A: a name on C2, CCP1's PWM output",
         both(ccp(1, 3), pin("C2", "PIN_C2,MOTOR")),
         "I/O Pins, pin C2: \"MOTOR\" names a pin that is also the PWM output of CCP1" +
             named(R"~(set CCP1's "Mode" to Off on the Other page)~"),
         "I/O Pins", ccp(1, 0), "#define MOTOR   PIN_C2"},
        {"PIC16F877A: a name on A4, timer 0's clock input", both(timer0, pin("A4", "COUNT")),
         "I/O Pins, pin A4: \"COUNT\" names a pin that is also the timer 0 clock input" +
             named(R"~(set Timer 0's "Source" to Internal on the Timers page)~"),
         "I/O Pins",
         [](TPicWizard& w) {
             w.timers.t0srcbox.itemIndex = 0;
             update_timers_page(w);
         },
         "#define COUNT   PIN_A4"},
        {"PIC16F877A: a name on A2, the reference's output",
         both(vrefOut, pin("A2", "PIN_A2,LEVEL")),
         "I/O Pins, pin A2: \"LEVEL\" names a pin that is also the voltage reference output" +
             named(R"~(untick "Vref --> RA2" on the Other page)~"),
         "I/O Pins", [](TPicWizard& w) { w.other.vrefra2.checked = false; },
         "#define LEVEL   PIN_A2"},
        // The comparators' pins are the part's, whether or not it has a
        // voltage reference: RA3 and RA4 on the PIC16F628A, RF1 to RF6 on
        // the PIC18F6720, RA4 and RA5 on the PIC16F1937; a diagram's second
        // comparator the PIC16F676 has not takes none of its port C.
        {"PIC16F628A: comparator 2's output on A4, which RS232#2 sends on",
         onPart("PIC16F628A",
                both(both(comparators(6), firstOn("B2", "B1")), secondOn("A4", "B5"))),
         "Transmit (RS232#2): pin A4 is also the output of comparator 2" + comparatorsFree,
         "Communications", sends("B0"), "xmit=PIN_B0,rcv=PIN_B5,"},
        {"PIC18F6720: comparator 1's output on F2, which RS232#2 sends on",
         onPart("PIC18F6720", both(comparators(3), secondOn("F2", "B2"))),
         "Transmit (RS232#2): pin F2 is also the output of comparator 1" + comparatorsFree,
         "Communications", sends("B1"), "xmit=PIN_B1,rcv=PIN_B2,"},
        {"PIC18F6720: RS232#2 on A4 and A5 while the comparators put out on port F",
         onPart("PIC18F6720", both(comparators(3), secondOn("A4", "A5"))), "", "", nullptr,
         "xmit=PIN_A4,rcv=PIN_A5,"},
        {"PIC16F1937: comparator 2's output on A5, which RS232#2 sends on",
         onPart("PIC16F1937", both(comparators(3), secondOn("A5", "B2"))),
         "Transmit (RS232#2): pin A5 is also the output of comparator 2" + comparatorsFree,
         "Communications", sends("B1"), "xmit=PIN_B1,rcv=PIN_B2,"},
        {"PIC16F676: the comparator on A1 and A2, RS232#1 on C4 and C1",
         onPart("PIC16F676", both(comparators(4), firstOn("C4", "C1"))), "", "", nullptr,
         "xmit=PIN_C4,rcv=PIN_C1,"},
        // The A/D converter's reference range reads its reference on a pin.
        {"PIC18F4520: Vref+ on A3, which RS232#2 sends on",
         onPart("PIC18F4520", both(range(1), secondOn("A3", "B2"))),
         "Transmit (RS232#2): pin A3 is also a reference input of the A/D converter" +
             frees(R"~(choose "Analog Pins" and a "Range" that take no reference pin on the Analog page)~"),
         "Communications", sends("B1"), "xmit=PIN_B1,rcv=PIN_B2,"},
        {"AN0 on A0, which RS232#2 sends on",
         both(analogPins("AN0"), secondOn("A0", "B2")),
         "Transmit (RS232#2): pin A0 is also an analog input of the A/D converter" +
             frees(R"~(choose "Analog Pins" without it on the Analog page)~"),
         "Communications", sends("B1"), "xmit=PIN_B1,rcv=PIN_B2,"},
        // Plain names: the words of #use delay stand before the pins'
        // #defines, which cannot reach them; #use rs232's stand after.
        {"pins named CLOCK and delay",
         both(pin("B0", "CLOCK"), pin("B1", "PIN_B1,delay")), "", "", nullptr,
         "#define CLOCK   PIN_B0\r\n#define delay   PIN_B1\r\n"},
        {"a stream named Clock", stream("Clock"), "", "", nullptr, ",stream=Clock)"},
        {"a pin named baud", pin("B0", "baud"),
         "I/O Pins, pin B0: \"baud\" is a word of the #use rs232 line, which comes after the "
         "pins' #defines; a #define of it would change that line. Choose another name.",
         "I/O Pins", pin("B0", "BAUD_LED"), "#define BAUD_LED   PIN_B0"},
        // While LVP is on (as erased) its PGM pin is the programming
        // input's, whatever a driver asks; NOLVP frees it.
        {"PIC16F877A: the keypad's KEY_COL2 on B3, the PGM pin", onPart("PIC16F877A", keypad),
         keypadCaption + ": pin B3" + pgm + frees(R"~(untick "Low voltage programming enabled" among the General page's fuses)~"), "General", fuse("NOLVP"),
         "#define KEY_COL2   PIN_B3"},
        {"PIC16F887: the keypad's KEY_COL2 on B3, the PGM pin", onPart("PIC16F887", keypad),
         keypadCaption + ": pin B3" + pgm + frees(R"~(untick "Low voltage programming enabled" among the General page's fuses)~"), "General", fuse("NOLVP"),
         "#define KEY_COL2   PIN_B3"},
        {"PIC16F628A: the keypad's KEY_ROW0 on B4, the PGM pin", onPart("PIC16F628A", keypad),
         keypadCaption + ": pin B4" + pgm + frees(R"~(untick "Low voltage programming enabled" among the General page's fuses)~"), "General", both(fuse("NOLVP"), noRs232),
         "#define KEY_ROW0   PIN_B4"},
        {"PIC18F4550: the keypad's KEY_ROW1 on B5, the PGM pin", onPart("PIC18F4550", keypad),
         keypadCaption + ": pin B5" + pgm + frees(R"~(untick "Low voltage programming enabled" among the General page's fuses)~"), "General", fuse("NOLVP"),
         "#define KEY_ROW1   PIN_B5"},
        {"PIC16F877A: the keypad's KEY_ROW2 on B6, the debugger's while DEBUG is on",
         onPart("PIC16F877A", both(both(fuse("NOLVP"), fuse("DEBUG")), keypad)),
         keypadCaption +
             ": pin B6 is also the in-circuit debugger's clock pin (PGC) while DEBUG is on" +
             frees(R"~(untick "Debug mode for use with the ICD" among the General page's fuses)~"),
         "General", fuse("NODEBUG"), "#define KEY_ROW2   PIN_B6"},
        // Debugged in circuit, DEBUG left off, the debugger takes them
        // just the same.
        {"PIC18F4520: the keypad's KEY_ROW2 on B6, the debugger's while ICD is ticked",
         onPart("PIC18F4520", both(both(fuse("NOLVP"), icd(true)), keypad)),
         keypadCaption +
             ": pin B6 is also the in-circuit debugger's clock pin (PGC) while Enable Integrated "
             "Chip Debugging (ICD) is ticked" +
             frees(R"~(untick "Enable Integrated Chip Debugging (ICD)" on the General page)~"),
         "General", icd(false), "#define KEY_ROW2   PIN_B6"},
        {"PIC16F887: RS232#2 on B6 and B7 while ICD is ticked",
         onPart("PIC16F887", both(icd(true), secondOn("B6", "B7"))),
         "Transmit (RS232#2): pin B6 is also the in-circuit debugger's clock pin (PGC) while "
         "Enable Integrated Chip Debugging (ICD) is ticked" +
             frees(R"~(untick "Enable Integrated Chip Debugging (ICD)" on the General page)~"),
         "Communications", icd(false), "xmit=PIN_B6,rcv=PIN_B7,"},
        {"PIC16F1937: RS232#2 receives on E3, which LVP keeps the reset input",
         onPart("PIC16F1937", both(fuse("NOMCLR"), secondOn("B1", "E3"))),
         "Receive (RS232#2): pin E3 is also the master clear input (MCLR), which LVP keeps on "
         "whatever NOMCLR says" +
             frees(R"~(untick "Low voltage programming enabled" among the General page's fuses)~"),
         "Communications", fuse("NOLVP"), "xmit=PIN_B1,rcv=PIN_E3,"},
        // A name typed for a pin gives it a use, which the pins the fuses
        // give the chip's own functions cannot serve: refused naming the
        // name, the function and the fuse or box. A pin the part can only
        // read may carry a name to read it by.
        {"PIC16F877A: a name on B3, the PGM pin", onPart("PIC16F877A", pin("B3", "PIN_B3,LED")),
         "I/O Pins, pin B3: \"LED\" names a pin that is also the low-voltage programming input "
         "(PGM) while LVP is on" +
             named(R"~(untick "Low voltage programming enabled" among the General page's fuses)~"),
         "I/O Pins", fuse("NOLVP"), "#define LED   PIN_B3"},
        {"PIC18F4520: a name on B7 while ICD is ticked",
         onPart("PIC18F4520", both(icd(true), pin("B7", "PIN_B7,LED"))),
         "I/O Pins, pin B7: \"LED\" names a pin that is also the in-circuit debugger's data pin "
         "(PGD) while Enable Integrated Chip Debugging (ICD) is ticked" +
             named(R"~(untick "Enable Integrated Chip Debugging (ICD)" on the General page)~"),
         "I/O Pins", icd(false), "#define LED   PIN_B7"},
        {"PIC12F675: a name on GP3 while MCLR is on", onPart("PIC12F675", pin("A3", "BUTTON")),
         "I/O Pins, pin A3: \"BUTTON\" names a pin that is also the master clear input (MCLR)" +
             named(R"~(untick "Master clear pin enabled" among the General page's fuses)~"),
         "I/O Pins", fuse("NOMCLR"), "#define BUTTON   PIN_A3"},
        {"PIC18F4520: a name on A6, the crystal's", onPart("PIC18F4520", pin("A6", "PIN_A6,LED")),
         "I/O Pins, pin A6: \"LED\" names a pin that is also a pin of the oscillator's crystal "
         "with the HS fuse" +
             named(R"~(choose an oscillator other than "High speed crystal or resonator" among the General page's fuses)~"),
         "I/O Pins", both(pin("A6", "PIN_A6"), pin("A5", "PIN_A5,LED")), "#define LED   PIN_A5"},
        {"PIC18F4550: a name on C4, which it can only read",
         onPart("PIC18F4550", pin("C4", "PIN_C4,USB_SENSE")), "", "", nullptr,
         "#define USB_SENSE   PIN_C4"},
        // The PIC18F4550's RC4 and RC5 are inputs only (the USB module's
        // D- and D+): they receive, and neither send nor carry I2C.
        {"PIC18F4550: RS232#2 sends on C5", onPart("PIC18F4550", secondOn("C5", "C4")),
         "Transmit (RS232#2): pin C5 is an input only on this part (it is the USB module's D+ "
         "line); choose another pin.",
         "Communications", sends("D0"), "xmit=PIN_D0,rcv=PIN_C4,"},
        {"PIC18F4550: I2C on C4 and C5", onPart("PIC18F4550", i2c(0, false, "C4", "C5")),
         "SDA: pin C4 is an input only on this part (it is the USB module's D- line); choose "
         "another pin.",
         "Communications", i2c(0, false, "B0", "B1"), "sda=PIN_B0,scl=PIN_B1"},
        // A driver that cannot have every pin it asks for gives none, and
        // OK says why.
        // A pin the part lacks cannot be freed.
        {"PIC12F675: the keypad on port B, which the part lacks", onPart("PIC12F675", keypad),
         keypadCaption +
             ": the part has no pin B1, and the driver keypad4x3.c needs every pin it asks for; "
             "leave it out, or choose a part that has the pin.",
         "Drivers", noDrivers, "#use rs232(baud=9600,"},
        {"PIC12F675: the LCD on port D, which the part lacks",
         onPart("PIC12F675",
                [](TPicWizard& w) {
                    Check(w.driversPage.driverlist, "Character LCD, 4-bit bus on port D");
                }),
         "Character LCD, 4-bit bus on port D: the part has no pin D0, and the driver hd44780.c "
         "needs every pin it asks for; leave it out, or choose a part that has the pin.",
         "Drivers", noDrivers, "#use rs232(baud=9600,"},
        {"the status LEDs with no free pin left",
         [&](TPicWizard& w) {
             Check(w.driversPage.driverlist, "Status LEDs, on any two free pins");
             ShowPage(w, Page("I/O Pins"));
             for (TPin& p : w.pins.pins) p.ChooseDirection(pdNotUsed);
         },
         "Status LEDs, on any two free pins: no free pin is left for LED_RED, and the driver "
         "status_leds.c needs every pin it asks for; free a pin for it (A0, A1, A2, A3 and 26 "
         "more are \"Not used\": choose another I/O Type on the I/O Pins page; B3 is the "
         "low-voltage programming input (PGM) while LVP is on: to free it, untick \"Low voltage "
         "programming enabled\" among the General page's fuses; C6 is the transmit pin of "
         "RS232#1: to free it, choose another pin for Transmit (RS232#1) on the Communications "
         "page) or leave it out.",
         "Drivers",
         [](TPicWizard& w) {
             for (TPin& p : w.pins.pins) p.ChooseDirection(pdInput);
         },
         "#define LED_RED   PIN_A0"},
        // A free pin is one without a job: no name the user gave it,
        // typed before or after the drivers were ticked, nor a bus pin a
        // driver was given.
        {"a name on A0 typed before the status LEDs are ticked",
         both(pin("A0", "PIN_A0,RELAY"), tick("Status LEDs, on any two free pins")), "", "",
         nullptr,
         "#define RELAY   PIN_A0\r\n#define LED_RED   PIN_A1\r\n#define LED_GREEN   PIN_A2\r\n"},
        {"a name typed on A0 after the status LEDs took it",
         both(tick("Status LEDs, on any two free pins"), pin("A0", "PIN_A0,LED_RED,RELAY")), "",
         "", nullptr,
         "#define RELAY   PIN_A0\r\n#define LED_RED   PIN_A1\r\n#define LED_GREEN   PIN_A2\r\n"},
        {"A0 named in its own name's place beside the push button",
         both(pin("A0", "RELAY"), tick("Push button, on any free pin")), "", "", nullptr,
         "#define RELAY   PIN_A0\r\n#define BUTTON   PIN_A1\r\n"},
        {"a name on A0 beside the one-wire bus",
         both(pin("A0", "PIN_A0,RELAY"), tick("One-wire bus, on a free pin that stays shared")),
         "", "", nullptr, "#define RELAY   PIN_A0\r\n#define ONEWIRE_DQ   PIN_A1\r\n"},
        {"PIC12F675: the EEPROM's bus pins beside the status LEDs",
         onPart("PIC12F675", both(both(noRs232, fuse("INTRC_IO")),
                                  both(tick("Serial EEPROM on the I2C bus"),
                                       tick("Status LEDs, on any two free pins")))),
         "", "", nullptr,
         "#define EEPROM_SCL   PIN_A0\r\n#define EEPROM_SDA   PIN_A1\r\n"
         "#define LED_RED   PIN_A2\r\n#define LED_GREEN   PIN_A4\r\n"},
        // A name typed is a job of its own, which no page's, stream's or
        // driver's pin shares: refused naming both, with both ways on. The
        // first name of a stream's or the bus's pin is the #use line's.
        {"a name on C5 beside SPI's data output",
         both(spi(false, false), pin("C5", "PIN_C5,RELAY")),
         "I/O Pins, pin C5: \"RELAY\" names a pin that is also the SPI data output (SDO)" +
             named(R"~(untick "Hardware SPI#1" on the SPI and LCD page)~"),
         "I/O Pins", both(pin("C5", "PIN_C5"), pin("B1", "PIN_B1,RELAY")),
         "#define RELAY   PIN_B1"},
        {"a name on a data pin of the parallel slave port",
         [&](TPicWizard& w) {
             ShowPage(w, Page("Communications"));
             w.communications.NP_PSP.checked = true;
             pin("D3", "PIN_D3,LAMP")(w);
         },
         "I/O Pins, pin D3: \"LAMP\" names a pin that is also a pin of the parallel slave port" +
             named(R"~(untick "Hardware PSP" on the Communications page)~"),
         "I/O Pins", pin("D3", "PIN_D3"), "#use rs232(baud=9600,"},
        {"a name on I2C's data pin",
         both(i2c(0, false, nullptr, nullptr), pin("C4", "PIN_C4,RELAY")),
         "I/O Pins, pin C4: \"RELAY\" names a pin that is also the I2C data pin (SDA)" +
             named("choose another pin for SDA on the Communications page"),
         "I/O Pins", pin("C4", "I2C_DATA"), "#define I2C_DATA   PIN_C4\r\n"},
        {"a name after the receive pin's own", pin("C7", "PIN_C7,RELAY"),
         "I/O Pins, pin C7: \"RELAY\" names a pin that is also the receive pin of RS232#1" +
             named("choose another pin for Receive (RS232#1) on the Communications page"),
         "I/O Pins", pin("C7", "RX"), ",xmit=PIN_C6,rcv=RX,"},
        {"PIC16F877A: ALARM on B4, the keypad's KEY_ROW0",
         both(both(fuse("NOLVP"), keypad), pin("B4", "PIN_B4,ALARM")),
         "I/O Pins, pin B4: \"ALARM\" names a pin that is also KEY_ROW0 of the driver "
         "keypad4x3.c" +
             named("leave the driver keypad4x3.c out on the Drivers page"),
         "I/O Pins", both(pin("B4", "PIN_B4"), pin("B0", "PIN_B0,ALARM")),
         "#define ALARM   PIN_B0\r\n"},
        {"RS232#2 sends on D0, the LCD driver's",
         both(secondOn("D0", "D2"), tick("Character LCD, 4-bit bus on port D")),
         "Transmit (RS232#2): pin D0 is also LCD_E of the driver hd44780.c" +
             frees("leave the driver hd44780.c out on the Drivers page"),
         "Communications",
         [&](TPicWizard& w) {
             EXPECT_EQ(w.communications.np_rs232x.itemIndex, 1) << "the stream that sends there";
             pick(w.communications.np_rs232_x, "B1");
             pick(w.communications.np_rs232_r, "B2");
             update_communications_page(w);
         },
         "#define LCD_E   PIN_D0\r\n"},
        // The Hardware LCD drives the common lines of its multiplex: COM0
        // to COM3 on the PIC16F1937's B4, B5, A2 and D0 in 1:4.
        {"PIC16F1937: RS232#2 on B4 and B5 beside the LCD in 1:4 mux",
         onPart("PIC16F1937", both(lcd(3), secondOn("B4", "B5"))),
         "Transmit (RS232#2): pin B4 is also the LCD's common line COM0 (4 common lines in the "
         "mode chosen)" +
             frees(R"~(untick "Hardware LCD" on the SPI and LCD page)~"),
         "Communications",
         [&](TPicWizard& w) {
             pick(w.communications.np_rs232_x, "B1");
             pick(w.communications.np_rs232_r, "B2");
             update_communications_page(w);
         },
         "xmit=PIN_B1,rcv=PIN_B2,"},
        {"PIC16F1937: the keypad's rows beside the LCD in 1:2 mux",
         onPart("PIC16F1937", both(lcd(1), keypad)),
         keypadCaption + ": pin B4 is also the LCD's common line COM0 (2 common lines in the mode "
                         "chosen)" +
             frees(R"~(untick "Hardware LCD" on the SPI and LCD page)~"),
         "SPI and LCD", [](TPicWizard& w) { w.spiLcd.NP_LCD.checked = false; },
         "#define KEY_ROW0   PIN_B4"},
        {"PIC16F1937: a name on D0, COM3 of the LCD in 1:4 mux",
         onPart("PIC16F1937", both(lcd(3), pin("D0", "PIN_D0,LAMP"))),
         "I/O Pins, pin D0: \"LAMP\" names a pin that is also the LCD's common line COM3 (4 "
         "common lines in the mode chosen)" +
             named(R"~(choose a "Mode" of fewer common lines, or untick "Hardware LCD", on the SPI and LCD page)~"),
         "I/O Pins", lcd(2), "#define LAMP   PIN_D0"},
        // A driver's analog input is an input the A/D setup makes analog:
        // the Analog page's choice gives it one, the defaults none.
        {"the potentiometer with no analog pin",
         [](TPicWizard& w) {
             Check(w.driversPage.driverlist, "Potentiometer, on any free analog pin");
         },
         kPotRefused,
         "Analog", analogPins("AN0"), "#define POT_IN   PIN_A0"},
        {"the potentiometer beside AN0, AN1 and AN3, the comparators reading A0 to A3",
         [&](TPicWizard& w) {
             Check(w.driversPage.driverlist, "Potentiometer, on any free analog pin");
             analogPins("AN0_AN1_AN3")(w);
             ShowPage(w, Page("Other"));
             np_spinUpClick(w);
             np_spinUpClick(w);  // mode 2: A0_A3_A1_A2
         },
         "Potentiometer, on any free analog pin: POT_IN needs a pin the Analog page's \"Analog "
         "Pins\" make analog and nothing else takes, and none is free (A0, A1, A3 are an input "
         "of the comparators: to free them, step the Other page's comparator mode to one that "
         "leaves the pin unconnected); choose there pins that give it one, or leave the driver "
         "analog_in.c out.",
         "Analog", analogPins("AN0_TO_AN4"), "#define POT_IN   PIN_A5"},
        {"PIC12F675: the status LEDs beside its stream and RC oscillator",
         onPart("PIC12F675", tick("Status LEDs, on any two free pins")),
         "Status LEDs, on any two free pins: no free pin is left for LED_GREEN, and the driver "
         "status_leds.c needs every pin it asks for; free a pin for it (A0 is the receive pin of "
         "RS232#1: to free it, choose another pin for Receive (RS232#1) on the Communications "
         "page; A2 is the transmit pin of RS232#1: to free it, choose another pin for Transmit "
         "(RS232#1) on the Communications page; A4 is the oscillator's clock output with the RC "
         "fuse: to free it, choose \"Resistor/capacitor oscillator, OSC2 is an I/O pin\" among "
         "the General page's fuses) or leave it out.",
         "Drivers", fuse("RC_IO"), "#define LED_RED   PIN_A1\r\n#define LED_GREEN   PIN_A4\r\n"},
        {"PIC12F675: the potentiometer on GP1, ticked on the Analog page",
         onPart("PIC12F675",
                [](TPicWizard& w) {
                    Check(w.driversPage.driverlist, "Potentiometer, on any free analog pin");
                    ShowPage(w, Page("Analog"));
                    w.analog.checkBoxes[1].checked = true;  // sAN1, GP1
                }),
         "", "", nullptr, "#define POT_IN   PIN_A1"},
        {"PIC16F628A: the potentiometer on a part without an A/D converter",
         onPart("PIC16F628A",
                [](TPicWizard& w) {
                    Check(w.driversPage.driverlist, "Potentiometer, on any free analog pin");
                }),
         "Potentiometer, on any free analog pin: the part has no A/D input the wizard sets up to "
         "read POT_IN with; leave the driver analog_in.c out.",
         "Drivers", noDrivers, "#use rs232(baud=9600,"},
        {"the parallel slave port and the LCD driver on port D",
         [&](TPicWizard& w) {
             ShowPage(w, Page("Communications"));
             w.communications.NP_PSP.checked = true;
             Check(w.driversPage.driverlist, "Character LCD, 4-bit bus on port D");
         },
         "Character LCD, 4-bit bus on port D: pin D0 is also a pin of the parallel slave port" +
             frees(R"~(untick "Hardware PSP" on the Communications page)~"),
         "Communications",
         [&](TPicWizard& w) { w.driversPage.driverlist.checked.assign(8, false); },
         "#use rs232(baud=9600,"},
        {"RS232#2 on the comparators' pins while they are off",
         onStream(1,
                  [&](TCommunicationsPage& c) {
                      pick(c.np_rs232_x, "A0");
                      pick(c.np_rs232_r, "A1");
                  }),
         "", "", nullptr, "xmit=PIN_A0,rcv=PIN_A1,bits=9)"},
        {"RS232#2 on the comparators' pins while they compare",
         [&](TPicWizard& w) {
             ShowPage(w, Page("Other"));
             np_spinUpClick(w);
             np_spinUpClick(w);  // mode 2: A0_A3_A1_A2
             onStream(1, [&](TCommunicationsPage& c) {
                 pick(c.np_rs232_x, "A0");
                 pick(c.np_rs232_r, "A1");
             })(w);
         },
         "Transmit (RS232#2): pin A0 is also an input of the comparators" +
             frees("step the Other page's comparator mode to one that leaves the pin "
                   "unconnected"),
         "Communications",
         [&](TPicWizard& w) {
             pick(w.communications.np_rs232_x, "B1");
             pick(w.communications.np_rs232_r, "B2");
             update_communications_page(w);
         },
         "xmit=PIN_B1,rcv=PIN_B2,bits=9)"},
        // Names of the standard headers the code includes, and a name
        // longer than a pin's names take.
        {"pin named log with math.h",
         [&](TPicWizard& w) {
             w.headerFiles.boxes[6].checked = true;
             pin("B0", "log")(w);
         },
         "I/O Pins, pin B0: \"log\" is a name of math.h, which the code includes (Header Files "
         "page); choose another name.",
         "I/O Pins", pin("B0", "LOG_LED"), "#define LOG_LED   PIN_B0"},
        {"stream named strlen with string.h",
         [&](TPicWizard& w) {
             w.headerFiles.boxes[14].checked = true;
             stream("strlen")(w);
         },
         "Stream (RS232#1): \"strlen\" is a name of string.h, which the code includes (Header "
         "Files page); choose another name.",
         "Communications", stream("PC"), ",stream=PC)"},
        {"pin named log without math.h", pin("B0", "log"), "", "", nullptr,
         "#define log   PIN_B0"},
        {"a name of 200 characters on C6", pin("C6", k200.c_str()),
         "I/O Pins, pin C6: the names are 200 characters long; a pin's names take at most 150 "
         "characters, commas included.",
         "I/O Pins", pin("C6", k150.c_str()), kXmit150.c_str()},
        // The stream a message names is shown with its own choices.
        {"a rate of RS232#2",
         onStream(1,
                  [&](TCommunicationsPage& c) {
                      pick(c.np_rs232_x, "B1");
                      pick(c.np_rs232_r, "B2");
                      c.np_rs232_b.text = "96OO";
                      c.np_rs232_invert.checked = true;
                  }),
         "Baud (RS232#2): \"96OO\" is not a rate in bits per second; enter a whole number such as "
         "9600.",
         "Communications",
         [](TPicWizard& w) {
             TCommunicationsPage& c = w.communications;
             EXPECT_EQ(c.np_rs232x.itemIndex, 1);
             EXPECT_EQ(c.np_rs232_x.Selected(), "B1");
             EXPECT_EQ(c.np_rs232_r.Selected(), "B2");
             EXPECT_EQ(c.np_rs232_b.text, "96OO");
             EXPECT_TRUE(c.np_rs232_invert.checked);
             c.np_rs232_b.text = "9600";
         },
         "#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9)\r\n"
         "#use rs232(baud=9600,parity=N,xmit=PIN_B1,rcv=PIN_B2,bits=9,invert)\r\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        TPicWizard w;
        Select(w, "PIC16F877A");
        ui.ClearHistory();
        ui.AnswerFile((base.Work() / ("field" + std::to_string(++n))).string());
        std::string header, main;
        wizardtest::ExpectFieldCase(
            c, w,
            [](TPicWizard& shown, std::string& cFile, std::string& hFile,
               const TPicWizardShow& show) { RunPicWizard(shown, cFile, hFile, "", show); },
            [](const TPicWizard& s) { return WizardPages()[size_t(s.shownPage)].caption; }, ui,
            header, main);
        std::set<std::string> pins;
        for (const TPin& p : w.pins.pins) pins.insert(p.name);
        wizardtest::ExpectCompilable(header, main, pins, {}, c.what);
    }
}

// A project that cannot be written where the user chose (here a folder
// gone since) is refused naming the file and why, and the save dialog
// offers another folder; when the user cancels that, the wizard stays as he
// left it, and his next OK tries again.
TEST_F(PicWizard, ARefusedWriteKeepsEveryEntryAndOffersAnotherFolder) {
    TPicWizard w;
    Select(w, "PIC16F877A");
    const fs::path gone = base.Work() / "gone";
    ui.AnswerFile((gone / "robot").string());
    ui.CancelFile();
    ui.AnswerFile((base.Work() / "robot").string());
    int shown = 0;
    std::string cFile, hFile;
    RunPicWizard(w, cFile, hFile, "", [&](TPicWizard& s, const TWizardOk& ok) {
        ++shown;
        s.general.np_clock.value = 4000000;
        ShowPage(s, Page("Communications"));
        s.communications.np_rs232_stream.text = "PC";
        update_communications_page(s);
        ShowPage(s, Page("Timers"));
        s.timers.t1mode.itemIndex = 1;
        update_timers_page(s);
        ShowPage(s, Page("I/O Pins"));
        s.pins.Find("B0")->identifiers = "PIN_B0,LED";
        EXPECT_FALSE(ok()) << "the window stays open";
        EXPECT_EQ(s.general.MAIN_NAME.caption, (gone / "robot.c").string());
        EXPECT_EQ(s.general.np_clock.value, 4000000);
        EXPECT_EQ(s.communications.np_rs232_stream.text, "PC");
        EXPECT_EQ(s.timers.t1mode.itemIndex, 1);
        EXPECT_EQ(s.pins.Find("B0")->identifiers, "PIN_B0,LED");
        EXPECT_EQ(WizardPages()[size_t(s.shownPage)].caption, std::string("I/O Pins"));
        return true;  // OK again, which the run does
    });
    EXPECT_EQ(shown, 1);
    const std::string refused = "New project: Unable to write to " + (gone / "robot.c").string() +
                                ": No such file or directory\nChoose another folder for the "
                                "project.\n";
    EXPECT_EQ(ui.HistoryText(), refused + refused);
    ASSERT_EQ(ui.FileDialogs().size(), 3u);
    EXPECT_EQ(ui.FileDialogs()[1].FileName, "robot.c") << "the name stays offered";
    EXPECT_EQ(ui.FileDialogs()[1].InitialDir, platform::HomeDir().string());
    EXPECT_EQ(cFile, (base.Work() / "robot.c").string());
    EXPECT_EQ(hFile, (base.Work() / "robot.h").string());
    const std::string header = ReadText(hFile);
    EXPECT_NE(header.find("#use delay(clock=4000000)"), std::string::npos) << header;
    EXPECT_NE(header.find(",stream=PC)"), std::string::npos) << header;
    EXPECT_NE(header.find("#define LED   PIN_B0"), std::string::npos) << header;
    EXPECT_NE(ReadText(cFile).find("#include \"robot.h\""), std::string::npos);
    EXPECT_NE(ReadText(cFile).find("setup_timer_1(T1_INTERNAL"), std::string::npos);
    EXPECT_TRUE(fs::exists(base.Work() / "robot.pjt"));
    EXPECT_FALSE(fs::exists(gone));
}

// The main file, the header and the project file are put in place together
// or not at all: a header that cannot be written (a folder of its name
// stands there) leaves no main file or project file behind.
TEST_F(PicWizard, AHeaderThatCannotBeWrittenLeavesNothingHalfWritten) {
    TPicWizard w;
    Select(w, "PIC16F877A");
    const fs::path half = base.Work() / "half";
    fs::create_directory(half.string() + ".h");
    fs::create_directory(base.Work() / "other");
    ui.AnswerFile(half.string());
    ui.Answer(platform::ui::qrYes);  // replace what stands there
    ui.AnswerFile((base.Work() / "other" / "half").string());
    std::string cFile, hFile;
    RunPicWizard(w, cFile, hFile, "", [](TPicWizard&, const TWizardOk&) { return true; });
    EXPECT_EQ(ui.HistoryText(), "Confirm Save: " + half.string() +
                                    ".h\nalready exists. Do you want to replace it?\n"
                                    "New project: Unable to write to " +
                                    half.string() +
                                    ".h: Is a directory\nChoose another folder for the project.\n");
    for (const char* ext : {".c", ".pjt"}) EXPECT_FALSE(fs::exists(half.string() + ext)) << ext;
    EXPECT_EQ(cFile, (base.Work() / "other" / "half.c").string());
    EXPECT_TRUE(fs::exists(base.Work() / "other" / "half.pjt"));
}

// A folder or a named pipe where the project file goes is no project to
// keep, for either wizard: it is not offered for replacing but refused as a
// folder where a source goes is, and nothing is written; the pipe is never
// opened (that would wait for a writer).
TEST_F(PicWizard, AFolderOrANamedPipeWhereTheProjectGoesIsRefusedAsTheSourcesAre) {
    const struct {
        const char* what;
        const char* name;
        bool pipe;
        const char* reason;  // nullptr: as the writer refuses a folder
        bool sx;             // the SX Wizard, else the PIC Wizard
    } cases[] = {
        {"a folder", "folder", false, nullptr, false},
        {"a named pipe", "pipe", true, "a named pipe, not a file", false},
        {"a folder, SX", "sxfolder", false, nullptr, true},
        {"a named pipe, SX", "sxpipe", true, "a named pipe, not a file", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.ClearHistory();
        const fs::path stem = base.Work() / c.name;
        const std::string pjt = stem.string() + ".pjt";
        if (c.pipe)
            ASSERT_EQ(::mkfifo(pjt.c_str(), 0600), 0);
        else
            fs::create_directory(pjt);
        ui.AnswerFile(stem.string());
        ui.CancelFile();
        std::string cFile, hFile;
        const auto okRefused = [](const TWizardOk& ok) {
            EXPECT_FALSE(ok()) << "the window stays open";
            return false;
        };
        if (c.sx) {
            TSxWizard w;
            RunSxWizard(w, cFile, hFile,
                        [&](TSxWizard&, const TWizardOk& ok) { return okRefused(ok); });
        } else {
            TPicWizard w;
            Select(w, "PIC16F877A");
            RunPicWizard(w, cFile, hFile, "",
                         [&](TPicWizard&, const TWizardOk& ok) { return okRefused(ok); });
        }
        const std::string reason = c.reason ? c.reason : platform::FileWriteRefusal(pjt);
        EXPECT_EQ(ui.HistoryText(), "New project: Unable to write to " + pjt + ": " + reason +
                                        "\nChoose another folder for the project.\n");
        for (const char* ext : {".c", ".h"}) EXPECT_FALSE(fs::exists(stem.string() + ext)) << ext;
        EXPECT_EQ(c.pipe ? fs::is_fifo(pjt) : fs::is_directory(pjt), true);
        EXPECT_TRUE(cFile.empty());
    }
}

// A disk that fills up while the files are written is told with its own
// reason, not that of a look at the file made after it, and leaves none of
// them.
TEST_F(PicWizard, AFullDiskIsToldWithItsOwnReasonAndLeavesNothing) {
    TPicWizard w;
    Select(w, "PIC16F877A");
    const fs::path stem = base.Work() / "half";
    ui.AnswerFile(stem.string());
    ui.CancelFile();
    std::string cFile, hFile;
    RunPicWizard(w, cFile, hFile, "", [](TPicWizard&, const TWizardOk& ok) {
        const qeltest::TFileSizeLimit limit(64);
        EXPECT_FALSE(ok());
        return false;
    });
    EXPECT_EQ(ui.HistoryText(), "New project: Unable to write to " + stem.string() +
                                    ".c: File too large\nChoose another folder for the project.\n");
    for (const auto& entry : fs::directory_iterator(base.Work()))
        ADD_FAILURE() << "left: " << entry.path();
}

TEST_F(PicWizard, ProjectsMatchTheirGoldens) {
    struct Case {
        const char* device;
        const char* name;
        std::function<void(TPicWizard&)> user;
    } cases[] = {
        // OK at once.
        {"PIC16F877A", "blinky", [](TPicWizard&) {}},
        {"PIC18F4520", "motor",
         [](TPicWizard& w) {
             // Debugged in circuit, which holds RB6 and RB7 as DEBUG does:
             // the driver of fixed pins is the LCD's on port D. LVP off
             // leaves RB5 a port pin.
             ChooseFuse(w, "NOLVP");
             w.general.enableicd.checked = true;
             w.general.Fuses_Display.checked = false;
             w.general.functiongenoptions.itemIndex = 1;
             functiongenoptionsClick(w);
             ShowPage(w, Page("Timers"));
             w.timers.nowdt.checked = false;
             w.timers.wdtsbox.itemIndex = 4;  // 288 ms
             w.timers.t1mode.itemIndex = 1;
             w.timers.t1res.itemIndex = 3;
             w.timers.t2enabled.checked = true;
             w.timers.t2p.value = 249;
             w.timers.t2i.value = 10;
             update_timers_page(w);
             ShowPage(w, Page("FerixTimers"));
             w.ferixTimers.t3_mode.itemIndex = 1;
             w.ferixTimers.t3_res.itemIndex = 2;
             update_ferixtimers_page(w);
             ShowPage(w, Page("Drivers"));
             Check(w.driversPage.driverlist, "Status LEDs, on any two free pins");
             Check(w.driversPage.driverlist, "Character LCD, 4-bit bus on port D");
             ShowPage(w, Page("I/O Pins"));
             w.pins.Find("B0")->identifiers = "LED,BUTTON";
             w.pins.Find("C2")->identifiers = "PIN_C2,BUZZER";
         }},
        {"PIC12F675", "tiny",
         [](TPicWizard& w) {
             ShowPage(w, Page("Timers"));
             w.timers.t0srcbox.itemIndex = 1;
             w.timers.nowdt.checked = false;
             update_timers_page(w);
             w.timers.wdtsbox.itemIndex = 2;
             // Timer 0 counts on A2 (T0CKI), and the RC oscillator takes A5
             // and puts its clock out on A4: the stream sends on A1 and,
             // with NOMCLR, receives on A3 (an input only), leaving A0.
             ShowPage(w, Page("General"));
             ChooseFuse(w, "NOMCLR");
             ShowPage(w, Page("Communications"));
             const auto& pins = w.communications.np_rs232_x.items;
             w.communications.np_rs232_x.itemIndex =
                 int(std::find(pins.begin(), pins.end(), "A1") - pins.begin());
             w.communications.np_rs232_r.itemIndex =
                 int(std::find(pins.begin(), pins.end(), "A3") - pins.begin());
             update_communications_page(w);
             ShowPage(w, Page("Drivers"));
             Check(w.driversPage.driverlist, "One-wire bus, on a free pin that stays shared");
             ShowPage(w, Page("I/O Pins"));
             w.ioPins.pullups.checked = true;
         }},
        {"PIC18F4520", "drive",
         [](TPicWizard& w) {
             ShowPage(w, Page("Communications"));
             w.communications.np_rs232_b.text = "19200";
             w.communications.NP_rs232_p.itemIndex = 1;
             w.communications.np_rs232_bit.itemIndex = 2;
             w.communications.np_rs232_errors.checked = true;
             w.communications.np_rs232_stream.text = "PC";
             w.communications.NP_I2C.checked = true;
             update_communications_page(w);
             ShowPage(w, Page("Other"));
             w.other.ccpx.itemIndex = 0;
             w.other.ccp1mode.itemIndex = 3;  // PWM on the enhanced CCP1
             w.other.eccp_out.itemIndex = 2;
             w.other.eccp_off.itemIndex = 5;
             w.other.eccp_ac.itemIndex = 1;
             w.other.eccp_bd.itemIndex = 2;
             update_other_page(w);
             ccp1newClick(w, 19531);
             ccp1pwmClick(w);
             np_spinUpClick(w);
             np_spinUpClick(w);
             w.other.vref.itemIndex = 20;
             w.other.vrefra2.checked = true;
             ShowPage(w, Page("Timers"));
             ShowPage(w, Page("Analog"));
             w.analog.adc_pinsrb.itemIndex = 10;  // AN0 to AN3
             w.analog.adcrange.itemIndex = 1;
             w.analog.adcclock.itemIndex = 5;
             w.analog.adctad.itemIndex = 4;
             w.analog.adcbits.itemIndex = 1;
             ShowPage(w, Page("Interrupts"));
             for (size_t i = 0; i < w.interrupts.names.size(); ++i)
                 if (w.interrupts.names[i] == "RTCC" || w.interrupts.names[i] == "RDA")
                     w.interrupts.intchecklist.checked[i] = true;
             ShowPage(w, Page("High/Low Voltage"));
             w.voltage.hlvd_enable.checked = true;
             w.voltage.hlvd_volt.itemIndex = 3;
             w.voltage.hlvd_trp.itemIndex = 1;
             update_hldv_page(w);
             ShowPage(w, Page("Intr Oscillator Config"));
             w.oscillator.osc_enable.checked = true;
             update_osc_page(w);
             w.oscillator.osc_mode.itemIndex = 1;
             w.oscillator.osc_clock2.itemIndex = 1;
             w.oscillator.osc_idle.checked = true;
             ShowPage(w, Page("Header Files"));
             w.headerFiles.boxes[6].checked = true;   // math.h
             w.headerFiles.boxes[9].checked = true;   // smtp.h
             w.headerFiles.boxes[15].checked = true;  // ZERO_RAM
             ShowPage(w, Page("I/O Pins"));
         }},
        {"PIC16F1937", "display",
         [](TPicWizard& w) {
             ShowPage(w, Page("Communications"));
             w.communications.NP_RS232.checked = false;
             update_communications_page(w);
             ShowPage(w, Page("SPI and LCD"));
             w.spiLcd.NP_LCD.checked = true;
             w.spiLcd.spi1.NP_SPI.checked = true;
             update_spilcd_page(w);
             w.spiLcd.lcd_type2.itemIndex = 7;
             w.spiLcd.spi1.SPI_DATA.itemIndex = 2;
             w.spiLcd.spi1.SPI_CLOCK.itemIndex = 1;
             w.spiLcd.spi1.spi_se.checked = true;
             ShowPage(w, Page("Analog"));
             w.analog.checkBoxes[0].checked = w.analog.checkBoxes[4].checked = true;
             w.analog.adcrange.itemIndex = 2;
             ShowPage(w, Page("I/O Pins"));
         }},
        {"PIC16F877A", "sensor",
         [](TPicWizard& w) {
             w.general.functiongenoptions.itemIndex = 1;
             functiongenoptionsClick(w);
             ShowPage(w, Page("Other"));
             w.other.ccpx.itemIndex = 1;
             w.other.ccp1mode.itemIndex = 1;  // capture on CCP2
             w.other.ccp1input.itemIndex = 2;
             w.other.ccp1edge.itemIndex = 0;
             update_other_page(w);
             for (int i = 0; i < 3; ++i) np_spinUpClick(w);  // outputs on A4 and A5
             w.other.vref.itemIndex = 1;
             w.other.vrefra2.checked = true;
             ShowPage(w, Page("Interrupts"));
             w.interrupts.intchecklist.checked[0] = true;
             ShowPage(w, Page("I/O Pins"));
         }},
    };
    for (const auto& c : cases) {
        TPicWizard w;
        const auto& items = w.general.NP_DEVICE.items;
        w.general.NP_DEVICE.itemIndex =
            int(std::find(items.begin(), items.end(), c.device) - items.begin());
        ui.AnswerFile((base.Work() / c.name).string());
        std::string cFile, hFile;
        // The project names only the folders that are there.
        fs::create_directories(base.Work() / "inc");
        const std::string includes = (base.Work() / "inc").string() + "/;/opt/pic/include/;";
        // OK once: a refusal fails the case rather than showing it again.
        int shows = 0;
        RunPicWizard(w, cFile, hFile, includes, [&](TPicWizard& shown, const TWizardOk&) {
            c.user(shown);
            return ++shows == 1;
        });
        EXPECT_EQ(shows, 1) << c.name << ": " << ui.HistoryText();
        const fs::path main = base.Work() / (std::string(c.name) + ".c");
        EXPECT_EQ(cFile, main.string());
        EXPECT_EQ(hFile, (base.Work() / (std::string(c.name) + ".h")).string());
        ExpectGolden(main, base.Work(), std::string(c.name) + ".c");
        ExpectGolden(hFile, base.Work(), std::string(c.name) + ".h");
        ExpectGolden(base.Work() / (std::string(c.name) + ".pjt"), base.Work(),
                     std::string(c.name) + ".pjt");
    }
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// The names the wizard may write for a device: its fuse keywords and pins.
struct TDeviceNames {
    std::set<std::string> fuses, pins;
};

TDeviceNames NamesOf(const TPicWizard& w) {
    TDeviceNames names;
    fuseinfo::WalkFuses(w.record, w.fuseNames, [&](const fuseinfo::TFuseEntry& e) {
        if (!e.keyword.empty()) names.fuses.insert(e.keyword);
    });
    for (const auto& pin : w.pins.pins) names.pins.insert(pin.name);
    return names;
}

// Clicks through the Communications, SPI and LCD, Analog, Other,
// Interrupts, High/Low Voltage, oscillator and Header Files pages.
void RandomizeNewPages(TPicWizard& w, std::mt19937& rnd) {
    const auto coin = [&] { return rnd() % 2 == 0; };
    const auto pick = [&](size_t n) { return n == 0 ? -1 : static_cast<int>(rnd() % n); };
    const auto radio = [&](TRadioGroup& g) { g.itemIndex = pick(g.items.size()); };
    const auto list = [&](TComboBox& c) { c.itemIndex = pick(c.items.size()); };
    TCommunicationsPage& c = w.communications;
    ShowPage(w, Page("Communications"));
    for (int stream = 0; stream < 4; ++stream) {
        c.np_rs232x.itemIndex = stream;
        for (TCheckBox* box : {&c.NP_RS232, &c.np_rs232_wdt, &c.np_rs232_invert, &c.np_rs232_flt,
                               &c.np_rs232_errors, &c.np_rs232_brgh10k, &c.np_rs232_eblel})
            box->checked = coin();
        for (TComboBox* l :
             {&c.NP_rs232_p, &c.np_rs232_x, &c.np_rs232_r, &c.np_rs232_bit, &c.np_rs232_eble})
            list(*l);
        c.np_rs232_stream.text = coin() ? "" : "PORT" + std::to_string(stream);
        update_communications_page(w);
    }
    c.NP_I2C.checked = coin();
    c.NP_PSP.checked = coin();
    c.np_i2c_wdt.checked = coin();
    c.np_i2c_frchw.checked = coin();
    radio(c.np_i2c_mode);
    radio(c.np_i2c_speed);
    c.np_i2c_add.text = coin() ? "0xA0" : "A0";  // with or without 0x: 0xA0
    update_communications_page(w);

    TSpiLcdPage& s = w.spiLcd;
    ShowPage(w, Page("SPI and LCD"));
    for (TSpiGroup* g : {&s.spi1, &s.spi2}) {
        g->NP_SPI.checked = coin();
        g->spi_ss.checked = coin();
        g->spi_se.checked = coin();
        for (TRadioGroup* r : {&g->SPI_MS, &g->SPI_DATA, &g->SPI_CLOCK}) radio(*r);
    }
    s.NP_LCD.checked = coin();
    radio(s.lcd_type);
    radio(s.lcd_type2);
    for (TCheckBox& box : s.segments) box.checked = coin();
    update_spilcd_page(w);

    TAnalogPage& a = w.analog;
    ShowPage(w, Page("Analog"));
    radio(a.adc_pinsrb);
    for (TCheckBox& box : a.checkBoxes) box.checked = coin();
    for (TComboBox* l : {&a.adcrange, &a.adcbits, &a.adcclock, &a.adctad, &a.adcmode, &a.adctrigger,
                         &a.adcinterrupt})
        list(*l);

    TOtherPage& o = w.other;
    ShowPage(w, Page("Other"));
    for (size_t module = 0; module < o.ccpx.items.size(); ++module) {
        o.ccpx.itemIndex = int(module);
        for (TRadioGroup* r : {&o.ccp1mode, &o.ccp1edge, &o.ccp1input, &o.ccp1match, &o.eccp_out,
                               &o.eccp_off, &o.eccp_ac, &o.eccp_bd})
            radio(*r);
        update_other_page(w);
        if (coin()) ccp1newClick(w, pick(100000));
        radio(o.ccp1pwm);
        ccp1pwmClick(w);
    }
    for (int i = pick(12); i > 0; --i) coin() ? np_spinUpClick(w) : np_spinDownClick(w);
    o.comp_invt.checked = coin();
    o.comp_tsc.checked = coin();
    radio(o.comp_wup);
    radio(o.comp_tgs);
    radio(o.vref);
    o.vrefra2.checked = coin();
    o.Vrefra3.checked = coin();

    ShowPage(w, Page("Interrupts"));
    auto& ints = w.interrupts.intchecklist;
    for (size_t i = 0; i < ints.checked.size(); ++i) ints.checked[i] = coin();
    TVoltagePage& v = w.voltage;
    ShowPage(w, Page("High/Low Voltage"));
    v.hlvd_enable.checked = coin();
    v.lvd_enable.checked = coin();
    radio(v.hlvd_trp);
    radio(v.hlvd_volt);
    radio(v.lvd_volt);
    update_hldv_page(w);
    TOscillatorPage& osc = w.oscillator;
    ShowPage(w, Page("Intr Oscillator Config"));
    osc.osc_enable.checked = coin();
    update_osc_page(w);
    for (TRadioGroup* r : {&osc.osc_clock1, &osc.osc_clock2, &osc.osc_clock3, &osc.osc_mode,
                           &osc.osc_mode2, &osc.osc_lfss})
        radio(*r);
    osc.osc_idle.checked = coin();
    osc.osc_pll.checked = coin();
    for (TCheckBox& box : w.headerFiles.boxes) box.checked = coin();
}

void Randomize(TPicWizard& w, std::mt19937& rnd) {
    const auto coin = [&] { return rnd() % 2 == 0; };
    const auto pick = [&](int n) { return static_cast<int>(rnd() % unsigned(n)); };
    const auto visit = [&] { ShowPage(w, pick(kPageCount)); };
    TGeneralPage& g = w.general;
    g.enableicd.checked = coin();
    g.enable16.checked = coin();
    g.delaywdt.checked = coin();
    g.Fuses_Display.checked = coin();
    g.functiongenoptions.itemIndex = pick(2);
    functiongenoptionsClick(w);
    g.np_clock.value = 1 + pick(99999999);
    auto& frame = g.OtherFusesFrame1;
    for (size_t i = 0; i < frame.Controls().size(); ++i) {
        if (frame.Controls()[i].Kind == fuseselection::TFuseControl::TKind::CheckBox)
            frame.Click(i, coin());
        else
            frame.Choose(i, pick(int(frame.Controls()[i].Items.size())));
    }
    visit();
    TTimersPage& t = w.timers;
    t.nowdt.checked = coin();
    t.wdtsbox.itemIndex = pick(8);
    t.t0srcbox.itemIndex = pick(3);
    t.t0resbox.itemIndex = pick(9);
    t.np_rtccoff.checked = coin();
    t.np_rtcc8bit.checked = coin();
    t.t1mode.itemIndex = pick(3);
    t.t1res.itemIndex = pick(4);
    t.t1clockout.checked = coin();
    t.t1sync.checked = coin();
    t.t2enabled.checked = coin();
    t.t2resolution.itemIndex = pick(3);
    t.t2p.value = pick(256);
    t.t2i.value = 1 + pick(16);
    t.frequency0.value = pick(99999999);
    t.frequency1.value = pick(99999999);
    visit();
    TFerixTimersPage& f = w.ferixTimers;
    f.t3_mode.itemIndex = pick(4);
    f.t3_res.itemIndex = pick(4);
    f.frequency3.value = pick(99999999);
    f.t4enabled.checked = coin();
    f.t4resolution.itemIndex = pick(3);
    f.t4p.value = pick(256);
    f.t4i.value = 1 + pick(16);
    visit();
    RandomizeNewPages(w, rnd);
    auto& drivers = w.driversPage.driverlist;
    for (size_t i = 0; i < drivers.checked.size(); ++i) drivers.checked[i] = coin();
    w.ioPins.pullups.checked = coin();
    ShowPage(w, Page("I/O Pins"));
    for (auto& pin : w.pins.pins)
        if (pick(4) == 0 && !HasAJob(pin)) pin.identifiers += ",NAME_" + pin.name;
    visit();
}

// Every brace and parenthesis closes what opened before it.
bool Balanced(const std::string& text) {
    int braces = 0, parens = 0;
    for (const char ch : text) {
        braces += ch == '{' ? 1 : ch == '}' ? -1 : 0;
        parens += ch == '(' ? 1 : ch == ')' ? -1 : 0;
        if (braces < 0 || parens < 0) return false;
    }
    return braces == 0 && parens == 0;
}

// Device kinds past the ones the pages know, put on shipped records: LCD 4,
// comparator type 15, voltage reference 8, oscillator kinds 6 and 10.
struct TFixtureRecord {
    const char* device;
    std::vector<std::pair<size_t, uint8_t>> bytes;
};
const TFixtureRecord kFixtureRecords[] = {
    {"PIC16F1937", {{547, 4}, {539, 15}, {1019, 8}, {944, 6}}},
    {"PIC18F4520", {{547, 4}, {539, 14}, {1019, 7}, {944, 10}}},
    {"PIC16F877A", {{539, 15}, {1019, 8}, {944, 10}, {917, 9}}},
};

// The identifiers the checked drivers ask for, but those of fixed pins the
// part does not have.
// The names the checked drivers give the code: every pin each asks for,
// but none of one that could not have them all (which OK refuses).
std::vector<std::string> DriverNames(const TPicWizard& w) {
    std::vector<std::string> names;
    for (size_t d = 0; d < w.drivers.size(); ++d) {
        if (!w.driversPage.driverlist.Checked(d) ||
            std::any_of(w.pins.shortfalls.begin(), w.pins.shortfalls.end(),
                        [d](const TDriverShortfall& s) { return s.driver == d; }))
            continue;
        const std::string& specs = w.drivers[d].PinSpecs;
        size_t start = 0;
        for (size_t comma; (comma = specs.find(',', start)) != std::string::npos; start = comma + 1)
            if (comma - start > 3) names.push_back(specs.substr(start + 3, comma - start - 3));
    }
    return names;
}

void CheckOutput(TPicWizard& w, const std::string& device) {
    // As a run writes them.
    PrepareCode(w);
    const TDeviceNames names = NamesOf(w);
    const std::string header = HeaderFileText(w);
    const std::string main = MainFileText(w, "/p/x.h");
    wizardtest::ExpectCompilable(header, main, names.pins, DriverNames(w), device);
    for (const std::string* text : {&header, &main}) {
        EXPECT_TRUE(Balanced(*text)) << device << "\n" << *text;
        EXPECT_EQ(Lines(*text).size(), size_t(std::count(text->begin(), text->end(), '\n')))
            << device << ": a line without CR LF";
        for (size_t at = text->find("PIN_"); at != std::string::npos;
             at = text->find("PIN_", at + 1)) {
            const std::string pin = text->substr(at + 4, 2);
            EXPECT_TRUE(names.pins.count(pin)) << device << " has no pin " << pin;
        }
        for (const std::string& line : Lines(*text)) {
            if (line.find("setup_") == std::string::npos) continue;
            const bool closed = line.size() > 2 && line.compare(line.size() - 2, 2, ");") == 0 &&
                                line.find('(') != std::string::npos &&
                                line.find("()") == std::string::npos;
            EXPECT_TRUE(closed) << device << ": an open call: " << line;
        }
    }
    for (const std::string& line : Lines(header)) {
        if (line.rfind("#FUSES ", 0) != 0) continue;
        std::string rest = line.substr(7);
        rest = rest.substr(0, rest.find('\t'));
        size_t start = 0;
        for (;;) {
            const size_t comma = rest.find(',', start);
            std::string name = rest.substr(start, comma - start);
            name.erase(0, name.find_first_not_of(' '));
            name.erase(name.find_last_not_of(' ') + 1);
            if (!name.empty()) {
                EXPECT_TRUE(names.fuses.count(name)) << device << " has no fuse " << name;
            }
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
}

// The device header defines every name a choice of the pages can write, so
// that a pin or stream given one redefines it whether this code writes it
// or not; and every name random settings of every part write in main()
// and the fuse lines is among those the wizard refuses.
TEST_F(PicWizard, EveryNameAChoiceCanWriteIsRefusedWhetherTheCodeWritesItOrNot) {
    TPicWizard w;
    Select(w, "PIC16F877A");
    const std::string taken =
        " is a name the code has already, from the compiler, the device's header or the wizard; "
        "choose another name.";
    for (const char* name :
         {"T1_INTERNAL", "RTCC_DIV_2", "CCP_OFF", "GLOBAL", "setup_spi2", "LVD_TRIGGER_ABOVE",
          "OSC_PLL_ON", "VREF_F5", "CCP_SHUTDOWN_AC_F", "CCP_COMPARE_RESET_TIMER",
          "A0_A3_A1_A3_OUT_ON_A4_A5", "LCD_TYPE_B_WAVE", "T4_DISABLED", "port_a_pullups", "INT_RDA",
          "TRUE", "False"}) {
        w.pins.Find("B0")->identifiers = name;
        PrepareCode(w);
        EXPECT_EQ(TypedFieldsError(w), std::string("I/O Pins, pin B0: \"") + name + "\"" + taken);
    }
    // Any fuse of the part, chosen or not, is a word of the #FUSES line,
    // which stands before the pins' #defines: a name they may take.
    for (const char* name : {"HS", "XT", "LP", "NOLVP", "WDT64"}) {
        w.pins.Find("B0")->identifiers = name;
        PrepareCode(w);
        EXPECT_EQ(TypedFieldsError(w), "") << name;
    }
    w.pins.Find("B0")->identifiers = "PIN_B0";

    std::vector<std::string> devices;
    pc_chipr::ListDevices(devices, TPicWizard::kFamilies, 0);
    std::mt19937 rnd(0xC0DE);
    for (const auto& device : devices) {
        for (int round = 0; round < 4; ++round) {
            Select(w, device);
            Randomize(w, rnd);
            PrepareCode(w);
            TCodeNames names;
            AddGeneratorNames(w, names);
            std::vector<std::string> written;
            // main()'s lines but the drivers' own calls.
            std::set<std::string> driverCalls;
            for (const TWizardDriver& driver : w.drivers)
                driverCalls.insert("   " + driver.InitCall);
            for (const std::string& line : Lines(MainFileText(w, "/p/x.h")))
                if (line.rfind("   ", 0) == 0 && driverCalls.count(line) == 0)
                    written.push_back(line);
            for (const std::string& fuse : wizardtest::FuseNames(HeaderFileText(w)))
                written.push_back(fuse);
            for (const std::string& text : written) {
                for (size_t i = 0; i < text.size();) {
                    size_t j = i;
                    while (j < text.size() &&
                           (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
                        ++j;
                    const std::string word = text.substr(i, j - i);
                    if (j > i && !std::isdigit(static_cast<unsigned char>(word[0]))) {
                        EXPECT_TRUE(names.Contains(word))
                            << device << ": " << word << " in " << text;
                    }
                    i = j == i ? i + 1 : j;
                }
            }
        }
    }
}

TEST_F(PicWizard, EveryDeviceWithRandomSettingsWritesOnlyItsOwnFusesAndPins) {
    TPicWizard w;
    std::vector<std::string> devices;
    pc_chipr::ListDevices(devices, TPicWizard::kFamilies, 0);
    ASSERT_GE(devices.size(), 10u);
    std::mt19937 rnd(0x5EED);
    for (const auto& device : devices) {
        for (int round = 0; round < 6; ++round) {
            Select(w, device);
            Randomize(w, rnd);
            CheckOutput(w, device);
        }
    }
    for (const auto& fixture : kFixtureRecords) {
        for (int round = 0; round < 12; ++round) {
            Select(w, fixture.device);
            for (const auto& [offset, value] : fixture.bytes) w.record.SetU8(offset, value);
            Randomize(w, rnd);
            CheckOutput(w, std::string(fixture.device) + " (fixture)");
        }
    }
}

// The names a new user might give pins and streams: the standard headers'
// and the device header's, the compiler's keywords, another pin's name, and
// plain ones.
const char* const kTriedNames[] = {
    "isdigit", "strlen",  "sqrt",    "abs",     "size_t",      "jmp_buf",    "setjmp",
    "atoi",    "strcpy",  "memcpy",  "exp",     "log",         "pow",        "div",
    "rand",    "isalpha", "toupper", "EOF",     "EPERM",       "LC_PAPER",   "rem",
    "errno",   "INT_MAX", "FLT_MAX", "NULL",    "T1_INTERNAL", "RTCC_DIV_2", "CCP_OFF",
    "GLOBAL",  "HS",      "XT",      "TRUE",    "false",       "INT_RDA",    "void",
    "int",     "main",    "PIN_C6",  "LED",     "Led2",        "BUTTON",     "MOTOR_A",
    "Enable",  "toggle",  "isready", "log_led", "PC",          "DEBUG_OUT"};
const char* const kTriedRates[] = {"300",    "1200",   "9600",    "19200",  "115200",
                                   "250000", "625000", "1250000", "5000000"};
const int64_t kTriedClocks[] = {32768, 1000000, 4000000, 8000000, 20000000, 40000000};

// Every part's defaults pass OK; with random settings, clocks, rates and
// names, whatever OK accepts puts its streams within 3% of a rate their UART
// makes and compiles (csyntax.h), with the names a compiler takes.
TEST_F(PicWizard, EveryPartsDefaultsAndWhatOkAcceptsCompile) {
    // Every part the wizard offers.
    const std::vector<std::string> devices = TPicWizard().general.NP_DEVICE.items;
    ASSERT_GE(devices.size(), 18u);
    std::vector<wizardtest::TCProject> projects;
    const auto project = [&](TPicWizard& w, const std::string& what, const std::string& header,
                             const std::string& main) {
        wizardtest::TCProject p{what, header, main, {}};
        TCodeNames names;
        AddGeneratorNames(w, names);
        p.constants = wizardtest::DeviceHeaderNames(names);
        for (const TPin& pin : w.pins.pins) p.constants.push_back("PIN_" + pin.name);
        projects.push_back(std::move(p));
    };
    for (const std::string& device : devices) {
        TPicWizard w;
        Select(w, device);
        std::string header, main;
        wizardtest::RunWithDefaults(
            ui, base.Work() / ("default_" + device),
            [&](std::string& c, std::string& h, const TPicWizardShow& show) {
                RunPicWizard(w, c, h, "", show);
            },
            header, main);
        EXPECT_TRUE(ui.History().empty()) << device << ": " << ui.HistoryText();
        if (!header.empty()) project(w, device + " defaults", header, main);
    }

    std::mt19937 rnd(0x5AFE);
    const auto pick = [&](size_t n) { return size_t(rnd() % n); };
    int accepted = 0;
    // Each part's own timer, CCP, oscillator and reset pins refuse more of
    // them than the rounds of one layout did.
    for (int round = 0; round < 400; ++round) {
        TPicWizard w;
        const std::string device = devices[pick(devices.size())];
        Select(w, device);
        const int xmit = w.communications.np_rs232_x.itemIndex;
        const int rcv = w.communications.np_rs232_r.itemIndex;
        Randomize(w, rnd);
        // Mostly without the fuses that take port B's pins from the drivers
        // (the debugger's RB6 and RB7, the PGM pin), fewer drivers than
        // Randomize checks, and often a common clock, so that many projects
        // pass.
        const auto& fuses = w.general.OtherFusesFrame1.Names;
        for (const char* fuse : {"NODEBUG", "NOLVP"})
            if (pick(4) > 0 && std::find(fuses.begin(), fuses.end(), fuse) != fuses.end())
                ChooseFuse(w, fuse);
        for (size_t d = 0; d < w.driversPage.driverlist.checked.size(); ++d)
            w.driversPage.driverlist.checked[d] = pick(4) == 0;
        w.general.np_clock.value =
            pick(3) > 0 ? 20000000 : kTriedClocks[pick(std::size(kTriedClocks))];
        TCommunicationsPage& c = w.communications;
        ShowPage(w, Page("Communications"));
        // Mostly one stream, at a rate the clock may or may not make; the
        // others mostly at its rate, as streams sharing a UART must be.
        std::string firstRate;
        for (int stream = 0; stream < 4; ++stream) {
            c.np_rs232x.itemIndex = stream;
            np_rs232xChange(w);
            c.NP_RS232.checked = stream == 0 || pick(4) == 0;
            if (pick(3) > 0) {
                // The pins the part starts with.
                c.np_rs232_x.itemIndex = xmit;
                c.np_rs232_r.itemIndex = rcv;
            }
            c.np_rs232_b.text = pick(3) > 0 ? (stream == 0 ? "9600" : firstRate)
                                            : kTriedRates[pick(std::size(kTriedRates))];
            if (stream == 0) firstRate = c.np_rs232_b.text;
            c.np_rs232_stream.text = pick(4) == 0 ? kTriedNames[pick(std::size(kTriedNames))] : "";
            update_communications_page(w);
        }
        c.np_rs232x.itemIndex = 0;
        np_rs232xChange(w);
        ShowPage(w, Page("I/O Pins"));
        // Names on the pins the code may use.
        std::vector<TPin*> nameable;
        for (TPin& pin : w.pins.pins)
            if (!HasAJob(pin)) nameable.push_back(&pin);
        for (int named = 0; named < 2 && !nameable.empty(); ++named)
            nameable[pick(nameable.size())]->identifiers +=
                std::string(",") + (pick(2) == 0 ? kTriedNames[pick(std::size(kTriedNames))]
                                                 : "NAME_" + std::to_string(named));
        PrepareCode(w);
        // A driver that cannot have its pins is left out, as OK asks.
        if (!w.pins.shortfalls.empty()) {
            for (const TDriverShortfall& s : w.pins.shortfalls)
                w.driversPage.driverlist.checked[s.driver] = false;
            PrepareCode(w);
        }
        if (!TypedFieldsError(w).empty()) continue;
        ++accepted;
        const std::string header = HeaderFileText(w);
        const std::string what = device + ", round " + std::to_string(round);
        const int64_t clock = w.general.np_clock.value;
        for (size_t n = 0; n < w.rs232Texts.size(); ++n) {
            if (w.rs232Texts[n].empty()) continue;
            const auto& p = w.rs232Pins[n];
            EXPECT_TRUE(wizardtest::PicRateMade(w.record, p.xmit, p.rcv, double(clock),
                                                std::stod(icd::Trim(p.baud))))
                << what << ": " << w.rs232Texts[n];
        }
        std::set<std::string> pins;
        for (const TPin& pin : w.pins.pins) pins.insert(pin.name);
        const std::string main = MainFileText(w, "/p/x.h");
        wizardtest::ExpectNamesOnce(header, main, pins, what);
        project(w, what, header, main);
    }
    EXPECT_GE(accepted, 20) << "too few random projects accepted to tell";
    bool noCompiler = false;
    EXPECT_EQ(wizardtest::CompileAll(projects, base.Dir() / "gcc", noCompiler), "");
    if (noCompiler) GTEST_SKIP() << "no gcc to compile with";
}

// A stream's name is never #defined: the words of the #use lines and the
// part's fuses, which stand only on the #FUSES line, are names it may take.
// A pin's #define would reach a #use rs232 line after it, and OK says so
// naming the line; the #FUSES line stands before every pin's #define, so a
// fuse (DEBUG, RC, PUT, HS) names a pin as well, and the project compiles.
TEST_F(PicWizard, AStreamMayTakeAWordOfTheUseAndFusesLinesThatAPinMayNot) {
    const std::string useLine =
        "\" is a word of the #use rs232 line, which comes after the pins' #defines; a #define of "
        "it would change that line. Choose another name.";
    const std::pair<const char*, std::string> cases[] = {
        {"baud", useLine},   {"xmit", useLine},   {"rcv", useLine}, {"bits", useLine},
        {"parity", useLine}, {"stream", useLine}, {"debug", ""},    {"HS", ""},
        {"WDT", ""},         {"LVP", ""},         {"NOLVP", ""},    {"PUT", ""},
        {"RC", ""}};
    for (const auto& [name, refused] : cases) {
        TPicWizard w;
        Select(w, "PIC16F877A");
        ShowPage(w, Page("Communications"));
        w.communications.np_rs232_stream.text = name;
        update_communications_page(w);
        PrepareCode(w);
        EXPECT_EQ(TypedFieldsError(w), "") << name;
        std::string header = HeaderFileText(w);
        EXPECT_NE(header.find(",stream=" + std::string(name) + ")"), std::string::npos) << header;
        std::set<std::string> pins;
        for (const TPin& p : w.pins.pins) pins.insert(p.name);
        wizardtest::ExpectCompilable(header, MainFileText(w, "main.h"), pins, {}, name);

        w.communications.np_rs232_stream.text = "PC";
        update_communications_page(w);
        ShowPage(w, Page("I/O Pins"));
        w.pins.Find("B0")->identifiers = "PIN_B0," + std::string(name);
        PrepareCode(w);
        if (!refused.empty()) {
            EXPECT_EQ(TypedFieldsError(w), "I/O Pins, pin B0: \"" + std::string(name) + refused);
            continue;
        }
        EXPECT_EQ(TypedFieldsError(w), "") << name;
        header = HeaderFileText(w);
        EXPECT_NE(header.find("#define " + std::string(name) + "   PIN_B0"), std::string::npos)
            << header;
        // After the #FUSES line, which it cannot change.
        EXPECT_LT(header.find("#FUSES"), header.find("#define ")) << header;
        wizardtest::ExpectCompilable(header, MainFileText(w, "main.h"), pins, {}, name);
    }
}

// The words of the #use delay line (clock, delay, restart_wdt) stand before
// the pins' #defines, which cannot reach them: they are names a pin or a
// stream may take, on every part, and the project compiles.
TEST_F(PicWizard, TheWordsOfTheDelayLineAreNamesOnEveryPart) {
    std::vector<wizardtest::TCProject> projects;
    for (const std::string& device : TPicWizard().general.NP_DEVICE.items) {
        TPicWizard w;
        Select(w, device);
        ui.ClearHistory();
        ui.AnswerFile((base.Work() / ("plain_" + device)).string());
        std::string cFile, hFile;
        int shows = 0;
        RunPicWizard(w, cFile, hFile, "", [&](TPicWizard& s, const TWizardOk&) {
            if (++shows > 1) return false;  // refused: told below
            s.general.delaywdt.checked = true;
            ShowPage(s, Page("Communications"));
            s.communications.np_rs232_stream.text = "Delay";
            update_communications_page(s);
            // NOMCLR leaves a small part's GP3 to be read, and named so.
            const auto& fuses = s.general.OtherFusesFrame1.Names;
            if (std::find(fuses.begin(), fuses.end(), "NOMCLR") != fuses.end())
                ChooseFuse(s, "NOMCLR");
            ShowPage(s, Page("I/O Pins"));
            // Pins the stream and the fuses leave.
            std::vector<TPin*> free;
            for (TPin& pin : s.pins.pins)
                if (pin.identifiers.find("(RS232_") == std::string::npos && !HasAJob(pin))
                    free.push_back(&pin);
            EXPECT_GE(free.size(), 2u) << device;
            if (free.size() >= 2) {
                free[0]->identifiers += ",CLOCK";
                free[1]->identifiers += ",Restart_Wdt";
            }
            return true;
        });
        EXPECT_TRUE(ui.History().empty()) << device << ": " << ui.HistoryText();
        if (hFile.empty()) continue;
        const std::string header = ReadText(hFile);
        for (const char* written : {"#define CLOCK   PIN_", "#define Restart_Wdt   PIN_",
                                    ",stream=Delay)", ",RESTART_WDT)"})
            EXPECT_NE(header.find(written), std::string::npos) << device << ": " << written;
        wizardtest::TCProject p{device, header, ReadText(cFile), {}};
        TCodeNames names;
        AddGeneratorNames(w, names);
        p.constants = wizardtest::DeviceHeaderNames(names);
        for (const TPin& pin : w.pins.pins) p.constants.push_back("PIN_" + pin.name);
        projects.push_back(std::move(p));
    }
    bool noCompiler = false;
    EXPECT_EQ(wizardtest::CompileAll(projects, base.Dir() / "gcc", noCompiler), "");
    if (noCompiler) GTEST_SKIP() << "no gcc to compile with";
}

}  // namespace
