// The Timers and FerixTimers pages: the watchdog and timers 0 to 4, the
// times their settings give at the clock, and the setup calls in main().
// Times are counted in 0.1 microseconds in 64 bits: a frequency times 100
// or a count of 2^19 periods at 1 Hz passes 32 bits.
#include <cmath>
#include <span>

#include "ide/wizards/qelwizard_model.h"

namespace wizards {

namespace {

// Timer 0's prescaler suffixes, indexed by the choice k (0 to 8) for a division by 2^k. Each
// starts with "|" so it is appended to the still-open setup_timer_0( call. The PIC18 branch skips
// index 0, while the other branch writes it.
const char* const kRtccDiv[9] = {"|RTCC_DIV_1",  "|RTCC_DIV_2",   "|RTCC_DIV_4",
                                 "|RTCC_DIV_8",  "|RTCC_DIV_16",  "|RTCC_DIV_32",
                                 "|RTCC_DIV_64", "|RTCC_DIV_128", "|RTCC_DIV_256"};
// Openers of the timer 0 call, indexed by Choice(t0srcbox, 3). They are left unclosed so that a
// divisor and flags can follow before ");".
const char* const kRtccSource[3] = {"   setup_timer_0(RTCC_INTERNAL",
                                    "   setup_timer_0(RTCC_EXT_L_TO_H",
                                    "   setup_timer_0(RTCC_EXT_H_TO_L"};
// Whole watchdog statements, indexed by Choice(wdtsbox, 8). They are appended on the same line
// right after the timer 0 call is closed, when the watchdog is on for a part other than a PIC18.
const char* const kWdtTimes[8] = {"setup_wdt(WDT_18MS);",   "setup_wdt(WDT_36MS);",
                                  "setup_wdt(WDT_72MS);",   "setup_wdt(WDT_144MS);",
                                  "setup_wdt(WDT_288MS);",  "setup_wdt(WDT_576MS);",
                                  "setup_wdt(WDT_1152MS);", "setup_wdt(WDT_2304MS);"};
// Timer 1 divisors by 2^i, appended after T1_INTERNAL or T1_EXTERNAL. They are in the same order
// as the t1res items that update_timers_page labels with 1 << i counts.
const char* const kT1Div[4] = {"|T1_DIV_BY_1", "|T1_DIV_BY_2", "|T1_DIV_BY_4", "|T1_DIV_BY_8"};
// Openers of the timer 2 call carrying the divisor and a trailing comma. The period and postscaler
// values follow them, and each index matches kDivisors.
const char* const kT2Div[3] = {"   setup_timer_2(T2_DIV_BY_1,", "   setup_timer_2(T2_DIV_BY_4,",
                               "   setup_timer_2(T2_DIV_BY_16,"};
// Timer 3 modes by t3_mode choice: indexes 2 and 3 both count the external pin, which is why the
// frequency becomes editable and ReserveTimer3Pin reserves the pin from 2 up.
const char* const kT3Mode[4] = {"   setup_timer_3(T3_DISABLED", "   setup_timer_3(T3_INTERNAL",
                                "   setup_timer_3(T3_EXTERNAL",
                                "   setup_timer_3(T3_EXTERNAL_SYNC"};
// These entries close the timer 3 call that kT3Mode opens.
const char* const kT3Div[4] = {"|T3_DIV_BY_1);", "|T3_DIV_BY_2);", "|T3_DIV_BY_4);",
                               "|T3_DIV_BY_8);"};
// Prescaler values of timers 2 and 4 for the resolution items 0 to 2. They are paired with kT2Div
// and with the T4_DIV_BY strings.
const int kDivisors[3] = {1, 4, 16};

// These values are indexes into the t1mode radio group. Any index above t1External falls into the
// external branch of update_timers_page's switch.
enum { t1Disabled = 0, t1Internal = 1, t1External = 2 };

// The tick and period labels of a timer 2 or 4 at the instruction clock.
// The time of n counts at f for a label: none for a timer counting the
// instruction clock (internal) while the clock is one OK refuses.
std::string ClockPeriod(const TPicWizard& w, bool internal, int64_t f, int64_t n) {
    // An external timer always gets a time from its typed frequency. Only the instruction-clock
    // case is blanked.
    return internal && !w.ClockTimed() ? std::string() : PeriodText(f, n);
}

// One period lasts (period + 1) register counts times the prescaler, and the interrupt comes every
// postscaler periods. Example: divisor 4, period 249, postscaler 1 at an instruction clock of
// 1000000 gives 1000 counts. PeriodText turns this into 10000 tenths, shown as "1.0 ms".
void PeriodLabels(TPicWizard& w, TRadioGroup& resolution, const TSpinEdit& period,
                  const TSpinEdit& postscaler, TLabel& periodTime, TLabel& interruptTime) {
    const int64_t f = w.InstructionClock();
    const int64_t p = kDivisors[Choice(resolution, 3)];
    periodTime.caption = ClockPeriod(w, true, f, p * (period.value + 1));
    interruptTime.caption = ClockPeriod(w, true, f, p * (period.value + 1) * postscaler.value);
}

// Each resolution item is relabeled with the time of one tick at its divisor. All three controls
// follow the timer's enable box.
void TimerControls(TPicWizard& w, TRadioGroup& resolution, const TCheckBox& enabled,
                   TSpinEdit& period, TSpinEdit& postscaler) {
    resolution.enabled = period.enabled = postscaler.enabled = enabled.checked;
    for (size_t i = 0; i < 3 && i < resolution.items.size(); ++i)
        resolution.items[i] = ClockPeriod(w, true, w.InstructionClock(), kDivisors[i]);
}

}  // namespace

// A negative CheckedIndex wraps to a huge size_t and fails the test, just like an index at or past
// n. Both fall back to item 0, so the table lookups stay in bounds.
size_t Choice(TRadioGroup& group, size_t n) {
    const int i = CheckedIndex(group);
    return static_cast<size_t>(i) < n ? static_cast<size_t>(i) : 0;
}

// t is in tenths of a microsecond, and the thresholds keep at most three whole digits per unit. So
// 123 gives "12.3 us", 9990 gives "999 us", 12345 gives "1.2 ms", 25000000 gives "2.5 s" and 0
// gives ".0 us".
std::string FormatTime(int64_t t) {
    // A negative time comes of a negative clock or frequency typed: no time.
    if (t < 0) return {};
    int64_t v = t;
    const char* unit = " us";
    if (t >= 9999991) {
        v = t / 1000000;
        unit = " s";
    } else if (t >= 9991) {
        v = t / 1000;
        unit = " ms";
    }
    std::string digits;
    if (v <= 999) {
        // Tenths: 123 gives 12.3, 5 gives .5.
        digits = std::to_string(v);
        digits.insert(digits.size() - 1, ".");
    } else {
        digits = std::to_string(v / 10);
    }
    return digits + unit;
}

// A zero frequency is taken as 1 so the division cannot fail. 10000000 / f is the tenths of a
// microsecond per count, times n counts, rounded to the nearest.
std::string PeriodText(int64_t f, int64_t n) {
    if (f == 0) f = 1;
    return FormatTime(static_cast<int64_t>(std::nearbyint(10000000.0 / double(f) * double(n))));
}

void update_timers_page(TPicWizard& w) {
    TTimersPage& t = w.timers;
    const int64_t clock = w.InstructionClock();
    if (w.IsPic18()) {
        t.np_rtccoff.enabled = t.np_rtcc8bit.enabled = true;
        const bool on = !t.np_rtccoff.checked;
        t.t0srcbox.enabled = t.t0resbox.enabled = on;
        t.frequency0Label.enabled = t.overflow0Label.enabled = t.np_rtcc8bit.enabled = on;
    } else {
        t.np_rtccoff.enabled = t.np_rtcc8bit.enabled = false;
        // Timer 0 cannot be switched off here: what a PIC18 left disabled
        // comes back.
        t.t0srcbox.enabled = t.frequency0Label.enabled = t.overflow0Label.enabled = true;
    }

    // With the internal source, timer 0 counts the instruction clock, so the frequency is forced
    // to it and locked. The labels below read f0 either way.
    if (CheckedIndex(t.t0srcbox) == 0) {
        t.frequency0.value = clock;
        t.frequency0.enabled = false;
    } else {
        t.frequency0.enabled = true;
    }

    t.timer1.enabled = w.Byte(541) != 0;
    t.timer2.enabled = w.Byte(935) != 0;

    // A PIC18's watchdog box follows only its own off box. On other parts the one prescaler goes
    // to timer 0 while the watchdog is off (with the watchdog time reset to item 0), and to the
    // watchdog otherwise. TimersPageCode writes one or the other on the same basis.
    if (w.IsPic18()) {
        t.wdtsbox.enabled = !t.nowdt.checked;
    } else if (t.nowdt.checked) {
        // Timer 0 and the watchdog share one prescaler.
        t.wdtsbox.enabled = false;
        t.t0resbox.enabled = true;
        t.wdtsbox.itemIndex = 0;
    } else {
        t.wdtsbox.enabled = true;
        t.t0resbox.enabled = false;
    }

    // A timer counting the instruction clock shows no time while the
    // clock is one OK refuses.
    const int64_t f0 = t.frequency0.value;
    const bool internal0 = CheckedIndex(t.t0srcbox) == 0;
    for (size_t i = 0; i < t.t0resbox.items.size() && i < 9; ++i)
        t.t0resbox.items[i] = ClockPeriod(w, internal0, f0, int64_t(1) << i);
    // The overflow in tenths of a microsecond is 10^7 * 2^k * (256 or 65536) / f0, computed as
    // 10^9 / (f0 * 100 / width / 2^k). Example: f0 = 1000000, 8 bits, k = 0 gives v = 390625 and
    // 2560 tenths, shown as "256 us". Flooring v to 1 avoids a division by zero for very slow
    // clocks.
    int64_t v = f0 * 100;
    const size_t k = Choice(t.t0resbox, 9);
    // This is 16-bit only when the 8-bit box is enabled (on a PIC18 with timer 0 on) and unticked.
    // Other parts always count 8 bits here.
    const bool sixteenBit = t.np_rtcc8bit.enabled && !t.np_rtcc8bit.checked;
    v = v / (sixteenBit ? 65536 : 256) / (int64_t(1) << k);
    if (v == 0) v = 1;
    t.overflow0.caption = internal0 && !w.ClockTimed() ? std::string() : FormatTime(1000000000 / v);

    switch (CheckedIndex(t.t1mode)) {
        case t1Disabled:
            t.frequency1.value = clock;
            t.t1res.enabled = t.t1clockout.enabled = t.t1sync.enabled = false;
            t.frequency1Label.enabled = t.frequency1.enabled = false;
            break;
        case t1Internal:
            t.frequency1.value = clock;
            t.t1res.enabled = t.frequency1Label.enabled = true;
            t.frequency1.enabled = t.t1clockout.enabled = false;
            t.t1clockout.checked = t.t1sync.checked = false;
            t.t1sync.enabled = false;
            break;
        default:
            // The prescaler counts external pulses too; coming from
            // "Disabled" it would stay locked otherwise.
            t.t1res.enabled = true;
            t.frequency1Label.enabled = t.frequency1.enabled = true;
            t.t1clockout.enabled = t.t1sync.enabled = true;
            break;
    }
    const int64_t f1 = t.frequency1.value;
    // Disabled counts as internal here, so its labels blank too while the clock is not timed. The
    // overflow takes 65536 << i counts for divisor 2^i.
    const bool internal1 = CheckedIndex(t.t1mode) <= t1Internal;
    for (size_t i = 0; i < 4; ++i) {
        if (i < t.t1res.items.size())
            t.t1res.items[i] = ClockPeriod(w, internal1, f1, int64_t(1) << i);
        t.t1int[i].caption = ClockPeriod(w, internal1, f1, int64_t(65536) << i);
    }

    // t2pChange runs last so the period labels use the resolution just relabeled.
    TimerControls(w, t.t2resolution, t.t2enabled, t.t2p, t.t2i);
    t2pChange(w);
}

void t2pChange(TPicWizard& w) {
    TTimersPage& t = w.timers;
    PeriodLabels(w, t.t2resolution, t.t2p, t.t2i, t.t2ptime, t.t2itime);
}

void t4pChange(TPicWizard& w) {
    TFerixTimersPage& t = w.ferixTimers;
    PeriodLabels(w, t.t4resolution, t.t4p, t.t4i, t.t4ptime, t.t4itime);
}

void update_ferixtimers_page(TPicWizard& w) {
    TFerixTimersPage& t = w.ferixTimers;
    const int64_t clock = w.InstructionClock();
    const bool pic18 = w.IsPic18();
    t.timer3.enabled = t.t3_mode.enabled = t.t3_res.enabled = pic18;
    t.frequency3Label.enabled = t.frequency3.enabled = false;
    for (auto& label : t.t3int) label.enabled = pic18;
    t.timer4box.visible = pic18 && w.Byte(1016) != 0;

    if (t.timer3.enabled) {
        // Mode 0 pins the frequency to the clock and disables the rest. Mode 1 does the same but
        // shows the times. Modes 2 and up let the user type the external frequency.
        switch (CheckedIndex(t.t3_mode)) {
            case 0:
                t.frequency3Label.enabled = false;
                t.t3_res.enabled = t.frequency3.enabled = false;
                for (auto& label : t.t3int) label.enabled = false;
                t.frequency3.value = clock;
                break;
            case 1:
                t.frequency3Label.enabled = true;
                t.frequency3.enabled = false;
                for (auto& label : t.t3int) label.enabled = true;
                t.frequency3.value = clock;
                break;
            default:
                t.frequency3Label.enabled = t.frequency3.enabled = true;
                for (auto& label : t.t3int) label.enabled = true;
                break;
        }
        const int64_t f3 = t.frequency3.value;
        const bool internal3 = CheckedIndex(t.t3_mode) <= 1;
        for (size_t i = 0; i < 4; ++i) {
            if (i < t.t3_res.items.size())
                t.t3_res.items[i] = ClockPeriod(w, internal3, f3, int64_t(1) << i);
            t.t3int[i].caption = ClockPeriod(w, internal3, f3, int64_t(65536) << i);
        }
    }

    TimerControls(w, t.t4resolution, t.t4enabled, t.t4p, t.t4i);
    t4pChange(w);
}

// Only section 3 gets text, in a fixed order: a PIC18's watchdog line, timer 0, timer 1, then
// timer 2.
std::string TimersPageCode(TPicWizard& w, int section) {
    if (section != 3) return {};
    TTimersPage& t = w.timers;
    std::string text;
    const bool pic18 = w.IsPic18();
    if (pic18) text += t.nowdt.checked ? "   setup_wdt(WDT_OFF);\r\n" : "   setup_wdt(WDT_ON);\r\n";

    const size_t source = Choice(t.t0srcbox, 3);
    if (w.record.Family() == pc_chipr::TDeviceFamily::Pic24Bit) {
        // A 24-bit part has no timer 0, and its watchdog's timing is a fuse.
        if (!t.nowdt.checked) text += "   setup_wdt(WDT_ON);\r\n";
    } else if (pic18) {
        // RTCC_OFF stands alone. Otherwise the source is followed by the divisor (left out at
        // divide-by-1) and the 8-bit flag, with the call closed once at the end.
        if (t.np_rtccoff.checked) {
            text += "   setup_timer_0(RTCC_OFF";
        } else {
            text += kRtccSource[source];
            const size_t res = Choice(t.t0resbox, 9);
            if (res > 0) text += kRtccDiv[res];
            if (t.np_rtcc8bit.checked) text += "|RTCC_8_bit";
        }
        text += ");\r\n";
    } else {
        // With the watchdog off, even DIV_1 is written. With it on, the line becomes, for example,
        // "   setup_timer_0(RTCC_INTERNAL);setup_wdt(WDT_18MS);".
        text += kRtccSource[source];
        if (t.nowdt.checked)
            text += std::string(kRtccDiv[Choice(t.t0resbox, 9)]) + ");";
        else
            text += std::string(");") + kWdtTimes[Choice(t.wdtsbox, 8)];
        text += "\r\n";
    }

    if (t.timer1.enabled && w.Byte(541) != 0) {
        const int mode = CheckedIndex(t.t1mode);
        if (mode == t1Disabled) {
            text += "   setup_timer_1(T1_DISABLED);\r\n";
        } else {
            text += mode == t1Internal ? "   setup_timer_1(T1_INTERNAL"
                                       : "   setup_timer_1(T1_EXTERNAL";
            text += kT1Div[Choice(t.t1res, 4)];
            // A flag is written only when its box is both ticked and enabled, so it matches what
            // the page shows in the current mode.
            if (t.t1clockout.checked && t.t1clockout.enabled) text += "|T1_CLK_OUT";
            if (t.t1sync.checked && t.t1sync.enabled) text += "|T1_EXTERNAL_SYNC";
            text += ");\r\n";
        }
    }

    // The period and postscaler are written as typed. For example, divisor item 1, period 249 and
    // postscaler 1 give "   setup_timer_2(T2_DIV_BY_4,249,1);".
    if (t.timer2.enabled && w.Byte(935) != 0) {
        if (t.t2enabled.checked)
            text += std::string(kT2Div[Choice(t.t2resolution, 3)]) + std::to_string(t.t2p.value) +
                    "," + std::to_string(t.t2i.value) + ");\r\n";
        else
            text += "   setup_timer_2(T2_DISABLED,0,1);\r\n";
    }
    return text;
}

std::string FerixTimersPageCode(TPicWizard& w, int section) {
    if (section != 3 || !w.IsPic18()) return {};
    TFerixTimersPage& t = w.ferixTimers;
    std::string text;
    if (t.timer3.enabled && w.Byte(921) != 0)
        text += std::string(kT3Mode[Choice(t.t3_mode, 4)]) + kT3Div[Choice(t.t3_res, 4)] + "\r\n";
    if (w.Byte(1016) != 0) {
        text += "   setup_timer_4(";
        if (t.t4enabled.checked) {
            // Any index other than 0 or 1, a negative one included, writes T4_DIV_BY_16.
            const int res = CheckedIndex(t.t4resolution);
            text += res == 0 ? "T4_DIV_BY_1" : res == 1 ? "T4_DIV_BY_4" : "T4_DIV_BY_16";
            text += "," + std::to_string(t.t4p.value) + "," + std::to_string(t.t4i.value) + ");";
        } else {
            text += "T4_DISABLED,0,1);";
        }
        text += "\r\n";
    }
    return text;
}

// This registers every fragment the tables can emit, and the flags written as literals, with
// names.
void TimersPageNames(TCodeNames& names) {
    using TTable = std::span<const char* const>;
    for (const TTable table : {TTable(kRtccDiv), TTable(kRtccSource), TTable(kWdtTimes),
                               TTable(kT1Div), TTable(kT2Div), TTable(kT3Mode), TTable(kT3Div)})
        for (const char* text : table) names.AddCode(text);
    // The calls' other arguments.
    names.AddCodes({"setup_wdt(WDT_OFF|WDT_ON)", "setup_timer_0(RTCC_OFF|RTCC_8_bit)",
                    "setup_timer_1(T1_DISABLED|T1_INTERNAL|T1_EXTERNAL|T1_CLK_OUT|"
                    "T1_EXTERNAL_SYNC)",
                    "setup_timer_2(T2_DISABLED)",
                    "setup_timer_4(T4_DIV_BY_1|T4_DIV_BY_4|T4_DIV_BY_16|T4_DISABLED)"});
}

// The result is null for a part with no pin entry. Every caller in this document checks for that
// before reading t0, t1, t1osc or t3.
const TPartPins* PartPins(const TPicWizard& w) { return FindPartPins(w.record.Name()); }

// Any source other than Internal (index 0) counts the pin's edges.
bool Timer0CountsItsPin(TPicWizard& w) {
    // A 24-bit part has no timer 0; a PIC18's may be off.
    TTimersPage& t = w.timers;
    return w.record.Family() != pc_chipr::TDeviceFamily::Pic24Bit && CheckedIndex(t.t0srcbox) > 0 &&
           !(w.IsPic18() && t.np_rtccoff.checked);
}

bool Timer1CountsItsPin(TPicWizard& w) {
    TTimersPage& t = w.timers;
    return t.timer1.enabled && w.Byte(541) != 0 && CheckedIndex(t.t1mode) == t1External;
}

// The crystal runs only while timer 1 counts external pulses with its clock-out box ticked and
// enabled.
bool Timer1RunsItsCrystal(TPicWizard& w) {
    const TTimersPage& t = w.timers;
    return Timer1CountsItsPin(w) && t.t1clockout.checked && t.t1clockout.enabled;
}

// This is inferred from the text the oscillator page generates for section 3, so it follows
// whatever that generator writes.
bool SystemClockIsTimer1(TPicWizard& w) {
    return OscillatorPageCode(w, 3).find("OSC_TIMER1") != std::string::npos;
}

// Both pins are marked "Timer1". MarkRole then tells the clock input from the oscillator pin by
// comparing the pin's name with part->t1 and part->t1osc.
void ReserveTimerPins(TPicWizard& w) {
    // The pins the timer lines have the part count on, and no other; the
    // system clock on timer 1's oscillator takes both of its pins.
    const TPartPins* part = PartPins(w);
    if (part == nullptr) return;
    const bool clock = SystemClockIsTimer1(w);
    if (Timer0CountsItsPin(w)) w.pins.ReservePin(part->t0, "Timer0", pdInput);
    if (Timer1CountsItsPin(w) || clock) w.pins.ReservePin(part->t1, "Timer1", pdInput);
    if (Timer1RunsItsCrystal(w) || clock) w.pins.ReservePin(part->t1osc, "Timer1", pdInput);
}

// Modes 2 and 3 count the external pin. MarkRole reads the resulting "Timer3" mark.
void ReserveTimer3Pin(TPicWizard& w) {
    const TPartPins* part = PartPins(w);
    if (part != nullptr && w.IsPic18() && w.ferixTimers.timer3.enabled && w.Byte(921) != 0 &&
        CheckedIndex(w.ferixTimers.t3_mode) >= 2)
        w.pins.ReservePin(part->t3, "Timer3", pdInput);
}

}  // namespace wizards
