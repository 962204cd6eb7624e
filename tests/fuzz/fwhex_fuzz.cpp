// The firmware's own HEX file as the driver takes it in for an update: the
// first input byte picks the processor (the maker's ICD with PIC16 or PIC18
// firmware, or Microchip's ICD), the rest is the file. A load either fails
// with a message or gives an image that cuts into the update's blocks at
// the processor's addresses.
#include <string>

#include "common/hexfile.h"
#include "icddriver/chips/chip_icd.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::TInput in(data, size);
    const uint8_t pick = in.Byte();
    const std::string file = fuzzsupport::WriteFile("fw.hex", in.Rest()).string();
    hexfile::THEXLoader::HasTrailerComment(file);

    icdchips::TFZUVICD zuv;
    icdchips::TFMCICD microchip;
    icdchips::TFPIC* chip = &microchip;
    if (pick % 3 != 2) {
        zuv.SetPic18Firmware(pick % 3 == 1);
        chip = &zuv;
    }
    std::string comment, error;
    try {
        chip->LoadHexFile(file, comment, error);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    if (!error.empty()) return 0;
    const uint32_t loaded = chip->ProgramImageSize();
    chip->SplitBlocks(icdchips::TFZUVICD::kBlockBytes);
    Expect(chip->ProgramImageSize() == loaded);
    for (const auto& block : chip->ProgramImage)
        Expect(!block.Data.empty() && block.Data.size() <= icdchips::TFZUVICD::kBlockBytes);
    chip->ToDeviceAddresses();
    return 0;
}
