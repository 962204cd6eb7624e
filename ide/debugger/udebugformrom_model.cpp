#include "ide/debugger/udebugformrom_model.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "ide/debugger/udebugwindowlinks.h"
#include "ide/debugger/uwatchproxy.h"

namespace debugger {

namespace {

using pc_chipr::TDeviceFamily;

constexpr uint32_t kEndOfImage = 0x40000;  // bytes

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

TDebugFormROMModel::TDebugFormROMModel() : image_(kWords, 0), validMap_(kWords / 8, 0) {}

void TDebugFormROMModel::LoadHexFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open " + fileName);
    // Into copies: a damaged file leaves the last good image in place.
    std::vector<uint16_t> image = image_;
    std::vector<uint8_t> valid(validMap_.size(), 0);
    uint32_t highest = 0, base = 0;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] != ':') continue;
        const auto bad = [&] {
            return std::runtime_error("Bad record in " + fileName + " at line " +
                                      std::to_string(lineNo));
        };
        // The byte at position i of the record (after the colon).
        const auto byteAt = [&](size_t i) {
            const size_t p = 1 + 2 * i;
            if (p + 1 >= line.size()) throw bad();
            const int hi = HexDigit(line[p]), lo = HexDigit(line[p + 1]);
            if (hi < 0 || lo < 0) throw bad();
            return static_cast<uint32_t>(hi * 16 + lo);
        };
        const uint32_t length = byteAt(0);
        const uint32_t address = byteAt(1) << 8 | byteAt(2);
        const uint32_t type = byteAt(3);
        std::vector<uint32_t> data(length);
        for (uint32_t i = 0; i < length; ++i) data[i] = byteAt(4 + i);
        switch (type) {
            case 0:
                for (uint32_t i = 0; i < length; ++i) {
                    const uint32_t a = base + address + i;
                    if (a >= kEndOfImage) continue;
                    uint16_t& w = image[a / 2];
                    w = (a & 1) == 0 ? static_cast<uint16_t>(data[i])
                                     : static_cast<uint16_t>((w & 0xFF) | data[i] << 8);
                    valid[a / 16] = static_cast<uint8_t>(valid[a / 16] | 1u << (a / 2 % 8));
                    highest = std::max(highest, a);
                }
                break;
            case 2:  // extended segment address: the value times 16
                if (length >= 2) base = (data[0] << 8 | data[1]) << 4;
                break;
            case 4:  // extended linear address: the upper 16 bits
                if (length >= 2) base = (data[0] << 8 | data[1]) << 16;
                break;
            default:  // end of file, start addresses: nothing to store
                break;
        }
    }
    if (in.bad()) throw std::runtime_error("Cannot read " + fileName);
    image_ = std::move(image);
    validMap_ = std::move(valid);
    rowLimit_ = static_cast<int32_t>(highest / 2 + 1);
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
    const uint16_t word = Word(row);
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
