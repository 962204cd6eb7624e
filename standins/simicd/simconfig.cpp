#include "standins/simicd/simconfig.h"

namespace simicd {

namespace {

// 14-bit parts. The PIC16F877A has no bits 12, 5 and 4, which read 1; the
// PIC12F629/675 and PIC16F630/676 no bits 11-9 (bits 13-12 are the bandgap
// calibration), the PIC16F627A/628A no bits 12-9, all reading 0; every bit
// of the PIC16F84A's word is implemented (CP is bits 13-4). The PIC16F887's
// second word keeps only BOR4V and WRT1:0 (bits 10-8); the rest reads 1.
constexpr TConfigCell k877A[] = {{0x2FCF, 0x1030}};
constexpr TConfigCell k675[] = {{0x31FF, 0}};
constexpr TConfigCell k84A[] = {{0x3FFF, 0}};
constexpr TConfigCell k628A[] = {{0x21FF, 0}};
constexpr TConfigCell k887[] = {{0x3FFF, 0}, {0x0700, 0x38FF}};

// 12-bit parts: the PIC10F200 keeps MCLRE, CP and WDTE (bits 4-2); its
// other bits read 1.
constexpr TConfigCell k10F200[] = {{0x001C, 0x0FE3}};

// PIC18: CONFIG1L to CONFIG7H from 0x300000; unimplemented bits read 0.
// The PIC18F452 and PIC18F6720 have no CONFIG1L, CONFIG3L (the 80-pin
// PIC18F8X20 alone keep WAIT and PM there) or CONFIG4H; the PIC18F4520 no
// CONFIG1L; the PIC18F4550 keeps its USB and PLL dividers in CONFIG1L and
// VREGEN in CONFIG2L. The 128K PIC18F6720 protects eight blocks; its
// CONFIG3H reads 03 unprogrammed: bit 1, no setting of its own, reads 1.
constexpr TConfigCell Byte(uint8_t bits) { return {bits, 0}; }
constexpr TConfigCell k452[] = {Byte(0x00), Byte(0x27), Byte(0x0F), Byte(0x0F), Byte(0x00),
                                Byte(0x01), Byte(0x85), Byte(0x00), Byte(0x0F), Byte(0xC0),
                                Byte(0x0F), Byte(0xE0), Byte(0x0F), Byte(0x40)};
constexpr TConfigCell k4520[] = {Byte(0x00), Byte(0xCF), Byte(0x1F), Byte(0x1F), Byte(0x00),
                                 Byte(0x87), Byte(0xC5), Byte(0x00), Byte(0x0F), Byte(0xC0),
                                 Byte(0x0F), Byte(0xE0), Byte(0x0F), Byte(0x40)};
constexpr TConfigCell k4550[] = {Byte(0x3F), Byte(0xCF), Byte(0x3F), Byte(0x1F), Byte(0x00),
                                 Byte(0x87), Byte(0xE5), Byte(0x00), Byte(0x0F), Byte(0xC0),
                                 Byte(0x0F), Byte(0xE0), Byte(0x0F), Byte(0x40)};
constexpr TConfigCell k6720[] = {Byte(0x00),   Byte(0x27), Byte(0x0F), Byte(0x0F), Byte(0x00),
                                 {0x01, 0x02}, Byte(0x85), Byte(0x00), Byte(0xFF), Byte(0xC0),
                                 Byte(0xFF),   Byte(0xE0), Byte(0xFF), Byte(0x40)};

// dsPIC: unimplemented configuration bits read 0. The dsPIC30F2010 has
// FOSC (FCKSM1:0, FOS1:0, FPR3:0), FWDT (FWDTEN, FWPSA1:0, FWPSB3:0),
// FBORPOR (MCLREN, PWMPIN, HPOL, LPOL, BOREN, BORV1:0, FPWRT1:0), no FBS
// or FSS, FGS (GCP, GWRP) and FICD (BKBUG, COE, ICS1:0). The
// dsPIC33FJ128GP706's registers are eight bits wide: FBS and FSS (RxS1:0,
// xSS2:0, xWRP), FGS (GSS1:0, GWRP), FOSCSEL (IESO, FNOSC2:0), FOSC
// (FCKSM1:0, OSCIOFNC, POSCMD1:0), FWDT (FWDTEN, WINDIS, WDTPRE,
// WDTPOST3:0), FPOR (FPWRT2:0), FICD (two reserved bits, JTAGEN, ICS1:0)
// and the four user ID bytes.
constexpr TConfigCell k30F2010[] = {{0xC30F, 0}, {0x803F, 0}, {0x87B3, 0}, {0, 0},
                                    {0, 0},      {0x0003, 0}, {0xC003, 0}};
constexpr TConfigCell k33FJ128GP706[] = {{0xCF, 0}, {0xCF, 0}, {0x07, 0}, {0x87, 0},
                                         {0xC7, 0}, {0xDF, 0}, {0x07, 0}, {0xE3, 0},
                                         {0xFF, 0}, {0xFF, 0}, {0xFF, 0}, {0xFF, 0}};

struct TPartCells {
    const char* name;
    std::span<const TConfigCell> cells;
};

constexpr TPartCells kParts[] = {
    {"PIC16F877A", k877A}, {"PIC12F675", k675},        {"PIC12F629", k675},
    {"PIC16F630", k675},   {"PIC16F676", k675},        {"PIC16F84A", k84A},
    {"PIC16F628A", k628A}, {"PIC16F887", k887},        {"PIC10F200", k10F200},
    {"PIC18F452", k452},   {"PIC18F4520", k4520},      {"PIC18F4550", k4550},
    {"PIC18F6720", k6720}, {"DSPIC30F2010", k30F2010}, {"DSPIC33FJ128GP7", k33FJ128GP706},
};

}  // namespace

std::span<const TConfigCell> ConfigCells(std::string_view part) {
    for (const auto& p : kParts)
        if (p.name == part) return p.cells;
    return {};
}

}  // namespace simicd
