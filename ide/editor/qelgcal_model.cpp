#include "ide/editor/qelgcal_model.h"

#include <sys/stat.h>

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
    std::vector<uint16_t> words(window.count, 0);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw ECalibrationRead("The input file cannot be read");
    hexfile::THEXLoader loader;
    loader.OpenText(std::move(text));
    bool lowByteFirst = false;
    hexfile::memdata block;
    try {
        while (loader.ReadRecord(block)) {
            if (block.Kind != hexfile::kRecData || block.Data.size() < 2) continue;
            const std::vector<uint8_t>& bytes = block.Data;
            const uint32_t e = block.Address / 2;
            for (uint32_t i = e; i < e + bytes.size() / 2; ++i) {
                if (i < window.first || i >= window.first + window.count) continue;
                const uint32_t first = bytes[2 * (i - e)];
                const uint32_t second = bytes[2 * (i - e) + 1];
                if (i == window.first) {
                    // A RETLW (0x34) or a 12-bit MOVLW (0x0C) in the second
                    // byte shows the file stores the low byte first. Where a
                    // 14-bit part may be meant, "34 0C" is a RETLW 0x0C
                    // stored high byte first; a 12-bit part has no RETLW
                    // there, so for it the same bytes are a MOVLW 0x34.
                    if (second == 0x34 || (second == 0x0C && (first != 0x34 || device == cdIs512)))
                        lowByteFirst = true;
                }
                uint16_t& word = words[i - window.first];
                if (word == 0)
                    word = static_cast<uint16_t>(lowByteFirst ? second * 256 + first
                                                              : first * 256 + second);
            }
        }
    } catch (const hexfile::EHexFormatError& e) {
        throw ECalibrationRead(e.what());
    }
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
