#include "icd/burncode_model.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "icd/xmessagebox.h"
#include "platform/atomicfile.h"
#include "platform/fileowner.h"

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
    // A log made anew in the user's folders is his, whoever runs the burn.
    const std::filesystem::path made = platform::FileToMake(fileName_);
    std::FILE* f = std::fopen(fileName_.c_str(), "ab");
    if (f == nullptr)
        throw std::runtime_error("Cannot open the burn log " + fileName_ + ": " +
                                 std::strerror(errno));
    if (!made.empty()) platform::GiveToFolderOwner(made);
    // The system's short date and long time.
    char stamp[64] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%x %X", &local);
    const std::string line = std::string(stamp) + "\t" + hexFile + "\tID value: " + value + "\n";
    const bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    int error = ok ? 0 : errno;
    if (std::fclose(f) != 0 && error == 0) error = errno;
    if (!ok || error != 0)
        throw std::runtime_error("Cannot write the burn log " + fileName_ + ": " +
                                 std::strerror(error != 0 ? error : EIO));
}

TBurnLog& BurnLog() {
    static TBurnLog log;
    return log;
}

}  // namespace icd
