// icd's judgement of a download file before it connects, against the
// driver's load of the same file: the first input byte picks the part
// (PIC16F877A, PIC10F200, PIC18F452, DSPIC30F2010) that a hex file is judged
// for and loaded into, the second the kind (0, 4, 8, ... : Intel HEX; odd:
// COFF, loaded into the part it names; 2, 6, ... : a sound Intel HEX file
// this target makes of the rest, as compilers write one); the rest is the
// file. A HEX file is held against this target's own reading of it with
// the part's data sheet facts: a damaged one, or one holding a word icd
// refuses, both refuse; a sound one (data in the part's program memory
// alone, or a made one: a program with the part's ID locations, every
// configuration word and its whole data EEPROM beside it) both take. What the driver
// refuses icd refuses, and a file icd passes is loaded whole, every byte
// it holds in a memory of the part where that memory's image keeps it,
// holds a program and becomes a program image of whole words, each in one
// block, no block or packet running from one memory into the next. The
// bytes are held against a reading of the file of this target's own, not
// the HEX reader icd and the driver share: every byte of each record where
// its address puts it, every other byte of the program image erased. The
// part's configuration reads erased, as a blank chip's.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/coff_dump.h"
#include "common/partmemory.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "icd/targetloadsup.h"
#include "icddriver/chips/chip_dspic.h"
#include "icddriver/chips/chip_pic16.h"
#include "icddriver/chips/chip_pic18.h"
#include "icddriver/link/fileloaders.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/hexbytes.h"
#include "tests/support/hexrecord.h"

namespace {

using fuzzsupport::Expect;
using icdchips::TFPIC;
using pc_chipr::TDeviceFamily;

constexpr const char* kParts[] = {"PIC16F877A", "PIC10F200", "PIC18F452", "DSPIC30F2010"};

// Each part's facts as its data sheet gives them, in file addresses (two
// bytes a word; four a 24-bit word, the fourth unused): where its program
// memory lies (a PIC10F200's last word, its oscillator calibration, left
// out; a dsPIC30F2010's 4K words), where icd judges the words' width
// (program memory and ID locations) and the bits of those words.
struct TPartFacts {
    uint64_t programEnd;
    uint64_t judgedEnd;
    int wordBits;
};
constexpr TPartFacts kFacts[] = {
    {0x4000, 0x4008, 14},  // 8K words, IDs at 0x2000
    {0x01FE, 0x0208, 12},  // 256 words, IDs at 0x100
    {0x8000, 0, 16},       // 32 KB
    {0x4000, 0, 24},       // 4K words
};

// How a HEX file reads by this target's own reading, against a part:
// damaged (a record, or a switch code comment's value), or holding a word
// icd refuses (a judged word's upper byte with bits beyond the part's, a
// 24-bit word's fourth byte set, in any record), or sound: data only
// inside the part's program memory and some there.
enum class TVerdict { Bad, Sound, Open };

TVerdict Judge(std::span<const uint8_t> text, const TPartFacts& facts) {
    bool badComment = false;
    const auto records = fuzzsupport::HexRecords(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &badComment);
    if (!records || badComment) return TVerdict::Bad;
    bool inside = !records->empty(), data = false;
    for (const auto& r : *records) {
        inside = inside && r.address + r.data.size() <= facts.programEnd;
        for (size_t i = 0; i < r.data.size(); ++i) {
            const uint64_t at = r.address + i;
            const uint8_t b = r.data[i];
            if (facts.wordBits == 24) {
                if (at % 4 == 3 && b != 0) return TVerdict::Bad;
                data = data || at % 4 != 3;
            } else {
                if (facts.wordBits < 16 && at % 2 == 1 && at < facts.judgedEnd &&
                    (b >> (facts.wordBits - 8)) != 0)
                    return TVerdict::Bad;
                data = true;
            }
        }
    }
    return inside && data ? TVerdict::Sound : TVerdict::Open;
}

// Where compilers put each memory of a part in a HEX file, from its data
// sheet, kept apart from the tables icd and the driver place records by:
// the program (file bytes a word, the bits a word holds, at most how many
// words are made), the ID locations, the configuration words and the data
// EEPROM (its words, the bits a word holds and the file bytes it takes).
struct TMadeFacts {
    uint32_t wordBytes;
    uint32_t wordMask;
    uint32_t idAt, idWords;
    uint32_t configAt, configWords, configMask;
    uint32_t eepromAt, eepromWords, eepromMask, eepromWordBytes;
};
constexpr TMadeFacts kMade[] = {
    // 14-bit words; IDs 0x2000, configuration 0x2007, 256 EEPROM bytes at
    // 0x2100, a word each.
    {2, 0x3FFF, 0x4000, 4, 0x400E, 1, 0x3FFF, 0x4200, 256, 0xFF, 2},
    // 12-bit words; IDs after the 256 program words, the configuration word
    // where the file keeps it (0xFFF); no EEPROM.
    {2, 0x0FFF, 0x0200, 4, 0x1FFE, 1, 0x0FFF, 0, 0, 0, 0},
    // Bytes in 16-bit words; IDs 0x200000, CONFIG1L to CONFIG7H, 256 EEPROM
    // bytes at 0xF00000.
    {2, 0xFFFF, 0x200000, 4, 0x300000, 7, 0xFFFF, 0xF00000, 256, 0xFF, 1},
    // 24-bit words in four file bytes; seven 16-bit configuration registers
    // at 0xF80000; the 1 KB EEPROM at 0x7FFC00, 16-bit words.
    {4, 0xFFFFFF, 0, 0, 0x1F00000, 7, 0xFFFF, 0xFFF800, 512, 0xFFFF, 4},
};

// The records of bytes from a file address, 16 bytes each, with an
// extended linear address record wherever the upper address changes.
void PutRecords(std::string& text, uint32_t& upper, uint32_t address,
                const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); i += 16) {
        const auto at = static_cast<uint32_t>(address + i);
        if (at >> 16 != upper) {
            upper = at >> 16;
            text += qeltest::HexRecord(
                4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
        }
        const size_t n = std::min<size_t>(16, bytes.size() - i);
        text += qeltest::HexRecord(0, static_cast<uint16_t>(at),
                                   std::vector<uint8_t>(bytes.begin() + static_cast<long>(i),
                                                        bytes.begin() + static_cast<long>(i + n)));
    }
}

// A sound HEX file for the part as compilers write one, made of input: its
// first byte says which of the ID locations, the configuration words and
// the data EEPROM it holds beside a program of 1 to 64 words from address
// 0 (as many as the second byte says); the rest gives the values, taken
// in turn (zeros when there is none), each word cut to the bits it holds.
std::string MakeSoundFile(const TMadeFacts& f, std::span<const uint8_t> input) {
    const uint8_t areas = input.empty() ? 0 : input[0];
    const size_t words = 1 + (input.size() > 1 ? input[1] % 64 : 0);
    const auto values = input.size() > 2 ? input.subspan(2) : std::span<const uint8_t>();
    size_t next = 0;
    const auto value = [&]() -> uint32_t {
        uint32_t v = 0;
        for (int i = 0; i < 3; ++i)
            v = v << 8 | (values.empty() ? 0 : values[next++ % values.size()]);
        return v;
    };
    // A word's file bytes, low byte first; a 24-bit word's fourth is 0.
    const auto put = [&](std::vector<uint8_t>& bytes, uint32_t word, uint32_t fileBytes) {
        for (uint32_t i = 0; i < fileBytes; ++i)
            bytes.push_back(static_cast<uint8_t>(word >> 8 * i));
    };
    std::string text;
    uint32_t upper = 0;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < words; ++i) put(bytes, value() & f.wordMask, f.wordBytes);
    PutRecords(text, upper, 0, bytes);
    if ((areas & 1) && f.idWords != 0) {
        bytes.clear();
        for (uint32_t i = 0; i < f.idWords; ++i) put(bytes, value() & f.wordMask, 2);
        PutRecords(text, upper, f.idAt, bytes);
    }
    if (areas & 2) {
        bytes.clear();
        for (uint32_t i = 0; i < f.configWords; ++i)
            put(bytes, value() & f.configMask, f.wordBytes);
        PutRecords(text, upper, f.configAt, bytes);
    }
    if ((areas & 4) && f.eepromWords != 0) {
        bytes.clear();
        for (uint32_t i = 0; i < f.eepromWords; ++i)
            put(bytes, value() & f.eepromMask, f.eepromWordBytes);
        PutRecords(text, upper, f.eepromAt, bytes);
    }
    return text + qeltest::HexRecord(1, 0, {});
}

struct TSetup {
    TSetup() {
        fuzzsupport::Scratch();
        fuzzsupport::InstallQuietUi();
        pc_dirs::ResetForTest(std::string(QEL_TEST_BASE) + "/ide/qel");
        pc_chipr::SetDeviceDb(std::string(QEL_TEST_BASE) + "/utils/devices.dat");
        fileloaders::RegisterFileLoaders();
    }
};

// A chip model whose memories read erased, with no ICD to ask.
template <class TModel>
struct TBlank final : TModel {
    void ReadRomBlock(uint32_t address, uint32_t count, hexfile::memdata& block) override {
        block.Address = address;
        block.Data.assign(count, 0xFF);
    }
};

std::unique_ptr<TFPIC> Chip(const pc_chipr::TDeviceRecord& rec) {
    std::unique_ptr<TFPIC> chip;
    switch (rec.Family()) {
        case TDeviceFamily::Pic18:
            chip = std::make_unique<TBlank<icdchips::TFPIC18>>();
            break;
        case TDeviceFamily::Pic24Bit:
            chip = std::make_unique<TBlank<icdchips::Tfdspic>>();
            chip->DsPicAddressing = true;
            break;
        default:
            chip = std::make_unique<TBlank<icdchips::TFPIC16>>();
            break;
    }
    chip->SetDeviceRecord(rec);
    return chip;
}

// Bytes by their file address; a later one replaces an earlier one.
using TBytes = std::map<uint64_t, uint8_t>;

void Put(TBytes& bytes, uint64_t address, const std::vector<uint8_t>& data) {
    for (size_t i = 0; i < data.size(); ++i) bytes[address + i] = data[i];
}

// A 24-bit part's image keeps three bytes of each four-byte word.
void PutWords(TBytes& bytes, uint64_t address, const std::vector<uint8_t>& data) {
    for (size_t k = 0; k < data.size(); ++k) bytes[address + k / 3 * 4 + k % 3] = data[k];
}

// What each memory's image of the loaded chip holds, by file address.
struct TImages {
    TBytes program;  // program memory and ID locations (a 24-bit part's EEPROM too)
    TBytes config;
    TBytes eeprom;
};

TImages ImagesOf(const TFPIC& chip, const pc_chipr::TDeviceRecord& rec) {
    TImages images;
    const bool words = chip.DsPicAddressing;
    for (const auto& b : chip.ProgramImage)
        (words ? PutWords : Put)(images.program, uint32_t(b.Address), b.Data);
    const auto& config = chip.ConfigBlock;
    switch (rec.Family()) {
        case TDeviceFamily::Pic12Bit:
            // The configuration word stands at 0x1FFE in the file, wherever
            // the part has it.
            Put(images.config, 0x1FFE, config.Data);
            break;
        case TDeviceFamily::Pic18:
            Put(images.config, 0x300000, config.Data);
            for (const auto& b : chip.EepromImage)
                Put(images.eeprom, 0xF00000 + uint64_t(b.Address), b.Data);
            break;
        case TDeviceFamily::Pic24Bit:
            PutWords(images.config, uint64_t(config.Address), config.Data);
            break;
        default:
            Put(images.config, uint64_t(config.Address), config.Data);
            // Two file bytes an EEPROM byte, the high one unused.
            for (const auto& b : chip.EepromImage)
                for (size_t i = 0; i < b.Data.size(); ++i)
                    images.eeprom[0x4200 + 2 * (uint64_t(b.Address) + i)] = b.Data[i];
            break;
    }
    return images;
}

// The bytes the file holds: a hex file's data records as this target reads
// them, a COFF file's code sections.
bool FileBytes(const std::string& file, bool coff, std::span<const uint8_t> text, TBytes& bytes) {
    if (!coff) {
        const auto read = fuzzsupport::HexBytes(
            std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
        if (read) bytes = *read;
        return read.has_value();
    }
    try {
        coff::TCoff reader;
        reader.LoadFromFile(file);
        for (const auto& b : coff::CodeBlocks(reader)) Put(bytes, b.Address, b.Data);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Every byte of the program image the file does not give is the erased
// word's: its low byte 0xFF, its high byte the core's bits alone (a 14-bit
// part's word completed with 0x3F, never 0x00 nor 0xFF); any other part's
// byte 0xFF.
void ExpectErasedElsewhere(const TBytes& file, const TImages& images,
                           const pc_chipr::TDeviceRecord& rec) {
    const auto family = rec.Family();
    const uint8_t high = family == TDeviceFamily::Pic12Bit   ? 0x0F
                         : family == TDeviceFamily::Pic14Bit ? 0x3F
                                                             : 0xFF;
    const bool words = family == TDeviceFamily::Pic12Bit || family == TDeviceFamily::Pic14Bit;
    for (const auto& [address, value] : images.program) {
        if (file.contains(address)) continue;
        const uint8_t erased = words && address % 2 == 1 ? high : 0xFF;
        if (value != erased)
            std::fprintf(stderr, "0x%llX holds 0x%02X, which no record gives\n",
                         static_cast<unsigned long long>(address), value);
        Expect(value == erased);
    }
}

// Every byte of the file in a memory of the part is where that memory's
// image keeps it; bytes the part has no room for (the fourth of a 24-bit
// word, the high one of a 14-bit part's EEPROM byte) excepted.
void ExpectWhole(const TBytes& file, const TImages& images, const pc_chipr::TDeviceRecord& rec) {
    const bool words = rec.Family() == TDeviceFamily::Pic24Bit;
    for (const auto& [address, value] : file) {
        if (address > UINT32_MAX) continue;
        const auto at = static_cast<uint32_t>(address);
        if (words && at % 4 == 3) continue;
        std::string memory;
        for (const auto& m : partmemory::HexMemories(rec))
            if (at >= m.From && at < m.To) memory = m.Name;
        const TBytes* image = nullptr;
        if (memory == "program memory" || memory == "ID locations") {
            image = &images.program;
        } else if (memory == "configuration") {
            image = &images.config;
        } else if (memory == "data EEPROM") {
            if (words) {
                image = &images.program;
            } else {
                if (rec.Family() != TDeviceFamily::Pic18 && at % 2 == 1) continue;
                image = &images.eeprom;
            }
        } else {
            continue;  // beyond the part, where the chip models drop it
        }
        const auto kept = image->find(address);
        Expect(kept != image->end() && kept->second == value);
    }
}

// A download icd passes has a program: a byte of the file in the part's
// program memory that is program data (a 24-bit word's fourth byte is
// not).
bool HoldsProgram(const TBytes& file, const pc_chipr::TDeviceRecord& rec) {
    const bool words = rec.Family() == TDeviceFamily::Pic24Bit;
    for (const auto& m : partmemory::HexMemories(rec)) {
        if (m.Name != "program memory") continue;
        for (auto at = file.lower_bound(m.From); at != file.end() && at->first < m.To; ++at)
            if (!words || at->first % 4 != 3) return true;
    }
    return false;
}

// The program image is written in whole words, one write a word: its blocks
// share no word, and on a part whose writes the model does not widen (all
// but a PIC18's, which its packets widen with erased bytes) each is whole
// words (a 24-bit part's three bytes at four file addresses).
void ExpectWholeWords(const TFPIC& chip, const pc_chipr::TDeviceRecord& rec) {
    const bool words = chip.DsPicAddressing;
    const bool widened = rec.Family() == TDeviceFamily::Pic18;
    std::map<uint64_t, size_t> writer;  // word number -> block
    for (size_t i = 0; i < chip.ProgramImage.size(); ++i) {
        const auto& b = chip.ProgramImage[i];
        const auto at = uint64_t(uint32_t(b.Address));
        const uint64_t first = words ? at / 4 : at / 2;
        const uint64_t count = words ? (b.Data.size() + 2) / 3 : (at % 2 + b.Data.size() + 1) / 2;
        if (!widened) {
            Expect(words ? at % 4 == 0 && b.Data.size() % 3 == 0
                         : at % 2 == 0 && b.Data.size() % 2 == 0);
        }
        for (uint64_t w = first; w < first + count; ++w) Expect(writer.emplace(w, i).second);
    }
}

// No block of the program image, and no packet the driver cuts it into,
// runs from one memory of the part into the next: the ICD writes each
// memory by its own rules.
void ExpectWithinMemories(TFPIC& chip, const pc_chipr::TDeviceRecord& rec) {
    const auto bounds = partmemory::Boundaries(rec);
    const bool words = chip.DsPicAddressing;
    const auto check = [&] {
        for (const auto& b : chip.ProgramImage) {
            const auto from = uint64_t(uint32_t(b.Address));
            const uint64_t to = from + (words ? (b.Data.size() + 2) / 3 * 4 : b.Data.size());
            for (const uint32_t at : bounds) Expect(!(from < at && at < to));
        }
    };
    check();
    chip.SplitBlocks(60);
    check();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TSetup setup;
    if (size < 2) return 0;
    const bool coff = data[1] % 2 == 1;
    const bool made = data[1] % 4 == 2;
    const std::string madeText =
        made ? MakeSoundFile(kMade[data[0] % 4], std::span(data + 2, size - 2)) : std::string();
    const std::span<const uint8_t> text =
        made ? std::span(reinterpret_cast<const uint8_t*>(madeText.data()), madeText.size())
             : std::span(data + 2, size - 2);
    const auto file = fuzzsupport::WriteFile(coff ? "in.cof" : "in.hex", text).string();
    // A COFF file is programmed only into the part it names.
    std::string part = kParts[data[0] % 4];
    if (coff) {
        try {
            coff::TCoff reader;
            reader.LoadFromFile(file);
            if (reader.DeviceFound()) part = reader.PartName();
        } catch (const std::exception&) {
        }
    }
    pc_chipr::TDeviceRecord rec;
    if (!pc_chipr::FindDevice(part, rec)) return 0;
    const auto family = rec.Family();
    if (family != TDeviceFamily::Pic12Bit && family != TDeviceFamily::Pic14Bit &&
        family != TDeviceFamily::Pic18 && family != TDeviceFamily::Pic24Bit)
        return 0;

    const bool icdPasses = icd::CheckProgramFile(file) && icd::CheckFileForPart(file, part, false);
    auto chip = Chip(rec);
    std::string error;
    try {
        auto loader = fileloaders::FileLoaderRegistry().LoaderFor(file);
        Expect(loader != nullptr);
        chip->LoadFile(loader.get(), error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // A HEX file for a part of ours: a bad one both refuse, a sound one
    // both take.
    if (made) {
        if (!error.empty()) std::fprintf(stderr, "the driver refuses: %s\n", error.c_str());
        Expect(icdPasses && error.empty());
    } else if (!coff && part == kParts[data[0] % 4]) {
        switch (Judge(text, kFacts[data[0] % 4])) {
            case TVerdict::Bad:
                Expect(!icdPasses && !error.empty());
                break;
            case TVerdict::Sound:
                if (!error.empty()) std::fprintf(stderr, "the driver refuses: %s\n", error.c_str());
                Expect(icdPasses && error.empty());
                break;
            case TVerdict::Open:
                break;
        }
    }
    // What the driver refuses, icd refuses before connecting (icd refuses
    // more: a download to run needs a program, where the driver loads a
    // configuration alone).
    if (!error.empty()) {
        if (icdPasses) std::fprintf(stderr, "the driver refuses: %s\n", error.c_str());
        Expect(!icdPasses);
        return 0;
    }
    if (!icdPasses) return 0;
    // What icd passes, the driver loads whole, a program in whole words.
    TBytes bytes;
    Expect(FileBytes(file, coff, text, bytes));
    const TImages images = ImagesOf(*chip, rec);
    ExpectWhole(bytes, images, rec);
    ExpectErasedElsewhere(bytes, images, rec);
    Expect(HoldsProgram(bytes, rec));
    ExpectWholeWords(*chip, rec);
    ExpectWithinMemories(*chip, rec);
    return 0;
}
