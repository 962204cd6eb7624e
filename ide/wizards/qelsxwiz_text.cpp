// The SX Wizard's timer pages, their calculators and the generators of
// every page.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ide/wizards/qelsxwiz_model.h"
#include "ide/wizards/wizbaud.h"

namespace wizards {

namespace {

constexpr const char* kEol = "\r\n";

// v to the nearest whole number, held within the range of int64_t (a
// value past it has no whole number there).
int64_t Round(double v) {
    constexpr double kLimit = 9.2e18;
    if (std::isnan(v)) return 0;
    return static_cast<int64_t>(std::nearbyint(std::clamp(v, -kLimit, kLimit)));
}

bool InRange(const TNumberEdit& number) {
    return number.value >= number.minValue && number.value <= number.maxValue;
}

// What a calculator's text says of a value past its field's range, in place
// of a time worked out from it.
std::string OutOfRange(const char* field, const TNumberEdit& number, const char* unit) {
    return std::string(field) + " " + std::to_string(number.value) + " is out of range (" +
           std::to_string(number.minValue) + " to " + std::to_string(number.maxValue) + unit + ").";
}

// The number's digits with a "." before the last one: 5 gives .5, 123 12.3.
std::string Tenths(int64_t n) {
    std::string digits = std::to_string(n);
    digits.insert(digits.size() - 1, ".");
    return digits;
}

TSxTimerBox& Box(TSxWizard& w, int which) { return which == 1 ? w.other.t1_box : w.other.t2_box; }

// The prescale divisor of the box's list; no choice counts as "None".
int64_t Prescale(const TSxTimerBox& b) {
    return int64_t(1) << std::clamp(b.prescale.itemIndex, 0, 7);
}

// Clears the busy mark when the calculator ends, however it ends.
class TBusy {
 public:
    explicit TBusy(bool& flag) : flag_(flag) { flag_ = true; }
    ~TBusy() { flag_ = false; }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

 private:
    bool& flag_;
};

std::string Handler(const std::string& name) {
    return std::string(kEol) + "#int_" + name + kEol + name + "_isr() {" + kEol + kEol + "}" +
           kEol + kEol;
}

std::string SetupTimer(TSxWizard& w, int which) {
    TSxTimerBox& b = Box(w, which);
    const TSxInterruptsPage& i = w.interrupts;
    const bool rising = b.edge.itemIndex == 1;
    std::string mode;
    switch (CheckedIndex(b.mode)) {
        case 1:
            mode = "tPWM";
            break;
        case 2:
            mode = std::string("tCC") + (rising ? "|CAPT_L2H" : "|CAPT_H2L");
            break;
        default:
            mode = b.external.checked ? std::string("tEXT") + (rising ? "|EXT_L2H" : "|ext_H2L")
                                      : "tSW";
            break;
    }
    const bool overflow = which == 1 ? i.intt1.checked : i.intt2.checked;
    const bool capture = which == 1 ? i.intt1capt.checked : i.intt2capt.checked;
    const bool compare = which == 1 ? i.intt1comp.checked : i.intt2comp.checked;
    if (overflow) mode += "|OVFL_INT";
    if (capture) mode += "|CAPT_INT";
    if (compare) mode += "|COMP_INT";
    return "   setup_timer_" + std::to_string(which) + "(" + mode + ",DIV_BY_" +
           std::to_string(Prescale(b)) + "," + std::to_string(b.comp1.value) + "," +
           std::to_string(b.comp2.value) + ");" + kEol;
}

}  // namespace

std::string FormatTenthsNano(int64_t n) {
    // A negative time comes of a negative clock or frequency typed: no time.
    if (n < 0) return {};
    if (n > 9990000) {
        const int64_t m = n / 1000000;
        return (m < 1000 ? Tenths(m) : std::to_string(m / 10)) + " ms";
    }
    if (n < 9991) return (n < 1000 ? Tenths(n) : std::to_string(n / 10)) + " ns";
    const int64_t m = n / 1000;
    return (m < 1000 ? Tenths(m) : std::to_string(m / 10)) + " us";
}

std::string FormatTenthsMicro(int64_t n) {
    if (n < 0) return {};
    if (n < 9991) return (n < 1000 ? Tenths(n) : std::to_string(n / 10)) + " us";
    const int64_t m = n / 1000;
    return (m < 1000 ? Tenths(m) : std::to_string(n / 10000)) + " ms";
}

// ------------------------------------------------------------------ Timers

void update_timers_page(TSxWizard& w) {
    TSxTimersPage& t = w.timers;
    const bool internal = CheckedIndex(t.t0src) == 0;
    if (internal) t.frequency0.value = w.general.np_clock.value / 4;
    t.frequency0.enabled = !internal;
    // From 36 ms on the prescaler belongs to the watchdog.
    const bool watchdogPrescaler = CheckedIndex(t.wdt) >= 2;
    if (watchdogPrescaler) {
        t.res.itemIndex = 0;
    } else if (CheckedIndex(t.res) == 0) {
        t.res.itemIndex = 1;
    }
    t.resButtons[0].enabled = watchdogPrescaler;
    for (size_t i = 1; i < t.resButtons.size(); ++i) t.resButtons[i].enabled = !watchdogPrescaler;

    const int64_t f = t.frequency0.value == 0 ? 1 : t.frequency0.value;
    // The instruction clock of a clock OK refuses gives no time.
    const bool timed = !internal || ClockFieldError({}, w.general.np_clock).empty();
    for (size_t i = 0; i < t.res.items.size(); ++i)
        t.res.items[i] =
            timed ? FormatTenthsMicro(Round(10000000.0 / double(f) * double(1 << i))) : "";
    int64_t q = f / 256 / (int64_t(1) << t.res.itemIndex);
    if (q == 0) q = 1;
    t.overflow0.caption = timed ? FormatTenthsMicro(10000000 / q) : "";
}

// ------------------------------------------------------------------ Other

void update_other_page(TSxWizard& w) {
    TSxOtherPage& o = w.other;
    o.t1_box.box.visible = o.t2_box.box.visible = w.HasTimers();
    if (w.HasTimers()) {
        TimerBoxClick(w, 1);
        TimerBoxClick(w, 2);
    }
    o.c1x.caption = "B1";
    o.c1y.caption = "B2";
    static const char* const states[3] = {"off", "ON", "B0,ON"};
    o.c1z.caption = states[std::clamp(o.comparator, 0, 2)];
}

void TimerBoxClick(TSxWizard& w, int which) {
    TSxTimerBox& b = Box(w, which);
    if (!b.box.visible || w.calculatorBusy) return;
    const TBusy busy(w.calculatorBusy);
    const std::string n = std::to_string(which);
    const int64_t clock = w.general.np_clock.value == 0 ? 1 : w.general.np_clock.value;
    const double d = 10000000000.0 / double(clock);  // one clock in tenths of a ns
    const bool rising = b.edge.itemIndex == 1;
    const char* outPin = which == 1 ? "B6" : "C2";

    switch (CheckedIndex(b.mode)) {
        case 0: {
            b.compare.visible = b.output.visible = b.goal.visible = false;
            b.source.visible = b.external.visible = true;
            b.comp1.value = b.comp2.value = 65535;
            const bool external = b.external.checked;
            b.edge.visible = external;
            b.prescale.visible = b.prescaleLabel.visible = !external;
            const int64_t p = Prescale(b);
            if (external) {
                b.desc[0].caption = "Counter mode.";
                b.desc[1].caption = "Overflows every 65356 counts.";
            } else {
                b.desc[0].caption = "Timer increments every " + FormatTenthsNano(Round(d * p));
                b.desc[1].caption =
                    "Overflows every " + FormatTenthsMicro(Round(d * 65.356 * double(p)));
            }
            b.desc[2].caption.clear();
            break;
        }
        case 1: {
            b.compare.visible = b.source.visible = b.external.visible = false;
            b.edge.visible = b.output.visible = false;
            b.goal.visible = true;
            if (!InRange(b.pwmf) || !InRange(b.pwmd)) {
                b.desc[0].caption = !InRange(b.pwmf) ? OutOfRange("Freq", b.pwmf, " Hz")
                                                     : OutOfRange("Duty", b.pwmd, "%");
                b.desc[1].caption.clear();
                b.desc[2].caption = std::string("Output on pin ") + outPin + ".";
                break;
            }
            const int64_t goal = std::max<int64_t>(b.pwmf.value, 1);
            // At least two clocks: one high and one low.
            int64_t period = std::max<int64_t>(Round(double(clock) / double(goal)), 2);
            int halvings = 0;
            while (period >= 65536 && halvings < 7) {
                period /= 2;
                ++halvings;
            }
            period = std::min<int64_t>(period, 65535);
            b.prescale.itemIndex = halvings;
            const int64_t p = Prescale(b);
            const double duty = double(b.pwmd.value);
            const int64_t high = Round(duty * double(period) / 100.0);
            const int64_t low = Round(double(period) * (1.0 - duty / 100.0));
            b.comp1.value = high;
            b.comp2.value = low;
            char percent[32];
            std::snprintf(percent, sizeof percent, "%.2f",
                          100.0 * double(high) / double(high + low));
            b.desc[0].caption = "PWM - Freq = " + std::to_string(clock / (p * (high + low))) +
                                " Hz,  Duty = " + percent + "%";
            b.desc[1].caption = "High for " +
                                FormatTenthsNano(Round(double(p) * d * double(high))) +
                                ", Low for " + FormatTenthsNano(Round(double(p) * d * double(low)));
            b.desc[2].caption = std::string("Output on pin ") + outPin + ".";
            break;
        }
        default: {
            b.compare.visible = b.source.visible = b.edge.visible = true;
            b.prescale.visible = b.prescaleLabel.visible = true;
            b.external.visible = b.output.visible = b.goal.visible = false;
            const int64_t p = Prescale(b);
            b.desc[0].caption = std::string(which == 1 ? "When B4 or B5 " : "When C0 or C2 ") +
                                (rising ? "rises" : "falls") + " timer " + n +
                                " value is captured.";
            b.desc[1].caption = "Timer increments every " + FormatTenthsNano(Round(d * p)) +
                                ", Overflows at " +
                                FormatTenthsMicro(Round(d * 65.356 * double(p)));
            // Either compare value past its range is named, the second too.
            b.desc[2].caption =
                !InRange(b.comp1) ? OutOfRange("Compare Value", b.comp1, "")
                : !InRange(b.comp2)
                    ? OutOfRange("Compare Value", b.comp2, "")
                    : "When timer " + n + " reaches " +
                          FormatTenthsNano(Round(double(p) * d * double(b.comp1.value))) + " " +
                          outPin + " is toggled.";
            break;
        }
    }
    // Times worked out from a clock OK refuses would be none.
    if (const std::string error = ClockFieldError("Oscillator Frequency", w.general.np_clock);
        !error.empty()) {
        b.desc[0].caption = error;
        b.desc[1].caption.clear();
        b.desc[2].caption.clear();
    }
}

// ------------------------------------------------------------------ generators

std::string GeneralText(TSxWizard& w, int section) {
    if (section != 1) return {};
    const TSxGeneralPage& g = w.general;
    std::string text;
    if (g.enable16.checked) text += std::string("#device *=5") + kEol;
    text += "#use delay(clock=" + std::to_string(g.np_clock.value) +
            (g.delaywdt.checked ? ",RESTART_WDT)" : ")") + kEol;
    const std::string osc = TComboBox{{}, g.osc.items, g.osc.itemIndex}.Selected();
    text += "#fuses " + osc.substr(0, osc.find(' ')) + "," +
            (CheckedIndex(w.timers.wdt) == 0 ? "NOWDT" : "WDT") + kEol;
    return text;
}

std::string CommunicationsText(TSxWizard& w, int section) {
    if (section != 1) return {};
    const TSxCommunicationsPage& c = w.communications;
    std::string text;
    if (c.NP_RS232.checked)
        text += "#use rs232(baud=" + std::to_string(c.np_rs232_b.value) +
                ",parity=" + c.NP_rs232p.Selected().substr(0, 1) +
                ",xmit=" + w.pins.PinIdentifier(c.np_rs232_x.Selected()) +
                ",rcv=" + w.pins.PinIdentifier(c.np_rs232_r.Selected()) + ")" + kEol;
    if (c.NP_I2C.checked)
        text += "#use i2c(master,sda=" + w.pins.PinIdentifier(c.np_I2C_sda.Selected()) +
                ",scl=" + w.pins.PinIdentifier(c.np_I2C_scl.Selected()) + ")" + kEol;
    return text;
}

std::string TimersText(TSxWizard& w, int section) {
    if (section != 3) return {};
    TSxTimersPage& t = w.timers;
    static const char* const watchdog[9] = {"",          "",           "WDT_36MS",
                                            "WDT_72MS",  "WDT_144MS",  "WDT_288MS",
                                            "WDT_576MS", "WDT_1152MS", "WDT_2304MS"};
    const int wdt = CheckedIndex(t.wdt);
    std::string divisor;
    if (wdt >= 2)
        divisor = watchdog[wdt];
    else if (CheckedIndex(t.res) > 0)
        divisor = "RTCC_DIV_" + std::to_string(1 << t.res.itemIndex);
    return std::string("   setup_counters(") +
           (CheckedIndex(t.t0src) == 0 ? "RTCC_INTERNAL" : "RTCC_EXT_L_TO_H") +
           (w.interrupts.intrtcc.checked ? "|INT_RTCC" : "") + "," + divisor + ");" + kEol;
}

std::string OtherText(TSxWizard& w, int section) {
    if (section != 3) return {};
    std::string text;
    // Only a chip with timers 1 and 2 gets their set-up.
    if (w.HasTimers()) text += SetupTimer(w, 1) + SetupTimer(w, 2);
    static const char* const comparator[3] = {"   read_comp(COMP_DISABLE);",
                                              "   read_comp(COMP_ENABLE);",
                                              "   read_comp(COMP_ENABLE|CMP_RB0);"};
    text += std::string(comparator[std::clamp(w.other.comparator, 0, 2)]) + kEol;
    return text;
}

void SxGeneratorNames(const TSxWizard& w, TCodeNames& names) {
    // The fuses stand only on the #fuses line: a stream may take them, a
    // pin's #define may not.
    for (const std::string& item : w.general.osc.items)
        names.AddCode("#fuses " + item.substr(0, item.find(' ')));
    names.AddCode("#fuses NOWDT,WDT");
    for (int n = 1; n <= 256; n *= 2) {
        names.Add("RTCC_DIV_" + std::to_string(n));
        names.Add("DIV_BY_" + std::to_string(n));
    }
    for (const char port : {'A', 'B', 'C', 'D', 'E'}) names.Add(std::string("set_mode_") + port);
    names.AddCodes(
        {"WDT_36MS WDT_72MS WDT_144MS WDT_288MS WDT_576MS WDT_1152MS "
         "WDT_2304MS",
         "setup_counters(RTCC_INTERNAL|RTCC_EXT_L_TO_H|INT_RTCC)",
         "setup_timer_1() setup_timer_2(tPWM|tCC|CAPT_L2H|CAPT_H2L|tEXT|EXT_L2H|"
         "ext_H2L|tSW|OVFL_INT|CAPT_INT|COMP_INT)",
         "read_comp(COMP_DISABLE|COMP_ENABLE|CMP_RB0)", "setup_miwu(miwuOFF|miwuH2L|miwuL2H)",
         "(mTTLIN|mCMOSIN|mSTIN|mOUTPUT|mPULLUP)"});
}

std::string InterruptsText(TSxWizard& w, int section) {
    const TSxInterruptsPage& i = w.interrupts;
    std::string text;
    if (section == 2) {
        if (i.intrb.checked) {
            text += Handler("rb");
        } else {
            for (int bit = 0; bit < 8; ++bit)
                if (i.intrbn[size_t(bit)].checked) text += Handler("rb" + std::to_string(bit));
        }
        if (i.intrtcc.checked) text += Handler("rtcc");
        // The timers' handlers only on a chip that has the timers.
        if (w.HasTimers()) {
            const std::pair<const TCheckBox*, const char*> timers[] = {
                {&i.intt1, "timer1"}, {&i.intt1comp, "t1_comp"}, {&i.intt1capt, "t1_capt"},
                {&i.intt2, "timer2"}, {&i.intt2comp, "t2_comp"}, {&i.intt2capt, "t2_capt"},
            };
            for (const auto& [box, name] : timers)
                if (box->checked) text += Handler(name);
        }
    } else if (section == 3) {
        const bool any = std::any_of(i.intrbn.begin(), i.intrbn.end(),
                                     [](const TCheckBox& b) { return b.checked; });
        if (any) {
            text += "   setup_miwu(";
            for (int bit = 7; bit >= 0; --bit) {
                const bool on = i.intrbn[size_t(bit)].checked;
                text += !on ? "miwuOFF" : i.intrbf[size_t(bit)].checked ? "miwuH2L" : "miwuL2H";
                if (bit > 0) text += ",";
            }
            text += std::string(");") + kEol;
        }
    }
    return text;
}

std::string DriversText(TSxWizard& w, int section) {
    std::string text;
    for (size_t d = 0; d < w.drivers.size(); ++d) {
        if (!w.driverlist.Checked(d)) continue;
        if (section == 2) text += "#include <" + w.drivers[d].Name + ">" + kEol;
        if (section == 3) text += "   " + w.drivers[d].InitCall + kEol;
    }
    return text;
}

std::string IoPinsText(TSxWizard& w, int section) {
    const TSxPinTable& table = w.pins;
    std::string text;
    if (section == 1) {
        for (const TSxPin& pin : table.pins) {
            const int number = pin.name[0] * 8 + pin.name[1] - 528;
            for (const std::string& name : DefinedNames(pin))
                text += "#define " + name + "   " + std::to_string(number) + kEol;
        }
        return text;
    }
    if (section != 2 && section != 3) return text;
    for (const char port : {'A', 'B', 'C', 'D', 'E'}) {
        std::vector<const TSxPin*> rows;
        for (const TSxPin& pin : table.pins)
            if (pin.name[0] == port) rows.push_back(&pin);
        if (rows.empty()) continue;
        const std::string letter(1, port);
        if (section == 2) {
            const auto has = [&rows](auto test) {
                return std::any_of(rows.begin(), rows.end(), test);
            };
            if (has([](const TSxPin* p) { return p->direction == smInputOutput; }))
                text += "#use standard_io(" + letter + ")" + kEol;
            else if (has([](const TSxPin* p) { return p->direction != smNotUsed; }))
                text += "#use fast_io(" + letter + ")" + kEol;
            continue;
        }
        if (table.Find(letter + "0") == nullptr) continue;
        static const char* const modes[6] = {"mTTLIN", "mCMOSIN", "mSTIN", "mOUTPUT", "mTTLIN", ""};
        text += "   set_mode_" + letter + "(";
        for (int bit = 7; bit >= 0; --bit) {
            const TSxPin* pin = table.Find(letter + static_cast<char>('0' + bit));
            // A bit the chip lacks and a pin not used are written as 0.
            if (pin == nullptr || pin->direction < 0 || pin->direction >= smNotUsed) {
                text += "0";
            } else {
                text += modes[pin->direction];
                if (pin->direction <= smOutput && pin->pullup) text += "|mPULLUP";
            }
            if (bit > 0) text += ",";
        }
        text += std::string(");") + kEol;
    }
    return text;
}

}  // namespace wizards
