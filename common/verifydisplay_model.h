// The verification report of the ICD driver turned into what the
// "Verification Results" window lists: rows of program and data memory
// mismatches (at most 199 each and a marker row), the configuration bytes
// as two lines of hex, the fuse settings the chip's and the expected words
// select, and which tabs show.
//
// Report text, lines ended by CR LF: program lines (address, actual,
// expected, each followed by a tab), an empty line, data lines alike, an
// empty line, then four lines per configuration word: its low and high
// byte lines, the names its actual value selects and the names its expected
// value selects, tab-separated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace icd {

// Rows per list, the marker row included.
constexpr int kVerifyRowLimit = 200;
inline constexpr const char* kVerifyMarker = "****";
inline constexpr const char* kVerifyMoreErrors = "Additional verification errors not shown";

// Windows colour values (0x00BBGGRR).
constexpr uint32_t clBlack = 0x00000000;
constexpr uint32_t clRed = 0x000000FF;

enum TVerifySheet { vsProgram = 0, vsData = 1, vsFuses = 2 };

struct TVerifyRow {
    std::string Address, Actual, Expected;
    std::string Note;  // the marker row's message
};

struct TFuseRow {
    std::string Actual;
    std::string Expected;
    bool HasExpected = false;
    // The text colour of a row with an expected name: red when the names
    // differ.
    uint32_t TextColour() const { return Actual == Expected ? clBlack : clRed; }
};

class TVerificationReport {
 public:
    // Clears and reads report; false when it is empty (nothing mismatched).
    bool Load(std::string_view report);

    bool SheetVisible(TVerifySheet sheet) const;
    // Program when it has rows, else data when it has rows, else fuses.
    TVerifySheet ActiveSheet() const;

    std::vector<TVerifyRow> ProgramRows;
    std::vector<TVerifyRow> DataRows;
    std::vector<TFuseRow> FuseRows;
    std::string ActualFuses;  // "0F 22 ": each byte followed by a blank
    std::string ExpectedFuses;
    // Every mismatch of the report, also those past the lists' limit.
    int ProgramMismatches = 0;
    int DataMismatches = 0;
    // The configuration byte lines, equal or not.
    std::vector<TVerifyRow> ConfigBytes;

 private:
    static void AddRow(std::vector<TVerifyRow>& rows, int& count, const std::string& line);
    void AddFuseGroup(const std::vector<std::string>& lines, size_t first);
};

// The report in one line, for a run without the window: where each memory
// differs (the first few addresses, the value expected and the value read,
// how many more) and the configuration bytes that differ.
std::string VerificationSummary(std::string_view report);

// The window that shows a report modally; without a display there is none
// and nothing is shown.
class TVerificationView {
 public:
    virtual ~TVerificationView() = default;
    virtual bool ShowResults(const std::string& report) = 0;
};

}  // namespace icd
