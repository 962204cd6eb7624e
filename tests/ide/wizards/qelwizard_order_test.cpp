// Neither wizard's output depends on which tabs the user opened: each case
// makes its choices on the pages that hold them, reached with no tab
// opened, every tab in order, every tab in reverse order, and every tab
// twice; all four runs must write the same project, equal to a golden
// written by hand from the pages' rules. Every text is also checked for
// what a compiler needs of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "ide/wizards/qelsxwiz_model.h"
#include "ide/wizards/qelwizard_model.h"
#include "platform/ui.h"
#include "tests/ide/wizards/compilable.h"
#include "tests/ide/wizards/picwizardfixture.h"

using namespace wizards;
using wizardtest::ExpectCompilable;
namespace fs = std::filesystem;

namespace {

void Tick(TCheckList& list, const std::string& caption) {
    const auto it = std::find(list.items.begin(), list.items.end(), caption);
    ASSERT_NE(it, list.items.end()) << caption;
    list.checked[size_t(it - list.items.begin())] = true;
}

std::string Crlf(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        if (ch == '\n') out += '\r';
        out += ch;
    }
    return out;
}

// A case: the device, and the choices each page holds, made as the user
// makes them there (a click runs the control's handler; typing into a
// field without one runs nothing).
template <typename TWizard>
struct TOrderCase {
    const char* name;
    const char* device;
    std::map<std::string, std::function<void(TWizard&)>> choices;
    std::vector<std::string> drivers;  // identifiers the checked drivers ask for
    const char* header;
    const char* main;
};

void SingleLineFuses(TPicWizard& w) { w.general.Fuses_Display.checked = false; }

const TOrderCase<TPicWizard> kCases[] = {
    {"defaults",
     "PIC16F877A",
     {},
     {},
     R"(#include <16F877A.h>
#device adc=8

#FUSES NOWDT                 	//No watch dog timer
#FUSES RC                    	//Resistor/capacitor oscillator, CLKOUT on the OSC2 pin
#FUSES NOPUT                 	//No power up timer
#FUSES BROWNOUT              	//Brown out reset enabled
#FUSES LVP                   	//Low voltage programming enabled
#FUSES NOCPD                 	//No EEPROM protection
#FUSES NOWRT                 	//Program memory not write protected
#FUSES NODEBUG               	//No debug mode for the ICD
#FUSES NOPROTECT             	//Code not protected from reading
#FUSES RESERVED              	//Used to set the reserved fuse bits
	//Reserved

#use delay(clock=20000000)
#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9)

)",
     R"(#include "defaults.h"


void main()
{

   setup_adc_ports(NO_ANALOGS);
   setup_adc(ADC_OFF);
   setup_psp(PSP_DISABLED);
   setup_spi(FALSE);
   setup_timer_0(RTCC_INTERNAL|RTCC_DIV_1);
   setup_timer_1(T1_DISABLED);
   setup_timer_2(T2_DISABLED,0,1);
   setup_comparator(NC_NC_NC_NC);
   setup_vref(FALSE);

}
)"},
    // Drivers ticked: their pins are claimed though the I/O Pins tab may
    // never be opened. The comparators, off, leave A0 to A3 free.
    {"drivers",
     "PIC16F877A",
     {{"General", SingleLineFuses},
      {"Drivers",
       [](TPicWizard& w) {
           Tick(w.driversPage.driverlist, "Character LCD, 4-bit bus on port D");
           Tick(w.driversPage.driverlist, "Status LEDs, on any two free pins");
       }}},
     {"LCD_E", "LCD_RS", "LCD_RW", "LCD_D4", "LCD_D5", "LCD_D6", "LCD_D7", "LED_RED", "LED_GREEN"},
     R"(#include <16F877A.h>
#device adc=8
#FUSES NOWDT, RC, NOPUT, BROWNOUT, LVP, NOCPD, NOWRT, NODEBUG, NOPROTECT, RESERVED
#use delay(clock=20000000)
#define LED_RED   PIN_A0
#define LED_GREEN   PIN_A1
#define LCD_E   PIN_D0
#define LCD_RS   PIN_D1
#define LCD_RW   PIN_D2
#define LCD_D4   PIN_D4
#define LCD_D5   PIN_D5
#define LCD_D6   PIN_D6
#define LCD_D7   PIN_D7
#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9)

)",
     R"(#include "drivers.h"
#include <hd44780.c>
#include <status_leds.c>


void main()
{

   setup_adc_ports(NO_ANALOGS);
   setup_adc(ADC_OFF);
   setup_psp(PSP_DISABLED);
   setup_spi(FALSE);
   setup_timer_0(RTCC_INTERNAL|RTCC_DIV_1);
   setup_timer_1(T1_DISABLED);
   setup_timer_2(T2_DISABLED,0,1);
   setup_comparator(NC_NC_NC_NC);
   setup_vref(FALSE);
   lcd_init();
   leds_init();

}
)"},
    // A rate typed into the baud field, which has no handler.
    {"baud",
     "PIC16F877A",
     {{"General", SingleLineFuses},
      {"Communications", [](TPicWizard& w) { w.communications.np_rs232_b.text = "19200"; }}},
     {},
     R"(#include <16F877A.h>
#device adc=8
#FUSES NOWDT, RC, NOPUT, BROWNOUT, LVP, NOCPD, NOWRT, NODEBUG, NOPROTECT, RESERVED
#use delay(clock=20000000)
#use rs232(baud=19200,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9)

)",
     R"(#include "baud.h"


void main()
{

   setup_adc_ports(NO_ANALOGS);
   setup_adc(ADC_OFF);
   setup_psp(PSP_DISABLED);
   setup_spi(FALSE);
   setup_timer_0(RTCC_INTERNAL|RTCC_DIV_1);
   setup_timer_1(T1_DISABLED);
   setup_timer_2(T2_DISABLED,0,1);
   setup_comparator(NC_NC_NC_NC);
   setup_vref(FALSE);

}
)"},
    // Capture on CCP1 runs timer 1 from the instruction clock.
    {"capture",
     "PIC16F877A",
     {{"General", SingleLineFuses},
      {"Other",
       [](TPicWizard& w) {
           w.other.ccpx.itemIndex = 0;
           update_other_page(w);
           w.other.ccp1mode.itemIndex = 1;
           update_other_page(w);
       }}},
     {},
     R"(#include <16F877A.h>
#device adc=8
#FUSES NOWDT, RC, NOPUT, BROWNOUT, LVP, NOCPD, NOWRT, NODEBUG, NOPROTECT, RESERVED
#use delay(clock=20000000)
#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9)

)",
     R"(#include "capture.h"


void main()
{

   setup_adc_ports(NO_ANALOGS);
   setup_adc(ADC_OFF);
   setup_psp(PSP_DISABLED);
   setup_spi(FALSE);
   setup_timer_0(RTCC_INTERNAL|RTCC_DIV_1);
   setup_timer_1(T1_INTERNAL|T1_DIV_BY_1);
   setup_timer_2(T2_DISABLED,0,1);
   setup_ccp1(CCP_CAPTURE_RE);
   setup_comparator(NC_NC_NC_NC);
   setup_vref(FALSE);

}
)"},
    // The reference at 1.88 V (item 5) out on RA2: no handler; showing the
    // Other tab again must keep it.
    {"vref",
     "PIC16F877A",
     {{"General", SingleLineFuses},
      {"Other",
       [](TPicWizard& w) {
           w.other.vref.itemIndex = 5;
           w.other.vrefra2.checked = true;
       }}},
     {},
     R"(#include <16F877A.h>
#device adc=8
#FUSES NOWDT, RC, NOPUT, BROWNOUT, LVP, NOCPD, NOWRT, NODEBUG, NOPROTECT, RESERVED
#use delay(clock=20000000)
#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9)

)",
     R"(#include "vref.h"


void main()
{

   setup_adc_ports(NO_ANALOGS);
   setup_adc(ADC_OFF);
   setup_psp(PSP_DISABLED);
   setup_spi(FALSE);
   setup_timer_0(RTCC_INTERNAL|RTCC_DIV_1);
   setup_timer_1(T1_DISABLED);
   setup_timer_2(T2_DISABLED,0,1);
   setup_comparator(NC_NC_NC_NC);
   setup_vref(VREF_LOW|4|VREF_A2);

}
)"},
    // The watchdog's four settings are the Timers page's one choice. The
    // analog pins are check boxes (none ticked) with a reference range;
    // the part has no voltage reference of the kinds the Other page sets.
    {"watchdog",
     "PIC16F1937",
     {{"General", SingleLineFuses}},
     {},
     R"(#include <16F1937.h>
#device adc=8
#FUSES NOWDT, ECH, NOPUT, MCLR, NOPROTECT, NOCPD, BROWNOUT, NOCLKOUT, IESO, FCMEN, NOWRT, PLL, STVREN, BORV19, NODEBUG, LVP
#use delay(clock=20000000)
#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9)

)",
     R"(#include "watchdog.h"


void main()
{

   setup_adc_ports(NO_ANALOGS|VSS_VDD);
   setup_adc(ADC_OFF);
   setup_spi(FALSE);
   setup_lcd(LCD_DISABLED);
   setup_timer_0(RTCC_INTERNAL|RTCC_DIV_1);
   setup_timer_1(T1_DISABLED);
   setup_timer_2(T2_DISABLED,0,1);
   setup_comparator(NC_NC_NC_NC);
   setup_oscillator(False);

}
)"},
    // An I2C slave whose address is typed with its "0x"; the PIC18F4520's
    // data name no erased-state oscillator, so HS suits the 20 MHz clock.
    {"slave",
     "PIC18F4520",
     {{"General", SingleLineFuses},
      {"Communications",
       [](TPicWizard& w) {
           w.communications.NP_I2C.checked = true;
           update_communications_page(w);
           w.communications.np_i2c_mode.itemIndex = 1;
           update_communications_page(w);
           w.communications.np_i2c_add.text = "0x50";
       }}},
     {},
     R"(#include <18F4520.h>
#device adc=8
#FUSES NOWDT, WDT128, HS, FCMEN, IESO, NOPUT, BROWNOUT, BORV21, PBADEN, LPT1OSC, MCLR, STVREN, LVP, NOXINST, NODEBUG, NOPROTECT, NOCPB, NOCPD, NOWRT, NOWRTC, NOWRTB, NOWRTD, NOEBTR, NOEBTRB
#use delay(clock=20000000)
#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9)
#use i2c(Slave,Fast,sda=PIN_C4,scl=PIN_C3,address=0x50)

)",
     R"(#include "slave.h"


void main()
{

   setup_adc_ports(NO_ANALOGS|VSS_VDD);
   setup_adc(ADC_OFF|ADC_TAD_MUL_0);
   setup_psp(PSP_DISABLED);
   setup_wdt(WDT_OFF);
   setup_timer_0(RTCC_INTERNAL);
   setup_timer_1(T1_DISABLED);
   setup_timer_2(T2_DISABLED,0,1);
   setup_timer_3(T3_DISABLED|T3_DIV_BY_1);
   setup_comparator(NC_NC_NC_NC);
   setup_vref(FALSE);
   setup_low_volt_detect(FALSE);
   setup_oscillator(False);

}
)"},
    // A 24-bit part: its frame offers no fuses and it has no timer 0; it
    // has no port C, so the serial pins fall back to A0 and A2, A3 putting
    // the clock out as the erased configuration leaves it.
    {"core24",
     "PIC24FJ64GA002",
     {{"General", SingleLineFuses}},
     {},
     R"(#include <24FJ64GA002.h>
#FUSES NOWDT
#use delay(clock=20000000)
#use rs232(baud=9600,parity=N,xmit=PIN_A0,rcv=PIN_A2,bits=9)

)",
     R"(#include "core24.h"


void main()
{

   setup_timer_1(T1_DISABLED);
   setup_oscillator(False);

}
)"},
};

enum class TOrder { None, Forward, Reverse, Twice };

std::string OrderName(TOrder order) {
    switch (order) {
        case TOrder::None:
            return "no tab opened";
        case TOrder::Forward:
            return "every tab in order";
        case TOrder::Reverse:
            return "every tab in reverse order";
        default:
            return "every tab twice";
    }
}

// Makes the choices in order: with no tab opened each page's choices are
// made as they are; otherwise each tab is shown and its choices made
// there, every later visit only showing it.
template <typename TWizard, typename TPages>
void MakeChoices(TWizard& w, const std::map<std::string, std::function<void(TWizard&)>>& choices,
                 TOrder order, const TPages& pages, void (*show)(TWizard&, int)) {
    const auto choose = [&](int page) {
        const auto it = choices.find(pages[size_t(page)].caption);
        if (it != choices.end()) it->second(w);
    };
    std::vector<int> tabs;
    for (int i = 0; i < int(pages.size()); ++i) tabs.push_back(i);
    if (order == TOrder::Reverse) std::reverse(tabs.begin() + 1, tabs.end());
    if (order == TOrder::None) {
        for (const int page : tabs) choose(page);
        return;
    }
    std::set<int> chosen;
    for (int round = 0; round < (order == TOrder::Twice ? 2 : 1); ++round) {
        for (const int page : tabs) {
            show(w, page);
            if (chosen.insert(page).second) choose(page);
        }
    }
}

constexpr TOrder kOrders[] = {TOrder::None, TOrder::Forward, TOrder::Reverse, TOrder::Twice};

class WizardOrder : public ::testing::Test {
 protected:
    // Runs the case in every order through run (the wizard's run with a
    // show step) and checks the project each writes.
    template <typename TWizard, typename TPages, typename TRun>
    void ExpectEveryOrder(const TOrderCase<TWizard>& c, const TPages& pages,
                          void (*show)(TWizard&, int), const TRun& run) {
        for (const TOrder order : kOrders) {
            const std::string what = std::string(c.name) + ", " + OrderName(order);
            TWizard w;
            const auto& items = w.general.NP_DEVICE.items;
            const auto device = std::find(items.begin(), items.end(), c.device);
            ASSERT_NE(device, items.end()) << c.device;
            w.general.NP_DEVICE.itemIndex = int(device - items.begin());
            const fs::path folder = base.Work() / OrderName(order);
            fs::create_directories(folder);
            ui.AnswerFile((folder / c.name).string());
            std::string cFile, hFile;
            // A case writes at its first OK: one OK refuses shows the wizard
            // again, and that is cancelled rather than refused for ever.
            int shows = 0;
            run(w, cFile, hFile, [&](TWizard& shown, const TWizardOk&) {
                if (++shows > 1) {
                    ADD_FAILURE() << what << ": OK refused: " << ui.HistoryText();
                    return false;
                }
                MakeChoices(shown, c.choices, order, pages, show);
                return true;
            });
            ASSERT_FALSE(cFile.empty()) << what;
            const std::string header = qeltest::ReadText(hFile);
            const std::string main = qeltest::ReadText(cFile);
            EXPECT_EQ(header, Crlf(c.header)) << what;
            EXPECT_EQ(main, Crlf(c.main)) << what;
            std::set<std::string> pins;
            for (const TPin& pin : w.pins.pins) pins.insert(pin.name);
            ExpectCompilable(header, main, pins, c.drivers, what);
        }
    }

    wizardtest::TPicWizardBase base;
    platform::ui::TScriptedUi ui;
};

TEST_F(WizardOrder, EveryTabOrderWritesTheProjectItsRulesGive) {
    for (const auto& c : kCases)
        ExpectEveryOrder(
            c, WizardPages(), ShowPage,
            [](TPicWizard& w, std::string& cFile, std::string& hFile, const TPicWizardShow& show) {
                RunPicWizard(w, cFile, hFile, "", show);
            });
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// The SX Wizard's cases, made as the PIC Wizard's are.
const TOrderCase<TSxWizard> kSxCases[] = {
    // RS-232 is used at first: its transmit pin C6 is an output.
    {"sxdefaults",
     "SX28AC",
     {},
     {},
     R"(#include <SX28AC.h>
#use delay(clock=20000000)
#fuses HS,NOWDT
#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7)

)",
     R"(#include "sxdefaults.h"
#use fast_io(A)
#use fast_io(B)
#use fast_io(C)


void main() {

   set_mode_A(0,0,0,0,mTTLIN,mTTLIN,mTTLIN,mTTLIN);
   set_mode_B(mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN);
   set_mode_C(mTTLIN,mOUTPUT,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN);
   setup_counters(RTCC_INTERNAL,RTCC_DIV_2);
   read_comp(COMP_DISABLE);

}
)"},
    // Every page's pins, a name typed beside a pin's own, an input/output
    // pin, a pull-up and an unused port; the PWM values at the 4 MHz clock.
    {"sxpins",
     "SX52BD",
     {{"General",
       [](TSxWizard& w) {
           w.general.osc.itemIndex = 1;  // XT
           oscClick(w);
           w.general.np_clock.value = 4000000;
       }},
      {"Communications",
       [](TSxWizard& w) {
           w.communications.NP_I2C.checked = true;
           update_communications_page(w);
           w.communications.NP_rs232p.itemIndex = 1;
       }},
      {"Timers",
       [](TSxWizard& w) {
           w.timers.wdt.itemIndex = 3;  // 72 ms
           update_timers_page(w);
       }},
      {"Other",
       [](TSxWizard& w) {
           SpinButton1UpClick(w);
           TSxTimerBox& t1 = w.other.t1_box;
           t1.mode.itemIndex = 1;
           t1.pwmf.value = 1000;
           t1.pwmd.value = 25;
           TimerBoxClick(w, 1);
           TSxTimerBox& t2 = w.other.t2_box;
           t2.mode.itemIndex = 2;
           t2.edge.itemIndex = 0;
           t2.prescale.itemIndex = 2;
           t2.comp1.value = 5000;
           TimerBoxClick(w, 2);
       }},
      {"Interrupts",
       [](TSxWizard& w) {
           TSxInterruptsPage& i = w.interrupts;
           i.intrbn[0].checked = true;
           i.intrbn[5].checked = true;
           i.intrbf[5].checked = true;
           i.intrtcc.checked = true;
           i.intt1.checked = true;
       }},
      {"I/O Pins",
       [](TSxWizard& w) {
           w.pins.Find("B3")->identifiers = "PIN_B3,LED";
           w.pins.Find("D0")->ChooseDirection(smInputOutput);
           w.pins.Find("D1")->pullup = true;
           for (TSxPin& pin : w.pins.pins)
               if (pin.name[0] == 'E') pin.ChooseDirection(smNotUsed);
       }}},
     {},
     R"(#include <SX52BD.h>
#use delay(clock=4000000)
#fuses XT,WDT
#define LED   51
#use rs232(baud=9600,parity=E,xmit=PIN_C6,rcv=PIN_C7)
#use i2c(master,sda=PIN_C4,scl=PIN_C3)

)",
     R"(#include "sxpins.h"
#use fast_io(A)
#use fast_io(B)
#use fast_io(C)
#use standard_io(D)

#int_rb0
rb0_isr() {

}


#int_rb5
rb5_isr() {

}


#int_rtcc
rtcc_isr() {

}


#int_timer1
timer1_isr() {

}



void main() {

   set_mode_A(mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN);
   set_mode_B(mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN);
   set_mode_C(mTTLIN,mOUTPUT,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN);
   set_mode_D(mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN,mTTLIN|mPULLUP,mTTLIN);
   set_mode_E(0,0,0,0,0,0,0,0);
   setup_counters(RTCC_INTERNAL|INT_RTCC,WDT_72MS);
   setup_timer_1(tPWM|OVFL_INT,DIV_BY_1,1000,3000);
   setup_timer_2(tCC|CAPT_H2L,DIV_BY_4,5000,65535);
   read_comp(COMP_ENABLE);
   setup_miwu(miwuOFF,miwuOFF,miwuH2L,miwuOFF,miwuOFF,miwuOFF,miwuOFF,miwuL2H);

}
)"},
};

TEST_F(WizardOrder, EveryTabOrderWritesTheSxProjectItsRulesGive) {
    for (const auto& c : kSxCases)
        ExpectEveryOrder(c, SxWizardPages(), ShowSxPage,
                         [](TSxWizard& w, std::string& cFile, std::string& hFile,
                            const TSxWizardShow& show) { RunSxWizard(w, cFile, hFile, show); });
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// The PWM values are worked out at the clock the code is written with,
// though the clock was changed after the Other page was last shown.
TEST_F(WizardOrder, SxPwmValuesFollowAClockSetAfterTheOtherPage) {
    TSxWizard w;
    w.general.NP_DEVICE.itemIndex = 1;
    ASSERT_EQ(w.general.NP_DEVICE.Selected(), "SX52BD");
    ui.AnswerFile((base.Work() / "pwm").string());
    std::string cFile, hFile;
    RunSxWizard(w, cFile, hFile, [](TSxWizard& shown, const TWizardOk&) {
        ShowSxPage(shown, 3);  // Other
        shown.other.t1_box.mode.itemIndex = 1;
        shown.other.t1_box.pwmf.value = 1000;
        TimerBoxClick(shown, 1);
        EXPECT_EQ(shown.other.t1_box.comp1.value, 10000) << "20 MHz";
        ShowSxPage(shown, 0);
        shown.general.np_clock.value = 4000000;
        return true;
    });
    EXPECT_NE(qeltest::ReadText(cFile).find("   setup_timer_1(tPWM,DIV_BY_1,2000,2000);\r\n"),
              std::string::npos);
}

// Pins are claimed again as the code is made: a driver ticked after the
// I/O Pins tab was shown gets its pins, and the names the user typed there
// stay; a table that is up to date is written as the user left it.
TEST_F(WizardOrder, ClaimingPinsForTheCodeKeepsTheNamesTheUserTyped) {
    TPicWizard w;
    const auto& items = w.general.NP_DEVICE.items;
    w.general.NP_DEVICE.itemIndex =
        int(std::find(items.begin(), items.end(), "PIC16F877A") - items.begin());
    NP_DEVICEChange(w);
    Tick(w.driversPage.driverlist, "Status LEDs, on any two free pins");
    ShowPage(w, 9);  // I/O Pins
    ASSERT_EQ(w.pins.Find("A0")->identifiers, "PIN_A0,LED_RED");
    w.pins.Find("A1")->identifiers = "PIN_A1,BLINK";
    w.pins.Find("B1")->identifiers = "HORN";
    PrepareCode(w);
    EXPECT_EQ(w.pins.Find("A0")->identifiers, "PIN_A0,LED_RED");
    EXPECT_EQ(w.pins.Find("A1")->identifiers, "PIN_A1,BLINK")
        << "a pin the user named is his: the LEDs take no pin he gave a job";
    EXPECT_EQ(w.pins.Find("A2")->identifiers, "PIN_A2,LED_GREEN");
    w.pins.Find("A2")->identifiers = "PIN_A2,LED_GREEN,BLINK2";
    PrepareCode(w);
    EXPECT_EQ(w.pins.Find("A2")->identifiers, "PIN_A2,BLINK2");
    EXPECT_EQ(w.pins.Find("A3")->identifiers, "PIN_A3,LED_GREEN");
    w.pins.Find("A3")->identifiers = "PIN_A3,PULSE,LED_GREEN";
    PrepareCode(w);
    EXPECT_EQ(w.pins.Find("A3")->identifiers, "PIN_A3,PULSE") << "the names typed stay";

    Tick(w.driversPage.driverlist, "Push button, on any free pin");
    PrepareCode(w);
    const std::string header = HeaderFileText(w);
    for (const char* line : {"#define LED_RED   PIN_A0\r\n", "#define BLINK   PIN_A1\r\n",
                             "#define BLINK2   PIN_A2\r\n", "#define PULSE   PIN_A3\r\n",
                             "#define LED_GREEN   PIN_A4\r\n", "#define BUTTON   PIN_A5\r\n",
                             "#define HORN   PIN_B1\r\n"})
        EXPECT_NE(header.find(line), std::string::npos) << line << header;
    PrepareCode(w);
    EXPECT_EQ(HeaderFileText(w), header) << "claiming twice claims nothing more";
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// The Analog page's lists start after the line that names their call, so
// a template whose such lines are "//" comments, as compiler headers write
// them, still gives its choices.
TEST_F(WizardOrder, AnalogListsStartAfterTheLineNamingTheirCall) {
    const std::vector<std::string> lines = {
        "// Constants used for SETUP_ADC() are:",
        "#define ADC_OFF 0 // A/D off",
        "#define ADC_CLOCK_INTERNAL 0xC0 // Internal",
        "// Constants used in SETUP_ADC_PORTS() are:",
        "#define NO_ANALOGS 7 // None",
        "#define ALL_ANALOG 0 // A0 A1 A2",
        "// the end",
    };
    TPicWizard w;
    const auto& items = w.general.NP_DEVICE.items;
    w.general.NP_DEVICE.itemIndex =
        int(std::find(items.begin(), items.end(), "PIC16F877A") - items.begin());
    NP_DEVICEChange(w);
    LoadAnalogOptions(w);
    TAnalogPage& a = w.analog;
    for (TComboBox* list : {&a.adcclock, &a.adcrange, &a.adctad}) list->items.clear();
    a.clockNames.clear();
    a.pinNames.clear();
    a.adc_pinsrb.items.clear();
    LoadAnalogOptions(w, lines);
    EXPECT_EQ(a.clockNames, (std::vector<std::string>{"ADC_OFF", "ADC_CLOCK_INTERNAL"}));
    EXPECT_EQ(a.adcclock.itemIndex, 1) << "the internal clock is chosen";
    EXPECT_EQ(a.pinNames, (std::vector<std::string>{"NO_ANALOGS", "ALL_ANALOG"}));
    a.adc_pinsrb.itemIndex = 1;
    EXPECT_EQ(AnalogPageCode(w, 3),
              "   setup_adc_ports(ALL_ANALOG);\r\n   setup_adc(ADC_CLOCK_INTERNAL);\r\n");
}

}  // namespace
