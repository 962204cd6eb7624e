// The rules both wizards' OK applies to what the user types: names, rates
// and pins. The input's first bytes choose the wizard, the part, the clock,
// the rate, the serial pins and what else is used (I2C, SPI, a CCP module,
// the standard headers); its text lines are a stream name and names given to
// pins. Whatever OK accepts is checked: every name given is a C name, no
// keyword nor reserved name, given once, no entry left open, none of the device header's or an
// included standard header's names tried here; a stream runs within 3% of a rate its UART makes
// (worked out afresh, rateoracle.h); no pin serves two roles of the #use lines.
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/icdtext.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/editor/syntaxcoloring.h"
#include "ide/wizards/qelsxwiz_model.h"
#include "ide/wizards/qelwizard_model.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/ide/wizards/rateoracle.h"

using fuzzsupport::Expect;

namespace {

const int64_t kClocks[] = {1, 32768, 1000000, 4000000, 8000000, 20000000, 40000000, 99999999};
const char* const kRates[] = {"300",    "1200",   "9600",   "19200",   "115200",  "128865",
                              "128866", "312500", "625000", "1250000", "2500000", "5000000"};

// Names of the standard headers, by the header that has them, and of each
// wizard's device header and code; tried here apart from the wizards' own
// tables.
const std::map<std::string, std::string> kHeaderNames = {
    {"ISDIGIT", "ctype.h"},  {"TOUPPER", "ctype.h"}, {"STRLEN", "string.h"},
    {"MEMCPY", "string.h"},  {"SQRT", "math.h"},     {"LOG", "math.h"},
    {"POWF", "math.h"},      {"ABS", "stdlib.h"},    {"DIV", "stdlib.h"},
    {"REM", "stdlib.h"},     {"SIZE_T", "stddef.h"}, {"JMP_BUF", "setjmp.h"},
    {"EOF", "stdio.h"},      {"EPERM", "errno.h"},   {"LC_PAPER", "locale.h"},
    {"INT_MAX", "limits.h"}, {"FLT_MAX", "float.h"}};
const std::set<std::string> kPicNames = {"T1_INTERNAL",   "RTCC_DIV_2", "CCP_OFF", "GLOBAL",
                                         "SETUP_TIMER_1", "TRUE",       "FALSE",   "MAIN"};
const std::set<std::string> kSxNames = {"TPWM", "MIWUOFF", "RTCC_DIV_2", "SETUP_TIMER_1",
                                        "TRUE", "FALSE",   "MAIN"};

std::string Upper(std::string text) {
    for (char& ch : text) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// The operand of option in a #use line ("xmit=" PIN_C6); empty for none.
std::string Operand(const std::string& line, const std::string& option) {
    const size_t at = line.find(option);
    if (at == std::string::npos) return {};
    const size_t from = at + option.size();
    return line.substr(from, line.find_first_of(",)", from) - from);
}

// What any accepted project's header holds: its names and its streams.
void CheckAccepted(const std::string& header, const std::set<std::string>& included,
                   const std::set<std::string>& deviceNames, const std::set<std::string>& pins,
                   const std::function<bool(const std::string& line)>& rateMade) {
    std::set<std::string> given;
    std::map<std::string, std::string> pinOfName;
    for (const std::string& line : icd::SplitLines(header)) {
        std::vector<std::string> names;
        if (line.rfind("#define ", 0) == 0) {
            const std::string name = line.substr(8, line.find(' ', 8) - 8);
            names.push_back(name);
            pinOfName[Upper(name)] = line.substr(line.find_last_of(' ') + 1);
        }
        if (const std::string stream = Operand(line, "stream="); !stream.empty())
            names.push_back(stream);
        for (const std::string& name : names) {
            Expect(!name.empty() &&
                   (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'));
            for (const char ch : name)
                Expect(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_');
            const std::string upper = Upper(name);
            for (const std::string_view keyword : editor::BuiltInKeywords())
                Expect(upper != keyword);
            // The preprocessor's word and the names C keeps for itself.
            Expect(upper != "DEFINED" && name.rfind("__", 0) != 0 &&
                   !(name.size() > 1 && name[0] == '_' &&
                     std::isupper(static_cast<unsigned char>(name[1]))));
            Expect(given.insert(upper).second);
            for (const std::string& pin : pins) Expect(upper != "PIN_" + pin);
            const auto known = kHeaderNames.find(upper);
            Expect(known == kHeaderNames.end() || included.count(known->second) == 0);
            Expect(deviceNames.count(upper) == 0);
        }
        if (line.rfind("#use rs232(", 0) == 0) {
            Expect(rateMade(line));
            const std::string xmit = Operand(line, "xmit="), rcv = Operand(line, "rcv=");
            const auto pinOf = [&](const std::string& name) {
                const auto at = pinOfName.find(Upper(name));
                return at == pinOfName.end() ? name : at->second;
            };
            Expect(pinOf(xmit) != pinOf(rcv));
        }
    }
}

// Nothing typed is dropped without a word: an entry that writes no name
// is a whole usage mark or quoted text, holding no bracket or quote of its
// own kind inside.
void CheckNoEntryDropped(const wizards::TPinTable& table) {
    for (const wizards::TPin& pin : table.pins)
        for (size_t start = 0; start <= pin.identifiers.size();) {
            const size_t comma = std::min(pin.identifiers.find(',', start), pin.identifiers.size());
            const std::string entry = icd::Trim(pin.identifiers.substr(start, comma - start));
            start = comma + 1;
            if (entry.empty() || (entry[0] != '(' && entry[0] != '"')) continue;
            const char close = entry[0] == '(' ? ')' : '"';
            Expect(entry.size() >= 2 && entry.back() == close);
            Expect(entry.find_first_of(std::string{entry[0], close}, 1) == entry.size() - 1);
        }
}

int ByteIndex(uint8_t b, size_t n) { return n == 0 ? -1 : int(b % n); }

// Each line after the first names the pin its first byte picks; the pins'
// names come back.
std::set<std::string> GivePinNames(wizards::TPinTable& table,
                                   const std::vector<std::string>& lines) {
    for (size_t i = 1; i < lines.size() && !table.pins.empty(); ++i)
        if (!lines[i].empty())
            table.pins[uint8_t(lines[i][0]) % table.pins.size()].identifiers +=
                "," + lines[i].substr(1);
    const std::vector<std::string> names = table.Names();
    return {names.begin(), names.end()};
}

void PicCase(fuzzsupport::TInput& in) {
    wizards::TPicWizard w([] { return std::string("/nonexistent/qel.ini"); });
    auto& devices = w.general.NP_DEVICE;
    devices.itemIndex = ByteIndex(in.Byte(), devices.items.size());
    wizards::NP_DEVICEChange(w);
    w.general.np_clock.value = kClocks[in.Byte() % std::size(kClocks)];
    const uint8_t rate = in.Byte(), xmit = in.Byte(), rcv = in.Byte(), uses = in.Byte();
    const uint8_t headers = in.Byte();
    wizards::TCommunicationsPage& c = w.communications;
    wizards::ShowPage(w, 1);
    if ((uses & 1) == 0) {
        // The pins the part starts with, or others.
        if (xmit & 0x80) c.np_rs232_x.itemIndex = ByteIndex(xmit, c.np_rs232_x.items.size());
        if (rcv & 0x80) c.np_rs232_r.itemIndex = ByteIndex(rcv, c.np_rs232_r.items.size());
    }
    c.np_rs232_b.text = kRates[rate % std::size(kRates)];
    c.NP_I2C.checked = (uses & 2) != 0;
    c.NP_PSP.checked = (uses & 4) != 0;
    const std::vector<std::string> lines = icd::SplitLines(in.RestText());
    if (!lines.empty()) c.np_rs232_stream.text = lines[0];
    wizards::update_communications_page(w);
    w.spiLcd.spi1.NP_SPI.checked = (uses & 8) != 0;
    wizards::update_spilcd_page(w);
    if (uses & 0x30) {
        wizards::ShowPage(w, 6);
        w.other.ccpx.itemIndex = w.other.ccpx.items.empty() ? -1 : 0;
        w.other.ccp1mode.itemIndex = (uses >> 4) & 3;
        wizards::update_other_page(w);
    }
    std::set<std::string> included;
    for (size_t i = 0; i < w.headerFiles.boxes.size(); ++i) {
        w.headerFiles.boxes[i].checked = (headers >> (i % 8)) & 1;
        if (w.headerFiles.boxes[i].checked) included.insert(w.headerFiles.boxes[i].caption);
    }
    wizards::ShowPage(w, 9);
    const std::set<std::string> pins = GivePinNames(w.pins, lines);
    wizards::PrepareCode(w);
    if (!wizards::TypedFieldsError(w).empty()) return;
    CheckNoEntryDropped(w.pins);
    const int64_t clock = w.general.np_clock.value;
    CheckAccepted(
        wizards::HeaderFileText(w), included, kPicNames, pins, [&](const std::string& line) {
            const std::string baud = Operand(line, "baud=");
            const auto stream = std::find(w.rs232Texts.begin(), w.rs232Texts.end(), line + "\r\n");
            if (stream == w.rs232Texts.end() || baud.empty() || baud.size() > 12) return false;
            const auto& p = w.rs232Pins[size_t(stream - w.rs232Texts.begin())];
            return wizardtest::PicRateMade(w.record, p.xmit, p.rcv, double(clock), std::stod(baud));
        });
}

void SxCase(fuzzsupport::TInput& in) {
    wizards::TSxWizard w;
    auto& devices = w.general.NP_DEVICE;
    devices.itemIndex = ByteIndex(in.Byte(), devices.items.size());
    wizards::update_general_page(w);
    w.general.np_clock.value = kClocks[in.Byte() % std::size(kClocks)];
    const uint8_t rate = in.Byte(), xmit = in.Byte(), rcv = in.Byte(), uses = in.Byte();
    in.Byte();
    wizards::TSxCommunicationsPage& c = w.communications;
    c.np_rs232_b.value = std::stoll(kRates[rate % std::size(kRates)]);
    if (xmit & 0x80) c.np_rs232_x.itemIndex = ByteIndex(xmit, c.np_rs232_x.items.size());
    if (rcv & 0x80) c.np_rs232_r.itemIndex = ByteIndex(rcv, c.np_rs232_r.items.size());
    c.NP_I2C.checked = (uses & 2) != 0;
    w.other.comparator = (uses >> 2) % 3;
    w.other.t1_box.mode.itemIndex = (uses >> 4) % 3;
    w.other.t2_box.external.checked = (uses & 0x40) != 0;
    w.interrupts.intrbn[0].checked = (uses & 0x80) != 0;
    wizards::ShowSxPage(w, 6);
    const std::set<std::string> pins = GivePinNames(w.pins, icd::SplitLines(in.RestText()));
    wizards::PrepareSxCode(w);
    if (!wizards::SxTypedFieldsError(w).empty()) return;
    CheckNoEntryDropped(w.pins);
    CheckAccepted(wizards::SxHeaderFileText(w), {}, kSxNames, pins, [&](const std::string&) {
        return wizardtest::SxRateMade(double(w.general.np_clock.value), double(c.np_rs232_b.value));
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzzsupport::Scratch();
        fuzzsupport::InstallQuietUi();
        pc_dirs::ResetForTest(std::string(QEL_TEST_BASE) + "/ide/qel");
        return true;
    }();
    (void)ready;
    fuzzsupport::TInput in(data, size);
    if (in.Byte() & 1)
        SxCase(in);
    else
        PicCase(in);
    return 0;
}
