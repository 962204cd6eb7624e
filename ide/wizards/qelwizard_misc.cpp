// The Interrupts, High/Low Voltage, Intr Oscillator Config and Header Files
// pages: interrupt handlers and their enables, voltage detect, the internal
// oscillator and the standard headers.
#include <cctype>

#include "common/icdtext.h"
#include "common/pc_int.h"
#include "ide/wizards/qelwizard_model.h"
#include "ide/wizards/wizfiles.h"

namespace wizards {

namespace {

constexpr size_t kMaxInterrupts = 48;
constexpr size_t kMaxDescription = 100;

const char* const kVoltages[15] = {
    "External",       "4.5V  -  4.77V", "4.2V  -  4.45V", "4.0V  -  4.24V", "3.8V  -  4.03V",
    "3.6V  -  3.82V", "3.5V  -  3.71V", "3.3V  -  3.50V", "3.0V  -  3.18V", "2.8V  -  2.97V",
    "2.7V  -  2.86V", "2.5V  -  2.65V", "2.4V  -  2.54V", "2.2V  -  2.33V", "2.0V  -  2.12V"};
const char* const kVoltageNames[15] = {"LVD_LVDIN", "LVD_45", "LVD_42", "LVD_40", "LVD_38",
                                       "LVD_36",    "LVD_35", "LVD_33", "LVD_30", "LVD_28",
                                       "LVD_27",    "LVD_25", "LVD_23", "LVD_21", "LVD_19"};
const char* const kOscModes[8] = {"OSC_8MHZ",   "OSC_4MHZ",   "OSC_2MHZ",   "OSC_1MHZ",
                                  "OSC_500KHZ", "OSC_250KHZ", "OSC_125KHZ", "OSC_31KHZ"};
const char* const kHeaders[THeaderFilesPage::kCount] = {
    "assert.h", "ctype.h", "errno.h", "float.h",  "limits.h", "locale.h",  "math.h",   "s7600.h",
    "setjmp.h", "smtp.h",  "stdio.h", "stddef.h", "stdlib.h", "stdlibm.h", "string.h", "ZERO_RAM"};

// The system clock part of kinds 4, 5 and 7.
std::string Clock2(TOscillatorPage& o) {
    static const char* const parts[3] = {"|OSC_TIMER1", "|OSC_INTRC", "|OSC_NORMAL"};
    return parts[Choice(o.osc_clock2, 3)];
}

void Disable(std::initializer_list<TControl*> controls) {
    for (TControl* c : controls) c->enabled = false;
}

}  // namespace

TVoltagePage::TVoltagePage() {
    hlvd_volt.caption = lvd_volt.caption = "Voltage Detect Limit";
    hlvd_volt.items.assign(std::begin(kVoltages), std::end(kVoltages));
    lvd_volt.items = hlvd_volt.items;
    lvd_volt.items[13] += " ";
    hlvd_volt.itemIndex = lvd_volt.itemIndex = 0;
}

THeaderFilesPage::THeaderFilesPage() {
    for (size_t i = 0; i < kCount; ++i) boxes[i].caption = kHeaders[i];
}

void update_interrupts_page(TPicWizard& w) {
    TInterruptsPage& p = w.interrupts;
    p.intchecklist.Clear();
    p.names.clear();
    const auto family = w.record.Family();
    if (family == pc_chipr::TDeviceFamily::Pic14Bit)
        pc_int::SelectInterruptFamily('M');
    else if (family == pc_chipr::TDeviceFamily::Pic18)
        pc_int::SelectInterruptFamily('H');
    else
        return;
    const std::vector<std::string> intsTxt = ReadCompilerFile("ints.txt");
    const uint64_t set = w.record.Interrupts();
    for (int n = 1; n <= 47; ++n)
        if ((set >> n) & 1) AddInterruptItem(w, intsTxt, pc_int::InterruptName(n));
}

void AddInterruptItem(TPicWizard& w, const std::vector<std::string>& intsTxt,
                      const std::string& text) {
    TInterruptsPage& p = w.interrupts;
    if (p.names.size() >= kMaxInterrupts) return;
    std::string name = text.substr(0, text.find(' '));
    if (name.empty()) name = "?";
    std::string description;
    for (const std::string& line : intsTxt) {
        const size_t blank = line.find(' ');
        if (blank != std::string::npos && line.compare(0, blank, name) == 0 && blank == name.size())
            description = line.substr(blank + 1, kMaxDescription);
    }
    description.erase(0, description.find_first_not_of(' '));
    p.names.push_back(name);
    p.intchecklist.Add(description);
}

std::string InterruptsPageCode(TPicWizard& w, int section) {
    TInterruptsPage& p = w.interrupts;
    std::string text;
    bool any = false;
    for (size_t i = 0; i < p.names.size(); ++i) {
        if (!p.intchecklist.Checked(i)) continue;
        const std::string& n = p.names[i];
        if (section == 2) {
            text += "#int_" + n + "\r\n" + n + "_isr() ";
            if (!w.sameLineBraces) text += "\r\n";
            text += "{\r\n\r\n}\r\n\r\n";
        } else if (section == 3) {
            std::string upper = n;
            for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
            text += "   enable_interrupts(INT_" + upper + ");\r\n";
            any = true;
        }
    }
    if (any) text += "   enable_interrupts(GLOBAL);\r\n";
    return text;
}

void update_hldv_page(TPicWizard& w) {
    TVoltagePage& v = w.voltage;
    const int kind = w.Byte(1018);
    v.lvd_enable.enabled = kind == 1;
    v.lvd_volt.enabled = v.lvd_enable.enabled && v.lvd_enable.checked;
    v.hlvd_enable.enabled = kind == 2;
    v.hlvd_trp.enabled = v.hlvd_volt.enabled = v.hlvd_enable.enabled && v.hlvd_enable.checked;
}

std::string VoltagePageCode(TPicWizard& w, int section) {
    if (section != 3) return {};
    TVoltagePage& v = w.voltage;
    const int kind = w.Byte(1018);
    if (kind == 2 && v.hlvd_enable.enabled) {
        if (!v.hlvd_enable.checked) return "   setup_low_volt_detect(FALSE);\r\n";
        return std::string("   setup_low_volt_detect(") + kVoltageNames[Choice(v.hlvd_volt, 15)] +
               (Choice(v.hlvd_trp, 2) == 0 ? "|LVD_TRIGGER_ABOVE);" : "|LVD_TRIGGER_BELOW);") +
               "\r\n";
    }
    if (kind == 1 && v.lvd_enable.enabled) {
        if (!v.lvd_enable.checked) return "   setup_low_volt_detect(FALSE);\r\n";
        return std::string("   setup_low_volt_detect(") + kVoltageNames[Choice(v.lvd_volt, 15)] +
               ");\r\n";
    }
    return {};
}

bool VoltageDetectorReadsItsPin(TPicWizard& w) {
    return VoltagePageCode(w, 3).find("LVD_LVDIN") != std::string::npos;
}

void ReserveVoltagePins(TPicWizard& w) {
    // The detector compares its input with the reference: an analog input.
    const TPartPins* part = PartPins(w);
    if (part != nullptr && VoltageDetectorReadsItsPin(w))
        w.pins.ReservePin(part->lvdin, "LVDIN", pdAnalog);
}

void update_osc_page(TPicWizard& w) {
    TOscillatorPage& o = w.oscillator;
    const int kind = w.Byte(944);
    const auto unchecked = [&o] {
        o.osc_mode.visible = true;
        o.osc_mode.enabled = false;
        o.osc_mode2.visible = o.osc_mode2.enabled = false;
        Disable(
            {&o.osc_idle, &o.osc_pll, &o.osc_lfss, &o.osc_clock1, &o.osc_clock2, &o.osc_clock3});
    };
    // The internal oscillator kinds the page has no settings for.
    const bool known = kind >= 1 && kind <= 9 && kind != 6;
    o.osc_enable.enabled = known;
    if (!o.osc_enable.checked || !known) {
        unchecked();
        if (kind == 0 || !known) o.osc_clock1.visible = true;
        return;
    }
    Disable({&o.osc_mode, &o.osc_mode2, &o.osc_idle, &o.osc_pll, &o.osc_lfss, &o.osc_clock1,
             &o.osc_clock2, &o.osc_clock3});
    switch (kind) {
        case 1:
            o.osc_clock1.visible = o.osc_clock1.enabled = true;
            o.osc_clock2.visible = o.osc_clock3.visible = false;
            break;
        case 2:
            o.osc_mode.visible = o.osc_mode.enabled = true;
            o.osc_mode2.visible = false;
            break;
        case 3:
            o.osc_clock1.visible = o.osc_clock3.visible = false;
            o.osc_clock2.visible = o.osc_clock2.enabled = true;
            o.osc_clock2.items[1] = "PLL";
            break;
        case 4:
        case 5:
        case 7:
            o.osc_mode.visible = o.osc_mode.enabled = true;
            o.osc_mode2.visible = false;
            o.osc_idle.enabled = kind != 4;
            o.osc_pll.enabled = o.osc_lfss.enabled = kind == 7;
            o.osc_clock1.visible = o.osc_clock3.visible = false;
            o.osc_clock2.visible = o.osc_clock2.enabled = true;
            o.osc_clock2.items[1] = "Internal Oscillator";
            break;
        case 8:
            o.osc_mode.visible = false;
            o.osc_mode2.visible = o.osc_mode2.enabled = true;
            break;
        case 9:
            o.osc_clock1.visible = o.osc_clock2.visible = false;
            o.osc_clock3.visible = o.osc_clock3.enabled = true;
            break;
    }
}

std::string OscillatorPageCode(TPicWizard& w, int section) {
    if (section != 3) return {};
    TOscillatorPage& o = w.oscillator;
    const int kind = w.Byte(944);
    // Kinds the page has no settings for write nothing.
    if (kind == 0 || kind == 6 || kind > 9) return {};
    if (!o.osc_enable.checked) return "   setup_oscillator(False);\r\n";
    std::string arg;
    switch (kind) {
        case 1:
            arg = Choice(o.osc_clock1, 2) == 0 ? "OSC_TIMER1" : "OSC_NORMAL";
            break;
        case 2:
            arg = kOscModes[Choice(o.osc_mode, 8)];
            break;
        case 3: {
            static const char* const clocks[3] = {"OSC_TIMER1", "OSC_PLL", "OSC_NORMAL"};
            arg = clocks[Choice(o.osc_clock2, 3)];
            break;
        }
        case 4:
            arg = kOscModes[Choice(o.osc_mode, 8)] + Clock2(o);
            break;
        case 5:
            arg = kOscModes[Choice(o.osc_mode, 8)] + Clock2(o);
            if (o.osc_idle.checked) arg += "|OSC_IDLE_MODE";
            break;
        case 7:
            arg = kOscModes[Choice(o.osc_mode, 8)] + Clock2(o);
            if (o.osc_idle.checked) arg += "|OSC_IDLE_MODE";
            if (Choice(o.osc_lfss, 2) == 0) arg += "|OSC_31250";
            arg += o.osc_pll.checked ? "|OSC_PLL_ON" : "|OSC_PLL_OFF";
            break;
        case 8: {
            const size_t mode = Choice(o.osc_mode2, 10);
            arg = mode < 8 ? kOscModes[mode] : mode == 8 ? "OSC_INTRC" : "OSC_NORMAL";
            break;
        }
        case 9: {
            // By the caption of the choice shown.
            static const char* const clocks[4] = {"OSC_TIMER1", "OSC_INTRC", "OSC_NORMAL",
                                                  "OSC_IDLE_ON_SLEEP"};
            arg = clocks[Choice(o.osc_clock3, 4)];
            break;
        }
    }
    return "   setup_oscillator(" + arg + ");\r\n";
}

void MiscPagesNames(TCodeNames& names) {
    for (const char* name : kVoltageNames) names.Add(name);
    for (const char* name : kOscModes) names.Add(name);
    names.AddCodes({"enable_interrupts(GLOBAL)",
                    "setup_low_volt_detect(FALSE|LVD_TRIGGER_ABOVE|LVD_TRIGGER_BELOW)",
                    "setup_oscillator(False|OSC_TIMER1|OSC_NORMAL|OSC_PLL|OSC_INTRC|"
                    "OSC_IDLE_MODE|OSC_31250|OSC_PLL_ON|OSC_PLL_OFF|OSC_IDLE_ON_SLEEP)"});
}

std::string HeaderFilesPageCode(TPicWizard& w, int section) {
    if (section != 2) return {};
    std::string text;
    for (size_t i = 0; i < THeaderFilesPage::kCount; ++i) {
        if (!w.headerFiles.boxes[i].checked) continue;
        const std::string name = kHeaders[i];
        text += name == "ZERO_RAM" ? "  #ZERO_RAM\r\n" : "  #include <" + name + ">\r\n";
    }
    return text;
}

}  // namespace wizards
