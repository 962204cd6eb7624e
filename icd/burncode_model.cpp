#include "icd/burncode_model.h"

#include <cctype>
#include <ctime>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "icd/xmessagebox.h"
#include "platform/appendfile.h"
#include "platform/atomicfile.h"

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
    // The rule every file of the burn is written under: a folder or a named
    // pipe (which would keep the open waiting for a reader) is no log, and
    // one its owner made read-only is kept so, also from root.
    if (const std::string why = platform::FileWriteRefusal(fileName_); !why.empty())
        throw std::runtime_error("Cannot open the burn log " + fileName_ + ": " + why);
    // A log made anew in the user's folders is his, whoever runs the burn;
    // a line that cannot be written whole leaves the log as it was.
    platform::TAppendFile log;
    if (const std::string why = log.Open(fileName_); !why.empty())
        throw std::runtime_error("Cannot open the burn log " + fileName_ + ": " + why);
    // The system's short date and long time.
    char stamp[64] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%x %X", &local);
    log.Write(std::string(stamp) + "\t" + hexFile + "\tID value: " + value + "\n");
    if (const std::string why = log.Close(); !why.empty())
        throw std::runtime_error("Cannot write the burn log " + fileName_ + ": " + why);
}

TBurnLog& BurnLog() {
    static TBurnLog log;
    return log;
}

}  // namespace icd
