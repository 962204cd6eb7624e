// The PIC Wizard without its window: the state of its thirteen pages and of
// the wizard itself (the device record, the pin table, the texts some pages
// keep, the brace style), each page's update and code routines as plain
// functions of it, and the writing of the new project. The form
// (qelwizard.h) binds its widgets to these fields and calls the same
// routines; tests drive them directly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/devicerecord.h"
#include "ide/wizards/fuseselection_model.h"
#include "ide/wizards/wizcontrols.h"
#include "ide/wizards/wizpartpins.h"
#include "ide/wizards/wizpins.h"
#include "ide/wizards/wizsections.h"

namespace wizards {

// "General": the device, the clock and the fuses.
struct TGeneralPage {
    TLabel MAIN_NAME;
    TComboBox NP_DEVICE;
    TNumberEdit np_clock;
    TCheckBox enableicd{{}, "Enable Integrated Chip Debugging (ICD)"};
    TCheckBox enable16{{}, "Use 16 bit pointers for Full RAM use"};
    TCheckBox delaywdt{{}, "Restart WDT during calls to DELAY"};
    TCheckBox Fuses_Display{{}, "One fuse per line with comments", true};
    TRadioGroup functiongenoptions{
        {},
        "Function Generation",
        {"Opening brace on the following line", "Opening brace on the same line"},
        0};
    fuseselection::TOtherFusesFrameModel OtherFusesFrame1;
};

// A one-line text field.
struct TEdit : TControl {
    std::string text;
};

// "Communications": the RS-232 streams, I2C and the parallel slave port.
struct TCommunicationsPage {
    TGroup rs232box{{}, "RS-232"};
    TCheckBox NP_RS232{{}, "Use RS-232", true};
    TComboBox np_rs232x{{}, {"RS232#1", "RS232#2", "RS232#3", "RS232#4"}};
    TEdit np_rs232_b{{}, "9600"};
    TComboBox NP_rs232_p{{}, {"None", "Even", "Odd"}, 0};
    TComboBox np_rs232_x;
    TComboBox np_rs232_r;
    TComboBox np_rs232_bit{{}, {"5", "7", "8", "9"}, 3};
    TCheckBox np_rs232_wdt{{}, "restart_wdt"};
    TCheckBox np_rs232_invert{{}, "Invert"};
    TCheckBox np_rs232_flt{{}, "Float_high"};
    TCheckBox np_rs232_errors{{}, "Errors"};
    TCheckBox np_rs232_brgh10k{{}, "BRGH10K"};
    TCheckBox np_rs232_eblel{{}, "Enable pin"};
    TComboBox np_rs232_eble;
    TEdit np_rs232_stream;

    TGroup i2cbox{{}, "I2C"};
    TCheckBox NP_I2C{{}, "Use I2C"};
    TComboBox np_I2C_sda;
    TComboBox np_I2C_scl;
    TRadioGroup np_i2c_mode{{}, "", {"Master", "Slave"}, 0};
    TRadioGroup np_i2c_speed{{}, "", {"Fast", "Slow"}, 0};
    TCheckBox np_i2c_wdt{{}, "Restart_wdt"};
    TCheckBox np_i2c_frchw{{}, "Force_hw"};
    TLabel np_i2c_addLabel{{}, "Slave Address"};
    TEdit np_i2c_add;

    TCheckBox NP_PSP{{}, "Hardware PSP"};
};

// One SPI port's group on the "SPI and LCD" page.
struct TSpiGroup {
    TGroup box;
    TCheckBox NP_SPI;
    TRadioGroup SPI_MS{{}, "", {"Master", "Slave"}, 0};
    TRadioGroup SPI_DATA{
        {}, "Spi mode", {"CKP=0,CKE=0", "CKP=0,CKE=1", "CKP=1,CKE=0", "CKP=1,CKE=1"}, 0};
    TRadioGroup SPI_CLOCK{
        {}, "Clock", {"Divide by 4", "Divide by 16", "Divide by 64", "Use Timer 2"}, 0};
    TCheckBox spi_ss{{}, "Use Slave Select Pin"};
    TCheckBox spi_se{{}, "Sample at End"};
};

// "SPI and LCD": two SPI ports, one shown at a time, and the LCD module.
struct TSpiLcdPage {
    TSpiGroup spi1{{{}, "SPI#1"}, {{}, "Hardware SPI#1"}};
    TSpiGroup spi2{{{false, false}, "SPI#2"}, {{}, "Hardware SPI#2"}};
    TComboBox SPI_Ports{{}, {"SPI#1", "SPI#2"}, 0};

    TGroup lcdbox{{}, "LCD"};
    TCheckBox NP_LCD{{}, "Hardware LCD"};
    TRadioGroup lcd_type{
        {}, "Mode", {"Static", "1:2 Mux", "1:3 Mux", "1:4 Mux", "Stop on sleep", "Use Timer 1"}, 0};
    TRadioGroup lcd_type2{{false, false},
                          "Mode",
                          {"Static", "1:2 Mux", "1:3 Mux", "1:4 Mux", "Stop on sleep",
                           "Use Timer 1", "Internal OSC", "Half Bias", "B Wave"},
                          0};
    std::array<TCheckBox, 9> segments{{{{}, "SEGO_4"},
                                       {{}, "SEG5_8"},
                                       {{}, "SEG9_11"},
                                       {{}, "SEG12_15"},
                                       {{}, "SEG16_19"},
                                       {{}, "SEG20_26"},
                                       {{}, "SEG27_28"},
                                       {{}, "SEG29_31"},
                                       {{}, "ALL_LCD_PINS"}}};
};

// "Timers": the watchdog and timers 0 to 2. The tick and overflow labels
// show times at the clock and frequencies set.
struct TTimersPage {
    TCheckBox nowdt{{}, "Not used", true};
    TRadioGroup wdtsbox{
        {},
        "WDT Reset",
        {"18 ms", "36 ms", "72 ms", "144 ms", "288 ms", "576 ms", "1152 ms", "2304 ms"},
        0};
    TRadioGroup t0srcbox{{}, "Source", {"Internal", "ext_l_to_h", "ext_h_to_l"}, 0};
    TRadioGroup t0resbox{
        {}, "Resolution:", {"1", "2", "4", "8", "16", "32", "64", "128", "256"}, 1};
    TLabel frequency0Label{{}, "Frequency:"};
    TNumberEdit frequency0;
    TLabel overflow0Label{{}, "Overflow:"};
    TLabel overflow0;
    TCheckBox np_rtccoff{{}, "Rtcc_Off"};
    TCheckBox np_rtcc8bit{{}, "Rtcc_8_Bit"};

    TGroup timer1{{}, "Timer 1"};
    TRadioGroup t1mode{{}, "Mode", {"Disabled", "Internal", "External"}, 0};
    // The buttons t1res1, t1res2, t1res4 and t1res8.
    TRadioGroup t1res{{}, "Resolution", {"1", "2", "4", "8"}, 0};
    // t1int1, t1int2, t1int4 and t1int8.
    std::array<TLabel, 4> t1int;
    TCheckBox t1clockout{{}, "Clock out for crystal"};
    TCheckBox t1sync{{}, "Sync Ext Clock to Osc"};
    TLabel frequency1Label{{}, "Frequency:"};
    TNumberEdit frequency1;

    TGroup timer2{{}, "Timer 2"};
    TCheckBox t2enabled{{}, "Enabled"};
    // t2div1, t2div4 and t2div16.
    TRadioGroup t2resolution{{}, "Resolution", {"1", "4", "16"}, 0};
    TSpinEdit t2p{{}, 0, 0, 255};
    TSpinEdit t2i{{}, 1, 1, 16};
    TLabel t2ptime;
    TLabel t2itime;
};

// "FerixTimers": the PIC18 timers 3 and 4.
struct TFerixTimersPage {
    TGroup timer3{{}, "Timer3"};
    TRadioGroup t3_mode{{}, "Mode", {"Disabled   ", "Internal", "External", "External Sync"}, 0};
    TRadioGroup t3_res{{}, "Resolution", {"1", "2", "4", "8"}, 0};
    // t3int1 to t3int4.
    std::array<TLabel, 4> t3int;
    TLabel frequency3Label{{}, "Frequency:"};
    TNumberEdit frequency3;

    TGroup timer4box{{}, "Timer 4"};
    TCheckBox t4enabled{{}, "Enabled"};
    // t4div1, t4div4 and t4div16.
    TRadioGroup t4resolution{{}, "Resolution", {"1", "4", "16"}, 0};
    TSpinEdit t4p{{}, 0, 0, 255};
    TSpinEdit t4i{{}, 1, 1, 16};
    TLabel t4ptime;
    TLabel t4itime;
};

// "Analog": the A/D converter. Its choices come from the device's lines
// of QEL.HT; each list keeps, beside its captions, the constants the code
// is written with.
struct TAnalogPage {
    // The pins as one choice, or as up to sixteen check boxes of which
    // several combine; one form is shown.
    TRadioGroup adc_pinsrb{{}, "Analog Pins", {}, -1};
    TGroup adc_pinscb{{false, false}, "Analog Pins"};
    std::array<TCheckBox, 16> checkBoxes;
    int checkBoxCount = 0;
    // The constant of each adc_pinsrb item.
    std::vector<std::string> pinNames;

    TComboBox adcrange;
    TComboBox adcbits;
    TComboBox adcclock;
    TComboBox adctad;
    TComboBox adcmode;
    TComboBox adctrigger;
    TComboBox adcinterrupt;
    std::vector<std::string> clockNames, tadNames, modeNames, triggerNames, interruptNames,
        rangeNames;
};

// "Other": the CCP modules, the comparators and the voltage reference.
// The option groups of the CCP modes share one place: the one in use sits
// at kShown, the others at kAway, outside the page.
struct TOtherPage {
    static constexpr int kAway = 400;

    TGroup ccpbox{{}, "CCP"};
    TComboBox ccpx;
    TRadioGroup ccp1mode{{}, "Mode", {"Off", "Capture ", "Compare", "PWM"}, 0};
    TRadioGroup ccp1edge{{}, "Edge", {"Falling", "Rising"}, 1};
    TRadioGroup ccp1input{{}, "Input", {"1 edge", "4 edges", "16 edges"}, 0};
    TRadioGroup ccp1match{{},
                          "On Match",
                          {"Interrupt and Clear Pin", "Interrupt and Set Pin",
                           "Interrupt and no change on Pin", "Set T1 to 0 and no change on Pin"},
                          0};
    TRadioGroup ccp1pwm{{}, "Options", {}, -1};
    TControl ccp1new;
    int edgeLeft = kAway, inputLeft = kAway, matchLeft = kAway, pwmLeft = kAway, newLeft = kAway;
    TLabel ccp1l1, ccp1l2, ccp1l3;

    TGroup eccpbox{{}, "ECCP Settings"};
    // The enhanced module's outputs: its bridges drive P1B to P1D besides
    // its CCP pin (P1A); a single output drives that pin alone.
    TRadioGroup eccp_out{{},
                         "Output Config",
                         {"Full Bridge ", "Full Bridge reverse", "Half Bridge", "Single Output"},
                         0};
    TRadioGroup eccp_off{
        {},
        "Auto Shutdown",
        {"Off", "Comparator 1 output", "Comparator 2 output", "Either Comparator", "RB0",
         "RB0 or Comparator 1", "RB0 or Comparator 2", "RB0 or Either Comparator"},
        0};
    TRadioGroup eccp_ac{
        {},
        "",
        {"Drive pins A and C to 'o'", "Drive pins A and C to '1'", "Pins A and C tri-state"},
        0};
    TRadioGroup eccp_bd{
        {},
        "",
        {"Drive pins B and D to 'o'", "Drive pins B and D to '1'", "Pins B and D tri-state"},
        0};

    // The diagram: comparator 1's plus and minus inputs and output, then
    // comparator 2's.
    TControl compa;
    TLabel c1x, c1y, c1z, c2x, c2y, c2z;
    TControl np_spin;
    int comparatorMode = 0;
    // The label row of the device's comparator type; empty for a type
    // without labels.
    const char* const* labelRow = nullptr;
    TCheckBox comp_invt{{}, "Invert Ouput"};
    TRadioGroup comp_wup{{}, "Wake Up", {"Enabled", "Disabled"}, 0};
    TRadioGroup comp_tgs{{}, "Timer1 Source", {"T1G Pin", "Comparator"}, 1};
    TCheckBox comp_tsc{{}, "Timer1 Sync"};

    TRadioGroup vref{{}, "Vref", {}, 0};
    TCheckBox vrefra2;
    TCheckBox Vrefra3;

    // Timer 2's period for the last PWM frequency, prescalers 1, 4, 16.
    std::array<int, 3> pwmPeriods{};

    TOtherPage();
};

// "Interrupts": the device's interrupts, a name kept beside each item.
struct TInterruptsPage {
    TCheckList intchecklist;
    std::vector<std::string> names;
};

// "High/Low Voltage": the voltage detect module, high/low or low only.
struct TVoltagePage {
    TCheckBox hlvd_enable{{}, "HLVD Enabled"};
    TRadioGroup hlvd_trp{{}, "VDIRMAG", {"Above Trip point", "Below Trip point"}, 0};
    TRadioGroup hlvd_volt;
    TCheckBox lvd_enable{{}, "LVD Enabled"};
    TRadioGroup lvd_volt;

    TVoltagePage();
};

// "Intr Oscillator Config": the internal oscillator. The three clock
// groups share one place, as do the two mode groups.
struct TOscillatorPage {
    TCheckBox osc_enable{{}, "Enable Internal Oscillator"};
    TRadioGroup osc_clock1{{}, "System Clock Select", {"Timer1", "Primary Oscillator"}, 0};
    TRadioGroup osc_clock2{
        {false, false}, "System Clock Select", {"Timer1", "PLL", "Primary Oscillator"}, 0};
    TRadioGroup osc_clock3{{false, false},
                           "System Clock Select",
                           {"Timer1", "Internal Oscillator", "Primary Oscillator", "Idle on sleep"},
                           0};
    TRadioGroup osc_mode{
        {}, "Mode", {"8MHZ", "4MHZ", "2MHZ", "1MHZ", "500KHZ", "250KHZ", "125KHZ", "31KHZ"}, 0};
    TRadioGroup osc_mode2{{false, false},
                          "Mode",
                          {"8MHZ", "4MHZ", "2MHZ", "1MHZ", "500KHZ", "250KHZ", "125KHZ", "31KHZ",
                           "Internal Osc", "Primary Osc"},
                          0};
    TCheckBox osc_idle{{}, "IDLE Enabled"};
    TRadioGroup osc_lfss{{},
                         "Inter Osc Low Freq Source",
                         {"31.25 Khz  (device clock derived from 8MHZ)",
                          "31 Khz  (device clock derived from Intern Oscillator"},
                         0};
    TCheckBox osc_pll{{}, "Freq Multiplier"};
};

// "Header Files": standard headers to include, and #ZERO_RAM.
struct THeaderFilesPage {
    static constexpr size_t kCount = 16;
    std::array<TCheckBox, kCount> boxes;

    THeaderFilesPage();
};

// "Drivers": the standard drivers of the catalogue.
struct TDriversPage {
    TCheckList driverlist;
};

// "I/O Pins": the grid over the pin table, and the pull-ups.
struct TIoPinsPage {
    TCheckBox pullups{{}, "Enable Pullups on port B"};
};

class TPicWizard;

// A page of the wizard: its caption, what runs when it is shown and its
// code routine (either may be absent).
struct TWizardPage {
    const char* caption;
    void (*refresh)(TPicWizard&);
    std::string (*code)(TPicWizard&, int section);
};
constexpr int kPageCount = 13;
// The pages in tab order.
const std::array<TWizardPage, kPageCount>& WizardPages();
// Page numbers in the order their sections go into the files.
extern const std::array<int, kPageCount> kAssemblyOrder;

// The wizard's state for the life of the program: every setting survives
// from one use to the next, except what a run resets.
class TPicWizard {
 public:
    // The device families the device list offers: 12-bit, 14-bit, PIC18 and
    // 24-bit.
    static constexpr pc_chipr::TDeviceFamilies kFamilies = 75;

    // What the wizard is made with: the device list from the utils folder's
    // devices.dat ("PIC16C74" selected), the clock 20000000 Hz, the driver
    // catalogue and the code style of the settings file iniFilePath gives
    // (qel.ini by default). A driver catalogue larger than a wizard data
    // file can be is left unread, as a missing one: driversRefused says why.
    explicit TPicWizard(std::function<std::string()> iniFilePath = {});
    // Keeps the code style in the settings file.
    void FormDestroy();

    std::function<std::string()> IniFilePath;
    // Shows this state in the window again, for a change made while its OK
    // runs (the main file chosen anew); set by the window.
    std::function<void()> ShowState;

    pc_chipr::TDeviceRecord record;
    std::string fuseNames;
    TPinTable pins;
    std::vector<TWizardDriver> drivers;
    // Why the driver catalogue was not read; empty when it was, or is missing.
    std::string driversRefused;
    // Kept by the Communications and Other pages while the user works.
    std::array<std::string, 4> rs232Texts;
    std::array<std::string, 5> ccpTexts;
    std::array<std::string, 5> ccpUsage;
    // What each stream's text was made from: the pins it took, marked
    // again whenever the pin table is rebuilt; the baud rate and stream
    // name as typed, checked when the wizard closes with OK; and the other
    // choices, which the page shows again when the stream is chosen.
    struct TRs232Pins {
        std::string xmit, rcv, enable;
        std::string baud, stream;
        int parity = 0, bits = 3;
        bool restartWdt = false, invert = false, floatHigh = false, errors = false, brgh10k = false,
             enablePin = false;
    };
    std::array<TRs232Pins, 4> rs232Pins;
    // The stream whose line the page's choices last made (-1 none): its
    // choices are taken before another stream is shown.
    int rs232Shown = -1;
    bool sameLineBraces = false;
    int shownPage = 0;

    TGeneralPage general;
    TCommunicationsPage communications;
    TSpiLcdPage spiLcd;
    TTimersPage timers;
    TFerixTimersPage ferixTimers;
    TAnalogPage analog;
    TOtherPage other;
    TInterruptsPage interrupts;
    TVoltagePage voltage;
    TOscillatorPage oscillator;
    THeaderFilesPage headerFiles;
    TDriversPage driversPage;
    TIoPinsPage ioPins;

    uint8_t Byte(size_t offset) const { return record.U8(offset); }
    bool IsPic18() const { return record.Family() == pc_chipr::TDeviceFamily::Pic18; }
    // Whether the header writes "#device ICD=TRUE": the project is debugged
    // in circuit.
    bool DebugsInCircuit() const { return general.enableicd.checked && general.enableicd.enabled; }
    // The clock's instruction rate, clock div 4.
    int64_t InstructionClock() const { return general.np_clock.value / 4; }
    // Whether the clock field holds a clock OK takes: the time labels of
    // what counts the clock show no time otherwise.
    bool ClockTimed() const {
        const TNumberEdit& clock = general.np_clock;
        return clock.value > 0 && clock.value <= clock.maxValue;
    }
};

// Shows page (the tab and the page book follow) and refreshes it.
void ShowPage(TPicWizard& w, int page);
// The code routine of the page shown; empty for a page without one.
std::string PageCode(TPicWizard& w, int section);
// The code view of the page shown.
std::string ViewCode(TPicWizard& w);
// What the code is written from, read as it is written: the RS-232 fields
// (the baud field has no handler of its own), the oscillator that suits
// the clock and the pins every page and driver takes.
void PrepareCode(TPicWizard& w);
// What keeps OK from writing the project: a message that names the first
// typed field whose value no compiler takes (the clock, the
// Communications page's fields, the names on the I/O Pins page), with the
// page that holds it shown; empty when every one can be written. The pins
// are those PrepareCode marked.
std::string TypedFieldsError(TPicWizard& w);
// Handlers of the General page.
void NP_DEVICEChange(TPicWizard& w);
void functiongenoptionsClick(TPicWizard& w);

// The files of a new project: main file, header and project file names.
struct TWizardOutput {
    std::string cFile, hFile;
    std::string projectBase, projectExt;
};
// From the main file's name: the header is the name cut at the first ".c"
// of its file name, plus ".h"; the project the same name with the up to
// three characters after that dot as its extension.
TWizardOutput OutputNames(const std::string& mainFile);
// The device's header: its name without the leading capitals (PIC16C74
// gives 16C74).
std::string DeviceHeaderName(const std::string& device);
// The two texts of the project, from the code routines in assembly order.
std::string MainFileText(TPicWizard& w, const std::string& hFile);
std::string HeaderFileText(TPicWizard& w);

// The folders of an include-folder list ("dir;dir;") that exist, in the
// same form: a project names no folder its compile cannot look in.
std::string ExistingFolders(const std::string& includeDirs);

// Shows the wizard modally; true when it closes with OK. The window's OK
// calls ok, and closes only when it returns true.
using TPicWizardShow = std::function<bool(TPicWizard&, const TWizardOk& ok)>;
// A run of the wizard: says first why the driver catalogue was left unread
// (driversRefused), then resets what a run resets, asks for the main file and
// shows the wizard. Its OK (also when the window closes with OK without
// having called it) checks the typed fields and writes <name>.c, <name>.h
// and the project file; a field no compiler takes, or a file that cannot be
// written, is told and the wizard shown again with every entry as it was
// (after a refused write the save dialog offers another folder first).
// cFile and hFile then hold the two paths; a cancelled wizard leaves them
// empty, a cancelled first save dialog as they were. Data files that
// cannot be read throw; nothing is written when the texts cannot be made.
void RunPicWizard(TPicWizard& w, std::string& cFile, std::string& hFile,
                  const std::string& includeDirs, const TPicWizardShow& show);

// General page (qelwizard_general.cpp).
void update_general_page(TPicWizard& w);
std::string GeneralPageCode(TPicWizard& w, int section);
// A device whose data names no erased-state oscillator gets the one that
// suits the clock: HS above 4 MHz, XT above 200 kHz, else LP (a part
// without LP or XT takes the next faster mode); unless the user chose one. Runs when the device or
// the clock changes and when the code is made.
void FitOscillatorToClock(TPicWizard& w);
// The fuses of list (", "-separated), one "#FUSES" line each with their
// fuses.txt descriptions, between two empty lines; throws
// EWizardFileError when fuses.txt cannot be read.
std::string FuseLines(const std::string& list);
// The names the General page can write: every fuse of the part, a word of
// the #FUSES line.
void GeneralPageNames(const TPicWizard& w, TCodeNames& names);
// Marks the port pins the oscillator takes in the mode the #FUSES line
// writes (wizpartpins.h): "OSC1" and "OSC2" for a crystal's, "CLKIN" for
// an external clock's input, "RC_OSC" for the RC network's, "CLKOUT" for
// the clock output.
void ReserveOscillatorPins(TPicWizard& w);
// Marks the port pins the fuses the #FUSES line writes give the chip's own
// functions (wizpartpins.h): "MCLR" on the reset input's, "PGM" on the
// low-voltage programming input's while LVP is on, "PGC" and "PGD" on the
// in-circuit debugger's while DEBUG is on or the project debugs in circuit.
void ReserveFusePins(TPicWizard& w);

// The selected choice of a group whose items index a table of n entries;
// the first for any other.
size_t Choice(TRadioGroup& group, size_t n);

// Timers and FerixTimers pages (qelwizard_timers.cpp). Times are counts of
// 0.1 microseconds.
std::string FormatTime(int64_t t);  // empty for a negative t
// The time of n periods of frequency f (0 taken as 1).
std::string PeriodText(int64_t f, int64_t n);
void update_timers_page(TPicWizard& w);
void t2pChange(TPicWizard& w);
void update_ferixtimers_page(TPicWizard& w);
void t4pChange(TPicWizard& w);
std::string TimersPageCode(TPicWizard& w, int section);
std::string FerixTimersPageCode(TPicWizard& w, int section);
// The part's timer clock inputs and CCP pins (wizpartpins.h); nullptr for a
// part not listed.
const TPartPins* PartPins(const TPicWizard& w);
// Whether the timer lines have timer 0 or timer 1 count a clock on the
// part's pin, and timer 1 run its crystal on the oscillator's two pins.
bool Timer0CountsItsPin(TPicWizard& w);
bool Timer1CountsItsPin(TPicWizard& w);
bool Timer1RunsItsCrystal(TPicWizard& w);
// Whether the Intr Oscillator Config page runs the system clock from timer
// 1's oscillator (OSC_TIMER1), whose crystal takes T1OSO and T1OSI.
bool SystemClockIsTimer1(TPicWizard& w);
// Marks the clock inputs (and the crystal's pins) the part's timers count
// on in the code, and timer 1's oscillator pins while it runs the system
// clock: none for a part without them.
void ReserveTimerPins(TPicWizard& w);
// The names the Timers and FerixTimers pages can write.
void TimersPageNames(TCodeNames& names);
void ReserveTimer3Pin(TPicWizard& w);

// I/O Pins and Drivers pages (qelwizard_pins.cpp).
void update_iopins_page(TPicWizard& w);
void update_drivers_page(TPicWizard& w);
std::string IoPinsPageCode(TPicWizard& w, int section);
std::string DriversPageCode(TPicWizard& w, int section);
void ReserveDriverPins(TPicWizard& w);
// The names the I/O Pins page can write.
void IoPinsPageNames(TCodeNames& names);
// The roles of the pins the pages and drivers took, from their marks on the
// pin table (MarkPins), but those of the #use lines (UseLineRoles).
std::vector<TPinRole> MarkedPinRoles(TPicWizard& w);
// Every job a pin has from the pages, the fuses, the drivers and the #use
// lines: MarkedPinRoles, then UseLineRoles.
std::vector<TPinRole> PinJobs(TPicWizard& w);
// The message for the first name typed on the I/O Pins page for a pin that
// has a job (PinJobs), with both ways on (NamedRolesError); empty for
// none. A pin the part can only read may carry a name to be read by.
std::string NamedPinsError(TPicWizard& w);
// The first driver that cannot have every pin it asks for (the table's
// shortfalls), with how to get on, and the page that holds the way shown:
// the Analog page for an analog input its choice does not give, else the
// Drivers page; empty for none.
std::string DriversFieldError(TPicWizard& w);
// Whether a pin serves a driver's request for an analog input: one the
// Analog page's choice makes an A/D input, which nothing else takes.
bool AnalogInputPin(const TPin& pin);
// Rebuilds the pin table from the record's port masks.
void BuildPinTable(TPicWizard& w);
// The marks of every page and the drivers' pins, in the I/O Pins page's
// order.
void MarkPins(TPicWizard& w);
// Marks the pins again (wizards::ClaimPins) for the I/O Pins page and for
// the code, so that a driver or page chosen after the last visit of that
// page still gets its pins and the names the user typed stay.
void ClaimPins(TPicWizard& w);

// Communications and SPI and LCD pages (qelwizard_comms.cpp).
void update_communications_page(TPicWizard& w);
// The selected stream's #use rs232 line (empty while RS-232 is not used),
// and its pins marked.
void BuildRs232Text(TPicWizard& w);
std::string CommunicationsPageCode(TPicWizard& w, int section);
// Choosing a stream (np_rs232x): the choices shown are taken first for the
// stream they showed (the baud field runs nothing of its own); then a
// stream that has a line shows the choices it was made with, and another is
// made from the choices shown.
void np_rs232xChange(TPicWizard& w);
// Selects stream n (0 to 3) and shows the choices its line was made with.
void ShowStream(TPicWizard& w, int n);
// The Communications page's part of TypedFieldsError: for each stream that
// has a line, the baud rate (a rate its UART makes at the clock, and the
// rate of an earlier stream on the same hardware UART) and the
// stream name (see NameError; another stream's or a pin's name is refused
// too); the I2C slave address (one byte in hexadecimal, with or without
// 0x); an I2C slave or Force_hw on other pins than the synchronous serial
// port's. A stream refused is the one shown.
std::string CommunicationsFieldsError(TPicWizard& w, const TCodeNames& code);
// The roles the #use lines give pins: each stream's transmit, receive and
// enable pin, the I2C data and clock pins.
std::vector<TPinRole> UseLineRoles(TPicWizard& w);
// A pin serving two roles of different kinds, whichever pages took it
// (PinJobs): the message names the later role's field and what frees the
// pin from the earlier one; the page shown is the later field's (and its
// stream) when it picks the pin, else the page (and stream) of what frees
// the pin. Empty when every pin serves one.
std::string PinRolesFieldError(TPicWizard& w);
// The names the project's code has: those of the texts it is about to be
// written with, TRUE and FALSE, the device header's names any choice of the
// pages can write (AddGeneratorNames), the INT_ name of each of the part's
// interrupts, the names of its A/D choices, and those of the standard
// headers the Header Files page includes. Throws EWizardFileError when a
// data file the texts need cannot be read.
TCodeNames CodeNames(TPicWizard& w);
// Every name any choice of the pages can write, whether this project's code
// writes it or not: the setup calls, the device header's constants they
// take and the part's fuses. The device header defines them, so that a
// pin or stream given one of these names redefines it.
void AddGeneratorNames(const TPicWizard& w, TCodeNames& names);
void ReserveBusPins(TPicWizard& w);
// Marks again the pins the streams' texts took.
void ReserveRs232Pins(TPicWizard& w);
void update_spilcd_page(TPicWizard& w);
void SPI_PortsChange(TPicWizard& w);
// Whether the device has a second SPI port.
bool HasSecondSpi(const TPicWizard& w);
std::string SpiLcdPageCode(TPicWizard& w, int section);
// The pins of the part's synchronous serial port (port 0, or 1 for the
// second SPI port) from its "SSP Pins" entry: the clock (SCK, SCL), data
// in (SDI, SDA), data out (SDO) and slave select (SS); empty for a pin the
// entry does not name. A part whose entry is "None" has C3, C4, C5, A5.
struct TSspPins {
    std::string sck, sdi, sdo, ss;
};
TSspPins SspPins(const TPicWizard& w, int port);
// The port pins of a part that can only be read, with why: a listed
// part's from its data sheet (wizpartpins.h); another's MCLR pin, RA5 on a
// part of 18 pins, RA3 on one of 20 or fewer.
std::vector<TInputOnlyPin> InputOnlyPins(const pc_chipr::TDeviceRecord& record);
// Marks the SPI ports' pins, as the part's entry places them.
void ReserveSpiPins(TPicWizard& w);
// The common lines the Hardware LCD drives in the mode chosen (1 to 4); 0
// while it is not used.
int LcdCommons(TPicWizard& w);
// Marks the LCD's common lines, "LCD_COM0" to "LCD_COM3", where the part's
// data sheet places them.
void ReserveLcdPins(TPicWizard& w);
// The names the Communications and SPI and LCD pages can write.
void SpiLcdPageNames(TCodeNames& names);

// Analog page (qelwizard_analog.cpp).
void LoadAnalogOptions(TPicWizard& w);
// The choices of the device's template lines, into lists LoadAnalogOptions
// has emptied.
void LoadAnalogOptions(TPicWizard& w, const std::vector<std::string>& lines);
void update_analog_page(TPicWizard& w);
std::string AnalogPageCode(TPicWizard& w, int section);
void ReserveAnalogPins(TPicWizard& w);

// Other page (qelwizard_other.cpp).
void update_other_page(TPicWizard& w);
// The comparator diagram and the voltage reference's controls for the
// device; the reference's choice is left as it is.
void OtherDeviceControls(TPicWizard& w);
// The reference off and unrouted: a new device's start.
void ResetVref(TPicWizard& w);
// Fills the PWM options for the frequency f (0 taken as 1).
void FillPwmChoices(TPicWizard& w, int64_t f);
std::string PwmChoiceText(TPicWizard& w, int period, int prescaler);
// "More Options" once the frequency has been asked for.
void ccp1newClick(TPicWizard& w, int64_t frequency);
void ccp1pwmClick(TPicWizard& w);
void np_spinDownClick(TPicWizard& w);
void np_spinUpClick(TPicWizard& w);
void ShowComparatorLabels(TPicWizard& w);
void BuildCcpText(TPicWizard& w);
std::string OtherPageCode(TPicWizard& w, int section);
// The pin of CCP module n (1 to 5) on the part, CCP2 where the #FUSES line
// puts it; empty for a module the part has on no pin the wizard knows.
std::string CcpPin(const TPicWizard& w, int n);
// The pins the enhanced CCP module's bridge drives besides its CCP pin
// (P1B to P1D of a full bridge, P1B of a half one) as its code is made;
// none for a single output, another module, or a part whose data the
// wizard lacks.
std::vector<std::string> BridgePins(const TPicWizard& w, int n);
// Whether the code has CCP module n (1 to 5) drive or read its pin: capture,
// compare that sets or clears it, PWM; not off, nor a compare that leaves
// the pin as it is.
bool CcpTakesItsPin(const TPicWizard& w, int n);
// Marks the pins of the CCP modules the code has drive or read them (the
// enhanced module's bridge outputs and shutdown input too), the
// reference's output and the comparators' pins.
void ReserveOtherPins(TPicWizard& w);
// The names the Other page can write.
void OtherPageNames(TCodeNames& names);
// Whether the comparator mode chosen connects a comparator: one whose
// mode name is not all "NC".
bool ComparatorOn(TPicWizard& w);

// Interrupts, High/Low Voltage, Intr Oscillator Config and Header Files
// pages (qelwizard_misc.cpp).
// Throws EWizardFileError when ints.txt cannot be read.
void update_interrupts_page(TPicWizard& w);
void AddInterruptItem(TPicWizard& w, const std::vector<std::string>& intsTxt,
                      const std::string& text);
std::string InterruptsPageCode(TPicWizard& w, int section);
void update_hldv_page(TPicWizard& w);
std::string VoltagePageCode(TPicWizard& w, int section);
// Whether the code has the voltage detector measure its external input
// (LVD_LVDIN), and marks that pin "LVDIN".
bool VoltageDetectorReadsItsPin(TPicWizard& w);
void ReserveVoltagePins(TPicWizard& w);
void update_osc_page(TPicWizard& w);
std::string OscillatorPageCode(TPicWizard& w, int section);
std::string HeaderFilesPageCode(TPicWizard& w, int section);
// The names the Interrupts, High/Low Voltage and Intr Oscillator Config pages
// can write.
void MiscPagesNames(TCodeNames& names);

}  // namespace wizards
