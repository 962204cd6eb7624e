#include "common/verifydisplay_model.h"

#include <algorithm>

#include "common/icdtext.h"

namespace icd {

namespace {

// Fields run to the next tab or to the end of the line.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

std::string Field(const std::vector<std::string>& fields, size_t i) {
    return i < fields.size() ? fields[i] : std::string();
}

std::vector<std::string> Names(const std::string& line) {
    std::vector<std::string> names;
    for (auto& f : Fields(line))
        if (!f.empty()) names.push_back(f);
    return names;
}

}  // namespace

bool TVerificationReport::Load(std::string_view report) {
    ProgramRows.clear();
    DataRows.clear();
    FuseRows.clear();
    ActualFuses.clear();
    ExpectedFuses.clear();
    ConfigBytes.clear();
    ProgramMismatches = DataMismatches = 0;
    if (report.empty()) return false;

    const std::vector<std::string> lines = SplitLines(report);
    TVerifySheet section = vsProgram;
    int programCount = 0, dataCount = 0;
    for (size_t i = 0; i < lines.size();) {
        if (lines[i].empty()) {
            section = section == vsProgram ? vsData : vsFuses;
            ++i;
            continue;
        }
        if (section == vsProgram) {
            AddRow(ProgramRows, programCount, lines[i++]);
        } else if (section == vsData) {
            AddRow(DataRows, dataCount, lines[i++]);
        } else {
            AddFuseGroup(lines, i);
            i += 4;
        }
    }
    ProgramMismatches = programCount;
    DataMismatches = dataCount;
    return true;
}

void TVerificationReport::AddRow(std::vector<TVerifyRow>& rows, int& count,
                                 const std::string& line) {
    ++count;
    if (count == kVerifyRowLimit) {
        rows.push_back({kVerifyMarker, kVerifyMarker, kVerifyMarker, kVerifyMoreErrors});
    } else if (count < kVerifyRowLimit) {
        const auto f = Fields(line);
        rows.push_back({Field(f, 0), Field(f, 1), Field(f, 2), {}});
    }
}

// A group cut short by the end of the report gives what it holds; nothing
// after the report's last line is read.
void TVerificationReport::AddFuseGroup(const std::vector<std::string>& lines, size_t first) {
    for (size_t i = first; i < first + 2 && i < lines.size(); ++i) {
        const auto f = Fields(lines[i]);
        ActualFuses += Field(f, 1) + " ";
        ExpectedFuses += Field(f, 2) + " ";
        ConfigBytes.push_back({Field(f, 0), Field(f, 1), Field(f, 2), {}});
    }
    const size_t groupStart = FuseRows.size();
    if (first + 2 < lines.size() && !Trim(lines[first + 2]).empty())
        for (auto& name : Names(lines[first + 2])) FuseRows.push_back({name, {}, false});
    if (first + 3 < lines.size() && !Trim(lines[first + 3]).empty()) {
        size_t row = groupStart;
        for (auto& name : Names(lines[first + 3])) {
            if (row == FuseRows.size()) FuseRows.push_back({});
            FuseRows[row].Expected = name;
            FuseRows[row].HasExpected = true;
            ++row;
        }
    }
}

bool TVerificationReport::SheetVisible(TVerifySheet sheet) const {
    switch (sheet) {
        case vsProgram:
            return !ProgramRows.empty();
        case vsData:
            return !DataRows.empty();
        case vsFuses:
            return !FuseRows.empty();
    }
    return false;
}

TVerifySheet TVerificationReport::ActiveSheet() const {
    if (!ProgramRows.empty()) return vsProgram;
    if (!DataRows.empty()) return vsData;
    return vsFuses;
}

std::string VerificationSummary(std::string_view text) {
    TVerificationReport report;
    if (!report.Load(text)) return {};
    constexpr int kShown = 3;
    auto at = [](const TVerifyRow& row) {
        return row.Address + " (expected " + row.Expected + ", read " + row.Actual + ")";
    };
    std::string summary;
    auto part = [&](const std::string& what) { summary += (summary.empty() ? "" : "; ") + what; };
    auto memory = [&](const char* name, const std::vector<TVerifyRow>& rows, int count) {
        if (count == 0) return;
        std::string s = std::string(name) + " differs at ";
        const int shown = std::min({kShown, count, static_cast<int>(rows.size())});
        for (int i = 0; i < shown; ++i) s += (i != 0 ? ", " : "") + at(rows[size_t(i)]);
        if (count > shown) s += " and " + std::to_string(count - shown) + " more";
        part(s);
    };
    memory("program memory", report.ProgramRows, report.ProgramMismatches);
    memory("data EEPROM", report.DataRows, report.DataMismatches);
    std::string config;
    auto differs = [&](const std::string& what) { config += (config.empty() ? "" : ", ") + what; };
    const auto& bytes = report.ConfigBytes;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const TVerifyRow& low = bytes[i];
        // A word-addressed part's word gives both its byte lines its own
        // address: it is told once, as the word.
        if (i % 2 == 0 && i + 1 < bytes.size() && bytes[i + 1].Address == low.Address) {
            const TVerifyRow& high = bytes[++i];
            if (low.Actual != low.Expected || high.Actual != high.Expected)
                differs(
                    at({low.Address, high.Actual + low.Actual, high.Expected + low.Expected, {}}));
        } else if (low.Actual != low.Expected) {
            differs(at(low));
        }
    }
    if (!config.empty()) part("configuration differs at " + config);
    if (summary.empty()) summary = "the chip does not hold what was expected";
    return "Verification failed: " + summary;
}

}  // namespace icd
