#include "ide/editor/qelgcal_model.h"

#include <sys/stat.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/hexfile.h"
#include "common/hexstuff.h"
#include "common/qelutils.h"
#include "ide/editor/qeldasm_model.h"
#include "platform/atomicfile.h"
#include "platform/filelimit.h"

namespace editor {

namespace {

constexpr const char* kEol = "\r\n";

const char* const kConstantNames[4] = {" // Kref=", " // Kbg=", " // Ktherm=", " // Ktc="};

}  // namespace

TCalWindow CalibrationWindow(TCalDevice device) {
    switch (device) {
        case cdIs512:
            return {0x1FF, 1};
        case cdIs1024:
            return {0x3FF, 1};
        case cdIs2048:
            return {0x7FF, 1};
        case cdIs14000:
            return {0xFC0, 0x40};
    }
    return {0x1FF, 1};
}

std::vector<uint16_t> ReadCalibrationWords(std::istream& in, TCalDevice device) {
    const TCalWindow window = CalibrationWindow(device);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw ECalibrationRead("The input file cannot be read");
    hexfile::THEXLoader loader;
    loader.OpenText(std::move(text));
    // The window's words as icd programs them, each as its two bytes in
    // file order; a word the file does not touch stays 0. A byte no record
    // gives is erased: the 508/518's 12-bit word, else the 14-bit one (whose
    // low 12 bits are the 12-bit part's of the 505/509 group too).
    const uint16_t erased = device == cdIs512 ? 0x0FFF : 0x3FFF;
    std::vector<std::array<uint8_t, 2>> pairs(window.count);
    std::vector<bool> given(window.count, false);
    // Which of each word's two bytes a record gives.
    std::vector<std::array<bool, 2>> byteGiven(window.count, {false, false});
    try {
        const std::vector<hexfile::memdata> records = loader.ReadDataRecords();
        for (const hexfile::memdata& r : records)
            for (size_t i = 0; i < r.Data.size(); ++i) {
                const uint64_t at = uint64_t{r.Address} + i, w = at / 2;
                if (w >= window.first && w - window.first < window.count)
                    byteGiven[w - window.first][at % 2] = true;
            }
        hexfile::ForEachWord16(records, erased, [&](uint32_t w, uint16_t word) {
            if (w < window.first || w - window.first >= window.count) return;
            pairs[w - window.first] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
            given[w - window.first] = true;
        });
    } catch (const hexfile::EHexFormatError& e) {
        throw ECalibrationRead(e.what());
    }
    const auto whole = [&](size_t i) { return byteGiven[i][0] && byteGiven[i][1]; };
    // A RETLW (0x34) or a 12-bit MOVLW (0x0C) in the second byte of the
    // window's first word shows the file stores the low byte first. Where a
    // 14-bit part may be meant, "34 0C" is a RETLW 0x0C stored high byte
    // first; a 12-bit part has no RETLW there, so for it the same bytes are a
    // MOVLW 0x34. Only a word the file gives whole shows an order, so the
    // first such word of the window is the one looked at; one given in part
    // is the word icd programs, its byte where its address puts it.
    size_t head = 0;
    while (head < window.count && !(given[head] && whole(head))) ++head;
    bool lowByteFirst = false;
    if (head < window.count) {
        const uint8_t first = pairs[head][0], second = pairs[head][1];
        lowByteFirst = second == 0x34 || (second == 0x0C && (first != 0x34 || device == cdIs512));
    }
    std::vector<uint16_t> words(window.count, 0);
    for (size_t i = 0; i < words.size(); ++i)
        if (given[i])
            words[i] =
                static_cast<uint16_t>(lowByteFirst || !whole(i) ? pairs[i][1] << 8 | pairs[i][0]
                                                                : pairs[i][0] << 8 | pairs[i][1]);
    return words;
}

float MicrochipFloat(uint32_t value) {
    const uint32_t exponent = value >> 24;
    const uint32_t sign = (value >> 23) & 1;
    return std::bit_cast<float>(sign << 31 | exponent << 23 | (value & 0x7FFFFF));
}

std::string CalibrationFloatText(double value) {
    if (std::isnan(value)) return " Nan";
    if (std::isinf(value)) return value < 0 ? "-Inf" : " +Inf";
    // Fifteen significant digits, as the run-time library writes a real.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14E", std::fabs(value));
    const std::string text = buf;  // d.ddddddddddddddE+dd[d]
    const size_t e = text.find('E');
    std::string exponent = text.substr(e + 2);
    exponent = std::string(exponent.size() < 4 ? 4 - exponent.size() : 0, '0') + exponent;
    // Cut, not rounded: eight digits and the last two exponent digits.
    return (value < 0 ? "-" : " ") + text.substr(0, 9) + "E" + text[e + 1] +
           exponent.substr(exponent.size() - 2);
}

std::string CalibrationInclude(const std::vector<uint16_t>& words, TCalDevice device) {
    const auto word = [&words](size_t i) { return i < words.size() ? words[i] : uint16_t{0}; };
    if (device != cdIs14000) {
        const char* head = device == cdIs512    ? "#rom 0x1ff={0x"
                           : device == cdIs1024 ? "#rom 0x3ff={0x"
                                                : "#rom 0x7ff={0x";
        return head + hexstuff::WordToHex(word(0)) + "}" + kEol;
    }
    std::string out;
    for (size_t g = 0; g < 5; ++g) {
        const uint16_t w[4] = {word(4 * g), word(4 * g + 1), word(4 * g + 2), word(4 * g + 3)};
        out += "#rom 0x" + hexstuff::WordToHex(static_cast<uint16_t>(0x0FC0 + 4 * g)) + "={";
        for (size_t k = 0; k < 4; ++k)
            out += std::string(k > 0 ? "," : "") + "0x" + hexstuff::WordToHex(w[k]);
        out += "}";
        if (g < 4) {
            // The low bytes carry the constant, w0's in the top byte.
            const uint32_t value =
                (w[0] & 0xFFu) << 24 | (w[1] & 0xFFu) << 16 | (w[2] & 0xFFu) << 8 | (w[3] & 0xFFu);
            out += kConstantNames[g] + CalibrationFloatText(MicrochipFloat(value));
        } else {
            out += " // Fosc=" + std::to_string(w[0]) + ", Twdt=" + std::to_string(w[2]);
        }
        out += kEol;
    }
    return out;
}

std::string TfqelgcalModel::OutputPath() const { return ListingPath(OutFile, InputFile); }

TModalResult TfqelgcalModel::Extract() {
    // An empty field, or one of blanks, names no file, not the working folder.
    if (shell::IsBlankField(InputFile) || shell::IsBlankField(OutFile)) {
        shell::ErrorBox(shell::IsBlankField(InputFile)
                            ? "Can not open input file: the Input file field is empty"
                            : "Can not open output file: the Include file field is empty");
        return mrNone;
    }
    // Each message names the file and the reason, as the reader gives it.
    std::ifstream in;
    struct stat st {};
    int error = ::stat(InputFile.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    // Only a regular file: a pipe or a device could keep the dialog waiting.
    if (error == 0 && !S_ISREG(st.st_mode)) error = EINVAL;
    if (error == 0) {
        try {
            platform::CheckFileSize(InputFile, hexfile::kMaxFileBytes, hexfile::kFileKind);
        } catch (const platform::EFileRefused& e) {
            shell::ErrorBox(e.what());
            return mrNone;
        }
        errno = 0;
        in.open(InputFile, std::ios::binary);
        if (!in.is_open()) error = errno != 0 ? errno : EIO;
    }
    if (error != 0) {
        shell::ErrorBox("Can not open input file " + InputFile + ": " +
                        (error == EINVAL ? platform::NotAFileReason(st.st_mode)
                                         : std::string(std::strerror(error))));
        return mrNone;
    }
    std::string text;
    try {
        text = CalibrationInclude(ReadCalibrationWords(in, Device), Device);
    } catch (const ECalibrationRead& e) {
        shell::ErrorBox("Can not read input file " + InputFile + ": " + e.what());
        return mrNone;
    }
    try {
        platform::WriteFileAtomically(OutputPath(), text);
    } catch (const std::exception& e) {
        shell::ErrorBox(std::string("Can not open output file: ") + e.what());
        return mrNone;
    }
    return mrOk;
}

}  // namespace editor
