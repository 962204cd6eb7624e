#include "icd/burncode_model.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <limits>
#include <stdexcept>

#include "icd/xmessagebox.h"

namespace icd {

bool BurnCodeAccepts(const std::string& text, bool numericOnly) {
    if (!numericOnly) return true;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        v = v * 10 + (text[i] - '0');
        if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
    }
    return text[0] == '-' || v <= std::numeric_limits<int32_t>::max();
}

void ShowInvalidBurnCode() {
    IcdMessageBox("Please enter a decimal number", "Invalid number", imbOK);
}

void TBurnLog::Append(const std::string& value, const std::string& hexFile) {
    std::FILE* f = std::fopen(fileName_.c_str(), "ab");
    if (f == nullptr) throw std::runtime_error("Cannot open the burn log " + fileName_);
    // The system's short date and long time.
    char stamp[64] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%x %X", &local);
    const std::string line = std::string(stamp) + "\t" + hexFile + "\tID value: " + value + "\n";
    const bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) throw std::runtime_error("Cannot write the burn log " + fileName_);
}

TBurnLog& BurnLog() {
    static TBurnLog log;
    return log;
}

}  // namespace icd
