/*
 * Puts the RAM window's model behind IWatchMemory and wraps the watch library's ZUVWATCH_EVALUATE2
 * call. Both EvaluateWatch overloads end in the one that takes a raw reader and context. It fills
 * in a fallback reader and a default length, and returns the code with the buffer's text.
 */
#include "ide/debugger/uwatchmemory.h"

#include <algorithm>
#include <vector>

#include "ide/debugger/udbgform_model.h"
#include "ide/debugger/uwatchproxy.h"

namespace debugger {

namespace {

// Used when no reader is given: every read fails.
bool NoMemory(void*, uint32_t, uint16_t, uint8_t**) { return false; }

}  // namespace

TWatchReadMemory TRamWindowMemory::Reader() const { return TDebugFormRAMModel::Reader; }

void TRamWindowMemory::MergeWatchReads() { ram_.MergeWatchReads(); }

int32_t TRamWindowMemory::LastAddress() const { return ram_.LastAddress(); }

uint8_t TRamWindowMemory::ByteAt(uint32_t address, int kind) const {
    // Addresses above INT32_MAX give 0 instead of turning negative in the cast.
    if (address > static_cast<uint32_t>(INT32_MAX)) return 0;
    return *ram_.ByteAt(static_cast<int32_t>(address), kind);
}

TWatchResult EvaluateWatch(TDbgFormModel& session, TWatchReadMemory reader, void* context,
                           uint16_t fileNo, uint16_t line, const std::string& expr,
                           size_t bufferSize, uint16_t length) {
    TWatchResult result;
    TWatchProxy* watch = session.WatchProxy();
    // Without a library, or with a zero-sized buffer, the result keeps its default code and an
    // empty text.
    if (watch == nullptr || bufferSize == 0) return result;
    // A length of 0 means bufferSize - 1, capped at 65535; for example, 2048 gives 2047.
    if (length == 0) length = static_cast<uint16_t>(std::min<size_t>(bufferSize - 1, UINT16_MAX));
    // Zeroed, so a library that writes nothing leaves an empty text.
    std::vector<char> out(bufferSize, '\0');
    result.Code = watch->ZUVWATCH_EVALUATE2(fileNo, line, expr.c_str(), out.data(), length, 0,
                                            reader != nullptr ? reader : &NoMemory, context);
    // Forces a terminator so the text ends inside the buffer even when the library fills it.
    out.back() = '\0';
    result.Text = out.data();
    return result;
}

TWatchResult EvaluateWatch(TDbgFormModel& session, IWatchMemory* memory, uint16_t fileNo,
                           uint16_t line, const std::string& expr, size_t bufferSize,
                           uint16_t length) {
    if (memory == nullptr)
        return EvaluateWatch(session, nullptr, nullptr, fileNo, line, expr, bufferSize, length);
    return EvaluateWatch(session, memory->Reader(), memory->ReaderContext(), fileNo, line, expr,
                         bufferSize, length);
}

// Example: "a\r\nb\tc" gives "a", "b", "c". The unsigned cast keeps bytes above 127 inside items.
std::vector<std::string> SplitSymbolList(const std::string& text) {
    std::vector<std::string> items;
    std::string run;
    for (const char ch : text) {
        if (static_cast<unsigned char>(ch) > 31) {
            run += ch;
            continue;
        }
        if (!run.empty()) items.push_back(std::move(run));
        run.clear();
    }
    if (!run.empty()) items.push_back(std::move(run));
    return items;
}

}  // namespace debugger
