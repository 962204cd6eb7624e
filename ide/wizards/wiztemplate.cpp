/*
 * Reads named sections of the compiler's wizard template file and keeps, for one device record,
 * only the lines whose condition markers hold for it. TMarkedLine takes one line, searches for
 * each marker in a fixed order, removes it and combines its condition into a keep flag. Malformed
 * markers become EWizardFileError with the file name and 1-based line number. ReadTemplateSection
 * scans from the section's heading line to the next "//!" line. add_adc_template_lines reads the
 * file once and picks the clock and channel sections by indexing the variant lists with numbers
 * from the record.
 */
#include "ide/wizards/wiztemplate.h"

#include <charconv>

#include "common/icdtext.h"
#include "ide/wizards/wizfiles.h"

namespace wizards {

using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;

namespace {

// Used both as the file to read and as the name in error messages.
const char* const kTemplateFile = "QEL.HT";

// The A/D clock and channel variants of the device record, by number.
const char* const kClockVariants =
    "n/a|C0:6-7|C1:6,C0:6-7|C1:4-6,C0:6-7|C2:0-2|C1:4-6|S:4-6|C1:4-7|C2:0-5|C1:6,C0:6-7,C2:3-5|"
    "C0:2-5,C2:0-6,C3:0-7|C0:4-5";
// The record's AdcPinsSelect picks an item through bar_list_item, and that item is appended to
// "ADCCH" to form the section key; a selection of 0 skips the lookup.
const char* const kChannelVariants =
    "n/a|C1:0-6|C0:6-7,~C1:0-6|C1:0-5_AFH|C1:0-5_ABE|S:0-7,C0:6|C1:0-2_GP|C1:0-2_AE|C1:0-1|"
    "S:0-6,C1:4-5|C1:0-3_AE|S:0-7,C1:4-5|S:0-5,C1:4-6|C0:6,S:0-3|C1:0-3_AD|S0:0-7,S1:0,C1:6-7|"
    "S:0-7,C0:5-6|S:0-7,S1:0-3,C0:6|C0:6-7|C0:6-71|C1:0-4";

// A decimal number of at most nine digits, nothing else.
bool ParseDecimal(std::string_view text, int& value) {
    // The digit test runs before from_chars, so signs and blanks are refused, and nine digits stay
    // below the int maximum.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// One line of a section: its markers evaluated and removed in a fixed
// order, each search on the line as the removals before it left it.
class TMarkedLine {
 public:
    // rec_ and file_ are references, so a TMarkedLine must not outlive the record or the file name
    // it was given.
    TMarkedLine(std::string text, const TDeviceRecord& rec, const std::string& file, size_t lineNo)
        : text_(std::move(text)), rec_(rec), file_(file), lineNo_(lineNo) {}

    // False when a condition drops the line.
    bool Evaluate() {
        // Every marker that is present ANDs its own condition into keep, so a line carrying both
        // \\18 and \\!18 is dropped for every device.
        const bool pic18 = rec_.Family() == TDeviceFamily::Pic18;
        const uint8_t can = rec_.CanBus();
        const uint8_t adc = rec_.AdcChannels();
        bool keep = true;
        if (Remove("\\\\18")) keep &= pic18;
        if (Remove("\\\\!18")) keep &= !pic18;
        if (Remove("\\\\ECAN")) keep &= can > 1;
        if (Remove("\\\\!ECAN")) keep &= can < 2;
        // nn is shared by both number markers; each RemoveNumber overwrites it before it is
        // compared. Example: with 8 A/D channels, "\\>05" keeps the line because 5 < 8.
        int nn = 0;
        if (RemoveNumber("\\\\>", nn)) keep &= nn < adc;
        if (RemoveNumber("\\\\<", nn)) keep &= adc < nn;
        std::string list;
        if (RemoveList("\\\\(", list)) keep &= InList(list, "\\\\(");
        if (RemoveList("\\\\!(", list)) keep &= !InList(list, "\\\\!(");
        return keep;
    }
    const std::string& Text() const { return text_; }

 private:
    [[noreturn]] void Fail(const std::string& marker, const std::string& what) const {
        throw EWizardFileError(file_ + " line " + std::to_string(lineNo_) + ": marker " + marker +
                               " " + what);
    }

    // Only the first occurrence is found and erased, so a repeated marker stays in the kept text.
    bool Remove(const std::string& marker) {
        const size_t at = text_.find(marker);
        if (at == std::string::npos) return false;
        text_.erase(at, marker.size());
        return true;
    }

    // NN: the two characters after the marker, up to a blank; the marker
    // and both characters go (only what the line holds).
    bool RemoveNumber(const std::string& marker, int& nn) {
        const size_t at = text_.find(marker);
        if (at == std::string::npos) return false;
        const size_t from = at + marker.size();
        // substr clips at the end of the line, so a marker at the end yields an empty string,
        // which ParseDecimal rejects.
        std::string two = text_.substr(from, 2);
        const std::string digits = two.substr(0, two.find(' '));
        if (!ParseDecimal(digits, nn)) Fail(marker, "needs a number of one or two digits");
        // All of the two characters are erased, including a blank after a single digit: "\\>5 x"
        // leaves " x" with its leading space gone, i.e. "x".
        text_.erase(at, marker.size() + two.size());
        return true;
    }

    // The list runs from the marker to the first ")" of the line, which
    // must stand after the marker.
    bool RemoveList(const std::string& marker, std::string& list) {
        const size_t at = text_.find(marker);
        if (at == std::string::npos) return false;
        // The first ")" of the whole line is used, not the first one after the marker, which is
        // why a ")" before the marker is an error.
        const size_t close = text_.find(')');
        if (close == std::string::npos) Fail(marker, "has no \")\" after it");
        if (close < at) Fail(marker, "stands after the line's first \")\"");
        const size_t from = at + marker.size();
        list = text_.substr(from, close - from);
        // Erases from the marker through the ")", so "a \\(12,34) b" leaves "a  b" with list
        // "12,34".
        text_.erase(at, close + 1 - at);
        return true;
    }

    // device_in_list's error is thrown again through Fail so that it carries the file, line and
    // marker; Fail never returns.
    bool InList(const std::string& list, const std::string& marker) const {
        try {
            return device_in_list(list, rec_);
        } catch (const EWizardFileError& e) {
            Fail(marker, e.what());
        }
    }

    std::string text_;
    const TDeviceRecord& rec_;
    const std::string& file_;
    size_t lineNo_;
};

}  // namespace

// n = 0 gives the text up to the first bar; for the last item find returns npos, and substr clips
// to the end.
std::string bar_list_item(int n, const std::string& text) {
    if (n < 0) return {};
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const size_t bar = text.find('|', start);
        if (bar == std::string::npos) return {};
        start = bar + 1;
    }
    return text.substr(start, text.find('|', start) - start);
}

std::string first_word(const std::string& text) { return text.substr(0, text.find(' ')); }

// Every entry is parsed even after a match, so a bad entry throws even when the ID occurs earlier
// in the list; an empty list throws for its empty entry.
bool device_in_list(const std::string& list, const TDeviceRecord& record) {
    bool found = false;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        const std::string entry = icd::Trim(list.substr(start, comma - start));
        int id = 0;
        if (!ParseDecimal(entry, id)) throw EWizardFileError("\"" + entry + "\" is no device ID");
        found |= id == record.CDeviceId();
        if (comma == std::string::npos) return found;
        start = comma + 1;
    }
}

// Only the key's first word is matched against the heading line's first word, so text after a
// blank on either side is ignored.
void ReadTemplateSection(const TDeviceRecord& record, const std::vector<std::string>& fileLines,
                         std::vector<std::string>& list, const std::string& key,
                         const std::string& fileName) {
    const std::string header = "//!" + first_word(key);
    size_t i = 0;
    while (i < fileLines.size() && first_word(fileLines[i]) != header) ++i;
    // A damaged marker leaves list as it was.
    std::vector<std::string> kept;
    // If no heading matched, i equals the size, ++i goes past it and nothing is read; the section
    // ends at any line beginning with "//!".
    for (++i; i < fileLines.size() && fileLines[i].rfind("//!", 0) != 0; ++i) {
        // i + 1 turns the 0-based index into the 1-based line number used in messages.
        TMarkedLine line(fileLines[i], record, fileName, i + 1);
        if (line.Evaluate()) kept.push_back(line.Text());
    }
    // Lines are appended only after the whole section has been read, so a throw from a damaged
    // marker adds nothing to list.
    list.insert(list.end(), kept.begin(), kept.end());
}

void read_template_section(const TDeviceRecord& record, std::vector<std::string>& list,
                           const std::string& key) {
    ReadTemplateSection(record, ReadCompilerFile(kTemplateFile), list, key, kTemplateFile);
}

void add_adc_template_lines(const TDeviceRecord& record, std::vector<std::string>& list) {
    list.clear();
    // list is cleared first, so a device without A/D, or a throw further down, leaves it empty.
    if (record.AdcChannels() == 0) return;
    // One read of the file for the three sections.
    const std::vector<std::string> lines = ReadCompilerFile(kTemplateFile);
    std::vector<std::string> adc;
    // A selection of 0 means the record has no clock variant and that section is skipped; the
    // clock lines come before the channel lines.
    if (record.AdcClockSelect() != 0)
        ReadTemplateSection(record, lines, adc,
                            "ADCCLK" + bar_list_item(record.AdcClockSelect(), kClockVariants),
                            kTemplateFile);
    if (record.AdcPinsSelect() != 0)
        ReadTemplateSection(record, lines, adc,
                            "ADCCH" + bar_list_item(record.AdcPinsSelect(), kChannelVariants),
                            kTemplateFile);
    // The common "ADCS" section is always read last for any device that has A/D channels.
    ReadTemplateSection(record, lines, adc, "ADCS", kTemplateFile);
    // The result is built apart and moved in, so list only changes after all three reads have
    // succeeded.
    list = std::move(adc);
}

}  // namespace wizards
