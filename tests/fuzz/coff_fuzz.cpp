// The COFF reader the driver uses, with its dump (raw data, the code sections
// disassembled, the symbol and string tables, our extension). The devices a
// file may name are a 14-bit, a PIC18 and a 24-bit part, so that the dump's
// listings run too.
#include <sstream>

#include "common/coff_dump_ex.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

pc_chipr::TDeviceRecord Device(const char* name, pc_chipr::TDeviceFamily family, uint16_t id) {
    pc_chipr::TDeviceRecord r;
    r.SetName(name);
    r.SetFamily(family);
    r.SetMplabId(id);
    return r;
}

void Walk(pc_chipr::TDeviceFamilies families, const coff::TDeviceCallback& callback) {
    using pc_chipr::TDeviceFamily;
    static const pc_chipr::TDeviceRecord devices[] = {
        Device("PIC16F877A", TDeviceFamily::Pic14Bit, 0x877A),
        Device("PIC18F452", TDeviceFamily::Pic18, 0x452F),
        Device("DSPIC30F2010", TDeviceFamily::Pic24Bit, 0x2010),
    };
    for (const auto& d : devices)
        if (((families >> static_cast<unsigned>(d.Family())) & 1) && !callback(d)) return;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = fuzzsupport::WriteFile("in.cof", std::span(data, size));
    coff::TCoff2 reader(Walk);
    try {
        reader.LoadFromFile(file);
    } catch (const coff::TCoffError&) {
        return 0;
    }
    std::ostringstream out;
    reader.Dump(out);
    return 0;
}
