#include "icddriver/chips/verifyresults.h"

#include <cstdio>
#include <memory>

#include "common/fuseinfo.h"

namespace icdchips {

namespace {

std::string Hex(uint32_t value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

// Leading and trailing blanks removed, the others turned into tabs.
std::string KeywordLine(std::string names) {
    const auto first = names.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    names = names.substr(first, names.find_last_not_of(' ') - first + 1);
    for (char& c : names)
        if (c == ' ') c = '\t';
    return names;
}

std::unique_ptr<TVerificationResults> results;

}  // namespace

std::string ProblemLine(const TRecordedProblem& p) {
    static constexpr int kAddressDigits[] = {4, 8, 4, 8};
    static constexpr int kValueDigits[] = {2, 2, 4, 2};
    const int a = kAddressDigits[p.Kind & 3];
    const int v = kValueDigits[p.Kind & 3];
    return Hex(p.Address, a) + "\t" + Hex(p.Actual, v) + "\t" + Hex(p.Expected, v) + "\t";
}

void TVerificationResults::Add(uint32_t address, uint32_t expected, uint8_t kind, uint32_t actual) {
    if (kind > 3) return;
    lists_[kind].push_back({address, expected, actual, kind});
}

void TVerificationResults::Clear() {
    for (auto& l : lists_) l.clear();
}

std::string TVerificationResults::ReportText() const {
    bool any = false;
    for (const auto& l : lists_) any = any || !l.empty();
    if (!any) return {};
    const std::string eol = "\r\n";
    std::string text;
    for (const auto& p : lists_[pkProgramByte]) text += ProblemLine(p) + eol;
    for (const auto& p : lists_[pkProgramWord]) text += ProblemLine(p) + eol;
    text += eol;
    for (const auto& p : lists_[pkEepromByte]) text += ProblemLine(p) + eol;
    text += eol;
    // A configuration word of a 24-bit part is three bytes (low, high and an
    // unimplemented upper byte), so its bytes are taken in threes; pairs
    // would slide every later word out of step. The report keeps its four
    // lines per word: the two bytes that make the 16-bit word and its
    // keywords.
    const auto& config = lists_[pkConfigByte];
    const size_t groupSize = deviceRecord_.Family() == pc_chipr::TDeviceFamily::Pic24Bit ? 3 : 2;
    uint8_t word = 0;
    for (size_t i = 0; i + groupSize <= config.size(); i += groupSize) {
        const auto& p = config[i];
        const auto& q = config[i + 1];
        ++word;
        const auto actual = static_cast<uint16_t>(((q.Actual & 0xFF) << 8) | (p.Actual & 0xFF));
        const auto expected =
            static_cast<uint16_t>(((q.Expected & 0xFF) << 8) | (p.Expected & 0xFF));
        text += ProblemLine(p) + eol;
        text += ProblemLine(q) + eol;
        text += KeywordLine(fuseinfo::FuseNamesForConfigWord(deviceRecord_, word, actual)) + eol;
        text += KeywordLine(fuseinfo::FuseNamesForConfigWord(deviceRecord_, word, expected)) + eol;
    }
    return text;
}

TVerificationResults& VerificationResults() {
    if (!results) results = std::make_unique<TVerificationResults>();
    return *results;
}

void FreeVerificationResults() { results.reset(); }

}  // namespace icdchips
