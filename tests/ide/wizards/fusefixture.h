// Two devices for the fuse frame, written by the tests' own database writer
// and read back through the database reader, with the frame's fuses.txt in
// a throw-away compiler folder.
//   PIC16TEST (14-bit, two words): an oscillator list, WDT/NOWDT, PUT/NOPUT,
//     a RESERVED entry (bits 11-12 forced to 10) before DEBUG/NODEBUG that
//     shares bit 11, CPD/NOCPD, a lone BROWNOUT, PROTECT/NOPROTECT, and a
//     two-item list of word 2 without a NO keyword.
//   PIC18TEST (PIC18): oscillators in byte 1, PUT/NOPUT and WDT/NOWDT in
//     byte 2, NOXINST/XINST and DEBUG/NODEBUG in byte 4, protection in 5.
#pragma once

#include <string>

#include "common/pc_chipr.h"
#include "tests/common/dbfixture.h"
#include "tests/ide/wizards/wizardtest.h"

namespace wizardtest {

class TFuseFixture {
 public:
    TFuseFixture() {
        qeltest::TDbFixture db({"LP",      "XT",       "HS",      "RC",        "NOWDT",
                                "WDT",     "PUT",      "NOPUT",   "RESERVED",  "CPD",
                                "NOCPD",   "BROWNOUT", "PROTECT", "NOPROTECT", "DEBUG",
                                "NODEBUG", "BORV40",   "BORV21",  "XINST",     "NOXINST"});
        using pc_chipr::TDeviceFamily;
        auto pic16 = qeltest::TDbFixture::Device("PIC16TEST", TDeviceFamily::Pic14Bit);
        struct Fuse {
            uint16_t name, mask, value;
        };
        const Fuse fuses16[] = {
            {1, 0x0003, 0x0000},  {2, 0x0003, 0x0001},  {3, 0x0003, 0x0002},  {4, 0x0003, 0x0003},
            {5, 0x0004, 0x0000},  {6, 0x0004, 0x0004},  {7, 0x0008, 0x0000},  {8, 0x0008, 0x0008},
            {9, 0x1800, 0x1000},  {15, 0x0800, 0x0000}, {16, 0x0800, 0x0800}, {10, 0x0100, 0x0000},
            {11, 0x0100, 0x0100}, {12, 0x0040, 0x0040}, {13, 0x2000, 0x0000}, {14, 0x2000, 0x2000},
            {17, 0x0400, 0x0000}, {18, 0x0400, 0x0400},
        };
        int entry = 1;
        for (const auto& f : fuses16) pic16.SetFuse(entry++, f.mask, f.value, f.name);
        pic16.SetFuseConfigWord2(17, true);
        pic16.SetFuseConfigWord2(18, true);
        db.Add(pic16);

        auto pic18 = qeltest::TDbFixture::Device("PIC18TEST", TDeviceFamily::Pic18);
        struct Fuse18 {
            uint16_t name, mask, value;
            uint8_t byte;
        };
        const Fuse18 fuses18[] = {
            {2, 0x0F00, 0x0000, 1},  {3, 0x0F00, 0x0200, 1},  {7, 0x0001, 0x0000, 2},
            {8, 0x0001, 0x0001, 2},  {6, 0x0100, 0x0100, 2},  {5, 0x0100, 0x0000, 2},
            {20, 0x0040, 0x0000, 4}, {19, 0x0040, 0x0040, 4}, {15, 0x0080, 0x0000, 4},
            {16, 0x0080, 0x0080, 4}, {13, 0x000F, 0x0000, 5}, {14, 0x000F, 0x000F, 5},
        };
        entry = 1;
        for (const auto& f : fuses18) {
            pic18.SetFuseConfigWord(entry, f.byte);
            pic18.SetFuse(entry++, f.mask, f.value, f.name);
        }
        db.Add(pic18);
        db.Save(folder.Path() / "devices.dat");

        pc_chipr::SetDeviceDb((folder.Path() / "devices.dat").string());
        pc_chipr::LoadFuseNames(names);
        pc_chipr::FindDevice("PIC16TEST", pic16Record);
        pc_chipr::FindDevice("PIC18TEST", pic18Record);
        // PUTS must not caption PUT; blanks around a description go.
        folder.Write("fuses.txt",
                     "XT Crystal\r\nHS High speed\r\nLP Low power\r\nRC Resistor\r\n"
                     "PUTS Not this one\r\nPUT   Power up timer  \r\nNOPUT No power up timer\r\n"
                     "WDT Watch dog\r\nNOWDT No watch dog\r\nCPD Data protected\r\n"
                     "BROWNOUT Brown out reset\r\nPROTECT Code protected\r\n"
                     "DEBUG Debug mode\r\nBORV40 Reset at 4.0 V\r\nBORV21 Reset at 2.1 V\r\n"
                     "XINST Extended instructions\r\nNOXINST Legacy instructions\r\n");
    }
    ~TFuseFixture() { pc_chipr::SetDeviceDb(""); }

    TCompilerFolder folder;
    std::string names;
    pc_chipr::TDeviceRecord pic16Record;
    pc_chipr::TDeviceRecord pic18Record;
};

}  // namespace wizardtest
