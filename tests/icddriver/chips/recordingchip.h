// A chip slot double: a TFPIC whose family slots record every call and work
// on an in-memory part, so the framework's sequences can be checked without
// an ICD. Program memory may be word addressed (two bytes per address, hex
// addresses twice the device address) like the 12/14-bit and 24-bit cores.
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "icddriver/chips/fpic.h"
#include "icddriver/chips/verifyresults.h"

namespace qeltest {

using hexfile::memdata;

// Each override logs its name and its arguments, in uppercase hex, to Calls before it acts, so
// tests can compare call order as strings such as "WriteRomBlock 20 4".
class TRecordingChip : public icdchips::TFPIC {
 public:
    // bytesPerAddress 2: word addressed program memory.
    explicit TRecordingChip(uint32_t bytesPerAddress = 1) : bpa_(bytesPerAddress) {}

    std::vector<std::string> Calls;
    uint8_t ReportedPacketSize = 0;
    bool Verifies = true;
    // Program memory and EEPROM of the part, by byte position (device address
    // x bytes per address + byte in the word).
    std::map<uint64_t, uint8_t> Rom;
    std::map<uint64_t, uint8_t> Eeprom;
    // Reads hand back this many bytes fewer than asked for.
    uint32_t ShortBy = 0;

    // rfind(prefix, 0) == 0 is a starts-with test, so "Begin" matches both "BeginProgram" and
    // "BeginRead 0".
    bool Called(const std::string& prefix) const {
        for (const auto& c : Calls)
            if (c.rfind(prefix, 0) == 0) return true;
        return false;
    }
    std::vector<std::string> CallsOf(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : Calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    // Seeds Rom at the device address times bytes per address: address 0x10 with 2 bytes per
    // address fills positions 0x20 and 0x21.
    void PutRom(uint32_t address, std::vector<uint8_t> bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) Rom[uint64_t(address) * bpa_ + i] = bytes[i];
    }

    bool VerifyAfterProgram() override { return Verifies; }
    void BeginProgram() override { Log("BeginProgram"); }
    void EraseBeforeProgram(bool erase) override { Log("EraseBeforeProgram", erase); }
    void BeginWrite() override { Log("BeginWrite"); }
    void AfterBeginWrite() override { Log("AfterBeginWrite"); }
    void BeginConfigWrite() override { Log("BeginConfigWrite"); }
    void EndConfigWrite() override { Log("EndConfigWrite"); }
    void BeforeWriteRom(uint32_t a) override { Log("BeforeWriteRom", a); }
    void EraseProgram(uint32_t a, bool e) override { Log("EraseProgram", a, e); }
    void EraseEeprom(uint32_t a, bool e) override { Log("EraseEeprom", a, e); }
    void EnterProgrammingMode() override { Log("EnterProgrammingMode"); }
    void ExitProgrammingMode() override { Log("ExitProgrammingMode"); }
    void BeginRead(uint32_t a) override { Log("BeginRead", a); }
    void EndRead() override { Log("EndRead"); }
    void PrepareTarget(uint32_t a) override { Log("PrepareTarget", a); }
    void EndEepromRead() override { Log("EndEepromRead"); }
    void EndEepromWrite() override { Log("EndEepromWrite"); }
    void EndRomWrite() override { Log("EndRomWrite"); }
    void CheckConfigBits() override {
        Log("CheckConfigBits");
        TFPIC::CheckConfigBits();
    }

    // Block addresses are device addresses scaled by bpa_; EEPROM blocks below are stored byte for
    // byte with no scaling.
    void WriteRomBlock(const memdata& b) override {
        Log("WriteRomBlock", b.Address, b.Data.size());
        for (size_t i = 0; i < b.Data.size(); ++i) Rom[uint64_t(b.Address) * bpa_ + i] = b.Data[i];
    }
    void WriteEepromBlock(const memdata& b) override {
        Log("WriteEepromBlock", b.Address, b.Data.size());
        for (size_t i = 0; i < b.Data.size(); ++i) Eeprom[b.Address + i] = b.Data[i];
    }
    void WriteStackBlock(const memdata& b) override {
        Log("WriteStackBlock", b.Address, b.Data.size());
    }
    void ReadRomBlock(uint32_t a, uint32_t n, memdata& b) override {
        Log("ReadRomBlock", a, n);
        b.Address = a;
        b.Data.clear();
        // Stops ShortBy bytes early: n = 8 with ShortBy = 3 returns 5 bytes, and ShortBy >= n
        // returns an empty block.
        for (uint32_t i = 0; i + ShortBy < n; ++i)
            b.Data.push_back(Get(Rom, uint64_t(a) * bpa_ + i));
    }
    void ReadEepromBlock(uint32_t a, uint32_t n, memdata& b) override {
        Log("ReadEepromBlock", a, n);
        b.Address = a;
        b.Data.clear();
        for (uint32_t i = 0; i + ShortBy < n; ++i) b.Data.push_back(Get(Eeprom, a + i));
    }
    void ReadStackBlock(uint32_t a, uint32_t n, memdata& b) override {
        Log("ReadStackBlock", a, n);
        // Stack reads give n bytes of 0x5A whatever the address, and leave b.Address as it was.
        b.Data.assign(n, 0x5A);
    }
    // Rebuilds ConfigBlock from Rom at ConfigAddress scaled by bpa_; with the defaults this reads
    // 2 bytes from device address 0x2007.
    void ReadConfiguration() override {
        Log("ReadConfiguration");
        ConfigBlock.Data.assign(ConfigSize, 0);
        ConfigBlock.Address = ConfigAddress;
        for (uint32_t i = 0; i < ConfigSize; ++i)
            ConfigBlock.Data[i] = Get(Rom, uint64_t(ConfigAddress) * bpa_ + i);
    }
    bool VerifyConfigBlock(const memdata& b, memdata& actual, uint16_t mask) override {
        Log("VerifyConfigBlock", mask);
        return TFPIC::VerifyConfigBlock(b, actual, mask);
    }
    bool VerifyIdBlock(const memdata& b, memdata& actual) override {
        Log("VerifyIdBlock");
        return TFPIC::VerifyIdBlock(b, actual);
    }
    // Only the shorter length of the two blocks is compared. Kind 2 records every byte with code
    // 3; other kinds record only mismatches, with code 1 for kind 1 and 0 otherwise.
    void CompareBlock(const memdata& expected, const memdata& actual, int kind) override {
        auto& results = icdchips::VerificationResults();
        results.SetDeviceRecord(DeviceRecord);
        for (size_t i = 0; i < expected.Data.size() && i < actual.Data.size(); ++i)
            if (kind == 2 || expected.Data[i] != actual.Data[i])
                results.Add(expected.Address + uint32_t(i), expected.Data[i],
                            kind == 2 ? 3 : (kind == 1 ? 1 : 0), actual.Data[i]);
    }
    // Files records by address: configuration at 0x400E, EEPROM from
    // 0xF00000, everything else program memory.
    bool AddHexRecord(const memdata& r, hexfile::THEXLoader*) override {
        Log("AddHexRecord", r.Address, r.Data.size());
        // Records of any kind but 0 are refused by returning false.
        if (r.Kind != 0) return false;
        // Configuration needs the exact address 0x400E; EEPROM records are stored with 0xF00000
        // taken off their address.
        if (r.Address == 0x400E)
            ConfigRecords.push_back({int32_t(r.Address), r.Data});
        else if (r.Address >= 0xF00000)
            EepromImage.push_back({int32_t(r.Address - 0xF00000), r.Data});
        else
            ProgramImage.push_back({int32_t(r.Address), r.Data});
        return true;
    }
    // Hex address 0x400E with 2 bytes per address converts to device address 0x2007, the default
    // ConfigAddress.
    uint32_t HexToDeviceAddress(uint32_t a) override { return a / bpa_; }
    uint32_t DeviceToHexAddress(uint32_t a) override { return a * bpa_; }
    // Splices a pending patch into ProgramImage, then clears the patch whether or not it held
    // data.
    void MergeRomPatch() override {
        if (!RomPatch.Data.empty()) SplicePatch(ProgramImage, RomPatch, bpa_);
        RomPatch.Data.clear();
    }
    void EepromBlockToHex(const memdata& b, memdata& hex) override {
        hex = b;
        // Reverses AddHexRecord's subtraction for EEPROM addresses below 0x100000, e.g. 0x10
        // becomes 0xF00010.
        hex.Address |= 0xF00000;
    }

    // Static wrapper that lets callers run SplicePatch on any image with a chosen
    // bytes-per-address value.
    static void Splice(icdchips::TMemImage& image, const icdchips::StoredMem& patch,
                       uint32_t bytesPerAddress) {
        SplicePatch(image, patch, bytesPerAddress);
    }

    uint32_t ConfigAddress = 0x2007;
    uint32_t ConfigSize = 2;

 protected:
    // Reports whatever the test set; it is 0 unless changed.
    uint8_t MaxPacketSize() override { return ReportedPacketSize; }

 private:
    template <typename... A>
    void Log(const char* name, A... args) {
        std::ostringstream s;
        s << name;
        ((s << ' ' << std::hex << std::uppercase << static_cast<uint64_t>(args)), ...);
        Calls.push_back(s.str());
    }
    // Positions never written read as 0xFF.
    static uint8_t Get(const std::map<uint64_t, uint8_t>& m, uint64_t at) {
        auto it = m.find(at);
        return it == m.end() ? 0xFF : it->second;
    }
    uint32_t bpa_;
};

// Progress calls as (percent, text); answers false from call number
// refuseAt on (1-based; 0 never).
struct TProgressLog {
    struct TCall {
        int percent;
        bool canCancel;
        std::string text;
    };
    std::vector<TCall> calls;
    size_t refuseAt = 0;
    // The lambda keeps a pointer to this log, so the log must outlive the callback. With refuseAt
    // = 3, calls 1 and 2 answer true and call 3 answers false.
    icdchips::TProgressCallback Callback() {
        return [this](int p, bool c, const std::string& t) {
            calls.push_back({p, c, t});
            return refuseAt == 0 || calls.size() < refuseAt;
        };
    }
};

}  // namespace qeltest
