/*
 * Evaluate hands the watch library a reader that wraps the RAM window's memory and records in
 * served_ the value each address had when first served. After a successful evaluation, with Keep
 * side effects on, it compares the cache with those values and writes each differing byte to the
 * target. The tasks model treats global symbols starting with "@TASKINFO" as tasks. On a selection
 * it evaluates the address of that task's block, reads its seven bytes from RAM, formats them and
 * evaluates the current task number. Both models report through OnChanged so their forms redraw.
 */
#include "ide/debugger/udebugformeval_model.h"

#include <cerrno>
#include <cstdlib>

#include "common/icdtext.h"
#include "ide/debugger/udbgform_model.h"
#include "ide/debugger/udbgproxy.h"
#include "ide/debugger/uwatchmemory.h"
#include "ide/debugger/uwatchproxy.h"
#include "platform/inifile.h"
#include "platform/ui.h"

namespace debugger {

namespace {

constexpr size_t kEvalBuffer = 65535;
constexpr size_t kTaskBuffer = 256;
constexpr size_t kEvalSymbolBuffer = 102400;
constexpr size_t kBlockSize = 7;

// Trims only spaces and tabs: "  a+b\t" gives "a+b", and an all-blank string gives the empty
// string.
std::string TrimBlanks(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// ------------------------------------------------------------------ Eval

TDebugFormEvalModel::TDebugFormEvalModel(TDbgFormModel& session) : session_(session) {}

bool TDebugFormEvalModel::NotingReader(void* context, uint32_t address, uint16_t count,
                                       uint8_t** data) {
    auto* self = static_cast<TDebugFormEvalModel*>(context);
    IWatchMemory* memory = self->memory_;
    // Without a memory, or when the wrapped reader fails, the library gets the failure.
    if (memory == nullptr || !memory->Reader()(memory->ReaderContext(), address, count, data))
        return false;
    // Only the first value served for an address is noted, so a later read after the evaluation
    // wrote there cannot hide the change. Addresses past LastAddress are not tracked.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t a = address + i;
        if (a >= self->served_.size()) break;
        if (self->served_[a] < 0) self->served_[a] = (*data)[i];
    }
    return true;
}

void TDebugFormEvalModel::Evaluate() {
    const std::string expr = TrimBlanks(Expression);
    if (expr.empty()) return;
    IWatchMemory* memory = Memory ? Memory() : nullptr;
    memory_ = memory;
    const int32_t last = memory != nullptr ? memory->LastAddress() : -1;
    // One slot per address up to LastAddress, all marked unserved: a LastAddress of 511 gives 512
    // slots. Without memory there are no slots, so nothing is written back.
    served_.assign(last >= 0 ? size_t(last) + 1 : 0, -1);
    const TWatchResult r =
        EvaluateWatch(session_, memory != nullptr ? &NotingReader : nullptr, this,
                      static_cast<uint16_t>(session_.CurrentFile),
                      static_cast<uint16_t>(session_.CurrentLine), expr, kEvalBuffer, kEvalBuffer);
    // memory_ is set only for the duration of EvaluateWatch, which is when NotingReader runs.
    memory_ = nullptr;
    // A failed evaluation leaves Result and the view as they were.
    if (r.Code != ZUVWATCH_OK) {
        session_.ReportError("Error evaluating the expression: " + expr);
        return;
    }
    if (memory != nullptr) memory->MergeWatchReads();
    Result = r.Text;
    if (OnChanged) OnChanged();
    // Writing comes after the result is shown; without memory there is nothing to compare.
    if (KeepSideEffects && memory != nullptr) WriteChangedBytes(*memory);
}

void TDebugFormEvalModel::WriteChangedBytes(IWatchMemory& memory) {
    // Only what the evaluation itself wrote: a byte that was merely read
    // and that the target changed since the last halt (a timer, a port)
    // must not be written back over the target's own value.
    TStepScope scope(session_);
    try {
        for (size_t a = 0; a < served_.size(); ++a) {
            // A slot still at -1 was never served. A served byte whose cached value still equals
            // what was served is skipped.
            if (served_[a] < 0) continue;
            const uint8_t now =
                memory.ByteAt(static_cast<uint32_t>(a), TDebugFormRAMModel::bkCache);
            if (now == static_cast<uint8_t>(served_[a])) continue;
            TShortString err = {};
            if (!session_.Proxy().WriteRam(static_cast<uint16_t>(a), 1, &now, err, kMaxLen)) {
                session_.ReportError(icd::FromShortString(err));
                // The first failed write is reported and ends the loop, so bytes not yet reached
                // are not written.
                return;
            }
        }
    } catch (const TRequestUnloadException&) {
    }
}

void TDebugFormEvalModel::LoadSettings(const platform::TIniFile& ini) {
    Expression = ini.ReadString("debugexpr", "expr", "");
    KeepSideEffects = ini.ReadBool("debugexpr", "sideeffects", false);
    // Lets the form show the loaded expression and check box.
    if (OnChanged) OnChanged();
}

void TDebugFormEvalModel::SaveSettings(platform::TIniFile& ini) {
    ini.WriteString("debugexpr", "expr", Expression);
    ini.WriteBool("debugexpr", "sideeffects", KeepSideEffects);
}

// ------------------------------------------------------------------ RTOS Tasks

TDebugFormTasksModel::TDebugFormTasksModel(TDbgFormModel& session) : session_(session) {}

void TDebugFormTasksModel::Changed() {
    if (OnChanged) OnChanged();
}

void TDebugFormTasksModel::FillTaskList() {
    Names.clear();
    Items.clear();
    // Nothing is selected after a refill; Started then selects the first task.
    Selected = -1;
    if (TWatchProxy* watch = session_.WatchProxy()) {
        std::vector<char> out(kEvalSymbolBuffer, '\0');
        watch->ZUVWATCH_GET_SYMBOL_LIST(static_cast<uint16_t>(session_.CurrentFile),
                                        static_cast<uint16_t>(session_.CurrentLine),
                                        ZUVWATCH_LIST_GLOBALS, out.data(), UINT16_MAX);
        // Cutting the list off at the buffer's last byte guarantees it ends within the buffer.
        out.back() = '\0';
        // Only symbols starting with the nine characters "@TASKINFO" count as tasks, kept in list
        // order; item i is "Task i+1".
        for (std::string& line : SplitSymbolList(out.data()))
            if (line.compare(0, 9, "@TASKINFO") == 0) Names.push_back(std::move(line));
    }
    for (size_t i = 0; i < Names.size(); ++i) Items.push_back("Task " + std::to_string(i + 1));
    ListVisible = !Names.empty();
    // Text is replaced only when there are no tasks. Otherwise the last block text stays until a
    // selection reads a new one.
    if (!ListVisible) Text = "No RTOS Tasks";
    Changed();
}

void TDebugFormTasksModel::Started() {
    FillTaskList();
    if (!Items.empty()) Selected = 0;
    Changed();
}

std::string TDebugFormTasksModel::BlockText(const uint8_t* block) {
    std::string text;
    // Byte 0 of 0 means Ready and 128 means Disabled; any other value adds no state line. Bytes 1
    // to 6 follow in decimal, so a block of 0, 5, 0, 2, 0, 52, 18 ends with "Lower PC:52" and
    // "Upper PC:18".
    if (block[0] == 0) text += "Process State:Ready\r\n";
    if (block[0] == 128) text += "Process State:Disabled\r\n";
    static const char* const labels[] = {
        "Lower Minor Cycle Per Run:",
        "Upper Minor Cycle Per Run:",
        "Lower Minor Cycle Counter:",
        "Upper Minor Cycle Counter:",
        "Lower PC:",
        "Upper PC:",
    };
    for (size_t i = 0; i < 6; ++i) text += labels[i] + std::to_string(block[i + 1]) + "\r\n";
    return text;
}

bool TDebugFormTasksModel::Integer(const std::string& text, long& value) {
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a decimal number in range. "12a", "" and an overflowing value are all
    // refused, and a message box says so.
    if (!text.empty() && errno == 0 && end != nullptr && *end == '\0') return true;
    platform::ui::Ui().MessageBox("'" + text + "' is not a valid integer value", "Error",
                                  platform::ui::TBoxKind::Error);
    return false;
}

void TDebugFormTasksModel::TaskSelectionChange() {
    // With no tasks or no valid selection there is nothing to read.
    if (Names.empty() || Selected < 0 || Selected >= static_cast<int>(Names.size())) return;
    IWatchMemory* memory = Memory ? Memory() : nullptr;
    const TWatchResult block =
        EvaluateWatch(session_, memory, 0, 0, "&(" + Names[size_t(Selected)] + "[0])", kTaskBuffer);
    if (block.Code != ZUVWATCH_OK) {
        session_.ReportError("Cannot find task info");
        return;
    }
    long address = 0;
    if (!Integer(block.Text, address)) return;
    uint8_t bytes[kBlockSize] = {};
    try {
        TStepScope scope(session_);
        TShortString err = {};
        // Reads seven bytes from the block's address, truncated to 16 bits.
        if (!session_.Proxy().ReadRam(static_cast<uint16_t>(address), kBlockSize, bytes, err,
                                      kMaxLen)) {
            session_.ReportError(icd::FromShortString(err));
            return;
        }
    } catch (const TRequestUnloadException&) {
        return;
    }
    // The block is shown before the current task is looked up, so a failure there leaves the block
    // on screen.
    Text = BlockText(bytes);
    Changed();
    const TWatchResult current =
        EvaluateWatch(session_, memory, 0, 0, "(@CURRENT_TASK[0])", kTaskBuffer);
    if (current.Code != ZUVWATCH_OK) {
        session_.ReportError("Cannot find current task");
        return;
    }
    long task = 0;
    if (!Integer(current.Text, task)) return;
    // Counted from 1 to match the list's "Task 1" numbering: task 0 shows "1".
    Current = std::to_string(task + 1);
    Changed();
}

}  // namespace debugger
