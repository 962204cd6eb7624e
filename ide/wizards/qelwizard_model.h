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

// "Communications": the I2C pins, which the drivers' SD and SC pins follow.
struct TCommunicationsPage {
    TComboBox np_I2C_sda;
    TComboBox np_I2C_scl;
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

// "Analog": the A/D result width list, which the General page's
// "#device adc=" line reads.
struct TAnalogPage {
    TComboBox adcbits;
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
    // (qel.ini by default).
    explicit TPicWizard(std::function<std::string()> iniFilePath = {});
    // Keeps the code style in the settings file.
    void FormDestroy();

    std::function<std::string()> IniFilePath;

    pc_chipr::TDeviceRecord record;
    std::string fuseNames;
    TPinTable pins;
    std::vector<TWizardDriver> drivers;
    // Kept by the Communications and Other pages while the user works.
    std::array<std::string, 4> rs232Texts;
    std::array<std::string, 5> ccpTexts;
    std::array<std::string, 5> ccpUsage;
    bool sameLineBraces = false;
    int shownPage = 0;

    TGeneralPage general;
    TCommunicationsPage communications;
    TTimersPage timers;
    TFerixTimersPage ferixTimers;
    TAnalogPage analog;
    TDriversPage driversPage;
    TIoPinsPage ioPins;

    uint8_t Byte(size_t offset) const { return record.U8(offset); }
    bool IsPic18() const { return record.Family() == pc_chipr::TDeviceFamily::Pic18; }
    // The clock's instruction rate, clock div 4.
    int64_t InstructionClock() const { return general.np_clock.value / 4; }
};

// Shows page (the tab and the page book follow) and refreshes it.
void ShowPage(TPicWizard& w, int page);
// The code routine of the page shown; empty for a page without one.
std::string PageCode(TPicWizard& w, int section);
// The code view of the page shown.
std::string ViewCode(TPicWizard& w);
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

// Shows the wizard modally; true when it closes with OK.
using TPicWizardShow = std::function<bool(TPicWizard&)>;
// A run of the wizard: resets what a run resets, asks for the main file,
// shows the wizard and on OK writes <name>.c, <name>.h and the project
// file. cFile and hFile then hold the two paths; a cancelled wizard leaves
// them empty, a cancelled save dialog as they were. Data files that cannot
// be read and files that cannot be written throw; nothing is written when
// the texts cannot be made.
void RunPicWizard(TPicWizard& w, std::string& cFile, std::string& hFile,
                  const std::string& includeDirs, const TPicWizardShow& show);

// General page (qelwizard_general.cpp).
void update_general_page(TPicWizard& w);
std::string GeneralPageCode(TPicWizard& w, int section);
// The fuses of list (", "-separated), one "#FUSES" line each with their
// fuses.txt descriptions, between two empty lines; throws
// EWizardFileError when fuses.txt cannot be read.
std::string FuseLines(const std::string& list);

// Timers and FerixTimers pages (qelwizard_timers.cpp). Times are counts of
// 0.1 microseconds.
std::string FormatTime(int64_t t);
// The time of n periods of frequency f (0 taken as 1).
std::string PeriodText(int64_t f, int64_t n);
void update_timers_page(TPicWizard& w);
void t2pChange(TPicWizard& w);
void update_ferixtimers_page(TPicWizard& w);
void t4pChange(TPicWizard& w);
std::string TimersPageCode(TPicWizard& w, int section);
std::string FerixTimersPageCode(TPicWizard& w, int section);
void ReserveTimerPins(TPicWizard& w);
void ReserveTimer3Pin(TPicWizard& w);

// I/O Pins and Drivers pages (qelwizard_pins.cpp).
void update_iopins_page(TPicWizard& w);
void update_drivers_page(TPicWizard& w);
std::string IoPinsPageCode(TPicWizard& w, int section);
std::string DriversPageCode(TPicWizard& w, int section);
void ReserveDriverPins(TPicWizard& w);
// Rebuilds the pin table from the record's port masks.
void BuildPinTable(TPicWizard& w);

}  // namespace wizards
