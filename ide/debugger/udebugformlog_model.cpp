/*
 * Holds the Break Log window's state and does its work without any widgets. SetBreakCount keeps
 * the breakpoint choice in range. WantsBreak tells run control whether a halt is at the chosen
 * breakpoint. LogBreak evaluates the semicolon-separated expressions through the session's watch
 * proxy and appends one tab-separated line. Every change ends in Notify, which calls Changed if it
 * is set.
 */
#include "ide/debugger/udebugformlog_model.h"

#include <chrono>
#include <ctime>

#include "ide/debugger/udbgform_model.h"
#include "ide/debugger/udebugformbreaks_model.h"
#include "ide/debugger/udebugformram_model.h"
#include "ide/debugger/uwatchproxy.h"
#include "platform/atomicfile.h"
#include "platform/ui.h"

namespace debugger {

namespace {

// The room for one result that is passed to the evaluator for each expression.
constexpr size_t kResultRoom = 2048;

// Strips only spaces and tabs. A string that is all blanks gives an empty one.
std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Upper-cases ASCII letters only, so "%time" and "%Time" both match "%TIME".
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Minutes and seconds of local time, such as "07:42"; the hour is not included.
std::string MinutesSeconds() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%M:%S", &local);
    return buf;
}

}  // namespace

TDebugFormLogModel::TDebugFormLogModel(TDbgFormModel& session) : session_(session) {}

void TDebugFormLogModel::Notify() {
    if (Changed) Changed();
}

void TDebugFormLogModel::SetBreakCount(int count) {
    if (count < 1) {
        LogEnabled = false;
        LogOn = false;
        BreakMax = 1;
    } else {
        LogEnabled = true;
        BreakMax = count;
        BreakReadOnly = count == 1;
    }
    // Clamps the choice into 1..BreakMax. BreakNo 5 with a count of 3 becomes 3, and any value
    // with a count of 0 becomes 1.
    BreakNo = std::min(std::max(BreakNo, 1), BreakMax);
    Notify();
}

bool TDebugFormLogModel::WantsBreak(int32_t pc) const {
    if (!LogEnabled || !LogOn) return false;
    const TDebugFormBreaksModel* breaks = session_.BreaksWindow();
    if (breaks == nullptr) return false;
    // The target halts one instruction past a breakpoint: one word on the
    // 14-bit cores, two bytes on a PIC18.
    for (int i = 0; i < breaks->Count(); ++i) {
        const int32_t a = breaks->Item(i).Address;
        // The first breakpoint one or two below pc decides. With a breakpoint at 0x100, pc 0x101
        // or 0x102 matches, and the halt is wanted only if that breakpoint is number BreakNo,
        // counting from 1.
        if (a + 2 == pc || a + 1 == pc) return i + 1 == BreakNo;
    }
    return false;
}

void TDebugFormLogModel::LogBreak() {
    std::string line;
    try {
        std::vector<std::string> items;
        size_t from = 0;
        for (;;) {
            const size_t semi = Expressions.find(';', from);
            // When no ';' is left, semi is npos and the substring runs to the end. "a; %TIME; b"
            // gives "a", "%TIME" and "b", and an empty string gives one empty item.
            items.push_back(Trim(Expressions.substr(from, semi - from)));
            if (semi == std::string::npos) break;
            from = semi + 1;
        }
        int fileNo = 0, lineNo = 0;
        const TDebugFormBreaksModel* breaks = session_.BreaksWindow();
        // The chosen breakpoint's file and line are passed to the evaluator. Without a valid
        // breakpoint both stay 0.
        if (breaks != nullptr && BreakNo >= 1 && BreakNo <= breaks->Count()) {
            fileNo = breaks->Item(BreakNo - 1).FileNo;
            lineNo = breaks->Item(BreakNo - 1).Line;
        }
        for (const std::string& item : items) {
            std::string text;
            if (Upper(item) == "%TIME") {
                text = MinutesSeconds();
            } else if (!item.empty() && item[0] == '%') {
                text = "[Error: unsupported flag]";
            } else {
                std::string out(kResultRoom, '\0');
                TWatchProxy* watch = session_.WatchProxy();
                TDebugFormRAMModel* ram = session_.RamWindow();
                const uint16_t result =
                    watch == nullptr
                        ? 0
                        : watch->ZUVWATCH_EVALUATE2(
                              static_cast<uint16_t>(fileNo), static_cast<uint16_t>(lineNo),
                              item.c_str(), out.data(), static_cast<uint16_t>(out.size()), 0,
                              ram != nullptr ? TDebugFormRAMModel::Reader : nullptr, ram);
                // Only a result of 1 counts as success, and a missing watch proxy gives 0. The
                // buffer is read up to its first NUL.
                text = result == 1 ? std::string(out.c_str()) : "[Error evaluating the expression]";
            }
            // Tabs go only between items, so a line of three results holds two tabs.
            if (!line.empty()) line += '\t';
            line += text;
        }
    } catch (...) {
        // The line so far is logged all the same.
    }
    lines_.push_back(line);
    Notify();
}

void TDebugFormLogModel::Clear() {
    lines_.clear();
    // Cleared is called before Notify, so the snapshot side resets its count of logged lines
    // before the window redraws.
    if (Cleared) Cleared();
    Notify();
}

bool TDebugFormLogModel::Save(const std::string& fileName) {
    std::string text;
    // Every line ends in CR LF, including the last one.
    for (const std::string& l : lines_) text += l + "\r\n";
    // In one step: a file that cannot be written keeps what it held.
    try {
        platform::WriteFileAtomically(fileName, text);
    } catch (const platform::EFileWriteError& e) {
        platform::ui::Ui().MessageBox(
            "Error saving the logging information to " + fileName + ": " + e.Reason(), "",
            platform::ui::TBoxKind::Error);
        return false;
    }
    return true;
}

bool TDebugFormLogModel::Started() {
    Clear();
    ExprEnabled = true;
    // Clear has already notified, but ExprEnabled changed after that, so a second Notify is needed
    // for the window to enable its controls.
    Notify();
    return true;
}

void TDebugFormLogModel::Stopped() {
    ExprEnabled = false;
    Notify();
}

}  // namespace debugger
