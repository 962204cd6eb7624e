#include "ide/debugger/udebugformrom_model.h"

#include <algorithm>
#include <stdexcept>

#include "common/hexfile.h"
#include "common/partmemory.h"
#include "ide/debugger/udebugwindowlinks.h"
#include "ide/debugger/uwatchproxy.h"

namespace debugger {

namespace {

using pc_chipr::TDeviceFamily;

}  // namespace

TDebugFormROMModel::TDebugFormROMModel() : image_(kWords, 0), validMap_(kWords / 8, 0) {}

void TDebugFormROMModel::LoadHexFile(const std::string& fileName,
                                     const pc_chipr::TDeviceRecord* part) {
    hexfile::THEXLoader loader;
    if (!loader.Open(fileName)) throw std::runtime_error("Cannot open " + fileName);
    // Into copies: a damaged file leaves the last good image in place.
    std::vector<uint16_t> image = image_;
    std::vector<uint8_t> valid(validMap_.size(), 0);
    uint32_t highest = 0;
    try {
        const std::vector<hexfile::memdata> records = loader.ReadDataRecords();
        // icd's own judgement of the words' widths, so no row shows a word
        // that icd refuses to program.
        if (part != nullptr)
            for (const hexfile::memdata& r : records)
                if (const std::string why = partmemory::WideWordRefusal(*part, r.Address, r.Data);
                    !why.empty())
                    throw std::runtime_error(fileName + " " + why);
        // Each word as icd programs it, a byte no record gives erased.
        hexfile::ForEachWord16(records, 0xFFFF, [&](uint32_t w, uint16_t word) {
            if (w >= static_cast<uint32_t>(kWords)) return;
            image[w] = word;
            valid[w / 8] = static_cast<uint8_t>(valid[w / 8] | 1u << (w % 8));
            highest = std::max(highest, w);
        });
    } catch (const hexfile::EHexFormatError& e) {
        throw std::runtime_error("Bad record in " + fileName + ": " + e.what());
    }
    image_ = std::move(image);
    validMap_ = std::move(valid);
    rowLimit_ = static_cast<int32_t>(highest + 1);
}

bool TDebugFormROMModel::Valid(int32_t word) const {
    if (word < 0 || word >= kWords) return false;
    return (validMap_[static_cast<size_t>(word) / 8] >> (word % 8) & 1) != 0;
}

uint16_t TDebugFormROMModel::Word(int32_t word) const {
    return word >= 0 && word < kWords ? image_[static_cast<size_t>(word)] : 0;
}

int32_t TDebugFormROMModel::RowAddress(int32_t row, TDeviceFamily family) {
    return family == TDeviceFamily::Pic18 ? 2 * row : row;
}

std::string TDebugFormROMModel::RowText(int32_t row, TDeviceFamily family) {
    std::string text;
    if (family == TDeviceFamily::Pic14Bit)
        text = qeldbgsup::HexDigits(static_cast<uint32_t>(row), 4) + ":  ";
    else if (family == TDeviceFamily::Pic18)
        text = qeldbgsup::HexDigits(static_cast<uint32_t>(2 * row), 4) + ":  ";
    if (!Valid(row)) return text;
    // A 14-bit core's word holds 14 bits: a high byte no record gave is
    // programmed as their erased bits.
    const auto word =
        static_cast<uint16_t>(family == TDeviceFamily::Pic14Bit ? Word(row) & 0x3FFF : Word(row));
    text += qeldbgsup::HexDigits(word, 4) + "   ";
    std::string ins;
    if (family == TDeviceFamily::Pic14Bit) {
        disassembler_.DisassembleInstruction('M', static_cast<uint32_t>(row), word, ins);
    } else if (family == TDeviceFamily::Pic18) {
        // Rows are painted in any order: each starts without a held word,
        // and a first word is completed by the next at once.
        disassembler_.Pic18().Reset();
        disassembler_.DisassembleInstruction('H', static_cast<uint32_t>(row), word, ins);
        if (ins.empty() && row + 1 < kWords)
            disassembler_.DisassembleInstruction('H', static_cast<uint32_t>(row + 1), Word(row + 1),
                                                 ins);
        disassembler_.Pic18().Reset();
        if (ins == "???") ins.clear();
    }
    return text + ins;
}

TDebugFormROMModel::TRowColours TDebugFormROMModel::RowColours(
    int32_t row, int32_t activeRow, TDeviceFamily family, int32_t pc,
    const IBreakpointList* breaks) const {
    TRowColours c;
    const int32_t address = RowAddress(row, family);
    const bool breakRow = (family == TDeviceFamily::Pic14Bit || family == TDeviceFamily::Pic18) &&
                          breaks != nullptr && breaks->HasBreakpointAt(address);
    c.KeepSelection = row == activeRow;
    c.Font = breakRow ? clRed : clBlack;
    c.Background = address == pc ? clYellow : clWhite;
    return c;
}

int32_t TDebugFormROMModel::TopRowFor(int32_t pc, TDeviceFamily family, int32_t topRow,
                                      int32_t visibleRows) {
    const int32_t p = family == TDeviceFamily::Pic18 ? pc >> 1 : pc;
    if (p < topRow || p - topRow >= visibleRows - 1) return std::max(0, p - visibleRows / 2 + 1);
    return topRow;
}

void TDebugFormROMModel::GotoRowSource(int32_t row, TDbgFormModel& session) {
    TWatchProxy* watch = session.WatchProxy();
    if (watch == nullptr || row < 0) return;
    uint16_t fileNo = 0, line = 0, listLine = 0;
    uint32_t address = static_cast<uint32_t>(RowAddress(row, session.Device.Family()));
    uint8_t exact = 0;
    if (watch->ZUVWATCH_FIND_LINE(3, &fileNo, &line, &listLine, &address, &exact) != 1) return;
    session.GotoSourcePosition(fileNo, line, listLine);
}

}  // namespace debugger
