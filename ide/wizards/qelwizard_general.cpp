// The General page: the device choice and what follows from it, and the
// header's #device, #FUSES and #use delay lines.
#include <algorithm>
#include <string_view>
#include <utility>

#include "common/fuseinfo.h"
#include "common/icdtext.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/wizards/qelwizard_model.h"
#include "ide/wizards/wizbaud.h"
#include "ide/wizards/wizfiles.h"

namespace wizards {

namespace {

// The watchdog postscalers of the "WDT Reset" choices on a PIC18.
const char* const kWdtPostscalers[8] = {"WDT1, ",  "WDT2, ",  "WDT4, ",  "WDT8, ",
                                        "WDT16, ", "WDT32, ", "WDT64, ", "WDT128, "};
constexpr size_t kFuseColumn = 22;

std::string FuseList(TPicWizard& w) {
    std::string list;
    if (w.IsPic18()) {
        list = w.timers.nowdt.checked
                   ? "NOWDT, WDT128, "
                   : std::string("WDT, ") + kWdtPostscalers[CheckedIndex(w.timers.wdtsbox) & 7];
    } else {
        list = w.timers.nowdt.checked ? "NOWDT, " : "WDT, ";
    }
    return list + w.general.OtherFusesFrame1.FuseList(true);
}

// A device whose frame offers no fuses (24-bit parts) leaves the list
// ending in ", ", which no compiler takes.
std::string TrimListEnd(std::string list) {
    while (!list.empty() && (list.back() == ' ' || list.back() == ',')) list.pop_back();
    return list;
}

// The oscillator keywords that suit a crystal at clock Hz, best first: LP
// up to 200 kHz, XT up to 4 MHz, HS above; a part without the slower modes
// drives a slow crystal in a faster one.
std::vector<std::string> OscillatorsForClock(int64_t clock) {
    if (clock > 4000000) return {"HS"};
    if (clock > 200000) return {"XT", "HS"};
    return {"LP", "XT", "HS"};
}

// Presets two pin choices that serve two roles (transmit and receive, I2C
// data and clock) by PreselectPin of their names. A part that has neither
// name of a choice gets its own pins for the pair (part) where it has
// both; and the two never start on one pin.
void PresetPinPair(const std::vector<std::string>& names, TComboBox& a,
                   std::pair<const char*, const char*> aNames, TComboBox& b,
                   std::pair<const char*, const char*> bNames,
                   std::pair<std::string, std::string> part) {
    const auto at = [&names](std::string_view name) {
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : int(it - names.begin());
    };
    a.itemIndex = PreselectPin(names, aNames.first, aNames.second);
    b.itemIndex = PreselectPin(names, bNames.first, bNames.second);
    const bool named = (at(aNames.first) >= 0 || at(aNames.second) >= 0) &&
                       (at(bNames.first) >= 0 || at(bNames.second) >= 0);
    if (!named && at(part.first) >= 0 && at(part.second) >= 0 && part.first != part.second) {
        a.itemIndex = at(part.first);
        b.itemIndex = at(part.second);
    }
    if (a.itemIndex >= 0 && a.itemIndex == b.itemIndex && names.size() > 1)
        b.itemIndex = int((size_t(a.itemIndex) + 1) % names.size());
}

// The port pins the fuses give the chip's own functions: the reset,
// low-voltage programming and debugging inputs (the last also while the
// project debugs in circuit).
std::vector<std::pair<std::string, const char*>> FusePins(const TPicWizard& w) {
    const std::string fuses = w.general.OtherFusesFrame1.FuseList(true);
    const TPartPins* part = PartPins(w);
    std::vector<std::pair<std::string, const char*>> pins = {{ResetPin(part, fuses), "MCLR"},
                                                             {ProgrammingPin(part, fuses), "PGM"}};
    const std::vector<std::string> debugger = DebuggerPins(part, fuses, w.DebugsInCircuit());
    for (size_t i = 0; i < debugger.size(); ++i)
        pins.emplace_back(debugger[i], i == 0 ? "PGC" : "PGD");
    return pins;
}

// Moves the stream's and I2C's first choices off the pins the fuses the part
// starts with give the oscillator and the chip's own functions: each to the
// first pin none takes nor the pair's other choice has (nor, to send or
// drive, one that can only be read).
void AvoidStartPins(TPicWizard& w) {
    const std::string fuses = w.general.OtherFusesFrame1.FuseList(true);
    const std::vector<TOscillatorPin> oscillator = OscillatorPins(PartPins(w), fuses);
    const auto fusePins = FusePins(w);
    TCommunicationsPage& c = w.communications;
    const auto serves = [&](const TComboBox* list, const std::string& pin) {
        if (std::any_of(fusePins.begin(), fusePins.end(),
                        [&pin](const auto& p) { return p.first == pin; }) ||
            std::any_of(oscillator.begin(), oscillator.end(),
                        [&pin](const TOscillatorPin& p) { return p.pin == pin; }))
            return false;
        const TPin* row = w.pins.Find(pin);
        return row == nullptr || row->inputOnly.empty() || list == &c.np_rs232_r;
    };
    for (const auto& [a, b] :
         {std::pair{&c.np_rs232_x, &c.np_rs232_r}, std::pair{&c.np_I2C_sda, &c.np_I2C_scl}})
        for (TComboBox* list : {a, b}) {
            const TComboBox* other = list == a ? b : a;
            if (list->itemIndex < 0 || serves(list, list->Selected())) continue;
            for (size_t i = 0; i < list->items.size(); ++i)
                if (serves(list, list->items[i]) && int(i) != other->itemIndex) {
                    list->itemIndex = int(i);
                    break;
                }
        }
}

}  // namespace

void GeneralPageNames(const TPicWizard& w, TCodeNames& names) {
    // A choice of the fuse frame can write any fuse of the part, a word of
    // the #FUSES line only: no stream's name, which is never #defined,
    // meets it.
    fuseinfo::WalkFuses(w.record, w.fuseNames, [&names](const fuseinfo::TFuseEntry& e) {
        names.AddCode("#FUSES " + e.keyword);
    });
    for (const char* fuse : kWdtPostscalers) names.AddCode(std::string("#FUSES ") + fuse);
    names.AddCode("#FUSES NOWDT, WDT");
}

void FitOscillatorToClock(TPicWizard& w) {
    auto& frame = w.general.OtherFusesFrame1;
    const auto& controls = frame.Controls();
    for (const auto& control : controls) {
        if (control.Kind != fuseselection::TFuseControl::TKind::DropDown) continue;
        const auto first = frame.Names.begin() + std::ptrdiff_t(control.FirstName);
        const auto last = first + std::ptrdiff_t(control.Items.size());
        if (last > frame.Names.end()) continue;
        const std::vector<std::string> names(first, last);
        if (std::find(names.begin(), names.end(), "HS") == names.end() &&
            std::find(names.begin(), names.end(), "XT") == names.end())
            continue;
        // The user's own choice stays, and so does one the erased
        // configuration names.
        if (control.Chosen) return;
        if (control.ItemIndex >= 0 && size_t(control.ItemIndex) < names.size()) {
            const auto fuse =
                fuseselection::FindFuse(names[size_t(control.ItemIndex)], w.record, w.fuseNames);
            if (fuse.found && fuse.value == fuse.mask) return;
        }
        for (const std::string& wanted : OscillatorsForClock(w.general.np_clock.value))
            if (std::find(names.begin(), names.end(), wanted) != names.end()) {
                frame.SelectFuse(wanted);
                return;
            }
        return;
    }
}

std::string FuseLines(const std::string& list) {
    const std::vector<std::string> fusesTxt = ReadCompilerFile("fuses.txt");
    std::string text = "\r\n";
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        const std::string name = icd::Trim(list.substr(start, comma - start));
        // A list without fuses of the frame ends in a comma: no empty line.
        if (!name.empty()) {
            std::string line = "#FUSES " + name;
            if (name.size() < kFuseColumn) line.append(kFuseColumn - name.size(), ' ');
            for (const std::string& entry : fusesTxt)
                if (entry.rfind(name + " ", 0) == 0)
                    line += "\t//" + icd::Trim(entry.substr(name.size() + 1)) + "\r\n";
            // A comment: no compiler takes the bare word.
            if (name == "RESERVED") line += "\t//Reserved\r\n";
            if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) line += "\r\n";
            text += line;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return text + "\r\n";
}

void update_general_page(TPicWizard& w) {
    pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
    pc_chipr::LoadFuseNames(w.fuseNames);
    pc_chipr::TDeviceRecord record;
    if (!pc_chipr::FindDevice(w.general.NP_DEVICE.Selected(), record)) return;
    w.record = record;

    auto& frame = w.general.OtherFusesFrame1;
    frame.BuildControls(w.record, w.fuseNames);
    frame.SelectDefaults(w.record, w.fuseNames);

    w.timers.nowdt.checked = true;
    w.timers.wdtsbox.itemIndex = 0;
    w.timers.t0resbox.itemIndex = 0;
    w.general.Fuses_Display.checked = true;

    BuildPinTable(w);

    w.general.enableicd.enabled = w.Byte(595) != 0;
    w.general.enable16.enabled = w.record.SixteenBitPointers();

    // The serial and I2C pins.
    const std::vector<std::string> names = w.pins.Names();
    TCommunicationsPage& c = w.communications;
    for (TComboBox* list :
         {&c.np_rs232_x, &c.np_rs232_r, &c.np_rs232_eble, &c.np_I2C_sda, &c.np_I2C_scl})
        list->items = names;
    PresetPinPair(
        names, c.np_rs232_x, {"C6", "A3"}, c.np_rs232_r, {"C7", "A2"},
        {UartPinName(w.record, w.record.Xmit1()), UartPinName(w.record, w.record.Rcv1())});
    // A pin that can only be read receives, and the other sends.
    if (const TPin* xmit = w.pins.Find(c.np_rs232_x.Selected());
        xmit != nullptr && !xmit->inputOnly.empty())
        std::swap(c.np_rs232_x.itemIndex, c.np_rs232_r.itemIndex);
    // I2C starts on the synchronous serial port's pins where the part has
    // them, so that a slave or Force_hw may run there.
    const TSspPins ssp = SspPins(w, 0);
    PresetPinPair(names, c.np_I2C_sda, {"C4", "B6"}, c.np_I2C_scl, {"C3", "B7"}, {});
    const auto row = [&names](const std::string& pin) {
        return int(std::find(names.begin(), names.end(), pin) - names.begin());
    };
    if (row(ssp.sdi) < int(names.size()) && row(ssp.sck) < int(names.size()) &&
        ssp.sdi != ssp.sck) {
        c.np_I2C_sda.itemIndex = row(ssp.sdi);
        c.np_I2C_scl.itemIndex = row(ssp.sck);
    }
    // The streams' lines and the CCP settings name the old device's pins
    // and modules: they go with it.
    w.rs232Texts = {};
    w.rs232Pins = {};
    w.ccpTexts = {};
    w.ccpUsage = {};
    c.np_rs232_eble.itemIndex = -1;
    c.np_rs232x.itemIndex = -1;
    c.NP_rs232_p.itemIndex = 0;
    c.np_rs232_bit.itemIndex = 3;

    const int ccps = w.Byte(543);
    TOtherPage& o = w.other;
    o.ccpbox.enabled = ccps != 0;
    o.ccpx.items.clear();
    for (int n = 1; n <= 5 && (n == 1 || ccps > n - 1); ++n)
        o.ccpx.items.push_back("CCP" + std::to_string(n));
    o.ccpx.itemIndex = -1;
    // The mode shown went with the old device's settings: a new module
    // starts off.
    o.ccp1mode.itemIndex = 0;

    LoadAnalogOptions(w);

    // What the other pages take from the device follows it at once, so
    // that their lines and pins do not wait for a visit of their tabs.
    OtherDeviceControls(w);
    ResetVref(w);
    update_timers_page(w);
    update_ferixtimers_page(w);
    update_spilcd_page(w);
    update_hldv_page(w);
    update_osc_page(w);
    FitOscillatorToClock(w);
    AvoidStartPins(w);
}

void ReserveOscillatorPins(TPicWizard& w) {
    // The #FUSES line writes every choice of the frame, the oscillator's
    // mode and its clock output among them.
    for (const TOscillatorPin& p :
         OscillatorPins(PartPins(w), w.general.OtherFusesFrame1.FuseList(true))) {
        switch (p.use) {
            case TOscillatorUse::Crystal: {
                const TPartPins& part = *PartPins(w);
                w.pins.ReservePin(p.pin, p.pin == part.osc1 ? "OSC1" : "OSC2", pdInput);
                break;
            }
            case TOscillatorUse::ClockInput:
                w.pins.ReservePin(p.pin, "CLKIN", pdInput);
                break;
            case TOscillatorUse::Rc:
                w.pins.ReservePin(p.pin, "RC_OSC", pdInput);
                break;
            case TOscillatorUse::ClockOutput:
                w.pins.ReservePin(p.pin, "CLKOUT", pdOutput);
                break;
        }
    }
}

void ReserveFusePins(TPicWizard& w) {
    for (const auto& [pin, mark] : FusePins(w)) w.pins.ReservePin(pin, mark, pdInput);
}

std::string GeneralPageCode(TPicWizard& w, int section) {
    if (section != 1) return {};
    const TGeneralPage& g = w.general;
    std::string text;
    if (g.enable16.checked && g.enable16.enabled) text += "#device *=16\r\n";
    if (w.DebugsInCircuit()) text += "#device ICD=TRUE\r\n";
    const auto& bits = w.analog.adcbits;
    if (!bits.items.empty()) {
        if (bits.itemIndex == 0)
            text += "#device adc=8\r\n";
        else if (bits.itemIndex == static_cast<int>(bits.items.size()) - 1)
            text += "#device adc=16\r\n";
        else
            text += "#device adc=" + std::to_string(w.Byte(956)) + "\r\n";
    }

    const std::string list = FuseList(w);
    if (g.Fuses_Display.checked)
        text += FuseLines(list);
    else
        text += "#FUSES " + TrimListEnd(list) + "\r\n";

    const std::string clock = std::to_string(g.np_clock.value);
    text += g.delaywdt.checked && g.delaywdt.enabled
                ? "#use delay(clock=" + clock + ",RESTART_WDT)\r\n"
                : "#use delay(clock=" + clock + ")\r\n";
    return text;
}

}  // namespace wizards
