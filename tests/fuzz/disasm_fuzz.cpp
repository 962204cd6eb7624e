// The disassemblers: the debugger's (14-bit and PIC18 words, one at a time
// and in order), the hex disassembler's decoders for the 12-bit, 14-bit and
// 24-bit cores with their listings, and its readers of HEX and binary
// program files. The first byte picks what the rest is. A HEX file is held
// against this target's own reading of it both ways: a sound file is read,
// never refused, and one that is damaged, or holds a word icd refuses (a
// 12- or 14-bit program word with bits beyond its core's, a 24-bit word's
// fourth byte set), is refused. The words read are those icd programs:
// every byte of each record where its address puts it, the rest of a word
// given in part erased, a word no record gives left out.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/qeldbgsup_disasm.h"
#include "ide/editor/qeldasm_input.h"
#include "ide/editor/qeldasm_listing.h"
#include "ide/editor/qeldasm_pic14.h"
#include "ide/editor/qeldasm_pic24.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/hexbytes.h"

namespace {

std::vector<uint16_t> Words(fuzzsupport::TInput& in) {
    std::vector<uint16_t> words;
    while (!in.Empty()) words.push_back(in.U16());
    return words;
}

using fuzzsupport::Expect;
using fuzzsupport::THexBytes;

// The cores' facts, as the data sheets give them (never the product's
// constants): the erased word of a 12-bit and a 14-bit core, and the words
// icd judges for their width (program memory and ID locations: a 14-bit
// core's words below 0x2004, a 12-bit core's below its configuration word
// 0xFFF).
constexpr uint16_t kErased12 = 0x0FFF, kErased14 = 0x3FFF;
constexpr uint64_t kJudged12 = 0x0FFF, kJudged14 = 0x2004;
// What the listings hold: 0x4000 words of a 12- or 14-bit image or of a
// 24-bit one, a PIC18's program memory up to its ID locations at 0x200000;
// a word no record gives reads 0xFFFF (0xFFFFFF on a 24-bit core).
constexpr uint32_t kImageWords = 0x4000, kPic18Bytes = 0x200000;

// The file as this target reads it: its records, every byte where the
// last record giving it puts it, and whether the reader may refuse it (a
// damaged record, or a switch code comment with a bad value).
struct TExpected {
    std::optional<std::vector<fuzzsupport::THexRecord>> records;
    std::optional<THexBytes> bytes;
    bool badComment = false;
    bool Damaged() const { return !records || badComment; }
};

TExpected Expected(std::span<const uint8_t> rest) {
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    TExpected e;
    e.records = fuzzsupport::HexRecords(text, &e.badComment);
    e.bytes = fuzzsupport::HexBytes(text);
    return e;
}

// A record of a sound file gives a judged word's upper byte a bit beyond
// the core's (any record: a later one giving the byte again does not
// clear it), which icd refuses.
bool HoldsWideWord(const TExpected& e, uint16_t erased, uint64_t judged) {
    for (const auto& r : *e.records)
        for (size_t i = 0; i < r.data.size(); ++i) {
            const uint64_t at = r.address + i;
            if (at % 2 == 1 && at / 2 < judged && (r.data[i] & ~(erased >> 8) & 0xFF) != 0)
                return true;
        }
    return false;
}

// A 24-bit word's fourth byte (file address % 4 == 3) set by any record.
bool HoldsFourthByte(const TExpected& e) {
    for (const auto& r : *e.records)
        for (size_t i = 0; i < r.data.size(); ++i)
            if ((r.address + i) % 4 == 3 && r.data[i] != 0) return true;
    return false;
}

// Word number of a part with two file bytes a word, as icd programs it, or
// none when no record gives a byte of it.
std::optional<uint16_t> Word16(const THexBytes& bytes, uint64_t number, uint16_t erased) {
    const auto low = bytes.find(2 * number), high = bytes.find(2 * number + 1);
    if (low == bytes.end() && high == bytes.end()) return std::nullopt;
    return static_cast<uint16_t>((low != bytes.end() ? low->second : erased & 0xFF) |
                                 (high != bytes.end() ? high->second : erased >> 8) << 8);
}

void CheckWordImage(const std::vector<uint16_t>& image, const THexBytes& bytes, uint16_t erased) {
    Expect(image.size() == kImageWords);
    for (uint32_t w = 0; w < image.size(); ++w)
        Expect(image[w] == Word16(bytes, w, erased).value_or(0xFFFF));
}

void CheckPic18(const qeldasm::TPic18Image& image, const THexBytes& bytes) {
    uint32_t end = 0;
    for (auto b = bytes.begin(); b != bytes.end() && b->first < kPic18Bytes; ++b)
        end = static_cast<uint32_t>(b->first / 2 * 2 + 2);
    Expect(image.endAddress == end && image.words.size() == end / 2 + 1);
    for (uint32_t w = 0; w < image.words.size(); ++w)
        Expect(image.words[w] == Word16(bytes, w, 0xFFFF).value_or(0xFFFF));
}

// Each word of a 24-bit part at the file address four times its number,
// its three data bytes low first; a byte no record gives erased, a word
// none gives 0xFFFFFF. A byte past 4 GiB lies in no word of the image.
void Check24Bit(const std::vector<uint32_t>& image, const THexBytes& bytes) {
    Expect(image.size() == kImageWords);
    for (uint32_t i = 0; i < image.size(); ++i) {
        uint32_t word = 0;
        bool given = false;
        for (uint32_t k = 0; k < 3; ++k) {
            const auto b = bytes.find(4 * uint64_t{i} + k);
            given = given || b != bytes.end();
            word |= uint32_t{b != bytes.end() ? b->second : uint8_t{0xFF}} << (8 * k);
        }
        Expect(image[i] == (given ? word : 0xFFFFFF));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::TInput in(data, size);
    const uint8_t mode = in.Byte();
    const int numberFormat = (mode >> 3) % 3, labelFormat = (mode >> 5) % 3;
    switch (mode % 6) {
        case 0: {
            // The debugger's disassembler, word by word.
            qeldbgsup::TDbgDisassembler dbg;
            std::string text;
            uint32_t address = 0;
            std::vector<uint16_t> words = Words(in);
            for (size_t i = 0; i < words.size(); ++i, ++address) {
                for (char family : {'H', 'M', 'X'})
                    dbg.DisassembleInstruction(family, address, words[i], text);
                qeldbgsup::DisassemblePic14(words[i]);
                qeldbgsup::DecodePic18Single(words[i], address);
                if (i + 1 < words.size()) qeldbgsup::DecodePic18Pair(words[i], words[i + 1]);
            }
            break;
        }
        case 1: {
            // 24-bit words as the listing walks them.
            uint32_t pending = 0, pc = 0;
            while (!in.Empty()) {
                uint32_t word = in.U16() | static_cast<uint32_t>(in.Byte()) << 16;
                qeldasm::Decode24BitWord(pc, word, pending);
                qeldasm::Decode24BitText(pc, word);
                pc += 2;
            }
            break;
        }
        case 2: {
            // A 12-bit or 14-bit image, listed with every number and label format.
            std::vector<uint16_t> image = Words(in);
            if (image.size() > kImageWords) image.resize(kImageWords);
            for (size_t a = 0; a < image.size(); ++a) {
                qeldasm::DecodePic12Word(image[a], static_cast<uint32_t>(a), image, numberFormat,
                                         labelFormat);
                qeldasm::DecodePic14Word(image[a], static_cast<uint32_t>(a), image, numberFormat,
                                         labelFormat);
            }
            image.resize(kImageWords, 0xFFFF);
            qeldasm::ListWordImage(image, (mode & 0x40) != 0, numberFormat, labelFormat);
            break;
        }
        case 3: {
            auto file = fuzzsupport::WriteFile("in.hex", in.Rest());
            const TExpected expected = Expected(in.Rest());
            const bool is14Bit = (mode & 0x40) != 0;
            const uint16_t erased = is14Bit ? kErased14 : kErased12;
            // The dialog's own choice of core, as its 14-bit box makes it.
            const uint16_t chosen = is14Bit ? qeldasm::kErased14Bit : qeldasm::kErased12Bit;
            const bool wide = !expected.Damaged() &&
                              HoldsWideWord(expected, erased, is14Bit ? kJudged14 : kJudged12);
            std::vector<uint16_t> image;
            try {
                image = qeldasm::ReadWordImageHex(file, chosen);
            } catch (const qeldasm::EDasmInputError&) {
                // Refused: damaged, or a word icd refuses for its width.
                Expect(expected.Damaged() || wide);
                break;
            }
            // Read: sound, and no word icd refuses.
            Expect(!expected.Damaged() && !wide);
            CheckWordImage(image, *expected.bytes, erased);
            qeldasm::ListWordImage(image, is14Bit, numberFormat, labelFormat);
            break;
        }
        case 4: {
            auto file = fuzzsupport::WriteFile("in.hex", in.Rest());
            const TExpected expected = Expected(in.Rest());
            // A PIC18's file is refused only when damaged.
            try {
                const qeldasm::TPic18Image image = qeldasm::ReadPic18Hex(file);
                Expect(!expected.Damaged());
                CheckPic18(image, *expected.bytes);
                qeldasm::ListPic18(image);
            } catch (const qeldasm::EDasmInputError&) {
                Expect(expected.Damaged());
            }
            // A 24-bit part's also when a record sets a word's fourth byte.
            const bool fourth = !expected.Damaged() && HoldsFourthByte(expected);
            try {
                const std::vector<uint32_t> image = qeldasm::Read24BitHex(file);
                Expect(!expected.Damaged() && !fourth);
                Check24Bit(image, *expected.bytes);
                qeldasm::List24Bit(image);
            } catch (const qeldasm::EDasmInputError&) {
                Expect(expected.Damaged() || fourth);
            }
            break;
        }
        case 5: {
            auto file = fuzzsupport::WriteFile("in.bin", in.Rest());
            qeldasm::ListWordImage(qeldasm::ReadWordImageBinary(file), (mode & 0x40) != 0,
                                   numberFormat, labelFormat);
            break;
        }
    }
    return 0;
}
