// The Analog page: the A/D converter's choices, read per device from the
// template file's A/D sections, and its setup lines. In a section a line
// starting with "#" defines a choice: its name follows the directive, and
// its caption is the comment after "//". A line starting with "//" ends the
// section; when it holds "using |" the next kind of choice follows.
#include <algorithm>
#include <cstring>

#include "ide/wizards/qelwizard_model.h"
#include "ide/wizards/wiztemplate.h"

namespace wizards {

namespace {

constexpr size_t kMaxCaption = 50;
constexpr size_t kMaxOptionName = 32;

struct TDefinition {
    std::string name;
    bool hasComment = false;
    size_t comment = 0;  // where "//" stands in text
    std::string text;    // the line
};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

TDefinition Definition(const std::string& line) {
    TDefinition d;
    d.text = line;
    std::string rest = line;
    const size_t blank = rest.find(' ');
    rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    d.name = rest.substr(0, rest.find(' '));
    d.comment = line.find("//");
    d.hasComment = d.comment != std::string::npos;
    return d;
}

// The text from offset characters after the comment's "//", cut to n.
std::string CommentText(const TDefinition& d, size_t offset, size_t n = kMaxCaption) {
    const size_t at = d.comment + offset;
    return at < d.text.size() ? d.text.substr(at, n) : std::string();
}

// Reads the section starting at line i: every definition to take, until
// the line that ends it; returns whether that line carries "using |".
template <typename F>
bool ReadSection(const std::vector<std::string>& lines, size_t& i, F take) {
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (StartsWith(line, "//")) {
            const bool more = line.find("using |") != std::string::npos;
            ++i;
            return more;
        }
        if (StartsWith(line, "#")) take(Definition(line));
    }
    return false;
}

void Clear(TComboBox& list, std::vector<std::string>& names) {
    list.items.clear();
    list.itemIndex = -1;
    names.clear();
}

// The number of up to two digits after marker in name; -1 without one.
int NumberAfter(const std::string& name, const char* marker) {
    const size_t at = name.find(marker);
    if (at == std::string::npos) return -1;
    int n = -1;
    for (size_t i = at + std::strlen(marker); i < name.size() && i < at + std::strlen(marker) + 2;
         ++i) {
        if (name[i] < '0' || name[i] > '9') break;
        n = (n < 0 ? 0 : n * 10) + (name[i] - '0');
    }
    return n;
}

void Recaption(TComboBox& list, const std::vector<std::string>& names, const char* marker,
               const std::function<std::string(const std::string&, size_t)>& caption) {
    for (size_t i = 0; i < names.size() && i < list.items.size(); ++i) {
        const size_t at = names[i].find(marker);
        if (at == std::string::npos) continue;
        const std::string c = caption(names[i], at + std::strlen(marker));
        if (!c.empty()) list.items[i] = c;
    }
}

std::string Name(const TComboBox& list, const std::vector<std::string>& names) {
    return list.itemIndex >= 0 && size_t(list.itemIndex) < names.size()
               ? names[size_t(list.itemIndex)]
               : std::string();
}

bool Shown(const TComboBox& list) { return list.visible && !list.items.empty(); }

// Marks the pins of a caption: parts parted by a blank; "Vrefh=A3" and
// "Vrefl=A2" name the reference pins, any other part's first two
// characters a pin ("GP" standing for port A).
void ReservePinList(TPinTable& pins, const std::string& caption) {
    size_t i = 0;
    while (i < caption.size()) {
        // Check-box captions start with the bar that made them one.
        if (caption[i] == ' ' || caption[i] == '|') {
            ++i;
            continue;
        }
        const std::string part = caption.substr(i);
        if (part[0] == 'V') {
            if (part.size() >= 8 && (part[4] == 'h' || part[4] == 'l'))
                pins.ReservePin(part.substr(6, 2), part[4] == 'h' ? "Vrefh" : "Vrefl", pdAnalog);
            i += 8;
        } else {
            std::string pin = part.substr(0, 2);
            if (StartsWith(part, "GP")) pin = "A" + part.substr(2, 1);
            pins.ReservePin(pin, "ADC", pdAnalog);
            i += StartsWith(part, "GP") ? 3 : 2;
        }
    }
}

}  // namespace

void LoadAnalogOptions(TPicWizard& w) {
    TAnalogPage& a = w.analog;
    a.adc_pinsrb.items.clear();
    a.adc_pinsrb.itemIndex = -1;
    a.pinNames.clear();
    Clear(a.adcclock, a.clockNames);
    Clear(a.adcrange, a.rangeNames);
    Clear(a.adctad, a.tadNames);
    Clear(a.adcmode, a.modeNames);
    Clear(a.adctrigger, a.triggerNames);
    Clear(a.adcinterrupt, a.interruptNames);
    a.adcbits.items.clear();
    a.adcbits.itemIndex = -1;
    for (TCheckBox& box : a.checkBoxes) {
        box.caption.clear();
        box.visible = false;
    }
    a.checkBoxCount = 0;

    std::vector<std::string> lines;
    add_adc_template_lines(w.record, lines);
    LoadAnalogOptions(w, lines);
}

void LoadAnalogOptions(TPicWizard& w, const std::vector<std::string>& lines) {
    TAnalogPage& a = w.analog;
    if (lines.empty()) return;

    // Each list starts after the line naming its call, which may itself be
    // a "//" comment.
    size_t i = 0;
    while (i < lines.size() && lines[i].find("SETUP_ADC(") == std::string::npos) ++i;
    if (i < lines.size()) ++i;
    bool more = ReadSection(lines, i, [&](const TDefinition& d) {
        a.clockNames.push_back(d.name);
        a.adcclock.items.push_back(d.hasComment ? CommentText(d, 2)
                                                : d.name.substr(0, kMaxCaption));
        if (d.name.find("INTERNAL") != std::string::npos)
            a.adcclock.itemIndex = int(a.adcclock.items.size()) - 1;
    });
    // A list without an internal clock starts at its first.
    if (a.adcclock.itemIndex < 0 && !a.adcclock.items.empty()) a.adcclock.itemIndex = 0;
    if (more)
        more = ReadSection(lines, i, [&](const TDefinition& d) {
            a.tadNames.push_back(d.name);
            a.adctad.items.push_back(d.hasComment ? CommentText(d, 3) : d.name);
        });
    struct TNamed {
        TComboBox& list;
        std::vector<std::string>& names;
    };
    for (TNamed n : {TNamed{a.adcmode, a.modeNames}, TNamed{a.adctrigger, a.triggerNames},
                     TNamed{a.adcinterrupt, a.interruptNames}}) {
        if (!more) break;
        more = ReadSection(lines, i, [&](const TDefinition& d) {
            n.names.push_back(d.name);
            n.list.items.push_back(d.name);
        });
    }

    // The "//" line that ended the last list may itself name the ports'
    // call.
    if (i > 0 && i <= lines.size() && StartsWith(lines[i - 1], "//")) --i;
    while (i < lines.size() && lines[i].find("SETUP_ADC_PORTS(") == std::string::npos) ++i;
    if (i < lines.size()) ++i;
    more = ReadSection(lines, i, [&](const TDefinition& d) {
        if (!d.hasComment || d.text.find("//!") != std::string::npos) return;
        a.pinNames.push_back(d.name.substr(0, kMaxOptionName));
        a.adc_pinsrb.items.push_back(CommentText(d, 2));
        if (d.comment + 2 < d.text.size() && d.text[d.comment + 2] == '|' &&
            a.checkBoxCount < int(a.checkBoxes.size())) {
            TCheckBox& box = a.checkBoxes[size_t(a.checkBoxCount++)];
            box.caption = CommentText(d, 3);
            box.visible = !box.caption.empty();
        }
    });
    if (more)
        ReadSection(lines, i, [&](const TDefinition& d) {
            if (!d.hasComment) return;
            a.rangeNames.push_back(d.name);
            a.adcrange.items.push_back(CommentText(d, 3));
        });

    a.adc_pinsrb.itemIndex = a.adc_pinsrb.items.empty() ? -1 : 0;
    for (TComboBox* list : {&a.adcrange, &a.adctad, &a.adcmode, &a.adctrigger, &a.adcinterrupt})
        list->visible = !list->items.empty();
    for (TComboBox* list : {&a.adcrange, &a.adctad})
        if (list->visible && list->itemIndex < 0) list->itemIndex = 0;

    // Widths past 16 bits are written as 16.
    const int bits = std::min<int>(w.Byte(956), 16);
    const uint32_t top = (uint32_t(1) << bits) - 1;
    a.adcbits.items.push_back("Units: 0-255");
    if (bits > 8) a.adcbits.items.push_back("Units: 0-" + std::to_string(top));
    a.adcbits.items.push_back("Units: 0-" + std::to_string(top << (16 - bits)));
    a.adcbits.itemIndex = 0;
}

void update_analog_page(TPicWizard& w) {
    TAnalogPage& a = w.analog;
    a.adc_pinscb.visible = false;
    const bool adc = w.Byte(594) != 0;
    TComboBox* lists[] = {&a.adcrange, &a.adcbits,    &a.adcclock,    &a.adctad,
                          &a.adcmode,  &a.adctrigger, &a.adcinterrupt};
    for (TComboBox* list : lists) list->enabled = adc;
    if (adc) {
        if (a.checkBoxCount == 0) {
            a.adc_pinsrb.visible = a.adc_pinsrb.enabled = true;
        } else {
            a.adc_pinscb.enabled = a.adc_pinscb.visible = true;
            a.adc_pinsrb.visible = false;
        }
    } else {
        a.adc_pinsrb.enabled = false;
    }

    const int64_t f = w.InstructionClock();
    Recaption(a.adcclock, a.clockNames, "_DIV_", [&](const std::string& name, size_t) {
        const int n = NumberAfter(name, "_DIV_");
        return n < 0 ? std::string() : "Clock " + PeriodText(f, n);
    });
    Recaption(a.adctad, a.tadNames, "_MUL_", [&](const std::string& name, size_t) {
        const int n = NumberAfter(name, "_MUL_");
        return n < 0 ? std::string() : "Acquisition time " + PeriodText(f, n);
    });
    Recaption(a.adcmode, a.modeNames, "_CONT_", [](const std::string& name, size_t at) {
        return "Continous Mode: " + name.substr(at, 7);
    });
    Recaption(a.adctrigger, a.triggerNames, "_WHEN_", [](const std::string& name, size_t at) {
        return "A/D Trigger: " + name.substr(at, 6);
    });
    Recaption(a.adcinterrupt, a.interruptNames, "_INT_", [](const std::string& name, size_t at) {
        return "Interrupt on : " + name.substr(at, 11);
    });
    if (a.adctad.visible && a.adctad.itemIndex < 0 && !a.adctad.items.empty())
        a.adctad.itemIndex = 0;
}

std::string AnalogPageCode(TPicWizard& w, int section) {
    if (section != 3 || w.Byte(594) == 0) return {};
    const TAnalogPage& a = w.analog;
    // A converter the template file has no lines for has no choices.
    if (a.pinNames.empty()) return {};
    // With no pin analog the converter is written off, its first clock
    // choice; the clock the user chose stays his, for when he makes a pin
    // analog.
    bool off = false;
    std::string text = "   setup_adc_ports(";
    if (a.checkBoxCount == 0) {
        const int item = a.adc_pinsrb.itemIndex;
        const std::string name =
            item >= 0 && size_t(item) < a.pinNames.size() ? a.pinNames[size_t(item)] : "";
        text += name;
        off = name.find("NO_ANA") != std::string::npos;
        if (a.adcrange.visible && !a.adcrange.items.empty())
            text += "|" + Name(a.adcrange, a.rangeNames);
    } else {
        bool any = false;
        for (int n = 1; n <= a.checkBoxCount; ++n) {
            if (!a.checkBoxes[size_t(n - 1)].checked || size_t(n - 1) >= a.pinNames.size())
                continue;
            text += a.pinNames[size_t(n - 1)] + "|";
            any = true;
        }
        if (!any) {
            text += "NO_ANALOGS|";
            off = true;
        }
        if (!a.adcrange.items.empty()) text += Name(a.adcrange, a.rangeNames) + "|";
        if (text.back() == '|') text.pop_back();
        if (text.back() == '(') {
            text += "0";
            off = true;
        }
    }
    text += ");\r\n";

    if (!a.clockNames.empty()) {
        const int chosen = a.adcclock.itemIndex;
        const size_t clock =
            off || chosen < 0 || size_t(chosen) >= a.clockNames.size() ? 0 : size_t(chosen);
        text += "   setup_adc(" + a.clockNames[clock];
        if (Shown(a.adctad)) text += "|" + Name(a.adctad, a.tadNames);
        if (Shown(a.adcmode) && a.adcmode.itemIndex >= 0)
            text += "|" + Name(a.adcmode, a.modeNames);
        if (Shown(a.adctrigger) && a.adctrigger.itemIndex >= 0)
            text += "|" + Name(a.adctrigger, a.triggerNames);
        if (Shown(a.adcinterrupt) && a.adcinterrupt.itemIndex >= 0)
            text += "|" + Name(a.adcinterrupt, a.interruptNames);
        text += ");\r\n";
    }
    return text;
}

void ReserveAnalogPins(TPicWizard& w) {
    TAnalogPage& a = w.analog;
    // The reference range the ports line writes takes the pins its caption
    // names ("Vss to Vref+ (A3)", "Vref- (A2) to Vdd", "Vss to Vref (GP1)").
    const bool range = a.checkBoxCount == 0 ? Shown(a.adcrange) : !a.adcrange.items.empty();
    if (w.Byte(594) != 0 && !a.pinNames.empty() && range && a.adcrange.itemIndex >= 0 &&
        size_t(a.adcrange.itemIndex) < a.adcrange.items.size()) {
        const std::string& caption = a.adcrange.items[size_t(a.adcrange.itemIndex)];
        for (size_t open = caption.find('('); open != std::string::npos;
             open = caption.find('(', open + 1)) {
            const size_t close = caption.find(')', open);
            if (close == std::string::npos) break;
            std::string pin = caption.substr(open + 1, close - open - 1);
            if (StartsWith(pin, "GP")) pin = "A" + pin.substr(2);
            const bool low = caption.compare(open >= 6 ? open - 6 : 0, 5, "Vref-") == 0;
            w.pins.ReservePin(pin, low ? "Vrefl" : "Vrefh", pdAnalog);
        }
    }
    if (a.checkBoxCount == 0) {
        if (a.adc_pinsrb.enabled && a.adc_pinsrb.itemIndex >= 1 &&
            size_t(a.adc_pinsrb.itemIndex) < a.adc_pinsrb.items.size())
            ReservePinList(w.pins, a.adc_pinsrb.items[size_t(a.adc_pinsrb.itemIndex)]);
        return;
    }
    for (int n = 1; n <= a.checkBoxCount; ++n)
        if (a.checkBoxes[size_t(n - 1)].checked && size_t(n - 1) < a.adc_pinsrb.items.size())
            ReservePinList(w.pins, a.adc_pinsrb.items[size_t(n - 1)]);
}

}  // namespace wizards
