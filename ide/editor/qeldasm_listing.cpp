#include "ide/editor/qeldasm_listing.h"

#include <cstdio>
#include <vector>

#include "common/qeldbgsup_disasm.h"
#include "ide/editor/editorbase.h"
#include "ide/editor/qeldasm_pic14.h"
#include "ide/editor/qeldasm_pic24.h"
#include "platform/atomicfile.h"

namespace qeldasm {

namespace {

constexpr const char* kEol = "\r\n";
// A listing is made again from its image at any time: it need not wait for
// the disk.
constexpr uint32_t kLabelFlags = 0x8000;
// Words from here on are configuration, ID and data EEPROM: listed, not decoded.
constexpr uint32_t kConfigArea = 0x2000;
// The 24-bit listing covers program counters 0x0000-0x2000.
constexpr uint32_t k24BitListed = 4097;

std::string Hex(uint32_t value, int digits) { return qeldbgsup::HexDigits(value, digits); }

std::vector<bool> FindLabels(std::span<const uint16_t> image, bool is14Bit) {
    std::vector<bool> flags(kLabelFlags, false);
    for (uint32_t a = 0; a < kWordImageWords && a < image.size(); ++a) {
        const uint16_t w = image[a];
        uint32_t target;
        if (is14Bit) {
            if ((w & 0x3800) != 0x2000 && (w & 0x3800) != 0x2800) continue;
            target = w & 0x7FF;
        } else if ((w & 0xF00) == 0x900) {
            target = w & 0xFF;
        } else if ((w & 0xE00) == 0xA00) {
            target = w & 0x1FF;
        } else {
            continue;
        }
        TrackCodePage(a, target, image, is14Bit);
        if (target < kLabelFlags) flags[target] = true;
    }
    return flags;
}

}  // namespace

std::string ListWordImage(std::span<const uint16_t> image, bool is14Bit, int nf, int lf) {
    const std::vector<bool> labels = FindLabels(image, is14Bit);
    std::string out;
    if (lf != lfAddresses) out += std::string("0000: ") + kEol;
    for (uint32_t a = 0; a < kWordImageWords && a < image.size(); ++a) {
        const uint16_t w = image[a];
        if (w == kErasedWord) continue;
        if (a >= kConfigArea) {
            out += Hex(a, 4) + ": " + Hex(w, 4) + kEol;
            continue;
        }
        const bool flagged = labels[a];
        switch (lf) {
            case lfAddresses:
                out += Hex(a, 4) + ": " + Hex(w, 4) + "  ";
                break;
            case lfCLabel:
                out += flagged ? "L" + Hex(a, 4) + ": " : "       ";
                break;
            default:
                out += flagged ? "L" + Hex(a, 4) + "  " : "       ";
                break;
        }
        // A new block after erased words gets its address on a line of its own.
        if (lf != lfAddresses && !flagged && a > 0 && image[a - 1] == kErasedWord)
            out += kEol + Hex(a, 4) + ": ";
        out +=
            is14Bit ? DecodePic14Word(w, a, image, nf, lf) : DecodePic12Word(w, a, image, nf, lf);
        out += kEol;
    }
    return out;
}

std::string ListPic18(const TPic18Image& image) {
    // Each listing has its own decoder, so a first word left pending by one
    // listing (or by the debugger) never joins a word of another.
    qeldbgsup::TPic18Decoder decoder;
    qeldbgsup::TInstrText line;
    qeldbgsup::TInstrText text;
    std::string out;
    // Most lines are an address, a mnemonic and an operand or two.
    out.reserve((image.endAddress / 2 + 1) * 28);
    for (uint32_t i = 0; i <= image.endAddress; i += 2) {
        const uint16_t w = i / 2 < image.words.size() ? image.words[i / 2] : kErasedWord;
        decoder.DisassemblePic18(w, i / 2, text);
        line.Clear();
        line.AppendHex(i, 4);
        line.Append(' ');
        line.Append(text.View());
        line.Append(kEol);
        out += line.View();
    }
    return out;
}

std::string List24Bit(std::span<const uint32_t> image) {
    uint32_t pending = 0;
    std::string out;
    for (uint32_t i = 0; i < k24BitListed && i < image.size(); ++i) {
        for (const T24BitLine& line : Decode24BitWord(2 * i, image[i], pending))
            out +=
                Hex(line.programCounter, 5) + "   " + Hex(line.word, 6) + "   " + line.text + kEol;
    }
    return out;
}

void DisassembleWordImage(const std::filesystem::path& inFile, const std::filesystem::path& outFile,
                          bool is14Bit, int nf, int lf, bool isHex) {
    const std::vector<uint16_t> image =
        isHex ? ReadWordImageHex(inFile, is14Bit ? kErased14Bit : kErased12Bit)
              : ReadWordImageBinary(inFile);
    editor::WriteEditorOwnFile(outFile, ListWordImage(image, is14Bit, nf, lf));
}

void DisassemblePic18File(const std::filesystem::path& inFile,
                          const std::filesystem::path& outFile) {
    editor::WriteEditorOwnFile(outFile, ListPic18(ReadPic18Hex(inFile)));
}

void Disassemble24BitFile(const std::filesystem::path& inFile,
                          const std::filesystem::path& outFile) {
    editor::WriteEditorOwnFile(outFile, List24Bit(Read24BitHex(inFile)));
}

}  // namespace qeldasm
