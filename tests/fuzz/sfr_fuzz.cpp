// sfr.txt as the Peripherals window reads it: the first byte picks a
// section key ("key" then up to 40 bytes), the next bytes the device's
// feature words; the rest is the file. The section's lines go through the
// processor against a RAM image; a value that is no number is the one error
// it may raise.
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ide/debugger/qeldbgsup_sfr.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::TInput in(data, size);
    const auto keyBytes = in.Take(in.Byte() % 41);
    const std::string key(keyBytes.begin(), keyBytes.end());
    std::vector<std::string> features;
    static const char* const kWords[] = {"ADC", "USART", "TMR2", "CCP", "EEPROM", "MSSP", "18F"};
    for (uint8_t mask = in.Byte(), i = 0; i < 7; ++i)
        if (mask & (1u << i)) features.push_back(kWords[i]);
    std::vector<uint8_t> ram(in.U16() % 4097);
    for (size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<uint8_t>(i * 37);

    std::istringstream file(in.RestText());
    const std::vector<std::string> lines = qeldbgsup::ReadSection(file, key);
    // The section ends at an empty line or one that begins with "#".
    for (const std::string& line : lines) fuzzsupport::Expect(!line.empty() && line[0] != '#');
    qeldbgsup::TFileProcessor processor;
    std::vector<std::string> output;
    try {
        processor.Process(ram, features, lines, output);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    // One line a register, two blank lines, one line a group.
    fuzzsupport::Expect(output.size() ==
                        processor.Registers().size() + 2 + processor.Groups().size());
    return 0;
}
