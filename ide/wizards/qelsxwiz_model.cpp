/*
 * Implements the SX wizard without its window: it lists SX devices from the device database,
 * builds the pin table for the chosen part, keeps each page's controls in step when a page is
 * shown or a button is clicked, and turns the pages into a new project's main file, header and
 * project file. SxWizardPages ties each page caption to its refresh routine and its generator, and
 * ShowSxPage and PageText look pages up there by index or by caption. Before code is previewed or
 * written, PrepareSxCode recomputes the timer pages and reclaims pins through MarkSxPins, which
 * records every pin a page or driver uses in the shared TSxPinTable. SxTypedFieldsError checks the
 * fields in page order and shows the page of the first failure. RunSxWizard keeps showing the
 * window until those checks pass and the files are written.
 */
#include "ide/wizards/qelsxwiz_model.h"

#include <algorithm>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "compiler/buildunits.h"
#include "ide/shell/qelmnew_model.h"
#include "ide/wizards/wizbaud.h"
#include "ide/wizards/wizpartpins.h"
#include "platform/atomicfile.h"
#include "platform/ui.h"

namespace wizards {

// Indexed by TSxPinMode, so item 3 ("Output") is smOutput and item 5 ("Not used") is smNotUsed.
const char* const kSxPinModes[6] = {"TTL Input", "CMOS Input",   "ST Input",
                                    "Output",    "Input/Output", "Not used"};

namespace {

// Family mask handed to ListDevices so that only SX devices reach the General page's device list.
constexpr pc_chipr::TDeviceFamilies kSxFamilies = pc_chipr::FamilyBit(pc_chipr::TDeviceFamily::Sx);

// The text an internal oscillator's fuse name stands for.
std::string InternalClockText(const std::string& name) {
    // Fuse names not in this table give an empty text, and the oscillator caption then ends in
    // "Internal ".
    static const std::pair<const char*, const char*> texts[] = {
        {"INT4MHZ", "4 Mhz"},     {"INT2MHZ", "2 Mhz"},      {"INT1MHZ", "1 Mhz"},
        {"INT500KHZ", "500 khz"}, {"INT250KHZ", "250 Khz"},  {"INT125MHZ", "125 Khz"},
        {"INT62KHZ", "62.5 Khz"}, {"INT31KHZ", "31.25 Khz"},
    };
    for (const auto& [fuse, text] : texts)
        if (name == fuse) return text;
    return {};
}

// Selects name in list when it holds it, else fallback.
void PresetPin(TComboBox& list, const std::vector<std::string>& names, const char* name,
               const char* fallback) {
    list.items = names;
    auto at = std::find(names.begin(), names.end(), name);
    // The preferred pin wins whenever the part has it; the fallback is tried only when it does
    // not.
    if (at == names.end()) at = std::find(names.begin(), names.end(), fallback);
    // With names {"A2","A3","B0"}, name "C6" and fallback "A3", the index is 1; if neither name is
    // present the combo box is left with no selection (-1).
    list.itemIndex = at == names.end() ? -1 : static_cast<int>(at - names.begin());
}

// Rebuilds the pin table from w.record and refills the four Communications pin lists from it. Port
// C pins are preferred, and port A or B pins are used on parts that lack them.
void RebuildPins(TSxWizard& w) {
    w.pins.Rebuild(w.record);
    const std::vector<std::string> names = w.pins.Names();
    TSxCommunicationsPage& c = w.communications;
    PresetPin(c.np_rs232_x, names, "C6", "A3");
    PresetPin(c.np_rs232_r, names, "C7", "A2");
    PresetPin(c.np_I2C_sda, names, "C4", "B6");
    PresetPin(c.np_I2C_scl, names, "C3", "B7");
}

// The kind digit of a driver's pin request as an I/O type: 0 TTL input, 1
// output, 2 input/output; other digits stand for themselves.
int KindMode(char digit) {
    // Maps the request digit to a TSxPinMode. For example, '1' gives smOutput (3) and '2' gives
    // smInputOutput (4); any other digit passes through unchanged, so '5' gives smNotUsed.
    switch (digit) {
        case '0':
            return smTtlInput;
        case '1':
            return smOutput;
        case '2':
            return smInputOutput;
        default:
            return digit - '0';
    }
}

void ReserveSxDriverPins(TSxWizard& w) {
    ReserveDriverPins(w.pins, w.drivers, w.driverlist, w.communications.np_I2C_sda.Selected(),
                      w.communications.np_I2C_scl.Selected(), [](char digit) {
                          // A kind character that is not a digit gives -1 instead of a mode.
                          return digit >= '0' && digit <= '9' ? KindMode(digit) : -1;
                      });
}

}  // namespace

// ------------------------------------------------------------------ pin table

void TSxPinTable::Rebuild(const pc_chipr::TDeviceRecord& record) {
    // Clearing first means a change of device leaves no rows from the previous part; each port
    // contributes only the bits its mask sets.
    Clear();
    for (const char port : {'A', 'B', 'C', 'D', 'E', 'F', 'G'})
        AddPortPins(port, record.PortMask(port));
}

// ------------------------------------------------------------------ the wizard

TSxInterruptsPage::TSxInterruptsPage() {
    // Eight external-interrupt boxes, one per port B bit, each paired with a falling-edge box of
    // the same index.
    for (int bit = 0; bit < 8; ++bit) {
        intrbn[size_t(bit)].caption = "External interrupt on B" + std::to_string(bit);
        intrbf[size_t(bit)].caption = "Falling Edge";
    }
}

const std::array<TSxPage, kSxPageCount>& SxWizardPages() {
    // The array order fixes the page indices that ShowSxPage and shownPage use. Pages with a null
    // refresh recompute nothing when shown, and "Analog" has no entry here.
    static const std::array<TSxPage, kSxPageCount> pages = {{
        {"General", nullptr, GeneralText},
        {"Communications", update_communications_page, CommunicationsText},
        {"Timers", update_timers_page, TimersText},
        {"Other", update_other_page, OtherText},
        {"Interrupts", update_interrupts_page, InterruptsText},
        {"Drivers", nullptr, DriversText},
        {"I/O Pins", update_iopins_page, IoPinsText},
    }};
    return pages;
}

TSxWizard::TSxWizard() {
    // The database path must be set before ListDevices reads it.
    pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
    try {
        // If the database cannot be read, the exception is swallowed and the list is left as it
        // stands.
        pc_chipr::ListDevices(general.NP_DEVICE.items, kSxFamilies, 0);
    } catch (const pc_chipr::EDeviceDbError&) {
        // Without the database the list stays empty and no device is found.
    }
    // The list is sorted, and the first device is selected; an empty list gets index -1, so
    // Selected() finds no device.
    std::sort(general.NP_DEVICE.items.begin(), general.NP_DEVICE.items.end());
    general.NP_DEVICE.itemIndex = general.NP_DEVICE.items.empty() ? -1 : 0;
}

void ShowSxPage(TSxWizard& w, int page) {
    // An out-of-range page is ignored and leaves shownPage unchanged.
    if (page < 0 || page >= kSxPageCount) return;
    w.shownPage = page;
    // shownPage is set before refresh runs, so the refresh and any later PageText call both see
    // the new page.
    if (const auto refresh = SxWizardPages()[size_t(page)].refresh) refresh(w);
}

std::string PageText(TSxWizard& w, std::string_view page, int section) {
    // The first page whose caption matches supplies the text; captions with no entry fall through
    // to an empty string.
    for (const TSxPage& p : SxWizardPages())
        if (page == p.caption) return p.text(w, section);
    return {};  // "Analog" and any other name
}

std::string PageText(TSxWizard& w, int section) {
    if (w.shownPage < 0 || w.shownPage >= kSxPageCount) return {};
    return PageText(w, SxWizardPages()[size_t(w.shownPage)].caption, section);
}

std::string ViewSxCode(TSxWizard& w) {
    // Prepares first, so the preview uses the current clock, timer values and pin claims rather
    // than whatever the pages last showed.
    PrepareSxCode(w);
    return PreviewText([&w](int section) { return PageText(w, section); });
}

void update_general_page(TSxWizard& w) {
    pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
    pc_chipr::TDeviceRecord record;
    // When the selected device is not found, the previous record, oscillator list and pin table
    // are all kept.
    if (!pc_chipr::FindDevice(w.general.NP_DEVICE.Selected(), record)) return;
    w.record = record;

    TRadioGroup& osc = w.general.osc;
    osc.items.clear();
    // Fuse ids 1 to 20 are scanned in order, so the oscillator items appear in the order the fuse
    // ids give them.
    for (uint16_t i = 1; i <= 20; ++i) {
        const std::string name = pc_chipr::FuseName(i);
        if (name == "LP") osc.items.push_back("LP - <= 200 khz clock");
        if (name == "XT") osc.items.push_back("XT - <= 4 mhz clock");
        if (name == "HS") osc.items.push_back("HS - 4-20 mhz clock");
        if (name == "RC") osc.items.push_back("RC - Resistor/Capacitor <= 4 mhz");
        // Any fuse name that starts with 'I' and ends with 'Z' is listed as an internal
        // oscillator.
        if (name.size() >= 2 && name.front() == 'I' && name.back() == 'Z')
            osc.items.push_back(name + " - Internal " + InternalClockText(name));
    }
    // The third item is preselected when there are at least three items; otherwise nothing is
    // selected.
    osc.itemIndex = osc.items.size() > 2 ? 2 : -1;

    RebuildPins(w);
    // Parity is reset to "None" for the new part.
    w.communications.NP_rs232p.itemIndex = 0;
}

void oscClick(TSxWizard& w) {
    static const int64_t clocks[8] = {4000000, 2000000, 1000000, 500000,
                                      250000,  125000,  62500,   31250};
    const int item = w.general.osc.itemIndex;
    // Items 4 to 11 map in order onto the table, so item 4 sets 4000000 Hz and item 11 sets 31250
    // Hz; any other item leaves the typed clock untouched.
    if (item >= 4 && item <= 11) w.general.np_clock.value = clocks[item - 4];
}

void update_communications_page(TSxWizard& w) {
    TSxCommunicationsPage& c = w.communications;
    const bool rs232 = c.NP_RS232.checked;
    // Each RS-232 label and field follows the "Use RS-232" box, and the I2C group below follows
    // "Use I2C" the same way.
    for (TControl* control :
         std::initializer_list<TControl*>{&c.baudLabel, &c.np_rs232_b, &c.parityLabel, &c.NP_rs232p,
                                          &c.xmitLabel, &c.np_rs232_x, &c.rcvLabel, &c.np_rs232_r})
        control->enabled = rs232;
    const bool i2c = c.NP_I2C.checked;
    for (TControl* control :
         std::initializer_list<TControl*>{&c.sdaLabel, &c.np_I2C_sda, &c.sclLabel, &c.np_I2C_scl})
        control->enabled = i2c;
}

void SpinButton1UpClick(TSxWizard& w) {
    // Steps the comparator 0 to 1 to 2 and back to 0, then redraws the Other page.
    w.other.comparator = (w.other.comparator + 1) % 3;
    update_other_page(w);
}

void SpinButton1DownClick(TSxWizard& w) {
    // Adding 2 modulo 3 steps backwards without going negative, so 0 goes to 2 and 2 goes to 1.
    w.other.comparator = (w.other.comparator + 2) % 3;
    update_other_page(w);
}

void update_interrupts_page(TSxWizard& w) {
    TSxInterruptsPage& i = w.interrupts;
    // The port B and RTCC interrupt boxes are always enabled; only the timer 1 and timer 2 boxes
    // depend on the part having those timers.
    i.intrb.enabled = i.intrtcc.enabled = true;
    for (auto& box : i.intrbn) box.enabled = true;
    for (auto& box : i.intrbf) box.enabled = true;
    for (TCheckBox* box :
         {&i.intt1, &i.intt1capt, &i.intt1comp, &i.intt2, &i.intt2capt, &i.intt2comp})
        box->enabled = w.HasTimers();
}

// Reservations are made in this order, and that order is the order the I/O Pins page lists the
// marks in.
void MarkSxPins(TSxWizard& w) {
    TSxPinTable& p = w.pins;
    const TSxCommunicationsPage& c = w.communications;
    if (c.NP_RS232.checked) {
        p.AddPinFunction(c.np_rs232_x.Selected(), "RS232_XMIT", smOutput);
        p.AddPinFunction(c.np_rs232_r.Selected(), "RS232_RCV", smTtlInput);
    }
    if (c.NP_I2C.checked) {
        p.AddPinFunction(c.np_I2C_sda.Selected(), "I2C_SDA", smTtlInput);
        p.AddPinFunction(c.np_I2C_scl.Selected(), "I2C_SCL", smTtlInput);
    }
    // The SX parts count the RTCC on a pin of its own, which is no port pin.
    if (const TPartPins* part = FindPartPins(w.record.Name());
        part != nullptr && w.timers.t0src.itemIndex == 1)
        p.AddPinFunction(part->t0, "Timer0", smTtlInput);

    const TSxOtherPage& o = w.other;
    // Comparator setting 1 takes B1 and B2, and setting 2 also takes B0 for its output.
    if (o.comparator != 0) {
        p.AddPinFunction("B1", "COMPARE", smTtlInput);
        p.AddPinFunction("B2", "COMPARE", smTtlInput);
        if (o.comparator == 2) p.AddPinFunction("B0", "COMP_OUT", smTtlInput);
    }
    // The timers' pins only on a chip that has the timers.
    if (w.HasTimers()) {
        // Fixed pins for each timer: for example, timer 1 has its output on B6, captures on B4 and
        // B5, and clock input on B7.
        struct TTimerPins {
            const TSxTimerBox& box;
            const char* n;
            const char* out;
            const char* capt1;
            const char* capt2;
            const char* in;
        };
        for (const TTimerPins& t : {TTimerPins{o.t1_box, "1", "B6", "B4", "B5", "B7"},
                                    TTimerPins{o.t2_box, "2", "C2", "C0", "C1", "C3"}}) {
            const std::string n = t.n;
            // Mode items are 0 Timer, 1 PWM and 2 Capt/Comp, so the output pin is claimed in PWM
            // mode, or in Capt/Comp mode when "Output" is ticked.
            const int mode = t.box.mode.itemIndex;
            if (mode == 2 && t.box.output.checked)
                p.AddPinFunction(t.out, "T" + n + "_COMP_OUT", smTtlInput);
            if (mode == 1) p.AddPinFunction(t.out, "PWM" + n, smTtlInput);
            if (mode == 2) {
                p.AddPinFunction(t.capt1, "T" + n + "_CAPT1", smTtlInput);
                p.AddPinFunction(t.capt2, "T" + n + "_CAPT2", smTtlInput);
            }
            if (t.box.external.checked) p.AddPinFunction(t.in, "T" + n + "_IN", smTtlInput);
        }
    }
    // Each ticked external interrupt box marks the port B pin with the same bit number.
    for (int bit = 0; bit < 8; ++bit)
        if (w.interrupts.intrbn[size_t(bit)].checked)
            p.AddPinFunction("B" + std::to_string(bit), "EXTINT", smTtlInput);
    // Driver pins are reserved after every page mark, so they come last in the table.
    ReserveSxDriverPins(w);
}

void ClaimSxPins(TSxWizard& w) {
    // ClaimPins is given MarkSxPins as the routine that lays down the marks.
    ClaimPins(w.pins, [&w] { MarkSxPins(w); });
}

void PrepareSxCode(TSxWizard& w) {
    // The PWM compare values follow the clock, which may have changed since
    // the Other page was last shown; the RTCC's resolution follows the
    // watchdog, whose buttons recompute nothing until the Timers page is
    // shown again (resolution "1" with the watchdog not taking the
    // prescaler names no divisor).
    update_timers_page(w);
    // The Other page is recomputed after the Timers page, and pins are claimed last because
    // MarkSxPins reads the timer boxes and the comparator.
    update_other_page(w);
    ClaimSxPins(w);
}

void update_iopins_page(TSxWizard& w) {
    // What the user typed, chose and ticked in the table stays, as it does
    // when the code is made.
    ClaimSxPins(w);
}

// ------------------------------------------------------------------ the run

std::string SxHeaderName(const std::string& cFile) {
    const size_t dot = cFile.rfind('.');
    // A dot before the position FileNameStart returns is not treated as an extension, so "main.c"
    // gives "main.h" and a name with no dot simply gains ".h".
    const bool hasExtension = dot != std::string::npos && dot >= FileNameStart(cFile);
    return (hasExtension ? cFile.substr(0, dot) : cFile) + ".h";
}

namespace {

// The main file's name as the IDE names its project: without ".c".
std::string SxProjectBase(const std::string& cFile) {
    const size_t start = FileNameStart(cFile);
    // Only a trailing ".c" or ".C" inside the file name is removed: "main.c" gives "main", while
    // "main.cpp" is returned unchanged.
    if (cFile.size() >= start + 2 && cFile[cFile.size() - 2] == '.' &&
        (cFile.back() == 'c' || cFile.back() == 'C'))
        return cFile.substr(0, cFile.size() - 2);
    return cFile;
}

}  // namespace

std::string SxProjectFile(const std::string& cFile) {
    return qelmnew::ProjectFileOf(SxProjectBase(cFile));
}

// The generators in the order their sections go into the files.
static std::vector<TPageCode> AssembledSxPages(TSxWizard& w) {
    std::vector<TPageCode> pages;
    // The section order differs from the window's page order and includes "Analog", which PageText
    // answers with empty text.
    for (const char* page : {"General", "I/O Pins", "Analog", "Communications", "Timers", "Other",
                             "Drivers", "Interrupts"})
        pages.push_back([&w, page](int section) { return PageText(w, page, section); });
    return pages;
}

std::string SxMainFileText(TSxWizard& w, const std::string& hFile) {
    return MainFileText(hFile, AssembledSxPages(w), true);
}

std::string SxHeaderFileText(TSxWizard& w) {
    return HeaderFileText(w.general.NP_DEVICE.Selected(), AssembledSxPages(w));
}

namespace {

// A number field's value past its range, named as field; empty when it is
// within.
std::string SxRangeError(const char* field, const TNumberEdit& number) {
    // With comp1 at 70000 and a range of 0 to 65535, the message reads "Compare Value (Timer 1):
    // 70000 is not a number the field takes; enter one from 0 to 65535."
    if (number.value >= number.minValue && number.value <= number.maxValue) return {};
    return std::string(field) + ": " + std::to_string(number.value) +
           " is not a number the field takes; enter one from " + std::to_string(number.minValue) +
           " to " + std::to_string(number.maxValue) + ".";
}

std::string SxCommunicationsError(TSxWizard& w) {
    const TSxCommunicationsPage& c = w.communications;
    const int64_t clock = w.general.np_clock.value;
    // Baud is checked only while RS-232 is in use.
    if (!c.NP_RS232.checked) return {};
    const int64_t baud = c.np_rs232_b.value;
    // A rate of zero or below gets its own hint, because no range message would make sense for it.
    if (baud <= 0) return "Baud: enter the rate in bits per second, such as 9600.";
    if (baud > c.np_rs232_b.maxValue)
        return "Baud: " + std::to_string(baud) +
               " is more than the field takes; enter the rate in bits per second, at most " +
               std::to_string(c.np_rs232_b.maxValue) + ".";
    const TBaudGenerator generator = SxStreamGenerator();
    // When the clock cannot make the rate, the message lists the rates the generator can make at
    // that clock for the chosen pins.
    if (!MakesRate(generator, clock, baud))
        return "Baud: " +
               BaudRateError(clock, std::to_string(baud),
                             BaudRatesMade(generator, clock, false, c.np_rs232_x.Selected(),
                                           c.np_rs232_r.Selected()));
    return {};
}

// The role of a page's usage mark; the SX Wizard's pages mark only the pins
// they use. An external interrupt only watches its pin, whatever else
// drives or reads it (the comparator's output on B0 wakes the chip so), and
// the #use lines' marks are SxPinJobs' own: no role here.
TPinRole SxMarkRole(const std::string& usage) {
    // Each page role names the same page both as its home and as the page that frees it, and takes
    // the usage text as its kind.
    const auto role = [&usage](std::string field, std::string what, const char* page,
                               std::string freedBy) {
        return TPinRole{.field = std::move(field),
                        .role = std::move(what),
                        .kind = usage,
                        .page = page,
                        .freedBy = std::move(freedBy),
                        .freePage = page};
    };
    if (usage == "Timer0")
        return role("External (Timer 0)", "the timer 0 (RTCC) clock input", "Timers",
                    "choose Internal for \"Timer 0 (RTCC)\" on the Timers page");
    if (usage == "COMPARE")
        return role("Comparator", "an input of the comparator", "Other",
                    "step the Other page's comparator to off");
    if (usage == "COMP_OUT")
        return role("Comparator", "the output of the comparator", "Other",
                    "step the Other page's comparator to one without its output on B0");
    // For n equal to '1', the usages matched are "T1_COMP_OUT", "PWM1", "T1_CAPT1", "T1_CAPT2" and
    // "T1_IN".
    for (const char n : {'1', '2'}) {
        const std::string timer = std::string("timer ") + n;
        const std::string box = std::string(" (Timer ") + n + ")";
        const std::string t = std::string("T") + n + "_";
        const std::string mode =
            "set Timer " + std::string(1, n) + "'s \"Mode\" to Timer on the Other page";
        if (usage == t + "COMP_OUT")
            return role("Output" + box, "the compare output of " + timer, "Other",
                        "untick Timer " + std::string(1, n) + "'s \"Output\" on the Other page");
        if (usage == std::string("PWM") + n)
            return role("Mode" + box, "the PWM output of " + timer, "Other", mode);
        if (usage == t + "CAPT1" || usage == t + "CAPT2")
            return role("Mode" + box, "a capture input of " + timer, "Other", mode);
        if (usage == t + "IN")
            return role("External" + box, "the clock input of " + timer, "Other",
                        "untick Timer " + std::string(1, n) + "'s \"External\" on the Other page");
    }
    // Unmatched usages, EXTINT among them, return an empty role, so they take no part in conflict
    // checks.
    return {};
}

// Every job a pin has: the pages' marks, the drivers' pins and, last, the
// #use lines' roles, so that a pin another page took too is refused naming
// the Communications page's field.
std::vector<TPinRole> SxPinJobs(TSxWizard& w) {
    std::vector<TPinRole> roles =
        MarkedRoles(w.pins, [&w](const TPin&, const std::string& entry, bool mark) {
            // A mark entry is resolved from the page usages; any other entry is looked up among
            // the drivers.
            return mark ? SxMarkRole(entry) : DriverRole(w.drivers, w.driverlist, entry);
        });
    const TSxCommunicationsPage& c = w.communications;
    const auto use = [&roles](const std::string& pin, const char* field, const char* what,
                              const char* kind) {
        // These roles are flagged as picked, so a conflict on them sends the user back to the
        // Communications field itself.
        roles.push_back({.pin = pin,
                         .field = field,
                         .role = what,
                         .kind = kind,
                         .page = "Communications",
                         .picked = true,
                         .freedBy = "choose another pin for " + std::string(field) +
                                    " on the Communications page",
                         .freePage = "Communications",
                         .namesPin = true});
    };
    if (c.NP_RS232.checked) {
        use(c.np_rs232_x.Selected(), "Transmit", "the transmit pin", "transmit");
        use(c.np_rs232_r.Selected(), "Receive", "the receive pin", "receive");
    }
    if (c.NP_I2C.checked) {
        use(c.np_I2C_sda.Selected(), "SDA", "the I2C data pin (SDA)", "sda");
        use(c.np_I2C_scl.Selected(), "SCL", "the I2C clock pin (SCL)", "scl");
    }
    return roles;
}

std::string SxPinRolesError(TSxWizard& w) {
    const std::vector<TPinRole> roles = SxPinJobs(w);
    size_t failed = 0, earlier = 0;
    // failed and earlier index into roles, naming the refused role and the role that already holds
    // its pin.
    std::string error = PinRolesError(w.pins, roles, failed, &earlier);
    if (error.empty()) return error;
    // Another pin for a field that picks one, else what frees the pin.
    const TPinRole& role = roles[failed];
    const TPinRole& other = roles[earlier];
    const std::string& shown =
        earlier != failed && !role.picked && !other.freePage.empty() ? other.freePage : role.page;
    for (int page = 0; page < kSxPageCount; ++page)
        if (shown == SxWizardPages()[size_t(page)].caption) ShowSxPage(w, page);
    return error;
}

std::string SxTimersError(TSxWizard& w) {
    if (!w.HasTimers()) return {};
    for (const auto& [box, name] :
         {std::pair{&w.other.t1_box, " (Timer 1)"}, std::pair{&w.other.t2_box, " (Timer 2)"}}) {
        const std::string n = name;
        // Only the PWM fields are range-checked in PWM mode, and only the compare values in
        // Capt/Comp mode; timer 1 is checked before timer 2.
        const int mode = CheckedIndex(box->mode);
        std::string error;
        if (mode == 1) {
            error = SxRangeError(("PWM frequency" + n).c_str(), box->pwmf);
            if (error.empty()) error = SxRangeError(("Duty" + n).c_str(), box->pwmd);
        } else if (mode == 2) {
            error = SxRangeError(("Compare Value" + n).c_str(), box->comp1);
            if (error.empty()) error = SxRangeError(("Compare Value" + n).c_str(), box->comp2);
        }
        if (!error.empty()) return error;
    }
    return {};
}

}  // namespace

TCodeNames SxCodeNames(TSxWizard& w) {
    size_t head = 0;
    // head receives an offset into the header text, which WrittenCodeNames uses together with the
    // main text to collect the names the code defines.
    const std::string header =
        HeaderFileText(w.general.NP_DEVICE.Selected(), AssembledSxPages(w), &head);
    // The main text is generated here only to collect names, so the header name passed in does not
    // affect the result.
    TCodeNames names = WrittenCodeNames(header, head, SxMainFileText(w, "main.h"));
    SxGeneratorNames(w, names);
    return names;
}

std::string SxTypedFieldsError(TSxWizard& w) {
    const TCodeNames code = SxCodeNames(w);
    // Checks run in this order and the first non-empty message wins. The pin-role entry has no
    // caption because SxPinRolesError shows its own page.
    return FirstFieldError(
        {{"General", [&w] { return ClockFieldError("Oscillator Frequency", w.general.np_clock); }},
         {"Communications", [&w] { return SxCommunicationsError(w); }},
         {"Drivers", [&w] { return DriverShortfallError(w.drivers, w.pins.shortfalls); }},
         {nullptr, [&w] { return SxPinRolesError(w); }},
         {"Other", [&w] { return SxTimersError(w); }},
         {"I/O Pins",
          [&w, &code] {
              const std::string error = PinNamesError(w.pins, code);
              // Names typed on the I/O Pins page are checked before the pins' role clashes.
              return error.empty() ? NamedRolesError(w.pins, SxPinJobs(w)) : error;
          }}},
        [&w](const std::string& caption) {
            for (int page = 0; page < kSxPageCount; ++page)
                if (SxWizardPages()[size_t(page)].caption == caption) ShowSxPage(w, page);
        });
}

void RunSxWizard(TSxWizard& w, std::string& cFile, std::string& hFile, const TSxWizardShow& show) {
    // Both outputs are cleared first, so a cancel at any point returns them empty.
    cFile.clear();
    hFile.clear();
    // The General update loads the selected device's record and pins before the dialogs use them.
    update_general_page(w);
    const TProjectFilesOf filesOf = [](const std::string& c) {
        return HeaderAndProject(SxHeaderName(c), SxProjectFile(c));
    };
    std::string mainFile;
    if (!AskMainFile(mainFile, filesOf)) return;
    w.general.MAIN_NAME.caption = mainFile;

    const TWizardOk ok = [&] {
        // What OK refuses, it says itself.
        std::string error;
        {
            // TQuietPins covers only the preparation and the checks, ending before any message box
            // is shown.
            const TQuietPins quiet(w.pins);
            PrepareSxCode(w);
            error = SxTypedFieldsError(w);
        }
        if (!error.empty()) {
            platform::ui::Ui().MessageBox(error, "New project", platform::ui::TBoxKind::Warning);
            return false;
        }
        // The writer lambda runs with the chosen main file name; it builds both sources and, where
        // one applies, a project file, then writes them together.
        return WriteNewProject(
            w.general.MAIN_NAME.caption, filesOf,
            [&](const std::string& c) {
                const std::string h = SxHeaderName(c);
                std::vector<TProjectFile> files = {{c, SxMainFileText(w, h)},
                                                   {h, SxHeaderFileText(w)}};
                // A project file of that name (an older project's) is made
                // the SX part's, with the sources, all or none.
                TProjectFile project;
                // An error from building the project file is rethrown as a file-write error, so
                // WriteNewProject handles it like any other failed write.
                try {
                    if (qelmnew::PartProjectFileText(SxProjectBase(c), "c", w.record.MplabId(),
                                                     static_cast<uint8_t>(w.record.Family()), {},
                                                     false, project.path, project.text))
                        files.push_back(std::move(project));
                } catch (const shell::EInOutError& e) {
                    throw platform::EFileWriteError(e.what());
                }
                WriteSourceFiles(files);
                // cFile and hFile are set only after WriteSourceFiles returns, so a failed write
                // leaves them empty.
                cFile = c;
                hFile = h;
            },
            w.ShowState);
    };
    // When show is empty, the window callback returns false, just as a cancelled wizard does.
    ShowUntilWritten([&](const TWizardOk& windowOk) { return show && show(w, windowOk); }, ok);
}

}  // namespace wizards
