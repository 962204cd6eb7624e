// The SX Wizard without its window: the state of its seven pages, its
// pin table (six I/O types and pull-ups), the timer calculators and each
// page's generator, and the writing of a new project's main file and
// header. The form (qelsxwiz.h) binds its widgets to these fields and calls
// the same routines; tests drive them directly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/devicerecord.h"
#include "ide/wizards/wizcontrols.h"
#include "ide/wizards/wizpins.h"
#include "ide/wizards/wizsections.h"

namespace wizards {

// The I/O Pins page's type list, by item.
enum TSxPinMode : int {
    smTtlInput = 0,
    smCmosInput = 1,
    smStInput = 2,
    smOutput = 3,
    smInputOutput = 4,
    smNotUsed = 5,
};
extern const char* const kSxPinModes[6];

// The SX Wizard's rows: the direction is the pin's mode (TSxPinMode), and a
// pin a page or driver took is reserved.
using TSxPin = TPin;

class TSxPinTable : public TPinTable {
 public:
    // Rows for the set bits of ports A to G, in port and bit order:
    // "PIN_" + name, TTL input, no pull-up, free.
    void Rebuild(const pc_chipr::TDeviceRecord& record);
    // Marks the pin once with "(" + function + ")", sets its mode and
    // reserves it (ReservePin).
    void AddPinFunction(std::string_view name, const std::string& function, int mode) {
        ReservePin(name, function, mode);
    }
};

// "General".
struct TSxGeneralPage {
    TLabel MAIN_NAME;
    TComboBox NP_DEVICE;
    TNumberEdit np_clock{{}, 20000000, 0, 999999999};
    TRadioGroup osc{{}, "Oscilator", {}, -1};
    TCheckBox enable16{{}, "Use 5 bit pointers for limited RAM and best ROM"};
    TCheckBox delaywdt{{}, "Restart WDT during calls to DELAY"};
};

// "Communications": the four pin lists hold the pin table's names.
struct TSxCommunicationsPage {
    TCheckBox NP_RS232{{}, "Use RS-232", true};
    TLabel baudLabel{{}, "Baud:"};
    TNumberEdit np_rs232_b{{}, 9600, 0, 300000};
    TLabel parityLabel{{}, "Parity:"};
    TComboBox NP_rs232p{{}, {"None", "Even", "Odd"}, 0};
    TLabel xmitLabel{{}, "Transmit:"};
    TComboBox np_rs232_x;
    TLabel rcvLabel{{}, "Receive:"};
    TComboBox np_rs232_r;
    TCheckBox NP_I2C{{}, "Use I2C"};
    TLabel sdaLabel{{false, true}, "SDA:"};
    TComboBox np_I2C_sda{{false, true}, {}, -1};
    TLabel sclLabel{{false, true}, "SCL:"};
    TComboBox np_I2C_scl{{false, true}, {}, -1};
};

// "Timers": the watchdog and timer 0 (RTCC). The resolution buttons are
// captioned with the tick time each gives.
struct TSxTimersPage {
    // NOWDT, WDT18, wdt36 .. wdt2304.
    TRadioGroup wdt{
        {},
        "WDT",
        {"Not used", "18 ms", "36 ms", "72 ms", "144 ms", "288 ms", "576 ms", "1152 ms", "2304 ms"},
        0};
    // t0int, t0ext.
    TRadioGroup t0src{{}, "Timer 0 (RTCC)", {"Internal", "External"}, 0};
    TLabel frequency0Label{{}, "Frequency:"};
    TNumberEdit frequency0{{}, 5000000, 0, 99999999};
    // res1 .. res256; resButtons holds each button's own state.
    TRadioGroup res{{}, "Resolution:", {"1", "2", "4", "8", "16", "32", "64", "128", "256"}, 1};
    std::array<TControl, 9> resButtons;
    TLabel overflow0;
};

// "Timer 1" or "Timer 2" of the Other page, with its calculator's texts.
struct TSxTimerBox {
    TGroup box;
    TRadioGroup mode{{}, "Mode", {"Timer", "PWM", "Capt/Comp"}, 0};
    TGroup source{{}, "Source"};
    TCheckBox external{{}, "External"};
    TLabel prescaleLabel{{}, "Prescale:"};
    TComboBox prescale{{}, {"None", "/ 2", "/ 4", "/ 8", "/ 16", "/ 32", "/ 64", "/ 128"}, 0};
    TGroup compare{{}, "Compare Value"};
    TNumberEdit comp1{{}, 65535, 0, 65535};
    TNumberEdit comp2{{}, 65535, 0, 65535};
    TCheckBox output{{}, "Output "};
    TRadioGroup edge{{}, "Edge", {"Falling", "Rising"}, 1};
    TGroup goal{{}, "Goal"};
    TNumberEdit pwmf{{}, 1000000, 1, 100000000};
    TNumberEdit pwmd{{}, 50, 0, 100};
    std::array<TLabel, 3> desc{};
};

// "Other": the comparator and the two timers.
struct TSxOtherPage {
    // 0 off, 1 on, 2 on with its output on B0.
    int comparator = 0;
    TLabel c1x, c1y, c1z;
    TSxTimerBox t1_box{{{true, false}, "Timer 1"}};
    TSxTimerBox t2_box{{{true, false}, "Timer 2"}};
};

// "Interrupts".
struct TSxInterruptsPage {
    TCheckBox intrb{{}, "One ISR for any of the following:"};
    std::array<TCheckBox, 8> intrbn;  // intrb0 .. intrb7
    std::array<TCheckBox, 8> intrbf;  // intrb0f .. intrb7f
    TCheckBox intrtcc{{}, "Timer0 (RTCC) Overflow"};
    TCheckBox intt1{{}, "Timer 1 Overflow"};
    TCheckBox intt1capt{{}, "Timer 1 Capture"};
    TCheckBox intt1comp{{}, "Timer 1 Compare"};
    TCheckBox intt2{{}, "Timer 2 Overflow"};
    TCheckBox intt2capt{{}, "Timer 2 Capture"};
    TCheckBox intt2comp{{}, "Timer 2 Compare"};

    TSxInterruptsPage();
};

class TSxWizard;

// A page: its name, what runs when it is shown, its generator.
struct TSxPage {
    const char* caption;
    void (*refresh)(TSxWizard&);
    std::string (*text)(TSxWizard&, int section);
};
constexpr int kSxPageCount = 7;
const std::array<TSxPage, kSxPageCount>& SxWizardPages();

// The wizard's state for the life of the program.
class TSxWizard {
 public:
    // The SX devices of the utils folder's devices.dat, sorted, the first
    // selected; the clock 20000000 Hz. No driver catalogue ships for these
    // chips: the Drivers page starts empty.
    TSxWizard();

    pc_chipr::TDeviceRecord record;
    TSxPinTable pins;
    std::vector<TWizardDriver> drivers;
    // Set while a timer box recomputes, so that its own changes do not
    // start it again.
    bool calculatorBusy = false;
    int shownPage = 0;
    // Shows this state in the window again, for a change made while its OK
    // runs (the main file chosen anew); set by the window.
    std::function<void()> ShowState;

    TSxGeneralPage general;
    TSxCommunicationsPage communications;
    TSxTimersPage timers;
    TSxOtherPage other;
    TSxInterruptsPage interrupts;
    TCheckList driverlist;

    bool HasTimers() const { return record.Timer1() != 0; }
};

// Times as text: n tenths of a nanosecond, n tenths of a microsecond; empty
// for a negative n.
std::string FormatTenthsNano(int64_t n);
std::string FormatTenthsMicro(int64_t n);

// Shows page and runs its update.
void ShowSxPage(TSxWizard& w, int page);
// The generator of the page shown, by its name ("Analog" and unknown names
// give nothing).
std::string PageText(TSxWizard& w, int section);
std::string PageText(TSxWizard& w, std::string_view page, int section);
// The code view of the page shown, from what PrepareSxCode works out.
std::string ViewSxCode(TSxWizard& w);

// Page updates and handlers.
void update_general_page(TSxWizard& w);
void oscClick(TSxWizard& w);
void update_communications_page(TSxWizard& w);
void update_timers_page(TSxWizard& w);
void update_other_page(TSxWizard& w);
// The calculator of timer 1 (which 1) or timer 2 (which 2).
void TimerBoxClick(TSxWizard& w, int which);
void SpinButton1UpClick(TSxWizard& w);
void SpinButton1DownClick(TSxWizard& w);
void update_interrupts_page(TSxWizard& w);
// The marks of every page and the drivers' pins, in the I/O Pins page's
// order.
void MarkSxPins(TSxWizard& w);
// Marks the pins again (ClaimPins) for the I/O Pins page and for the code:
// the names, modes and pull-ups the user set stay.
void ClaimSxPins(TSxWizard& w);
// What the code is written from, worked out as it is written: the RTCC's
// resolution as the Timers page shows it for the watchdog set, the timer
// calculators' values at the clock set and the pins every page and driver
// takes.
void PrepareSxCode(TSxWizard& w);
void update_iopins_page(TSxWizard& w);

// The generators.
std::string GeneralText(TSxWizard& w, int section);
std::string CommunicationsText(TSxWizard& w, int section);
std::string TimersText(TSxWizard& w, int section);
std::string OtherText(TSxWizard& w, int section);
std::string InterruptsText(TSxWizard& w, int section);
std::string DriversText(TSxWizard& w, int section);
std::string IoPinsText(TSxWizard& w, int section);

// The two texts of a new project.
std::string SxMainFileText(TSxWizard& w, const std::string& hFile);
std::string SxHeaderFileText(TSxWizard& w);
// The header's name: the main file's with its extension replaced by ".h".
std::string SxHeaderName(const std::string& cFile);
// The project file the IDE reads for the main file (its name without ".c",
// and ".pjt"): the wizard writes none, and makes one there the SX part's.
std::string SxProjectFile(const std::string& cFile);

// The names the project's code has: those of the texts it is about to be
// written with, TRUE and FALSE, and the device header's names any choice of
// the pages can write (SxGeneratorNames).
TCodeNames SxCodeNames(TSxWizard& w);
// Every name any choice of the pages can write, whether this project's code
// writes it or not: the setup calls, the device header's constants they
// take and the oscillator fuses of the part.
void SxGeneratorNames(const TSxWizard& w, TCodeNames& names);
// What keeps OK from writing the project: a message that names the first
// typed field whose value no compiler takes (the clock; while RS-232 is used
// the baud rate, which the clock must make; a pin that serves two roles of
// the #use lines, or one of them and another page's use; the timers' compare
// values, PWM frequency and duty; the names on the I/O Pins page), with the
// page that holds it shown; empty when every one can be written. The pins
// are those PrepareSxCode marked.
std::string SxTypedFieldsError(TSxWizard& w);

// Shows the wizard modally; true when it closes with OK. The window's OK
// calls ok, and closes only when it returns true.
using TSxWizardShow = std::function<bool(TSxWizard&, const TWizardOk& ok)>;
// A run: the General page update, the save dialog, the wizard. Its OK (also
// when the window closes with OK without having called it) checks the
// typed fields and writes both files; a field no compiler takes, or a file
// that cannot be written, is told and the wizard shown again with every
// entry as it was (after a refused write the save dialog offers another
// folder first). cFile and hFile then name the files; both come back empty
// when the first save dialog or the wizard is cancelled. Nothing is left
// half-written.
void RunSxWizard(TSxWizard& w, std::string& cFile, std::string& hFile, const TSxWizardShow& show);

}  // namespace wizards
