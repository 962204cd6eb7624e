// The peripheral register definitions of sfr.txt and their processor: one
// section of the file, the device's feature words and an image of target RAM
// become the text lines of the Peripherals window: each register with its
// address, bit image and value, then each named group of bits with the
// fields it spans, its value and the name of that value.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qeldbgsup {

struct TRegister {
    uint32_t Value = 0;  // the byte read from RAM
    uint32_t Address = 0;
    uint32_t Mask = 0;  // set bits are implemented bits
    std::string Name;

    // Two hexadecimal digits below 0x100, else three.
    std::string AddressText() const;
};

struct TBits {
    uint32_t Start = 0;  // lowest bit
    uint32_t Width = 1;
    const TRegister* Register = nullptr;  // not owned

    // The field's bits of the register's implemented value, moved down to bit 0.
    uint64_t FieldValue() const;
};

class TBitGroup {
 public:
    std::vector<TBits> Fields;
    // Names by group value; values without a name have none.
    std::map<uint64_t, std::string> ValueNames;
    std::string Name;

    void Clear() { Fields.clear(); }
    void AddField(const TRegister& reg, uint32_t start, uint32_t width);
    void SetValueName(uint64_t n, const std::string& text) { ValueNames[n] = text; }
    // The fields in order, each placed directly above the ones before it.
    uint64_t GroupValue() const;
    // The name of the current value; empty when it has none.
    std::string ValueName() const;
    // "1F.3" for one bit, "1F.4-6" (start and start + width) for wider fields,
    // joined by ",".
    std::string FieldText() const;
};

class TFileProcessor {
 public:
    // Processes the lines of one section against the RAM image (indexed by
    // data address) and the device's feature words, and replaces output by
    // the display lines. A value line whose number is not a decimal number
    // throws std::invalid_argument.
    void Process(std::span<const uint8_t> ram, const std::vector<std::string>& features,
                 const std::vector<std::string>& sectionLines, std::vector<std::string>& output);

    // The register or group of that exact name, appended when absent.
    TRegister& FindRegister(const std::string& name);
    bool HasRegister(const std::string& name) const;
    TBitGroup& FindGroup(const std::string& name);

    const std::vector<std::unique_ptr<TRegister>>& Registers() const { return registers_; }
    const std::vector<std::unique_ptr<TBitGroup>>& Groups() const { return groups_; }

 private:
    std::vector<std::unique_ptr<TRegister>> registers_;
    std::vector<std::unique_ptr<TBitGroup>> groups_;
};

// The lines of the section key in an sfr.txt: those after the first line that
// equals the key, up to an empty line, a line that begins with "#" or the end.
// Lines may end in CR LF. A key never found gives no lines.
std::vector<std::string> ReadSection(std::istream& in, const std::string& key);

}  // namespace qeldbgsup
