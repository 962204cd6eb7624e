/*
 * Loads one device record into an edit model, lets a property sheet, fuse rows, port masks,
 * errata, interrupts and RAM flags change it, and writes it back. Each sheet item is a TField: a
 * caption, group, kind, range and a getter and setter on TDeviceRecord. FillGrid turns a field
 * list into inspector items, and StoreGrid rebuilds the same list and reads each item back by
 * caption. Load keeps three copies of the record: onDisk_ for the write, read_ for the sheet and
 * change checks, and work_ for edits. Save puts work_ into file layout, replaces the record and
 * then restores work_. The date helpers count days from 30 Dec 1899.
 */
#include "partedit/ceedit_model.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>

#include "common/pc_chipr.h"
#include "common/pc_int.h"
#include "partedit/pc_chipr_writer.h"
#include "platform/ui.h"

namespace partedit {

using cegrid::TItemKind;
using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;
namespace lists = pc_chipr::lists;

namespace {

// Used as the caption of every error box this file raises, and passed as the title to
// ReadRecordToEdit.
constexpr const char* kTitle = "Device Table Editor";
// "Data Sheet PDF" shows the stored 32 characters with ".pdf" appended.
constexpr size_t kDataSheetStored = 32;
// The text item's width: 32 + 4 = 36, so a full stored name still fits with ".pdf" after it.
constexpr size_t kDataSheetShown = kDataSheetStored + 4;

using TGet = std::function<int64_t(const TDeviceRecord&)>;
using TSet = std::function<void(TDeviceRecord&, int64_t)>;

// One numeric, choice or flag item of a property sheet and its field.
struct TField {
    // Any non-null value is compared by text, not by pointer, when AddFields decides whether to
    // open a new group.
    const char* group;  // nullptr: top level
    std::string caption;
    TItemKind kind;
    // Used only for Number and Hex items, which AddFields passes to AddNumber. Choice and Flag
    // items ignore it.
    int64_t min = 0, max = 0;
    std::vector<std::string> choices;
    // Widens the stored value to int64_t so every field kind can share one grid value type.
    TGet get;
    TSet set;
};

// The entry's range never passes what the field stores: a larger value
// would be cut to its low bytes without a word.
template <typename T>
TField Byte(const char* group, std::string caption, TItemKind kind, T (TDeviceRecord::*get)() const,
            void (TDeviceRecord::*set)(T), int64_t max = 0, int64_t min = 0) {
    // The max is clamped to T's largest value. For a uint8_t field, a max of 9999 becomes 255.
    // When max is left at 0 the range is 0..0, which only matters for numeric items; Choice items
    // built here ignore it. The setter narrows with static_cast.
    return {group,
            std::move(caption),
            kind,
            min,
            std::min<int64_t>(max, int64_t(std::numeric_limits<T>::max())),
            {},
            [get](const TDeviceRecord& r) { return int64_t((r.*get)()); },
            [set](TDeviceRecord& r, int64_t v) { (r.*set)(static_cast<T>(v)); }};
}
// inverted flips both ways through XOR. With inverted set, a stored 1 shows as unchecked, and a
// checked box writes 0. This is how "TRIS" and "Perif Interrupts" are shown over NoTris and
// NoPerifInterrupts.
TField Flag(const char* group, std::string caption, uint8_t (TDeviceRecord::*get)() const,
            void (TDeviceRecord::*set)(uint8_t), bool inverted = false) {
    return {
        group,
        std::move(caption),
        TItemKind::Flag,
        0,
        1,
        {},
        [get, inverted](const TDeviceRecord& r) { return int64_t(((r.*get)() != 0) != inverted); },
        [set, inverted](TDeviceRecord& r, int64_t v) { (r.*set)((v != 0) != inverted ? 1 : 0); }};
}
// The range stays 0..0 because AddChoice takes its bounds from the choice list, not from min and
// max.
TField Choice(const char* group, std::string caption, uint8_t (TDeviceRecord::*get)() const,
              void (TDeviceRecord::*set)(uint8_t), std::vector<std::string> choices) {
    TField f = Byte(group, std::move(caption), TItemKind::Choice, get, set);
    f.choices = std::move(choices);
    return f;
}
// A UART pin: shown as the stored index times the UART's flag.
TField UartPin(const char* group, std::string caption, uint8_t (TDeviceRecord::*get)() const,
               void (TDeviceRecord::*set)(uint8_t), uint8_t (TDeviceRecord::*uart)() const,
               const std::vector<std::string>& pins) {
    // Only the getter changes. The setter still writes the chosen index as is, and StoreGrid sets
    // the UART flags afterwards from the Rcv items.
    TField f = Choice(group, std::move(caption), get, set, pins);
    // With the UART flag at 0 the item shows index 0 whatever pin is stored. With the flag at 1 it
    // shows the stored index.
    f.get = [get, uart](const TDeviceRecord& r) { return int64_t((r.*get)()) * (r.*uart)(); };
    return f;
}
// A pin of the 24-bit form's numbered pin sets (IC1.., OC1.., INT0..).
TField IndexedPin(const char* group, std::string caption, uint8_t (TDeviceRecord::*get)(int) const,
                  void (TDeviceRecord::*set)(int, uint8_t), int n,
                  const std::vector<std::string>& pins) {
    // n is captured, so each item reads and writes its own slot through the indexed accessor. For
    // example, n = 3 reaches IcPin(3).
    return {group,
            std::move(caption),
            TItemKind::Choice,
            0,
            0,
            pins,
            [get, n](const TDeviceRecord& r) { return int64_t((r.*get)(n)); },
            [set, n](TDeviceRecord& r, int64_t v) { (r.*set)(n, static_cast<uint8_t>(v)); }};
}

// The grid value is the stored size times unitsPerWord, and storing divides it back. With 2 units,
// a stored 0x2000 shows as 0x4000, and entering 0x4001 stores 0x2000 because the division
// truncates.
TField ProgramWords(const char* group, int unitsPerWord) {
    return {
        group,
        "Program (words)",
        TItemKind::Number,
        0,
        0xFFFFFF,
        {},
        [unitsPerWord](const TDeviceRecord& r) { return int64_t(r.ProgramSize()) * unitsPerWord; },
        [unitsPerWord](TDeviceRecord& r, int64_t v) {
            // The entry range is 0..0xFFFFFF whatever the unit, so the stored size never exceeds
            // that value divided by unitsPerWord.
            r.SetProgramSize(static_cast<uint32_t>(v / unitsPerWord));
        }};
}
// The entry range is 0..65535. The stored value is a uint32_t, so no narrowing happens on write.
TField DataEeBytes(const char* group) {
    return {group,
            "Data EE (bytes)",
            TItemKind::Number,
            0,
            65535,
            {},
            [](const TDeviceRecord& r) { return int64_t(r.DataEeBytes()); },
            [](TDeviceRecord& r, int64_t v) { r.SetDataEeBytes(static_cast<uint32_t>(v)); }};
}

// Short names so the field tables below fit on one line per item.
constexpr TItemKind kNum = TItemKind::Number;
constexpr TItemKind kHex = TItemKind::Hex;

// The items before "Data Sheet PDF" and after it up to "Pinout" are built
// with the texts; these are the rest, in the sheet's order.
std::vector<TField> Identification(TDeviceFamily family, bool dsp) {
    const char* g = "Identification";
    return {
        Byte(g, "C Device ID", kNum, &TDeviceRecord::CDeviceId, &TDeviceRecord::SetCDeviceId, 9999),
        Byte(g, !dsp && family == TDeviceFamily::Sx ? "Emulator ID" : "MPLAB ID", kHex,
             &TDeviceRecord::MplabId, &TDeviceRecord::SetMplabId, 0xFFFF),
        Byte(g, "HW Device ID", kHex, &TDeviceRecord::HwDeviceId, &TDeviceRecord::SetHwDeviceId,
             0xFFFF),
        Byte(g, "HW Mask", kHex, &TDeviceRecord::HwMask, &TDeviceRecord::SetHwMask, 0xFFFF)};
}

// The sheet for the non-DSP form. Whether items appear depends on family: "Config Location" only
// for Pic12Bit, "Last access loc" only for Pic18, and "ID Location" for every family but Pic18.
std::vector<TField> DeviceFields(TDeviceFamily family, const std::vector<std::string>& icd) {
    using R = TDeviceRecord;
    // Pin choices for the UART items of this sheet.
    const auto pins = lists::PinList(8);
    std::vector<TField> f;
    const char* g = "Tools";
    f.push_back(
        Choice(g, "Emulator", &R::Emulator, &R::SetEmulator, lists::Split(lists::kEmulator)));
    // The ICD choices are the names given through SetIcdStyleNames, so the stored IcdRecordNo is
    // an index into that list.
    f.push_back(Choice(g, "ICD", &R::IcdRecordNo, &R::SetIcdRecordNo, icd));
    f.push_back(Flag(g, "Needs -ICD chip", &R::NeedsIcdChip, &R::SetNeedsIcdChip));
    f.push_back(Flag(g, "ICD needs NOSTVREN", &R::IcdNeedsNostvren, &R::SetIcdNeedsNostvren));
    f.push_back(Choice(g, "Programming", &R::ProgrammingAlgorithm, &R::SetProgrammingAlgorithm,
                       lists::Split(lists::kProgramming)));
    f.push_back(Flag(g, "3V Programming", &R::ThreeVoltProgramming, &R::SetThreeVoltProgramming));
    f.push_back(Flag(g, "Tested", &R::Tested, &R::SetTested));
    f.push_back(Flag(g, "ICD can't calibrate", &R::IcdCantCalibrate, &R::SetIcdCantCalibrate));
    g = "Memory";
    f.push_back(ProgramWords(g, 1));
    f.push_back(DataEeBytes(g));
    f.push_back(Choice(g, "Data EE type", &R::DataEeType, &R::SetDataEeType,
                       lists::Split(lists::kDataEeType)));
    f.push_back(Byte(g, "Data EE Start", kHex, &R::DataEeStart, &R::SetDataEeStart, 0x7FFFFFFF));
    // The stack depth can be entered up to 128.
    f.push_back(Byte(g, "Stack", kNum, &R::Stack, &R::SetStack, 128));
    if (family == TDeviceFamily::Pic12Bit)
        f.push_back(
            Byte(g, "Config Location", kHex, &R::ConfigLocation, &R::SetConfigLocation, 0xFFFF));
    f.push_back(Flag(g, "SFR in 100-1FF", &R::SfrIn100, &R::SetSfrIn100));
    f.push_back(Flag(g, "70-7F in all RAM banks", &R::Shared70To7F, &R::SetShared70To7F));
    f.push_back(Byte(g, "C Scratch RAM", kHex, &R::CScratchRam, &R::SetCScratchRam, 0xFF));
    if (family == TDeviceFamily::Pic18)
        f.push_back(
            Byte(g, "Last access loc", kHex, &R::LastAccessLoc, &R::SetLastAccessLoc, 0xFF));
    f.push_back(Choice(g, "Flash access", &R::FlashAccess, &R::SetFlashAccess,
                       lists::Split(lists::kFlashAccess)));
    f.push_back(Flag(g, "Supports external mem", &R::ExternalMemory, &R::SetExternalMemory));
    if (family != TDeviceFamily::Pic18)
        f.push_back(Byte(g, "ID Location", kHex, &R::IdLocation, &R::SetIdLocation, 0xFFFF));
    g = "Timers";
    f.push_back(Choice(g, "Timer 1", &R::Timer1, &R::SetTimer1, lists::Split(lists::kTimer1)));
    f.push_back(Flag(g, "Timer 2", &R::Timer2, &R::SetTimer2));
    f.push_back(Flag(g, "Timer 3", &R::Timer3, &R::SetTimer3));
    f.push_back(Flag(g, "Timer 4", &R::Timer4, &R::SetTimer4));
    f.push_back(Flag(g, "Timer 5", &R::Timer5, &R::SetTimer5));
    g = "UART";
    f.push_back(Flag(g, "9 Bit", &R::Uart9Bit, &R::SetUart9Bit));
    f.push_back(Choice(g, "ESCI", &R::Esci, &R::SetEsci, lists::Split(lists::kEsci)));
    f.push_back(UartPin(g, "Xmit #1", &R::Xmit1, &R::SetXmit1, &R::Uart1, pins));
    f.push_back(UartPin(g, "Rcv #1", &R::Rcv1, &R::SetRcv1, &R::Uart1, pins));
    f.push_back(UartPin(g, "Xmit #2", &R::Xmit2, &R::SetXmit2, &R::Uart2, pins));
    f.push_back(UartPin(g, "Rcv #2", &R::Rcv2, &R::SetRcv2, &R::Uart2, pins));
    g = "A/D Converter";
    f.push_back(Byte(g, "ADC Channels", kNum, &R::AdcChannels, &R::SetAdcChannels, 16));
    f.push_back(
        Choice(g, "Go/Done Bit", &R::AdcGoDone, &R::SetAdcGoDone, lists::Split(lists::kAdcGoDone)));
    f.push_back(Choice(g, "Clock Select", &R::AdcClockSelect, &R::SetAdcClockSelect,
                       lists::Split(lists::kAdcClockSelect)));
    f.push_back(Choice(g, "Result Format", &R::AdcResultFormat, &R::SetAdcResultFormat,
                       lists::Split(lists::kAdcResultFormat)));
    f.push_back(Choice(g, "Channel LSB", &R::AdcChannelLsb, &R::SetAdcChannelLsb,
                       lists::Split(lists::kAdcChannelLsb)));
    f.push_back(Choice(g, "Pins Select", &R::AdcPinsSelect, &R::SetAdcPinsSelect,
                       lists::Split(lists::kAdcPinsSelect)));
    f.push_back(Choice(g, "ADC Regs", &R::AdcRegs, &R::SetAdcRegs, lists::Split(lists::kAdcRegs)));
    f.push_back(Byte(g, "ADC Bits", kNum, &R::AdcBits, &R::SetAdcBits, 16));
    f.push_back(Flag(g, "Continuous Loop", &R::AdcContinuousLoop, &R::SetAdcContinuousLoop));
    g = "Synchronous Serial Port";
    f.push_back(Flag(g, "Has SPI", &R::HasSpi, &R::SetHasSpi));
    f.push_back(Flag(g, "Has Adv SPI", &R::AdvSpi, &R::SetAdvSpi));
    f.push_back(Flag(g, "I2C Slave", &R::I2cSlave, &R::SetI2cSlave));
    f.push_back(Flag(g, "I2C Master", &R::I2cMaster, &R::SetI2cMaster));
    f.push_back(Choice(g, "SSP Pins", &R::SspPins, &R::SetSspPins, lists::Split(lists::kSspPins)));
    g = "CCP / PWM";
    f.push_back(Byte(g, "CCP units", kNum, &R::CcpUnits, &R::SetCcpUnits, 9));
    f.push_back(Choice(g, "CCP Pins", &R::CcpPins, &R::SetCcpPins, lists::Split(lists::kCcpPins)));
    f.push_back(Choice(g, "ECCP", &R::Eccp, &R::SetEccp, lists::Split(lists::kEccp)));
    f.push_back(Flag(g, "PWM Shutdown", &R::PwmShutdown, &R::SetPwmShutdown));
    f.push_back(Flag(g, "Power PWM", &R::PowerPwm, &R::SetPowerPwm));
    g = "Internal Clock";
    f.push_back(Byte(g, "OSCCAL location", kHex, &R::OsccalLocation, &R::SetOsccalLocation, 0xFF));
    f.push_back(Choice(g, "OSCCON format", &R::OscconFormat, &R::SetOscconFormat,
                       lists::Split(lists::kOscconFormat)));
    g = "Other Features";
    // Inverted: the record stores "no TRIS", and the sheet shows the feature as present.
    f.push_back(Flag(g, "TRIS", &R::NoTris, &R::SetNoTris, true));
    f.push_back(Flag(g, "Power On Reset", &R::PowerOnReset, &R::SetPowerOnReset));
    f.push_back(Flag(g, "Perif Interrupts", &R::NoPerifInterrupts, &R::SetNoPerifInterrupts, true));
    f.push_back(Choice(g, "WDT Control", &R::WdtControl, &R::SetWdtControl,
                       lists::Split(lists::kWdtControl)));
    f.push_back(Choice(g, "IOC/WPU", &R::IocWpu, &R::SetIocWpu, lists::Split(lists::kIocWpu)));
    f.push_back(Flag(g, "Par Slave Port", &R::ParSlavePort, &R::SetParSlavePort));
    f.push_back(
        Choice(g, "Direct LCD", &R::DirectLcd, &R::SetDirectLcd, lists::Split(lists::kDirectLcd)));
    f.push_back(Choice(g, "Voltage Ref", &R::VoltageRef, &R::SetVoltageRef,
                       lists::Split(lists::kVoltageRef)));
    f.push_back(Choice(g, "CAN Bus", &R::CanBus, &R::SetCanBus, lists::Split(lists::kCanBus)));
    f.push_back(Flag(g, "USB Bus", &R::UsbBus, &R::SetUsbBus));
    f.push_back(Flag(g, "RF Unit", &R::RfUnit, &R::SetRfUnit));
    f.push_back(Choice(g, "Voltage Detect", &R::VoltageDetect, &R::SetVoltageDetect,
                       lists::Split(lists::kVoltageDetect)));
    f.push_back(Choice(g, "Comparator", &R::Comparator, &R::SetComparator,
                       lists::Split(lists::kComparator)));
    return f;
}

// The sheet for the 24-bit form. It uses 16-entry pin lists and false/true choices in place of
// several flags. Several captions ("SCI type 33", "SSP type 33", "Internal OSC") sit over the same
// record fields that the 8-bit sheet shows under other names.
std::vector<TField> DspFields(const std::vector<std::string>& icd) {
    using R = TDeviceRecord;
    // Shared by the UART, fault, capture, compare and interrupt pin items below.
    const auto pins = lists::PinList(16);
    const auto timer = lists::Split(lists::kTimer24);
    const auto falseTrue = lists::Split(lists::kFalseTrue);
    std::vector<TField> f;
    const char* g = "Tools";
    f.push_back(
        Choice(g, "Emulator", &R::Emulator, &R::SetEmulator, lists::Split(lists::kEmulator)));
    f.push_back(Choice(g, "ICD", &R::IcdRecordNo, &R::SetIcdRecordNo, icd));
    f.push_back(Choice(g, "Programming", &R::ProgrammingAlgorithm, &R::SetProgrammingAlgorithm,
                       lists::Split(lists::kProgramming)));
    f.push_back(Flag(g, "3V Programming", &R::ThreeVoltProgramming, &R::SetThreeVoltProgramming));
    f.push_back(Flag(g, "Tested", &R::Tested, &R::SetTested));
    f.push_back(Flag(g, "ICD can't calibrate", &R::IcdCantCalibrate, &R::SetIcdCantCalibrate));
    g = "Memory";
    // Shown in address units, two for each instruction word.
    f.push_back(ProgramWords(g, 2));
    f.push_back(DataEeBytes(g));
    f.push_back(Byte(g, "Data EE Start", kHex, &R::DataEeStart, &R::SetDataEeStart, 0x7FFFFFFF));
    f.push_back(Byte(g, "Data RAM", kHex, &R::DataRam, &R::SetDataRam, 0xFFFF));
    f.push_back(
        Byte(g, "First Y location", kHex, &R::FirstYLocation, &R::SetFirstYLocation, 0xFFFF));
    f.push_back(Choice(g, "Flash access", &R::FlashAccess, &R::SetFlashAccess,
                       lists::Split(lists::kFlashAccess)));
    f.push_back(Flag(g, "Supports external mem", &R::ExternalMemory, &R::SetExternalMemory));
    // A null group: AddFields ends the Memory group here, so "DSP Unit" sits at top level, and the
    // next item opens "Timers" afresh.
    f.push_back(Flag(nullptr, "DSP Unit", &R::DspUnit, &R::SetDspUnit));
    g = "Timers";
    f.push_back(Choice(g, "Timer 1", &R::Timer1, &R::SetTimer1, timer));
    f.push_back(Choice(g, "Timer 2/3", &R::Timer23, &R::SetTimer23, timer));
    f.push_back(Choice(g, "Timer 4/5", &R::Timer45, &R::SetTimer45, timer));
    f.push_back(Choice(g, "Timer 6/7", &R::Timer67, &R::SetTimer67, timer));
    f.push_back(Choice(g, "Timer 8/9", &R::Timer89, &R::SetTimer89, timer));
    g = "UART";
    // The ESCI field is shown as a false/true choice, so only indexes 0 and 1 can be picked.
    f.push_back(Choice(g, "SCI type 33", &R::Esci, &R::SetEsci, falseTrue));
    f.push_back(UartPin(g, "Xmit #1", &R::Xmit1, &R::SetXmit1, &R::Uart1, pins));
    f.push_back(UartPin(g, "Rcv #1", &R::Rcv1, &R::SetRcv1, &R::Uart1, pins));
    f.push_back(UartPin(g, "Xmit #2", &R::Xmit2, &R::SetXmit2, &R::Uart2, pins));
    f.push_back(UartPin(g, "Rcv #2", &R::Rcv2, &R::SetRcv2, &R::Uart2, pins));
    f.push_back(UartPin(g, "Alt Xmit #1", &R::AltXmit1, &R::SetAltXmit1, &R::Uart1, pins));
    f.push_back(UartPin(g, "Alt Rcv #1", &R::AltRcv1, &R::SetAltRcv1, &R::Uart1, pins));
    g = "A/D Converter";
    f.push_back(Byte(g, "ADC Channels", kNum, &R::AdcChannels, &R::SetAdcChannels, 16));
    f.push_back(
        Choice(g, "ADC Bits", &R::AdcBits, &R::SetAdcBits, lists::Split(lists::kAdcBits24)));
    g = "Synchronous Serial Port";
    f.push_back(Choice(g, "SPI1", &R::Spi1, &R::SetSpi1, lists::Split(lists::kSpi24)));
    f.push_back(Choice(g, "SPI2", &R::Spi2, &R::SetSpi2, lists::Split(lists::kSpi24)));
    f.push_back(Flag(g, "I2C Slave", &R::I2cSlave, &R::SetI2cSlave));
    f.push_back(Flag(g, "I2C Master", &R::I2cMaster, &R::SetI2cMaster));
    f.push_back(
        Choice(g, "I2C Pins", &R::I2cPins, &R::SetI2cPins, lists::Split(lists::kI2cPins24)));
    f.push_back(Flag(g, "SSP type 33", &R::AdvSpi, &R::SetAdvSpi));
    g = "PWM";
    f.push_back(
        Choice(g, "PWM units", &R::PwmUnits, &R::SetPwmUnits, lists::Split(lists::kPwmUnits24)));
    f.push_back(Choice(g, "FLTA", &R::FltaPin, &R::SetFltaPin, pins));
    f.push_back(Choice(g, "FLTB", &R::FltbPin, &R::SetFltbPin, pins));
    // Builds IC1..IC8, then OC1..OC8 and INT0..INT4. Each caption is distinct, so StoreGrid can
    // find each pin by name.
    for (int n = 1; n <= 8; ++n)
        f.push_back(IndexedPin("Input Capture", "IC" + std::to_string(n), &R::IcPin, &R::SetIcPin,
                               n, pins));
    for (int n = 1; n <= 8; ++n)
        f.push_back(IndexedPin("Output Compare", "OC" + std::to_string(n), &R::OcPin, &R::SetOcPin,
                               n, pins));
    f.push_back(Choice("Output Compare", "OCFA", &R::OcfaPin, &R::SetOcfaPin, pins));
    f.push_back(Choice("Output Compare", "OCFB", &R::OcfbPin, &R::SetOcfbPin, pins));
    for (int n = 0; n <= 4; ++n)
        f.push_back(IndexedPin("Ext Interrupts", "INT" + std::to_string(n), &R::IntPin,
                               &R::SetIntPin, n, pins));
    // Internal Clock holds a single item. Its group name differs from the "Output Compare" before
    // it, so a new group opens.
    f.push_back(
        Choice("Internal Clock", "Internal OSC", &R::OscconFormat, &R::SetOscconFormat, falseTrue));
    g = "Other Features";
    f.push_back(Choice(g, "CAN Bus 1", &R::CanBus, &R::SetCanBus, lists::Split(lists::kCanBus24)));
    f.push_back(
        Choice(g, "CAN Bus 2", &R::CanBus2, &R::SetCanBus2, lists::Split(lists::kCanBus24)));
    f.push_back(Choice(g, "DCI", &R::Dci, &R::SetDci, lists::Split(lists::kDci24)));
    f.push_back(
        Choice(g, "DCI Pins", &R::DciPins, &R::SetDciPins, lists::Split(lists::kDciPins24)));
    f.push_back(Choice(g, "QEI", &R::Qei, &R::SetQei, falseTrue));
    f.push_back(Choice(g, "DMA", &R::Dma, &R::SetDma, falseTrue));
    return f;
}

// The kind wins: a Dsp editor always gets DspFields, whatever the record's family.
std::vector<TField> Fields(TEditorKind kind, TDeviceFamily family,
                           const std::vector<std::string>& icd) {
    return kind == TEditorKind::Dsp ? DspFields(icd) : DeviceFields(family, icd);
}

// Adds the fields, opening a group where the group changes.
void AddFields(cegrid::TInspectorGrid& grid, const std::vector<TField>& fields,
               const TDeviceRecord& rec, const char*& group) {
    // group is passed by reference so the current group carries over between calls. A field whose
    // group equals the one already open adds no new group, and each null-group field ends the open
    // group.
    for (const TField& f : fields) {
        if (f.group == nullptr) {
            cegrid::EndGroup(grid);
        } else if (group == nullptr || std::string(group) != f.group) {
            cegrid::AddGroup(grid, f.group);
        }
        group = f.group;
        // Values come from the record passed in (read_ from FillGrid), not from the grid.
        int64_t v = f.get(rec);
        switch (f.kind) {
            case TItemKind::Choice:
                cegrid::AddChoice(grid, f.caption, v, f.choices);
                break;
            case TItemKind::Flag:
                cegrid::AddFlag(grid, f.caption, v != 0);
                break;
            default:
                // Number and Hex both land here. Hex only changes how AddNumber shows the value.
                cegrid::AddNumber(grid, f.caption, v, f.kind == TItemKind::Hex, f.max, f.min);
        }
    }
}

// For example, i = 7 stays 7 and i = 8 maps to 9.
int PortHighIndex(int i) { return i < 8 ? i : i + 1; }  // J and K after the unused I

}  // namespace

// Converts through unsigned char, because passing a negative char to toupper is undefined. Save
// uses this to match "DEBUG" in any case.
std::string UpperName(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Wide layout: a config word per fuse entry and up to kMaxFuseEntries rows. Other families get 50
// rows, each with a flag for config word 2.
bool TDeviceEditModel::WideFuses() const {
    return kind_ == TEditorKind::Dsp || family_ == TDeviceFamily::Pic18;
}

// On failure it returns false before touching any member, so the model keeps whatever it held. On
// success all three copies start out equal to the record.
bool TDeviceEditModel::Load(const std::string& name) {
    TDeviceRecord rec;
    if (!ReadRecordToEdit(name, rec, kTitle)) return false;
    name_ = name;
    // ReadRecordToEdit left LastPosition at the found record. Save restores this value before
    // writing so the record is replaced in place.
    position_ = pc_chipr::LastPosition();
    onDisk_ = rec;
    read_ = rec;
    work_ = rec;
    // Must be set before FillGrid and the fuse and RAM layout below, since all of them branch on
    // it.
    family_ = rec.Family();

    // Only the 8-bit form has the family radio. Pic17 and Avr share opThird and are told apart by
    // thirdCaption_, which Save checks for "AVR".
    if (kind_ == TEditorKind::Device) {
        switch (family_) {
            case TDeviceFamily::Pic12Bit:
                opcode_ = op12Bit;
                break;
            case TDeviceFamily::Pic14Bit:
                opcode_ = op14Bit;
                break;
            case TDeviceFamily::Pic18:
                opcode_ = opPic18;
                break;
            case TDeviceFamily::Sx:
                opcode_ = opSx;
                break;
            case TDeviceFamily::Pic24Bit:
                opcode_ = opDsPic;
                break;
            case TDeviceFamily::Pic17:
                opcode_ = opThird;
                thirdCaption_ = "Ulvan";
                break;
            case TDeviceFamily::Avr:
                opcode_ = opThird;
                thirdCaption_ = "AVR";
                break;
            default:
                opcode_ = opNone;
        }
    }

    // Builds the sheet from read_ with the family_ and icdNames_ in place now. The ICD names have
    // to be set before Load for the ICD choices to appear.
    FillGrid();

    // Only a stored 1 counts as obsolete.
    obsolete_ = rec.Obsolete() == 1;
    for (int i = 0; i < kPorts; ++i) {
        char letter = kPortLetters[i];
        uint16_t mask = rec.PortMask(letter);
        // On the 24-bit form the high byte comes from PortHigh. For example, port i = 9 reads
        // PortHigh(10) into bits 8..15.
        if (kind_ == TEditorKind::Dsp)
            mask |= uint16_t(rec.PortHigh(size_t(PortHighIndex(i))) << 8);
        ports_[size_t(i)] = mask;
    }

    // A family without a letter leaves the interrupt table unselected and gets empty names for
    // every interrupt.
    char letter = 0;
    if (kind_ == TEditorKind::Dsp) {
        letter = 'D';
    } else {
        switch (family_) {
            case TDeviceFamily::Pic14Bit:
                letter = 'M';
                break;
            case TDeviceFamily::Pic18:
                letter = 'H';
                break;
            case TDeviceFamily::Sx:
                letter = 'S';
                break;
            case TDeviceFamily::Pic17:
                letter = 'U';
                break;
            default:
                break;
        }
    }
    if (letter != 0) pc_int::SelectInterruptFamily(letter);
    for (int k = 0; k < kInterrupts; ++k) {
        // Interrupt k is bit k + 1 of the mask. For example, k = 0 reads bit 1 and
        // InterruptName(1), and bit 0 is never shown.
        interruptNames_[size_t(k)] = letter != 0 ? pc_int::InterruptName(k + 1) : std::string();
        interrupts_[size_t(k)] = (rec.Interrupts() >> (k + 1)) & 1;
    }

    // Fuse rows: names through the fuse name table the search loaded.
    fuseRows_ = WideFuses() ? int(pc_chipr::kMaxFuseEntries) : 50;
    // Clears every row, so rows past fuseRows_ and skipped rows stay blank.
    fuses_.fill({});
    for (int e = 1; e <= fuseRows_; ++e) {
        TFuseRow& row = Fuse(e);
        // Without a second block, entries past 80 have nowhere to live. Their name index and
        // config word are cleared in work_, and their row stays blank.
        if (e > 80 && rec.SecondBlock() == 0) {
            work_.SetFuse(e, work_.RawFuseMask(e), work_.RawFuseValue(e), 0);
            work_.SetRawFuseConfigWord(e, 0);
            continue;
        }
        // The name comes through the index stored in the record.
        row.name = pc_chipr::FuseName(rec.RawFuseNameIndex(e));
        if (WideFuses())
            row.cw = rec.RawFuseConfigWord(e);
        else
            row.cw = rec.FuseConfigWord2(e) ? 2 : 1;
    }
    // Only Pic18 shows banks. A bank is checked when its stored byte is 0, and Save writes 0 for
    // checked and 255 for unchecked.
    banks_.fill(false);
    // The RAM map is inverted only in work_ here. Save inverts it back, so these two steps must
    // stay paired.
    if (WideFuses()) {
        if (family_ == TDeviceFamily::Pic18)
            for (int c = 0; c < kBanks; ++c) banks_[size_t(c)] = rec.RamBanks(size_t(c)) == 0;
    } else {
        // The map shows where C may go as set bytes; the file keeps 0 there.
        for (int a = 0; a < kRamMapBytes; ++a)
            work_.SetU8(size_t(a), uint8_t(~work_.U8(size_t(a))));
    }
    // Erratum k is bit k of the record's errata mask.
    for (int k = 0; k < kErrata; ++k) errata_[size_t(k)] = (rec.Errata() >> k) & 1;
    return true;
}

// Reads read_, so after a Save the sheet shows the record as written, not the editor's working
// copy.
void TDeviceEditModel::FillGrid() {
    grid_.Clear();
    const bool dsp = kind_ == TEditorKind::Dsp;
    const char* group = nullptr;
    AddFields(grid_, Identification(family_, dsp), read_, group);
    // Closes Identification, so "Data Sheet PDF" that follows sits at top level.
    cegrid::EndGroup(grid_);
    group = nullptr;
    AddSheetAndPackage(grid_, read_);
    // AddSheetAndPackage ended inside "Package". Setting group to match means a field of that
    // group would continue it rather than open it again.
    group = "Package";
    AddFields(grid_, Fields(kind_, family_, icdNames_), read_, group);
}

// Rebuilds the same field list FillGrid used and looks up each value by its caption. Every setter
// writes into work_.
void TDeviceEditModel::StoreGrid() {
    const bool dsp = kind_ == TEditorKind::Dsp;
    std::vector<TField> fields = Identification(family_, dsp);
    auto rest = Fields(kind_, family_, icdNames_);
    fields.insert(fields.end(), rest.begin(), rest.end());
    for (const TField& f : fields) {
        int64_t v = f.kind == TItemKind::Choice ? cegrid::GetChoice(grid_, f.caption)
                    : f.kind == TItemKind::Flag ? int64_t(cegrid::GetFlag(grid_, f.caption))
                                                : cegrid::GetNumber(grid_, f.caption);
        f.set(work_, v);
    }
    // A UART counts as present when its Rcv pin index is above 0. For example, choosing Rcv #1
    // index 3 sets Uart1 to 1, while index 0 clears it, and the Xmit pin then shows as 0 on the
    // next fill. Xmit choices do not affect the flags.
    work_.SetUart1(cegrid::GetChoice(grid_, "Rcv #1") > 0 ? 1 : 0);
    work_.SetUart2(cegrid::GetChoice(grid_, "Rcv #2") > 0 ? 1 : 0);

    StoreSheetAndPackage(grid_, work_);
}

void AddSheetAndPackage(cegrid::TInspectorGrid& grid, const TDeviceRecord& rec) {
    cegrid::AddText(grid, "Data Sheet PDF", rec.DataSheet() + ".pdf", kDataSheetShown);
    cegrid::AddGroup(grid, "Package");
    cegrid::AddNumber(grid, "DIP Pins", rec.DipPins(), false, 99, 0);
    uint8_t pinout = rec.Pinout();
    // Stored bytes below 32 are shown as '?', and the text item holds one character.
    cegrid::AddText(grid, "Pinout", std::string(1, pinout < 32 ? '?' : char(pinout)), 1);
}

void StoreSheetAndPackage(const cegrid::TInspectorGrid& grid, TDeviceRecord& rec) {
    std::string sheet;
    cegrid::GetText(grid, "Data Sheet PDF", sheet);
    // Any four-character tail that begins with '.' is dropped, not only ".pdf". For example,
    // "ds30.pdf" becomes "ds30" and "ab.txt" becomes "ab". The result is then cut to 32
    // characters.
    if (sheet.size() >= 4 && sheet[sheet.size() - 4] == '.') sheet.resize(sheet.size() - 4);
    rec.SetDataSheet(sheet.substr(0, kDataSheetStored));
    // The grid limits DIP Pins to 0..99, so the byte cast keeps the value.
    rec.SetDipPins(static_cast<uint8_t>(cegrid::GetNumber(grid, "DIP Pins")));
    std::string pinout;
    cegrid::GetText(grid, "Pinout", pinout);
    // An empty Pinout entry stores '?'.
    rec.SetPinout(static_cast<uint8_t>(pinout.empty() ? '?' : pinout[0]));
}

// now is a day count from NowAsDateTime. work_ is copied first and restored on both paths, so
// after success or failure work_ keeps the editor layout (inverted RAM map, row data) while out
// holds the file layout.
bool TDeviceEditModel::Save(double now) {
    TDeviceRecord saved = work_;
    try {
        for (int e = 1; e <= fuseRows_; ++e) {
            std::string name = Fuse(e).name;
            uint16_t index = 0;
            // A fuse name is registered only when its entry has a mask or is named DEBUG in any
            // case. Otherwise the entry's name index becomes 0, though the row keeps its text.
            if (!name.empty() && (work_.RawFuseMask(e) != 0 || UpperName(name) == "DEBUG"))
                index = static_cast<uint16_t>(pc_chipr::AddFuseName(name));
            work_.SetFuse(e, work_.RawFuseMask(e), work_.RawFuseValue(e), index);
        }
        // Entries from 81 live in the second block; without it they would
        // be lost, so any of them in use makes the record two blocks.
        if (WideFuses() && work_.SecondBlock() == 0) {
            bool used = false;
            for (int e = 81; e <= fuseRows_; ++e)
                used = used || !Fuse(e).name.empty() || work_.RawFuseMask(e) != 0 ||
                       work_.RawFuseValue(e) != 0;
            if (used) {
                work_.SetSecondBlock(1);
                work_.MarkContinuation();
            }
        }
        // Erratum k becomes bit k. Interrupt k becomes bit k + 1, matching Load, so bit 0 is
        // always written as 0.
        uint32_t errata = 0;
        for (int k = 0; k < kErrata; ++k)
            if (errata_[size_t(k)]) errata |= 1u << k;
        work_.SetErrata(errata);
        uint64_t ints = 0;
        for (int k = 0; k < kInterrupts; ++k)
            if (interrupts_[size_t(k)]) ints |= uint64_t(1) << (k + 1);
        work_.SetInterrupts(ints);

        if (kind_ == TEditorKind::Device) {
            // With no family chosen, the record is saved as the first family in byRadio.
            if (opcode_ == opNone) opcode_ = op12Bit;
            static constexpr TDeviceFamily byRadio[] = {
                TDeviceFamily::Pic12Bit, TDeviceFamily::Pic14Bit, TDeviceFamily::Pic17,
                TDeviceFamily::Pic18,    TDeviceFamily::Pic24Bit, TDeviceFamily::Sx};
            TDeviceFamily f = byRadio[opcode_];
            // opThird selects whatever byRadio holds at its index, unless the caption set at load
            // is "AVR", which gives Avr.
            if (opcode_ == opThird && thirdCaption_ == "AVR") f = TDeviceFamily::Avr;
            work_.SetFamily(f);
        }
        // Runs after the family is set, but StoreGrid rebuilds its field list from family_, the
        // family the sheet was filled with, so the captions match.
        StoreGrid();
        work_.SetObsolete(obsolete_ ? 1 : 0);
        for (int i = 0; i < kPorts; ++i) {
            uint16_t mask = ports_[size_t(i)];
            // The low byte goes to the lettered port mask, and on the 24-bit form the high byte
            // goes to the PortHigh slot PortHighIndex gives.
            work_.SetPortMask(kPortLetters[i], static_cast<uint8_t>(mask));
            if (kind_ == TEditorKind::Dsp)
                work_.SetPortHigh(size_t(PortHighIndex(i)), static_cast<uint8_t>(mask >> 8));
        }
        // The fuse table, RAM map and banks follow the family the record was
        // read with: that is how they were laid out when loaded.
        if (WideFuses()) {
            // Entries past 80 are written only once a second block exists, which the check above
            // may just have added.
            for (int e = 1; e <= fuseRows_; ++e)
                if (e <= 80 || work_.SecondBlock() != 0)
                    work_.SetRawFuseConfigWord(e, static_cast<uint8_t>(Fuse(e).cw));
            // Under WideFuses, a Device editor means family_ is Pic18, the only family whose banks
            // Load filled.
            if (kind_ == TEditorKind::Device)
                for (int c = 0; c < kBanks; ++c)
                    work_.SetRamBanks(size_t(c), banks_[size_t(c)] ? 0 : 255);
        } else {
            // Rows whose cw is 2 set the config-word-2 flag, and the RAM map is inverted back to
            // file form.
            for (int e = 1; e <= 50; ++e) work_.SetFuseConfigWord2(e, Fuse(e).cw == 2);
            for (int a = 0; a < kRamMapBytes; ++a)
                work_.SetU8(size_t(a), uint8_t(~work_.U8(size_t(a))));
        }
        TDeviceRecord out = work_;
        // The change stamp is set only when the record differs from the copy last read or written.
        if (!(out == read_)) out.SetChanged(now);
        pc_chipr::SetLastPosition(position_);
        // ReplaceDevice takes the previous on-disk image and returns the new one, which the next
        // Save replaces in turn.
        onDisk_ = pc_chipr::ReplaceDevice(onDisk_, out);
        position_ = pc_chipr::LastPosition();
        read_ = out;
        work_ = saved;
        // Carries the new stamp into the restored working copy.
        work_.SetChanged(out.Changed());
        return true;
    } catch (const std::exception& e) {
        // Undoes partial changes to work_. Fuse names already registered through AddFuseName are
        // not undone here.
        work_ = saved;
        platform::ui::Ui().MessageBox(e.what(), kTitle, platform::ui::TBoxKind::Error);
        return false;
    }
}

void TDeviceEditModel::SetFuseMask(int entry, uint16_t mask) {
    // Keeps the entry's value and name index, and changes only the mask.
    work_.SetFuse(entry, mask, work_.RawFuseValue(entry), work_.RawFuseNameIndex(entry));
}
void TDeviceEditModel::SetFuseValue(int entry, uint16_t value) {
    work_.SetFuse(entry, work_.RawFuseMask(entry), value, work_.RawFuseNameIndex(entry));
}

// The text depends on ShowsBanks, so it follows the same choice as the table that is placed.
std::string TDeviceEditModel::RamNote() const {
    return ShowsBanks() ? "Check indicates 256 byte RAM bank exists"
                        : "1 indicates memory may be used by C";
}

TRamCellColour TDeviceEditModel::RamCellColour(int address) const {
    // Reads the current grid value, not the record, so the colours follow an edit once it reaches
    // the grid. A sheet without "C Scratch RAM", such as the 24-bit one, gives every cell Normal.
    int item = grid_.Find("C Scratch RAM");
    if (item < 0) return TRamCellColour::Normal;
    int64_t scratch = grid_.Items()[size_t(item)].value;
    // For example, with scratch at 0x20, cells 0x20 and 0x21 are red, cells 0x22..0x24 are yellow,
    // and the rest are normal.
    if (address == scratch || address == scratch + 1) return TRamCellColour::Red;
    if (address >= scratch + 2 && address <= scratch + 4) return TRamCellColour::Yellow;
    return TRamCellColour::Normal;
}

// Shows the stamp of the record as last read or saved.
std::string TDeviceEditModel::ChangedText() const { return DateTimeText(read_.Changed()); }

double NowAsDateTime() { return DateTimeOf(std::time(nullptr)); }

// Whole days since 30 Dec 1899 plus the local time of day as a fraction. For example, 31 Dec 1899
// at 12:00 gives 1.5. localtime_r is the POSIX thread-safe form.
double DateTimeOf(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    using namespace std::chrono;
    auto day =
        sys_days(year_month_day(year(local.tm_year + 1900), month(unsigned(local.tm_mon + 1)),
                                std::chrono::day(unsigned(local.tm_mday))));
    double whole = double((day - sys_days(1899y / December / 30)).count());
    return whole + (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400.0;
}

// Returns true only when the record is found and is not the one reported cut short. Every false
// return shows an error box first.
bool ReadRecordToEdit(const std::string& name, pc_chipr::TDeviceRecord& rec, const char* title) {
    bool found = false;
    std::optional<pc_chipr::TCutRecord> cut;
    uint32_t at = 0;
    try {
        found = pc_chipr::FindDevice(name, rec);
        at = pc_chipr::LastPosition();
        // RecordCutShort is asked only after a successful find. Its block is compared with the
        // position found.
        if (found) cut = pc_chipr::RecordCutShort();
    } catch (const std::exception& e) {
        // On an exception LastPosition is left as the failed call left it.
        platform::ui::Ui().MessageBox(e.what(), title, platform::ui::TBoxKind::Error);
        return false;
    }
    // Puts LastPosition back to the found record, which Load then saves as the position to write
    // to.
    pc_chipr::SetLastPosition(at);
    if (!found)
        platform::ui::Ui().MessageBox(
            name + " is not in the device database " + pc_chipr::DeviceDb(), title,
            platform::ui::TBoxKind::Error);
    // Half a record would be edited and saved as if it were whole.
    if (found && cut && cut->block == at) {
        platform::ui::Ui().MessageBox(DamagedRecordText(name), title,
                                      platform::ui::TBoxKind::Error);
        return false;
    }
    return found;
}

std::string DamagedRecordText(const std::string& name) {
    return "The record " + name + " in " + pc_chipr::DeviceDb() +
           " is damaged: its second block is missing, so it cannot be opened.";
}

// Formats as dd-Mon-yy hh:mm. Values that are not finite or lie beyond 3e6 days are treated as 0,
// which prints 30-Dec-99 00:00.
std::string DateTimeText(double dateTime) {
    using namespace std::chrono;
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 3e6) dateTime = 0;
    double whole = std::floor(dateTime);
    // Rounds to the nearest minute. For example, a fraction of 0.9999 gives lround(1439.856) =
    // 1440, which the step below turns into 00:00 of the next day.
    int minutes = int(std::lround((dateTime - whole) * 1440.0));
    if (minutes >= 1440) {
        minutes -= 1440;
        whole += 1;
    }
    year_month_day ymd{sys_days(1899y / December / 30) + days(int64_t(whole))};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[32];
    // The month index is month - 1 into kMonths, and the year is printed modulo 100. For example,
    // 1.5 prints "31-Dec-99 12:00".
    std::snprintf(buf, sizeof buf, "%02u-%s-%02d %02d:%02d", unsigned(ymd.day()),
                  kMonths[unsigned(ymd.month()) - 1], int(ymd.year()) % 100, minutes / 60,
                  minutes % 60);
    return buf;
}

}  // namespace partedit
