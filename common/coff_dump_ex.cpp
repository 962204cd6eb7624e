#include "common/coff_dump_ex.h"

#include "common/qeldbgsup_disasm.h"

namespace coff {

namespace {

// The driver's listing shows a lone 0xFFFF like every other lone second word.
std::string DriverText(qeldbgsup::TDbgDisassembler& disasm, char family, uint32_t address,
                       uint16_t word) {
    std::string text;
    disasm.DisassembleInstruction(family, address, word, text);
    if (text == "NOP(FFFF)") text = "???";
    return text;
}

}  // namespace

void TCoff2::DumpListing(std::ostream& out, uint32_t address, uint32_t size,
                         std::span<const uint16_t> data) {
    if (!deviceFound_) return;
    const auto family = device_.Family();
    const bool pic18 = family == pc_chipr::TDeviceFamily::Pic18;
    if (!pic18 && family != pc_chipr::TDeviceFamily::Pic14Bit) return;
    // A decoder of its own per section, so a first word left over at the end
    // of one section never joins a word of the next.
    qeldbgsup::TDbgDisassembler disasm;
    // The size comes from the file: never read past the data that was there.
    const uint64_t limit = std::min<uint64_t>(size, uint64_t(data.size()) * 2);
    const auto wordAt = [&data](uint64_t v) { return data[v / 2]; };
    uint64_t v = 0;
    uint64_t p = address;
    if (!pic18) {
        out << "vadr[padr]:  "
            << "mem "
            << "   "
            << "opcode"
            << "\n";
        for (; v < limit; v += 2, ++p) {
            const uint16_t w = wordAt(v);
            out << Hex(uint32_t(v), 4) << "[" << Hex(uint32_t(p), 4) << "]:  " << Hex(w, 4) << "   "
                << DriverText(disasm, 'M', uint32_t(p), w) << "\n";
        }
        return;
    }
    out << "vadr[padr]:  "
        << "mem      "
        << "   "
        << "opcode"
        << "\n";
    for (; v < limit; v += 2, p += 2) {
        const uint16_t w1 = wordAt(v);
        std::string line =
            Hex(uint32_t(v), 4) + "[" + Hex(uint32_t(p), 4) + "]:  " + Hex(w1, 4) + " ";
        // Relative branches count from the word address of the instruction.
        std::string text = DriverText(disasm, 'H', uint32_t(p / 2), w1);
        if (text.empty() && v + 2 < limit) {
            v += 2;
            p += 2;
            const uint16_t w2 = wordAt(v);
            line += Hex(w2, 4) + " ";
            text = DriverText(disasm, 'H', uint32_t(p / 2), w2);
        } else {
            line += std::string("    ") + " ";
        }
        out << line << "  " << text << "\n";
    }
}

}  // namespace coff
