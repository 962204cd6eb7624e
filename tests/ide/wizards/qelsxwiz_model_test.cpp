// The SX Wizard without its window, over the shipped device database: the
// time texts, the timer calculators, the pin table and its reservations,
// the generators, and whole projects against reviewed goldens.
#include "ide/wizards/qelsxwiz_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>

#include "platform/ui.h"
#include "tests/ide/wizards/compilable.h"
#include "tests/ide/wizards/csyntax.h"
#include "tests/ide/wizards/picwizardfixture.h"
#include "tests/ide/wizards/rateoracle.h"

using namespace wizards;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

using wizardtest::ExpectGolden;

class SxWizard : public ::testing::Test {
 protected:
    wizardtest::TPicWizardBase base;
    platform::ui::TScriptedUi ui;
};

void Select(TSxWizard& w, const std::string& device) {
    auto& items = w.general.NP_DEVICE.items;
    const auto it = std::find(items.begin(), items.end(), device);
    ASSERT_NE(it, items.end()) << device;
    w.general.NP_DEVICE.itemIndex = static_cast<int>(it - items.begin());
    update_general_page(w);
}

// The row of pin in the Communications page's pin lists.
int PinRow(const TSxWizard& w, const char* pin) {
    const auto& items = w.communications.np_rs232_x.items;
    const auto at = std::find(items.begin(), items.end(), pin);
    EXPECT_NE(at, items.end()) << pin;
    return int(at - items.begin());
}

int SxPage(const char* caption) {
    for (int i = 0; i < kSxPageCount; ++i)
        if (std::string(SxWizardPages()[size_t(i)].caption) == caption) return i;
    ADD_FAILURE() << "no page " << caption;
    return 0;
}

TEST(SxWizardTimes, TenthsOfNanoAndMicrosecondsAsText) {
    struct Case {
        int64_t n;
        const char* nano;
        const char* micro;
    } cases[] = {
        {0, ".0 ns", ".0 us"},           {5, ".5 ns", ".5 us"},
        {25, "2.5 ns", "2.5 us"},        {999, "99.9 ns", "99.9 us"},
        {5000, "500 ns", "500 us"},      {9990, "999 ns", "999 us"},
        {9991, ".9 us", ".9 ms"},        {10000, "1.0 us", "1.0 ms"},
        {9990000, "999 us", "999 ms"},   {9990001, ".9 ms", "999 ms"},
        {10000000, "1.0 ms", "1000 ms"}, {12345678901, "1234 ms", "1234567 ms"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatTenthsNano(c.n), c.nano) << c.n;
        EXPECT_EQ(FormatTenthsMicro(c.n), c.micro) << c.n;
    }
    // A negative clock or frequency typed gives no time.
    EXPECT_EQ(FormatTenthsNano(-5), "");
    EXPECT_EQ(FormatTenthsMicro(-5), "");
}

TEST_F(SxWizard, MadeWithTheSxDevicesSortedAndTheFirstOneSet) {
    TSxWizard w;
    EXPECT_EQ(w.general.NP_DEVICE.items, (std::vector<std::string>{"SX28AC", "SX52BD"}));
    EXPECT_EQ(w.general.NP_DEVICE.itemIndex, 0);
    EXPECT_EQ(w.general.np_clock.value, 20000000);
    EXPECT_TRUE(w.driverlist.items.empty()) << "no catalogue ships for these chips";

    update_general_page(w);
    EXPECT_EQ(w.record.Name(), "SX28AC");
    EXPECT_EQ(w.general.osc.items, (std::vector<std::string>{
                                       "LP - <= 200 khz clock", "XT - <= 4 mhz clock",
                                       "HS - 4-20 mhz clock", "RC - Resistor/Capacitor <= 4 mhz"}));
    EXPECT_EQ(w.general.osc.itemIndex, 2);
    ASSERT_EQ(w.pins.pins.size(), 20u);
    EXPECT_EQ(w.pins.pins.front().name, "A0");
    EXPECT_EQ(w.pins.pins.front().identifiers, "PIN_A0");
    EXPECT_EQ(w.pins.pins.back().name, "C7");
    const TSxCommunicationsPage& c = w.communications;
    EXPECT_EQ(c.np_rs232_x.Selected(), "C6");
    EXPECT_EQ(c.np_rs232_r.Selected(), "C7");
    EXPECT_EQ(c.np_I2C_sda.Selected(), "C4");
    EXPECT_EQ(c.np_I2C_scl.Selected(), "C3");

    // A name the database does not hold changes nothing.
    w.general.NP_DEVICE.items.push_back("SX99");
    w.general.NP_DEVICE.itemIndex = 2;
    w.pins.pins.clear();
    update_general_page(w);
    EXPECT_EQ(w.record.Name(), "SX28AC");
    EXPECT_TRUE(w.pins.pins.empty());
}

TEST_F(SxWizard, TheWatchdogTakesThePrescalerFrom36Milliseconds) {
    TSxWizard w;
    update_general_page(w);
    TSxTimersPage& t = w.timers;
    ShowSxPage(w, SxPage("Timers"));
    EXPECT_EQ(t.frequency0.value, 5000000);
    EXPECT_FALSE(t.frequency0.enabled);
    EXPECT_EQ(t.res.itemIndex, 1);
    EXPECT_FALSE(t.resButtons[0].enabled);
    EXPECT_TRUE(t.resButtons[8].enabled);
    EXPECT_EQ(t.res.items[0], ".2 us");
    EXPECT_EQ(t.res.items[8], "51.2 us");
    EXPECT_EQ(t.overflow0.caption, "102 us");  // 5 MHz / 256 / 2
    EXPECT_EQ(TimersText(w, 3), "   setup_counters(RTCC_INTERNAL,RTCC_DIV_2);\r\n");

    t.wdt.itemIndex = 2;  // 36 ms
    update_timers_page(w);
    EXPECT_EQ(t.res.itemIndex, 0);
    EXPECT_TRUE(t.resButtons[0].enabled);
    EXPECT_FALSE(t.resButtons[1].enabled);
    w.interrupts.intrtcc.checked = true;
    EXPECT_EQ(TimersText(w, 3), "   setup_counters(RTCC_INTERNAL|INT_RTCC,WDT_36MS);\r\n");

    // Back to no watchdog: "1" is not left in force, so a divisor is written,
    // also when the code is made before the page is shown again.
    t.wdt.itemIndex = 0;
    PrepareSxCode(w);
    EXPECT_EQ(t.res.itemIndex, 1);
    EXPECT_EQ(TimersText(w, 3), "   setup_counters(RTCC_INTERNAL|INT_RTCC,RTCC_DIV_2);\r\n");
    t.wdt.itemIndex = 1;  // 18 ms takes no prescaler either
    t.res.itemIndex = 8;
    t.t0src.itemIndex = 1;
    t.frequency0.value = 32768;
    update_timers_page(w);
    EXPECT_TRUE(t.frequency0.enabled);
    EXPECT_EQ(t.frequency0.value, 32768) << "an external clock is the user's";
    EXPECT_EQ(t.overflow0.caption, "1000 ms");  // 32768 / 256 / 256 = 0, taken as 1
    EXPECT_EQ(TimersText(w, 3), "   setup_counters(RTCC_EXT_L_TO_H|INT_RTCC,RTCC_DIV_256);\r\n");
    EXPECT_EQ(GeneralText(w, 1), "#use delay(clock=20000000)\r\n#fuses HS,WDT\r\n");
}

TEST_F(SxWizard, TimerCalculatorsWorkOutCompareValuesAndTexts) {
    TSxWizard w;
    Select(w, "SX52BD");
    update_other_page(w);
    TSxTimerBox& b = w.other.t1_box;
    ASSERT_TRUE(b.box.visible);

    // Timer, internal.
    EXPECT_EQ(b.desc[0].caption, "Timer increments every 50.0 ns");
    EXPECT_EQ(b.desc[1].caption, "Overflows every 3.2 ms");
    EXPECT_FALSE(b.edge.visible);
    b.external.checked = true;
    TimerBoxClick(w, 1);
    EXPECT_EQ(b.desc[0].caption, "Counter mode.");
    EXPECT_EQ(b.desc[1].caption, "Overflows every 65356 counts.");
    EXPECT_TRUE(b.edge.visible);
    EXPECT_FALSE(b.prescale.visible);

    struct Case {
        int64_t goal, duty;
        int prescale;
        int64_t high, low;
        const char* text1;
        const char* text2;
    } pwm[] = {
        {1000000, 50, 0, 10, 10, "PWM - Freq = 1000000 Hz,  Duty = 50.00%",
         "High for 500 ns, Low for 500 ns"},
        {100, 50, 2, 25000, 25000, "PWM - Freq = 100 Hz,  Duty = 50.00%",
         "High for 5.0 ms, Low for 5.0 ms"},  // 200000 clocks halved twice
        // Above half the clock: two clocks, never none.
        {15000000, 50, 0, 1, 1, "PWM - Freq = 10000000 Hz,  Duty = 50.00%",
         "High for 50.0 ns, Low for 50.0 ns"},
        {100000000, 0, 0, 0, 2, "PWM - Freq = 10000000 Hz,  Duty = 0.00%",
         "High for .0 ns, Low for 100 ns"},
        {1, 25, 7, 16384, 49151, "PWM - Freq = 2 Hz,  Duty = 25.00%",
         "High for 104 ms, Low for 314 ms"},  // still above 65535 after 7 halvings
    };
    b.mode.itemIndex = 1;
    for (const auto& c : pwm) {
        b.pwmf.value = c.goal;
        b.pwmd.value = c.duty;
        TimerBoxClick(w, 1);
        EXPECT_EQ(b.prescale.itemIndex, c.prescale) << c.goal;
        EXPECT_EQ(b.comp1.value, c.high) << c.goal;
        EXPECT_EQ(b.comp2.value, c.low) << c.goal;
        EXPECT_EQ(b.desc[0].caption, c.text1) << c.goal;
        EXPECT_EQ(b.desc[1].caption, c.text2) << c.goal;
        EXPECT_EQ(b.desc[2].caption, "Output on pin B6.");
        EXPECT_TRUE(b.goal.visible);
        EXPECT_FALSE(b.compare.visible);
    }

    TSxTimerBox& t2 = w.other.t2_box;
    t2.mode.itemIndex = 2;
    t2.prescale.itemIndex = 3;
    t2.comp1.value = 1000;
    t2.edge.itemIndex = 0;
    TimerBoxClick(w, 2);
    EXPECT_EQ(t2.desc[0].caption, "When C0 or C2 falls timer 2 value is captured.");
    EXPECT_EQ(t2.desc[1].caption, "Timer increments every 400 ns, Overflows at 26.1 ms");
    EXPECT_EQ(t2.desc[2].caption, "When timer 2 reaches 400 us C2 is toggled.");
    EXPECT_TRUE(t2.compare.visible);
    EXPECT_FALSE(t2.goal.visible);

    // A value past its field's range is said to be so, in place of a time
    // worked out from it.
    t2.prescale.itemIndex = 7;
    for (TNumberEdit* field : {&t2.comp1, &t2.comp2})
        for (const int64_t compare : {int64_t(999999999999999), int64_t(65536), int64_t(-1)}) {
            field->value = compare;
            TimerBoxClick(w, 2);
            EXPECT_EQ(t2.desc[2].caption, "Compare Value " + std::to_string(compare) +
                                              " is out of range (0 to 65535).");
            field->value = 1000;
        }
    b.mode.itemIndex = 1;
    b.pwmd.value = 1000000000000000;
    TimerBoxClick(w, 1);
    EXPECT_EQ(b.desc[0].caption, "Duty 1000000000000000 is out of range (0 to 100%).");
    EXPECT_EQ(b.desc[1].caption, "");
    b.pwmd.value = 50;
    b.pwmf.value = 0;
    TimerBoxClick(w, 1);
    EXPECT_EQ(b.desc[0].caption, "Freq 0 is out of range (1 to 100000000 Hz).");
    b.pwmf.value = 1000;
    // A clock OK refuses, at either bound, gives no time here nor on the
    // Timers page.
    for (const auto& [hz, text] : {std::pair<int64_t, std::string>{-20000000, "enter the clock"},
                                   {0, "enter the clock"},
                                   {1000000000, "1000000000 is more than the field takes"}}) {
        w.general.np_clock.value = hz;
        for (const int mode : {0, 1, 2}) {
            b.mode.itemIndex = mode;
            TimerBoxClick(w, 1);
            EXPECT_EQ(b.desc[0].caption.rfind("Oscillator Frequency: " + text, 0), 0u)
                << hz << ": " << b.desc[0].caption;
            EXPECT_EQ(b.desc[1].caption, "") << hz;
        }
        update_timers_page(w);
        EXPECT_EQ(w.timers.overflow0.caption, "") << hz;
        EXPECT_EQ(w.timers.res.items[1], "") << hz;
    }
    b.mode.itemIndex = 1;
    w.general.np_clock.value = 20000000;
    TimerBoxClick(w, 2);
    EXPECT_EQ(t2.desc[2].caption, "When timer 2 reaches 6.4 ms C2 is toggled.");
    t2.prescale.itemIndex = 3;
    TimerBoxClick(w, 2);

    // A busy calculator and a hidden box do nothing.
    t2.comp1.value = 2000;
    w.calculatorBusy = true;
    TimerBoxClick(w, 2);
    EXPECT_EQ(t2.desc[2].caption, "When timer 2 reaches 400 us C2 is toggled.");
    w.calculatorBusy = false;
    Select(w, "SX28AC");
    update_other_page(w);
    EXPECT_FALSE(t2.box.visible);
    TimerBoxClick(w, 2);
    EXPECT_EQ(t2.desc[2].caption, "When timer 2 reaches 400 us C2 is toggled.");
    EXPECT_FALSE(w.calculatorBusy);
}

TEST_F(SxWizard, TheComparatorStepsThroughItsModesBothWays) {
    TSxWizard w;
    update_general_page(w);
    std::vector<std::string> up, down;
    for (int i = 0; i < 3; ++i) {
        SpinButton1UpClick(w);
        up.push_back(w.other.c1z.caption);
    }
    for (int i = 0; i < 3; ++i) {
        SpinButton1DownClick(w);
        down.push_back(w.other.c1z.caption);
    }
    EXPECT_EQ(up, (std::vector<std::string>{"ON", "B0,ON", "off"}));
    EXPECT_EQ(down, (std::vector<std::string>{"B0,ON", "ON", "off"}));
    EXPECT_EQ(w.other.c1x.caption, "B1");
    EXPECT_EQ(OtherText(w, 3), "   read_comp(COMP_DISABLE);\r\n") << "SX28AC: no timers";
}

// The pages mark their pins; a later visit keeps what the user typed, chose
// and ticked in the table, and gives a pin whose page no longer takes it
// back its own mode.
TEST_F(SxWizard, ThePagesMarkTheirPinsAndAVisitKeepsWhatTheUserSet) {
    TSxWizard w;
    Select(w, "SX52BD");
    w.communications.NP_I2C.checked = true;
    w.communications.np_rs232_x.itemIndex = 1;  // A1
    w.timers.t0src.itemIndex = 1;
    w.other.comparator = 2;
    w.other.t1_box.mode.itemIndex = 2;
    w.other.t1_box.output.checked = true;
    w.other.t2_box.mode.itemIndex = 1;
    w.other.t2_box.external.checked = true;
    w.interrupts.intrbn[3].checked = true;
    ShowSxPage(w, SxPage("I/O Pins"));
    const std::vector<TSxPin> first = w.pins.pins;
    ASSERT_EQ(first.size(), 40u);
    struct Case {
        const char* pin;
        const char* identifiers;
        int mode;
    } cases[] = {
        {"A1", "PIN_A1,(RS232_XMIT)", smOutput},
        {"C7", "PIN_C7,(RS232_RCV)", smTtlInput},
        {"C6", "PIN_C6", smTtlInput},
        {"C4", "PIN_C4,(I2C_SDA)", smTtlInput},
        // The RTCC counts on a pin of its own.
        {"A4", "PIN_A4", smTtlInput},
        {"B0", "PIN_B0,(COMP_OUT)", smTtlInput},
        {"B1", "PIN_B1,(COMPARE)", smTtlInput},
        {"B6", "PIN_B6,(T1_COMP_OUT)", smTtlInput},
        {"B4", "PIN_B4,(T1_CAPT1)", smTtlInput},
        {"C2", "PIN_C2,(PWM2)", smTtlInput},
        {"C3", "PIN_C3,(I2C_SCL),(T2_IN)", smTtlInput},
        {"B3", "PIN_B3,(EXTINT)", smTtlInput},
        {"B7", "PIN_B7", smTtlInput},
    };
    for (const auto& c : cases) {
        const TSxPin* pin = w.pins.Find(c.pin);
        ASSERT_NE(pin, nullptr) << c.pin;
        EXPECT_EQ(pin->identifiers, c.identifiers) << c.pin;
        EXPECT_EQ(pin->direction, c.mode) << c.pin;
        EXPECT_EQ(pin->reserved, std::string(c.identifiers).find('(') != std::string::npos)
            << c.pin;
    }

    w.pins.Find("B3")->identifiers = "LED,STATUS";
    w.pins.Find("A0")->direction = smNotUsed;
    w.pins.Find("A0")->pullup = true;
    w.pins.Find("C3")->pullup = true;
    ShowSxPage(w, SxPage("Timers"));
    ShowSxPage(w, SxPage("I/O Pins"));
    ASSERT_EQ(w.pins.pins.size(), first.size());
    EXPECT_EQ(w.communications.np_rs232_x.Selected(), "A1");
    EXPECT_EQ(w.pins.Find("B3")->identifiers, "LED,STATUS,(EXTINT)");
    EXPECT_EQ(w.pins.Find("A0")->direction, smNotUsed);
    EXPECT_TRUE(w.pins.Find("A0")->pullup);
    EXPECT_TRUE(w.pins.Find("C3")->pullup);
    EXPECT_EQ(w.pins.Find("C2")->identifiers, "PIN_C2,(PWM2)");

    // Transmitting on C6 now: A1 is free again, an input as it was.
    TComboBox& xmit = w.communications.np_rs232_x;
    xmit.itemIndex =
        int(std::find(xmit.items.begin(), xmit.items.end(), "C6") - xmit.items.begin());
    ShowSxPage(w, SxPage("I/O Pins"));
    EXPECT_EQ(w.pins.Find("A1")->identifiers, "PIN_A1");
    EXPECT_EQ(w.pins.Find("A1")->direction, smTtlInput);
    EXPECT_FALSE(w.pins.Find("A1")->reserved);
    EXPECT_EQ(w.pins.Find("C6")->identifiers, "PIN_C6,(RS232_XMIT)");
    EXPECT_EQ(w.pins.Find("C6")->direction, smOutput);
}

TEST_F(SxWizard, DriversTakeTheirPinsInTwoPasses) {
    TSxWizard w;
    Select(w, "SX28AC");
    w.communications.NP_RS232.checked = false;
    w.drivers = ReadDrivers({
        "lcd.c|lcd_init();|LCD on port B|1B0LCD_E,0B1LCD_RS,2SDLCD_DATA,",
        "led.c|led_init();|Two LEDs|0NSLED1,0NXLED2,",
        "unused.c|x();|Not checked|1A0NEVER,",
    });
    FillDriverList(w.drivers, w.driverlist);
    w.driverlist.checked = {true, true, false};
    ShowSxPage(w, SxPage("I/O Pins"));
    // B0 and B1 go in the first pass; the N requests then take the first
    // free input rows.
    EXPECT_EQ(w.pins.Find("B0")->identifiers, "PIN_B0,LCD_E");
    EXPECT_EQ(w.pins.Find("B0")->direction, smOutput);
    EXPECT_TRUE(w.pins.Find("B0")->reserved);
    EXPECT_EQ(w.pins.Find("B1")->direction, smTtlInput);
    EXPECT_EQ(w.pins.Find("C4")->identifiers, "PIN_C4,LCD_DATA");
    EXPECT_EQ(w.pins.Find("C4")->direction, smInputOutput);
    EXPECT_FALSE(w.pins.Find("C4")->reserved) << "the I2C data pin stays shared";
    EXPECT_EQ(w.pins.Find("A0")->identifiers, "PIN_A0,LED1");
    EXPECT_TRUE(w.pins.Find("A0")->reserved) << "S: reserved";
    EXPECT_EQ(w.pins.Find("A1")->identifiers, "PIN_A1,LED2");
    EXPECT_FALSE(w.pins.Find("A1")->reserved);
    EXPECT_EQ(w.pins.Find("A0")->identifiers.find("NEVER"), std::string::npos);
    EXPECT_EQ(DriversText(w, 2), "#include <lcd.c>\r\n#include <led.c>\r\n");
    EXPECT_EQ(DriversText(w, 3), "   lcd_init();\r\n   led_init();\r\n");
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();

    // Allocation: kinds 0 to 2 take input rows (a different input kind
    // becomes ST Input), 4 an Input/Output row, 3 nothing.
    w.pins.Rebuild(w.record);
    for (auto& pin : w.pins.pins) pin.reserved = pin.name != "B2" && pin.name != "B5";
    w.pins.Find("B2")->direction = smInputOutput;
    EXPECT_EQ(w.pins.AllocatePin(smCmosInput), "B5");
    EXPECT_EQ(w.pins.Find("B5")->direction, smStInput);
    EXPECT_EQ(w.pins.AllocatePin(smInputOutput), "B2");
    EXPECT_TRUE(ui.History().empty());
    EXPECT_EQ(w.pins.AllocatePin(smOutput), "A0");
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "Can not allocate all pins");
}

TEST_F(SxWizard, PortLinesFollowThePinModes) {
    TSxWizard w;
    Select(w, "SX28AC");
    for (auto& pin : w.pins.pins) pin.direction = pin.name[0] == 'A' ? smNotUsed : smTtlInput;
    w.pins.Find("B0")->direction = smOutput;
    w.pins.Find("B0")->pullup = true;
    w.pins.Find("B1")->direction = smCmosInput;
    w.pins.Find("B2")->direction = smStInput;
    w.pins.Find("B3")->direction = smNotUsed;
    w.pins.Find("B3")->pullup = true;
    w.pins.Find("B4")->direction = smInputOutput;
    w.pins.Find("B4")->pullup = true;
    w.pins.Find("B3")->identifiers = "LED,STATUS,(EXTINT),PIN_B3,,PIN_B33";
    EXPECT_EQ(IoPinsText(w, 1),
              "#define LED   51\r\n#define STATUS   51\r\n#define PIN_B33   51\r\n");
    EXPECT_EQ(IoPinsText(w, 2), "#use standard_io(B)\r\n#use fast_io(C)\r\n")
        << "port A: all not used";
    EXPECT_EQ(IoPinsText(w, 3),
              "   set_mode_A(0,0,0,0,0,0,0,0);\r\n"
              "   set_mode_B(mTTLIN,mTTLIN,mTTLIN,mTTLIN,0,mSTIN,mCMOSIN,mOUTPUT|mPULLUP);\r\n"
              "   set_mode_C(mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN);\r\n");
}

TEST_F(SxWizard, ProjectsMatchTheirGoldens) {
    struct Case {
        const char* device;
        const char* name;
        const char* chosen;  // the name given in the save dialog
        std::function<void(TSxWizard&)> user;
    } cases[] = {
        {"SX28AC", "sxblink", "sxblink",
         [](TSxWizard& w) {
             w.general.enable16.checked = true;
             w.general.delaywdt.checked = true;
         }},
        {"SX52BD", "sxmotor", "sxmotor.c",
         [](TSxWizard& w) {
             w.general.osc.itemIndex = 1;
             w.general.np_clock.value = 4000000;
             w.communications.NP_I2C.checked = true;
             w.communications.NP_rs232p.itemIndex = 1;
             w.communications.np_rs232_b.value = 19200;
             ShowSxPage(w, SxPage("Timers"));
             w.timers.wdt.itemIndex = 3;  // 72 ms
             update_timers_page(w);
             ShowSxPage(w, SxPage("Other"));
             TSxOtherPage& o = w.other;
             o.t1_box.mode.itemIndex = 1;
             o.t1_box.pwmf.value = 1000;
             o.t1_box.pwmd.value = 25;
             TimerBoxClick(w, 1);
             o.t2_box.mode.itemIndex = 2;
             o.t2_box.edge.itemIndex = 0;
             o.t2_box.prescale.itemIndex = 2;
             o.t2_box.comp1.value = 5000;
             TimerBoxClick(w, 2);
             SpinButton1DownClick(w);  // mode 2
             ShowSxPage(w, SxPage("Interrupts"));
             w.interrupts.intrbn[0].checked = true;
             w.interrupts.intrbn[5].checked = true;
             w.interrupts.intrbf[5].checked = true;
             w.interrupts.intrtcc.checked = true;
             w.interrupts.intt1.checked = true;
             w.interrupts.intt2capt.checked = true;
             w.interrupts.intt2comp.checked = true;
             ShowSxPage(w, SxPage("I/O Pins"));
             w.pins.Find("B3")->identifiers = "LED,STATUS";
             w.pins.Find("B3")->direction = smOutput;
             w.pins.Find("D0")->direction = smInputOutput;
             w.pins.Find("D1")->pullup = true;
             for (auto& pin : w.pins.pins)
                 if (pin.name[0] == 'E' || pin.name == "A7") pin.direction = smNotUsed;
         }},
        {"SX52BD", "sxcount", "sxcount",
         [](TSxWizard& w) {
             w.communications.NP_RS232.checked = false;
             ShowSxPage(w, SxPage("Other"));
             w.other.t1_box.external.checked = true;
             w.other.t1_box.edge.itemIndex = 0;
             TimerBoxClick(w, 1);
             SpinButton1UpClick(w);
             ShowSxPage(w, SxPage("Interrupts"));
             w.interrupts.intrb.checked = true;
             w.interrupts.intrbn[7].checked = true;
             w.interrupts.intt1comp.checked = true;
         }},
    };
    for (const auto& c : cases) {
        TSxWizard w;
        Select(w, c.device);
        ui.AnswerFile((base.Work() / c.chosen).string());
        std::string cFile = "x", hFile = "y";
        // OK once: a refusal fails the case rather than showing it again.
        int shows = 0;
        RunSxWizard(w, cFile, hFile, [&](TSxWizard& shown, const TWizardOk&) {
            c.user(shown);
            return ++shows == 1;
        });
        EXPECT_EQ(shows, 1) << c.name << ": " << ui.HistoryText();
        const fs::path main = base.Work() / (std::string(c.name) + ".c");
        EXPECT_EQ(cFile, main.string());
        EXPECT_EQ(hFile, (base.Work() / (std::string(c.name) + ".h")).string());
        ExpectGolden(main, base.Work(), std::string(c.name) + ".c");
        ExpectGolden(hFile, base.Work(), std::string(c.name) + ".h");
    }
    EXPECT_FALSE(fs::exists(base.Work() / "sxblink.pjt")) << "no project file";
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// The typed fields that reach the code are checked at OK: the message
// names the field, the wizard comes up again on its page, and what the
// user puts right there is written. The number fields take 0.
TEST_F(SxWizard, TypedFieldsACompilerRefusesKeepTheWizardOpenOnTheirPage) {
    const auto pin = [](const char* name, const char* identifiers) {
        return [=](TSxWizard& w) {
            ShowSxPage(w, SxPage("I/O Pins"));
            w.pins.Find(name)->identifiers = identifiers;
        };
    };
    // Timer which in mode, with its box's fields set.
    const auto timer = [](int which, int mode, std::function<void(TSxTimerBox&)> set) {
        return [=](TSxWizard& w) {
            Select(w, "SX52BD");
            TSxTimerBox& b = which == 1 ? w.other.t1_box : w.other.t2_box;
            b.mode.itemIndex = mode;
            set(b);
        };
    };
    const std::string taken =
        " is a name the code has already, from the compiler, the device's header or the wizard; "
        "choose another name.";
    static const std::string k200(200, 'L'), k150(150, 'L');
    static const std::string kDefine150 = "#define " + k150 + "   51";
    const wizardtest::TFieldCase<TSxWizard> cases[] = {
        {"clock 0", [](TSxWizard& w) { w.general.np_clock.value = 0; },
         "Oscillator Frequency: enter the clock in Hz, such as 20000000.", "General",
         [](TSxWizard& w) { w.general.np_clock.value = 4000000; }, "#use delay(clock=4000000)"},
        {"baud emptied", [](TSxWizard& w) { w.communications.np_rs232_b.value = 0; },
         "Baud: enter the rate in bits per second, such as 9600.", "Communications",
         [](TSxWizard& w) { w.communications.np_rs232_b.value = 19200; }, "#use rs232(baud=19200,"},
        {"pin name with a blank", pin("B3", "MY LED"),
         "I/O Pins, pin B3: \"MY LED\" is not a name for the code; start it with a letter or _ "
         "and use only letters, digits and _.",
         "I/O Pins", pin("B3", "MY_LED"), "#define MY_LED   51"},
        {"transmit pin without a name", pin("C6", ""),
         "I/O Pins, pin C6: the first name is the pin's name in the code; enter one such as "
         "PIN_C6.",
         "I/O Pins", pin("C6", "TX"), ",xmit=TX,"},
        {"no baud without RS-232",
         [](TSxWizard& w) {
             w.communications.NP_RS232.checked = false;
             w.communications.np_rs232_b.value = 0;
         },
         "", nullptr, nullptr, "#use delay(clock=20000000)\r\n"},
        // Names the compiler refuses: its keywords, names the code has, a
        // name on two pins, another pin's name.
        {"pin named void", pin("B3", "void"),
         "I/O Pins, pin B3: \"void\" is a keyword of the compiler; choose another name.",
         "I/O Pins", pin("B3", "LED"), "#define LED   51"},
        {"pin named as a constant of the header", pin("B3", "Rtcc_Internal"),
         "I/O Pins, pin B3: \"Rtcc_Internal\" is a name the code has already, from the compiler, "
         "the device's header or the wizard; choose another name.",
         "I/O Pins", pin("B3", "LED"), "#define LED   51"},
        {"one name on two pins",
         [&](TSxWizard& w) {
             pin("B3", "LED")(w);
             pin("B4", "LED")(w);
         },
         "I/O Pins, pin B4: \"LED\" is also a name of pin B3; a name can stand for one pin only.",
         "I/O Pins", pin("B4", "LED2"), "#define LED2   52"},
        {"the transmit pin named as another pin", pin("C6", "PIN_B3"),
         "I/O Pins, pin C6: \"PIN_B3\" names pin B3 in the code; choose a name of this pin's "
         "own, such as PIN_C6.",
         "I/O Pins", pin("C6", " TX "), ",xmit=TX,"},
        // One pin for two roles of the #use lines, or for one of them and
        // another page's use.
        {"one pin transmits and receives",
         [](TSxWizard& w) {
             w.communications.np_rs232_r.itemIndex = w.communications.np_rs232_x.itemIndex;
         },
         "Receive: pin C6 is also the transmit pin; a pin can serve one of them. To free it, choose "
         "another pin for Transmit on the Communications page.",
         "Communications",
         [](TSxWizard& w) { ++w.communications.np_rs232_r.itemIndex; }, "xmit=PIN_C6,rcv=PIN_C7)"},
        {"the I2C clock is timer 2's input",
         [](TSxWizard& w) {
             Select(w, "SX52BD");
             w.communications.NP_I2C.checked = true;
             w.other.t2_box.external.checked = true;
         },
         "SCL: pin C3 is also the clock input of timer 2; a pin can serve one of them. To free it, "
         "untick Timer 2's \"External\" on the Other page.",
         "Communications",
         [](TSxWizard& w) { w.other.t2_box.external.checked = false; },
         "#use i2c(master,sda=PIN_C4,scl=PIN_C3)"},
        // Numbers the code cannot use: a clock past its field, a rate the
        // clock cannot make (a bit is a whole number of the SX's one-clock
        // instructions, within 3%), a compare value past 16 bits.
        {"clock past its field", [](TSxWizard& w) { w.general.np_clock.value = 1234567890123; },
         "Oscillator Frequency: 1234567890123 is more than the field takes; enter the clock in "
         "Hz, at most 999999999.",
         "General", [](TSxWizard& w) { w.general.np_clock.value = 4000000; },
         "#use delay(clock=4000000)"},
        {"a 1 Hz clock", [](TSxWizard& w) { w.general.np_clock.value = 1; },
         "Baud: a 1 Hz clock cannot make 9600 bits per second within 3%; enter another rate, or "
         "another clock on the General page.",
         "Communications", [](TSxWizard& w) { w.general.np_clock.value = 4000000; },
         "#use delay(clock=4000000)"},
        {"baud past its field", [](TSxWizard& w) { w.communications.np_rs232_b.value = 300001; },
         "Baud: 300001 is more than the field takes; enter the rate in bits per second, at most "
         "300000.",
         "Communications", [](TSxWizard& w) { w.communications.np_rs232_b.value = 115200; },
         "#use rs232(baud=115200,"},
        {"a compare value past 16 bits",
         [](TSxWizard& w) {
             Select(w, "SX52BD");
             w.other.t1_box.mode.itemIndex = 2;
             w.other.t1_box.comp2.value = 65536;
         },
         "Compare Value (Timer 1): 65536 is not a number the field takes; enter one from 0 to "
         "65535.",
         "Other", [](TSxWizard& w) { w.other.t1_box.comp2.value = 65535; },
         "#use delay(clock=20000000)"},
        {"a compare value below 0", timer(1, 2, [](TSxTimerBox& b) { b.comp1.value = -1; }),
         "Compare Value (Timer 1): -1 is not a number the field takes; enter one from 0 to 65535.",
         "Other", timer(1, 2, [](TSxTimerBox& b) { b.comp1.value = 0; }),
         "#use delay(clock=20000000)"},
        {"compare values at their bounds",
         timer(2, 2,
               [](TSxTimerBox& b) {
                   b.comp1.value = 0;
                   b.comp2.value = 65535;
               }),
         "", nullptr, nullptr, "#use delay(clock=20000000)"},
        {"a PWM frequency of 0", timer(1, 1, [](TSxTimerBox& b) { b.pwmf.value = 0; }),
         "PWM frequency (Timer 1): 0 is not a number the field takes; enter one from 1 to "
         "100000000.",
         "Other", timer(1, 1, [](TSxTimerBox& b) { b.pwmf.value = 1; }),
         "#use delay(clock=20000000)"},
        {"a PWM frequency past its field",
         timer(2, 1, [](TSxTimerBox& b) { b.pwmf.value = 100000001; }),
         "PWM frequency (Timer 2): 100000001 is not a number the field takes; enter one from 1 "
         "to 100000000.",
         "Other", timer(2, 1, [](TSxTimerBox& b) { b.pwmf.value = 100000000; }),
         "#use delay(clock=20000000)"},
        {"a duty past 100%", timer(1, 1, [](TSxTimerBox& b) { b.pwmd.value = 101; }),
         "Duty (Timer 1): 101 is not a number the field takes; enter one from 0 to 100.", "Other",
         timer(1, 1, [](TSxTimerBox& b) { b.pwmd.value = 100; }), "#use delay(clock=20000000)"},
        {"a duty below 0", timer(1, 1, [](TSxTimerBox& b) { b.pwmd.value = -1; }),
         "Duty (Timer 1): -1 is not a number the field takes; enter one from 0 to 100.", "Other",
         timer(1, 1, [](TSxTimerBox& b) { b.pwmd.value = 0; }), "#use delay(clock=20000000)"},
        // The clock and rate at their bounds: the fields' ends, and the
        // fastest rate a one-clock bit loop of eight instructions makes at
        // 4 MHz within 3% (4e6 / 8 = 500000 is past the field).
        {"the largest clock", [](TSxWizard& w) { w.general.np_clock.value = 999999999; }, "",
         nullptr, nullptr, "#use delay(clock=999999999)"},
        {"a clock past the largest",
         [](TSxWizard& w) { w.general.np_clock.value = 1000000000; },
         "Oscillator Frequency: 1000000000 is more than the field takes; enter the clock in Hz, "
         "at most 999999999.",
         "General", [](TSxWizard& w) { w.general.np_clock.value = 4000000; },
         "#use delay(clock=4000000)"},
        {"a 1 Hz clock without RS-232",
         [](TSxWizard& w) {
             w.general.np_clock.value = 1;
             w.communications.NP_RS232.checked = false;
         },
         "", nullptr, nullptr, "#use delay(clock=1)"},
        {"1 bit per second", [](TSxWizard& w) { w.communications.np_rs232_b.value = 1; }, "",
         nullptr, nullptr, "#use rs232(baud=1,"},
        {"300000 bits per second at 4 MHz",
         [](TSxWizard& w) {
             w.general.np_clock.value = 4000000;
             w.communications.np_rs232_b.value = 300000;
         },
         "", nullptr, nullptr, "#use rs232(baud=300000,"},
        {"38400 bits per second from 307200 Hz, eight clocks a bit",
         [](TSxWizard& w) {
             w.general.np_clock.value = 307200;
             w.communications.np_rs232_b.value = 38400;
         },
         "", nullptr, nullptr, "#use rs232(baud=38400,"},
        {"38400 bits per second from 268800 Hz would take seven clocks a bit",
         [](TSxWizard& w) {
             w.general.np_clock.value = 268800;
             w.communications.np_rs232_b.value = 38400;
         },
         "Baud: a 268800 Hz clock cannot make 38400 bits per second within 3% in software on pins "
         "C6 and C7, which makes at most 33600; enter another rate, or another clock on the "
         "General page.",
         "Communications", [](TSxWizard& w) { w.communications.np_rs232_b.value = 19200; },
         "#use rs232(baud=19200,"},
        // Names the device header has though this code does not write them,
        // and the compiler's TRUE and FALSE.
        {"pin named as a timer mode not chosen", pin("B3", "tPWM"),
         "I/O Pins, pin B3: \"tPWM\"" + taken, "I/O Pins", pin("B3", "LED"), "#define LED   51"},
        {"pin named as an interrupt edge not chosen", pin("B3", "MIWUOFF"),
         "I/O Pins, pin B3: \"MIWUOFF\"" + taken, "I/O Pins", pin("B3", "LED"),
         "#define LED   51"},
        // The #fuses line stands before the pins' #defines.
        {"pin named as an oscillator not chosen", pin("B3", "LP"), "", "", nullptr,
         "#define LP   51"},
        {"pin named TRUE", pin("B3", "TRUE"), "I/O Pins, pin B3: \"TRUE\"" + taken, "I/O Pins",
         pin("B3", "LED"), "#define LED   51"},
        {"pin named false", pin("B3", "false"), "I/O Pins, pin B3: \"false\"" + taken,
         "I/O Pins", pin("B3", "LED"), "#define LED   51"},
        {"a name of 200 characters", pin("B3", k200.c_str()),
         "I/O Pins, pin B3: the names are 200 characters long; a pin's names take at most 150 "
         "characters, commas included.",
         "I/O Pins", pin("B3", k150.c_str()), kDefine150.c_str()},
        // A pin the #use lines name that another page takes.
        {"the transmit pin is timer 1's PWM output",
         [](TSxWizard& w) {
             Select(w, "SX52BD");
             w.other.t1_box.mode.itemIndex = 1;
             ShowSxPage(w, SxPage("Communications"));
             w.communications.np_rs232_x.itemIndex = PinRow(w, "B6");
         },
         "Transmit: pin B6 is also the PWM output of timer 1; a pin can serve one of them. To free "
         "it, set Timer 1's \"Mode\" to Timer on the Other page.",
         "Communications",
         [](TSxWizard& w) { w.communications.np_rs232_x.itemIndex = PinRow(w, "C6"); },
         "xmit=PIN_C6,"},
        {"the receive pin is a comparator input",
         [](TSxWizard& w) {
             SpinButton1UpClick(w);
             w.communications.np_rs232_r.itemIndex = PinRow(w, "B2");
         },
         "Receive: pin B2 is also an input of the comparator; a pin can serve one of them. To free "
         "it, step the Other page's comparator to off.",
         "Communications",
         [](TSxWizard& w) { w.communications.np_rs232_r.itemIndex = PinRow(w, "C7"); },
         "rcv=PIN_C7)"},
        // A name the user types is a job of its own: not on a pin a page
        // takes, and refused naming both and both ways on. The first name
        // of the transmit pin is the #use line's name for it.
        {"a name typed after the transmit pin's own", pin("C6", "PIN_C6,LED"),
         "I/O Pins, pin C6: \"LED\" names a pin that is also the transmit pin; a pin can serve "
         "one of them. Give the name another pin, or, to free this one, choose another pin for "
         "Transmit on the Communications page.",
         "I/O Pins", pin("C6", "TX"), ",xmit=TX,"},
        {"a name on timer 1's PWM output",
         [&](TSxWizard& w) {
             Select(w, "SX52BD");
             w.other.t1_box.mode.itemIndex = 1;
             pin("B6", "PIN_B6,LED")(w);
         },
         "I/O Pins, pin B6: \"LED\" names a pin that is also the PWM output of timer 1; a pin "
         "can serve one of them. Give the name another pin, or, to free this one, set Timer 1's "
         "\"Mode\" to Timer on the Other page.",
         "I/O Pins", pin("B6", "PIN_B6"), "#use rs232(baud=9600,"},
        // The RTCC counts on a pin of its own: port A's pin 4 stays free.
        {"the SX52BD's RTCC counts outside and A4 sends",
         [](TSxWizard& w) {
             Select(w, "SX52BD");
             w.timers.t0src.itemIndex = 1;
             ShowSxPage(w, SxPage("Communications"));
             w.communications.np_rs232_x.itemIndex = PinRow(w, "A4");
         },
         "", nullptr, nullptr, "xmit=PIN_A4,"},
        // The words of #use delay stand before the pins' #defines.
        {"pins named CLOCK and Delay",
         [&](TSxWizard& w) {
             w.general.delaywdt.checked = true;
             pin("B3", "CLOCK")(w);
             pin("B4", "PIN_B4,Delay,restart_wdt")(w);
         },
         "", nullptr, nullptr,
         "#define CLOCK   51\r\n#define Delay   52\r\n#define restart_wdt   52\r\n"},
        {"pins named clock and DELAY on the SX52BD",
         [&](TSxWizard& w) {
             Select(w, "SX52BD");
             pin("B3", "clock")(w);
             pin("B4", "PIN_B4,DELAY")(w);
         },
         "", nullptr, nullptr, "#define clock   51\r\n#define DELAY   52\r\n"},
        // An external interrupt watches its pin whatever else uses it.
        {"an interrupt on the comparator's output",
         [](TSxWizard& w) {
             SpinButton1DownClick(w);
             w.interrupts.intrbn[0].checked = true;
         },
         "", nullptr, nullptr, "#use rs232(baud=9600,"},
    };
    int n = 0;
    for (const auto& c : cases) {
        TSxWizard w;
        ui.ClearHistory();
        ui.AnswerFile((base.Work() / ("field" + std::to_string(++n))).string());
        std::string header, main;
        wizardtest::ExpectFieldCase(
            c, w,
            [](TSxWizard& shown, std::string& cFile, std::string& hFile,
               const TSxWizardShow& show) { RunSxWizard(shown, cFile, hFile, show); },
            [](const TSxWizard& s) { return SxWizardPages()[size_t(s.shownPage)].caption; }, ui,
            header, main);
    }
}

// A project that cannot be written where the user chose is refused naming
// the file and why, and the save dialog offers another folder; cancelled,
// the wizard stays as the user left it, and his next OK tries again.
TEST_F(SxWizard, ARefusedWriteOffersAnotherFolderAndKeepsTheEntries) {
    TSxWizard w;
    const fs::path gone = base.Work() / "gone";
    ui.AnswerFile((gone / "robot").string());
    ui.CancelFile();
    ui.AnswerFile((base.Work() / "robot").string());
    int shown = 0;
    std::string cFile, hFile;
    RunSxWizard(w, cFile, hFile, [&](TSxWizard& s, const TWizardOk& ok) {
        ++shown;
        s.general.np_clock.value = 4000000;
        ShowSxPage(s, SxPage("I/O Pins"));
        s.pins.Find("B3")->identifiers = "LED";
        EXPECT_FALSE(ok()) << "the window stays open";
        EXPECT_EQ(s.general.MAIN_NAME.caption, (gone / "robot.c").string());
        EXPECT_EQ(s.general.np_clock.value, 4000000);
        EXPECT_EQ(s.pins.Find("B3")->identifiers, "LED");
        return true;  // OK again, which the run does
    });
    EXPECT_EQ(shown, 1);
    const std::string refused = "New project: Unable to write to " + (gone / "robot.c").string() +
                                ": No such file or directory\nChoose another folder for the "
                                "project.\n";
    EXPECT_EQ(ui.HistoryText(), refused + refused);
    EXPECT_EQ(cFile, (base.Work() / "robot.c").string());
    const std::string header = ReadText(base.Work() / "robot.h");
    EXPECT_NE(header.find("#use delay(clock=4000000)"), std::string::npos) << header;
    EXPECT_NE(header.find("#define LED   51"), std::string::npos) << header;
    EXPECT_FALSE(fs::exists(gone));
}

// A header that cannot be written (a folder of its name stands there)
// leaves no main file behind.
TEST_F(SxWizard, AHeaderThatCannotBeWrittenLeavesNoMainFile) {
    TSxWizard w;
    const fs::path half = base.Work() / "half";
    fs::create_directory(half.string() + ".h");
    fs::create_directory(base.Work() / "other");
    ui.AnswerFile(half.string());
    ui.Answer(platform::ui::qrYes);  // replace what stands there
    ui.AnswerFile((base.Work() / "other" / "half").string());
    std::string cFile, hFile;
    RunSxWizard(w, cFile, hFile, [](TSxWizard&, const TWizardOk&) { return true; });
    EXPECT_NE(ui.HistoryText().find("New project: Unable to write to " + half.string() +
                                    ".h: Is a directory\n"),
              std::string::npos)
        << ui.HistoryText();
    EXPECT_FALSE(fs::exists(half.string() + ".c"));
    EXPECT_EQ(cFile, (base.Work() / "other" / "half.c").string());
}

TEST_F(SxWizard, CancellingTheDialogOrTheWizardWritesNothing) {
    TSxWizard w;
    std::string c = "x", h = "y";
    ui.CancelFile();
    RunSxWizard(w, c, h, [](TSxWizard&, const TWizardOk&) { return true; });
    EXPECT_EQ(c, "");
    EXPECT_EQ(h, "");
    ui.AnswerFile((base.Work() / "gone").string());
    RunSxWizard(w, c, h, [](TSxWizard&, const TWizardOk&) { return false; });
    EXPECT_EQ(c, "");
    EXPECT_EQ(w.general.MAIN_NAME.caption, (base.Work() / "gone.c").string());
    EXPECT_TRUE(fs::is_empty(base.Work()));
    EXPECT_EQ(SxHeaderName("/a.b/main"), "/a.b/main.h");
    EXPECT_EQ(SxHeaderName("/a/main.x.cpp"), "/a/main.x.h");
}

// Every part's defaults pass OK; with random settings, clocks, rates and
// names, whatever OK accepts runs its stream within 3% of a rate a bit loop
// of whole instructions makes, and compiles (csyntax.h) with the names a
// compiler takes.
TEST_F(SxWizard, EveryPartsDefaultsAndWhatOkAcceptsCompile) {
    const std::vector<std::string> devices = TSxWizard().general.NP_DEVICE.items;
    ASSERT_EQ(devices.size(), 2u);
    std::vector<wizardtest::TCProject> projects;
    const auto project = [&](TSxWizard& w, const std::string& what, const std::string& header,
                             const std::string& main) {
        TCodeNames names;
        SxGeneratorNames(w, names);
        projects.push_back({what, header, main, wizardtest::DeviceHeaderNames(names)});
    };
    for (const std::string& device : devices) {
        TSxWizard w;
        Select(w, device);
        std::string header, main;
        wizardtest::RunWithDefaults(
            ui, base.Work() / ("default_" + device),
            [&](std::string& c, std::string& h, const TSxWizardShow& show) {
                RunSxWizard(w, c, h, show);
            },
            header, main);
        EXPECT_TRUE(ui.History().empty()) << device << ": " << ui.HistoryText();
        if (!header.empty()) project(w, device + " defaults", header, main);
    }

    const char* const names[] = {
        "LED",      "Led2",    "BUTTON",     "log",    "TRUE",      "false",      "tPWM", "tSW",
        "mTTLIN",   "miwuOFF", "RTCC_DIV_2", "HS",     "LP",        "void",       "main", "PIN_C6",
        "DIV_BY_8", "CMP_RB0", "MOTOR",      "Enable", "read_comp", "set_mode_A", "WDT",  "NAME_1"};
    const int64_t clocks[] = {32768, 1000000, 4000000, 20000000, 50000000};
    const int64_t rates[] = {1, 300, 9600, 19200, 115200, 300000};
    std::mt19937 rnd(0x5EA);
    const auto pick = [&](size_t n) { return size_t(rnd() % n); };
    const auto coin = [&] { return pick(2) == 0; };
    int accepted = 0;
    for (int round = 0; round < 160; ++round) {
        TSxWizard w;
        const std::string device = devices[pick(devices.size())];
        Select(w, device);
        TSxGeneralPage& g = w.general;
        g.np_clock.value = coin() ? 20000000 : clocks[pick(std::size(clocks))];
        g.osc.itemIndex = int(pick(g.osc.items.size()));
        g.enable16.checked = coin();
        g.delaywdt.checked = coin();
        TSxCommunicationsPage& c = w.communications;
        c.NP_RS232.checked = pick(4) > 0;
        c.np_rs232_b.value = coin() ? 9600 : rates[pick(std::size(rates))];
        c.NP_rs232p.itemIndex = int(pick(3));
        if (pick(3) == 0) {
            c.np_rs232_x.itemIndex = int(pick(c.np_rs232_x.items.size()));
            c.np_rs232_r.itemIndex = int(pick(c.np_rs232_r.items.size()));
        }
        c.NP_I2C.checked = pick(3) == 0;
        w.timers.wdt.itemIndex = int(pick(9));
        w.timers.t0src.itemIndex = int(pick(2));
        w.timers.res.itemIndex = int(pick(9));
        for (int spin = int(pick(3)); spin > 0; --spin) SpinButton1UpClick(w);
        for (TSxTimerBox* b : {&w.other.t1_box, &w.other.t2_box}) {
            b->mode.itemIndex = int(pick(3));
            b->external.checked = pick(4) == 0;
            b->output.checked = coin();
            b->edge.itemIndex = int(pick(2));
            b->prescale.itemIndex = int(pick(8));
            b->comp1.value = int64_t(pick(65536));
            b->comp2.value = int64_t(pick(65536));
            b->pwmf.value = 1 + int64_t(pick(2000000));
            b->pwmd.value = int64_t(pick(101));
        }
        TSxInterruptsPage& i = w.interrupts;
        for (TCheckBox* box : {&i.intrb, &i.intrtcc, &i.intt1, &i.intt1capt, &i.intt1comp, &i.intt2,
                               &i.intt2capt, &i.intt2comp})
            box->checked = pick(4) == 0;
        for (size_t bit = 0; bit < 8; ++bit) {
            i.intrbn[bit].checked = pick(4) == 0;
            i.intrbf[bit].checked = coin();
        }
        ShowSxPage(w, SxPage("I/O Pins"));
        for (TSxPin& pin : w.pins.pins) {
            pin.direction = int(pick(6));
            pin.pullup = coin();
        }
        for (int named = 0; named < 2; ++named)
            w.pins.pins[pick(w.pins.pins.size())].identifiers +=
                std::string(",") +
                (coin() ? names[pick(std::size(names))] : "NAME_" + std::to_string(named));
        PrepareSxCode(w);
        if (!SxTypedFieldsError(w).empty()) continue;
        ++accepted;
        const std::string what = device + ", round " + std::to_string(round);
        if (c.NP_RS232.checked) {
            EXPECT_TRUE(
                wizardtest::SxRateMade(double(g.np_clock.value), double(c.np_rs232_b.value)))
                << what << ": " << c.np_rs232_b.value << " from " << g.np_clock.value;
        }
        const std::string header = SxHeaderFileText(w);
        const std::string main = SxMainFileText(w, "/p/x.h");
        std::set<std::string> pins;
        for (const TSxPin& pin : w.pins.pins) pins.insert(pin.name);
        wizardtest::ExpectNamesOnce(header, main, pins, what);
        project(w, what, header, main);
    }
    EXPECT_GE(accepted, 20) << "too few random projects accepted to tell";
    bool noCompiler = false;
    EXPECT_EQ(wizardtest::CompileAll(projects, base.Dir() / "gcc", noCompiler), "");
    if (noCompiler) GTEST_SKIP() << "no gcc to compile with";
}

}  // namespace
