// The disassemblers: the debugger's (14-bit and PIC18 words, one at a time
// and in order), the hex disassembler's decoders for the 12-bit, 14-bit and
// 24-bit cores with their listings, and its readers of HEX and binary
// program files. The first byte picks what the rest is. A HEX file's words
// are those icd programs, held against this target's own reading of the
// file: every byte of each record where its address puts it, the rest of a
// word given in part erased, a word no record gives left out, and no
// program word with bits beyond its core's, which icd refuses; a file read
// one way is read the other way too.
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

// The file's bytes, or nothing when it is damaged; a file with a comment
// the reader takes a value from may be refused for that value alone.
struct TExpected {
    std::optional<THexBytes> bytes;
    bool mayRefuse = false;
};

TExpected Expected(std::span<const uint8_t> rest) {
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    return {fuzzsupport::HexBytes(text), text.find("SWITCH_CODE_") != std::string_view::npos};
}

// What a reader that refused the file may say: the file was damaged.
void ExpectRefused(const TExpected& e) { Expect(!e.bytes || e.mayRefuse); }

// Word number of a part with two file bytes a word, as icd programs it, or
// none when no record gives a byte of it.
std::optional<uint16_t> Word16(const THexBytes& bytes, uint64_t number, uint16_t erased) {
    const auto low = bytes.find(2 * number), high = bytes.find(2 * number + 1);
    if (low == bytes.end() && high == bytes.end()) return std::nullopt;
    return static_cast<uint16_t>((low != bytes.end() ? low->second : erased & 0xFF) |
                                 (high != bytes.end() ? high->second : erased >> 8) << 8);
}

void CheckWordImage(const std::vector<uint16_t>& image, const THexBytes& bytes, uint16_t erased) {
    Expect(image.size() == qeldasm::kWordImageWords);
    for (uint32_t w = 0; w < image.size(); ++w)
        Expect(image[w] == Word16(bytes, w, erased).value_or(qeldasm::kErasedWord));
}

void CheckPic18(const qeldasm::TPic18Image& image, const THexBytes& bytes) {
    uint32_t end = 0;
    for (auto b = bytes.begin(); b != bytes.end() && b->first < qeldasm::kPic18MaxBytes; ++b)
        end = static_cast<uint32_t>(b->first / 2 * 2 + 2);
    Expect(image.endAddress == end && image.words.size() == end / 2 + 1);
    for (uint32_t w = 0; w < image.words.size(); ++w)
        Expect(image.words[w] == Word16(bytes, w, 0xFFFF).value_or(qeldasm::kErasedWord));
}

// A 24-bit part's fourth byte of a word is never set in a file read.
void Check24Bit(const std::vector<uint32_t>& image, const THexBytes& bytes) {
    if (!bytes.empty() && bytes.rbegin()->first > UINT32_MAX) return;  // wraps, as blocks do
    for (const auto& [at, value] : bytes) Expect(at % 4 != 3 || value == 0);
    for (uint32_t i = 0; i < image.size(); ++i) {
        uint32_t word = 0;
        bool given = false;
        for (uint32_t k = 0; k < 3; ++k) {
            const auto b = bytes.find(4 * uint64_t{i} + k);
            given = given || b != bytes.end();
            word |= uint32_t{b != bytes.end() ? b->second : uint8_t{0xFF}} << (8 * k);
        }
        Expect(image[i] == (given ? word : qeldasm::kErased24));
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
            if (image.size() > qeldasm::kWordImageWords) image.resize(qeldasm::kWordImageWords);
            for (size_t a = 0; a < image.size(); ++a) {
                qeldasm::DecodePic12Word(image[a], static_cast<uint32_t>(a), image, numberFormat,
                                         labelFormat);
                qeldasm::DecodePic14Word(image[a], static_cast<uint32_t>(a), image, numberFormat,
                                         labelFormat);
            }
            image.resize(qeldasm::kWordImageWords, qeldasm::kErasedWord);
            qeldasm::ListWordImage(image, (mode & 0x40) != 0, numberFormat, labelFormat);
            break;
        }
        case 3: {
            auto file = fuzzsupport::WriteFile("in.hex", in.Rest());
            const TExpected expected = Expected(in.Rest());
            const bool is14Bit = (mode & 0x40) != 0;
            const uint16_t erased = is14Bit ? qeldasm::kErased14Bit : qeldasm::kErased12Bit;
            std::vector<uint16_t> image;
            try {
                image = qeldasm::ReadWordImageHex(file, erased);
            } catch (const qeldasm::EDasmInputError& e) {
                // A word icd refuses is said of a sound file only (a record
                // may give the byte that a later one replaces).
                if (std::string_view(e.what()).find(": bits beyond the ") != std::string::npos)
                    Expect(expected.bytes.has_value());
                else
                    ExpectRefused(expected);
                break;
            }
            Expect(expected.bytes.has_value());
            // A file read holds no program word that icd refuses: a 14-bit
            // core's program memory and ID locations (words below 0x2004),
            // a 12-bit core's words below its configuration word 0xFFF.
            const uint64_t judged = is14Bit ? 0x2004 : 0x0FFF;
            for (const auto& [at, value] : *expected.bytes)
                if (at % 2 == 1 && at / 2 < judged) Expect((value & ~(erased >> 8) & 0xFF) == 0);
            CheckWordImage(image, *expected.bytes, erased);
            qeldasm::ListWordImage(image, is14Bit, numberFormat, labelFormat);
            break;
        }
        case 4: {
            auto file = fuzzsupport::WriteFile("in.hex", in.Rest());
            const TExpected expected = Expected(in.Rest());
            try {
                const qeldasm::TPic18Image image = qeldasm::ReadPic18Hex(file);
                Expect(expected.bytes.has_value());
                CheckPic18(image, *expected.bytes);
                qeldasm::ListPic18(image);
            } catch (const qeldasm::EDasmInputError&) {
                ExpectRefused(expected);
            }
            try {
                const std::vector<uint32_t> image = qeldasm::Read24BitHex(file);
                Expect(expected.bytes.has_value());
                Check24Bit(image, *expected.bytes);
                qeldasm::List24Bit(image);
            } catch (const qeldasm::EDasmInputError&) {
                // Also for a fourth byte set in a record and replaced by a
                // later one, which the reading here no longer sees.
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
