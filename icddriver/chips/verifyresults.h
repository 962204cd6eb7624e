// The mismatches of every verify, collected instead of stopping it, and the
// report text that the hosts' verification window parses: program memory,
// an empty line, data EEPROM, an empty line, then four lines per
// configuration word (its low and high byte, the keywords the part's word
// selects, the keywords the expected word selects). Lines end in CR LF.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/devicerecord.h"

namespace icdchips {

enum TProblemKind : uint8_t {
    pkEepromByte = 0,
    pkProgramByte = 1,  // PIC18 and 24-bit parts
    pkProgramWord = 2,  // 12- and 14-bit parts
    pkConfigByte = 3,   // every configuration byte, equal or not
};

struct TRecordedProblem {
    uint32_t Address = 0;
    uint32_t Expected = 0;
    uint32_t Actual = 0;
    uint8_t Kind = 0;
};

class TVerificationResults {
 public:
    // A kind above 3 is ignored.
    void Add(uint32_t address, uint32_t expected, uint8_t kind, uint32_t actual);
    void SetDeviceRecord(const pc_chipr::TDeviceRecord& record) { deviceRecord_ = record; }
    const pc_chipr::TDeviceRecord& DeviceRecord() const { return deviceRecord_; }
    void Clear();
    bool HasEepromProblems() const { return !lists_[pkEepromByte].empty(); }
    bool HasProgramProblems() const {
        return !lists_[pkProgramByte].empty() || !lists_[pkProgramWord].empty();
    }
    const std::vector<TRecordedProblem>& Problems(uint8_t kind) const { return lists_.at(kind); }
    std::string ReportText() const;

 private:
    std::array<std::vector<TRecordedProblem>, 4> lists_;
    pc_chipr::TDeviceRecord deviceRecord_;
};

// Address, actual and expected value in upper-case hex padded to the kind's
// widths, each followed by a tab.
std::string ProblemLine(const TRecordedProblem& problem);

// The library's collection, created on first use.
TVerificationResults& VerificationResults();
// Library unload.
void FreeVerificationResults();

}  // namespace icdchips
