// The disassemblers: the debugger's (14-bit and PIC18 words, one at a time
// and in order), the hex disassembler's decoders for the 12-bit, 14-bit and
// 24-bit cores with their listings, and its readers of HEX and binary
// program files. The first byte picks what the rest is.
#include <vector>

#include "common/qeldbgsup_disasm.h"
#include "ide/editor/qeldasm_input.h"
#include "ide/editor/qeldasm_listing.h"
#include "ide/editor/qeldasm_pic14.h"
#include "ide/editor/qeldasm_pic24.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

std::vector<uint16_t> Words(fuzzsupport::TInput& in) {
    std::vector<uint16_t> words;
    while (!in.Empty()) words.push_back(in.U16());
    return words;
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
            try {
                qeldasm::ListWordImage(qeldasm::ReadWordImageHex(file), (mode & 0x40) != 0,
                                       numberFormat, labelFormat);
            } catch (const qeldasm::EDasmInputError&) {
            }
            break;
        }
        case 4: {
            auto file = fuzzsupport::WriteFile("in.hex", in.Rest());
            try {
                qeldasm::ListPic18(qeldasm::ReadPic18Hex(file));
            } catch (const qeldasm::EDasmInputError&) {
            }
            try {
                qeldasm::List24Bit(qeldasm::Read24BitHex(file));
            } catch (const qeldasm::EDasmInputError&) {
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
