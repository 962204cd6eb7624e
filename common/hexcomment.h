// The ';' comment header of firmware and production hex files: the notice
// shown before the file is used, the key=value entries that describe
// firmware, the target part, and the burn request that asks for a
// serial number or ID code to be written while programming and a counter to
// move on afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace icd {

// Where the value to burn comes from.
enum TBurnSource : uint8_t {
    bsNext = 0,      // counter kept in the hex file itself
    bsNextFile = 1,  // counter kept in a file
    bsListFile = 2,  // values taken from a list file
};

// Hexadecimal digits after the first lower-case "x" (the whole text when
// there is none), upper-cased and trimmed; -1 when any character is no hex
// digit, 0 for an empty text. The digits form a 32-bit pattern.
int32_t ReadHexNumber(std::string_view text);

// A counter file holds a number and a list a value a line, none wider than
// a burn field: a few hundred thousand values fit. Every burn rewrites the
// file whole, so a larger one is refused before it is read.
constexpr uint64_t kMaxBurnSourceBytes = 4u << 20;
constexpr const char* kBurnSourceKind = "an ID counter or list file";

class THexCommentInfo {
 public:
    // Reads the header of Path. False when the file cannot be opened or is
    // larger than a HEX file can be (the record stays as it was), or when a
    // burn request line is rejected (reading stops there, the burn request
    // is cleared, what was read before stays).
    bool LoadFromFile(const std::string& path);

    const std::string& GetNotice() const { return Notice; }
    const std::string& GetTargetName() const { return TargetName; }
    // The value of the first entry whose key matches without case.
    std::string KeyValue(std::string_view key) const;
    bool HasKey(std::string_view key) const;

    void ClearBurnSpec();
    // The value to burn into SerialValue; false without a valid burn
    // request or when the counter or list file has no line. Throws
    // platform::EFileTooLarge, before reading, for a counter or list file
    // above kMaxBurnSourceBytes (platform::ENotAFile for one that is no
    // file).
    bool GetSerialValue();
    // Whether value fits the field: a number below 256 to the power of the
    // width (BINARY) or a text no longer than the width (STRING).
    bool ValueFits(std::string_view value) const;
    // Moves the counter on, or drops the first value of the list, after a
    // burn of value (empty: SerialValue unchanged). False on any failure, and
    // then no file has changed; AdvanceFailure says why.
    bool AdvanceSerial(std::string_view value);
    // Why the last AdvanceSerial failed ("Unable to write to <file>:
    // Permission denied"); empty after one that worked.
    std::string AdvanceFailure;

    std::string FileName;
    std::string Notice;
    std::string TargetName;
    std::vector<std::string> KeyValues;  // "KEY=VALUE", blanks removed
    bool BurnSpecValid = false;
    int32_t BurnFrom = 0;
    int32_t BurnTo = 0;
    bool BurnBinary = false;
    bool BurnEeprom = false;
    TBurnSource BurnSource = bsNext;
    // NEXT: the counter as text; NEXTFILE, LISTFILE: the file, relative
    // names resolved against the hex file's folder.
    std::string BurnSourceValue;
    std::string BurnPrompt;
    std::string BurnLogFile;  // resolved as BurnSourceValue
    std::string SerialValue;
    // The text after ';' of the burn request line that was rejected;
    // empty when none was.
    std::string RejectedBurnLine;
    // The text after ';' of the burn request line in force; empty without
    // a valid one.
    std::string BurnLine;

 private:
    enum class TLineResult { Other, Rejected };
    TLineResult CheckKeywords(std::string_view afterSemicolon);
    bool ParseBurnSpec(std::string_view spec);
    bool ValidateBurnSpec(const std::string& source, const std::string& prompt,
                          const std::string& log);
    std::string ResolvePath(const std::string& stored) const;
    bool AdvanceNext(std::string_view value);
    bool AdvanceNextFile(std::string_view value);
    bool AdvanceListFile();
};

}  // namespace icd
