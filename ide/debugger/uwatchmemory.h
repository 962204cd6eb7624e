// What the watch-evaluating windows (Watches, Eval, RTOS Tasks and the
// mouse-over hint) need of the RAM window: the memory reader the watch
// library evaluates through, with the RAM window as its context, the merge
// that shows what an evaluation read or wrote, and the window's arrays.
// The RAM window implements it; tests give their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "abi/zuvwatch.h"
#include "ide/debugger/udebugformram_model.h"

namespace debugger {

class TDbgFormModel;

class IWatchMemory {
 public:
    virtual ~IWatchMemory() = default;
    virtual TWatchReadMemory Reader() const = 0;
    virtual void* ReaderContext() = 0;
    // After every evaluation: what it read or wrote becomes what the table
    // shows.
    virtual void MergeWatchReads() = 0;
    // Highest data-memory address; -1 before the session sets it.
    virtual int32_t LastAddress() const = 0;
    // One byte of one of the arrays (TDebugFormRAMModel::TByteKind).
    virtual uint8_t ByteAt(uint32_t address, int kind) const = 0;
};

// The RAM window's model behind the interface.
class TRamWindowMemory final : public IWatchMemory {
 public:
    explicit TRamWindowMemory(TDebugFormRAMModel& ram) : ram_(ram) {}
    TWatchReadMemory Reader() const override;
    void* ReaderContext() override { return &ram_; }
    void MergeWatchReads() override;
    int32_t LastAddress() const override;
    uint8_t ByteAt(uint32_t address, int kind) const override;

 private:
    TDebugFormRAMModel& ram_;
};

// The output buffer's text after one evaluation by the watch library.
struct TWatchResult {
    uint16_t Code = ZUVWATCH_NOTHING_LOADED;
    std::string Text;
};

// ZUVWATCH_EVALUATE2 with a zeroed buffer of bufferSize bytes (length
// bufferSize - 1 unless told), through memory's reader; without a reader
// every read fails, as one the target refuses would. Without the watch
// library the result is "nothing loaded".
TWatchResult EvaluateWatch(TDbgFormModel& session, IWatchMemory* memory, uint16_t fileNo,
                           uint16_t line, const std::string& expr, size_t bufferSize,
                           uint16_t length = 0);
// The same with an explicit reader and context.
TWatchResult EvaluateWatch(TDbgFormModel& session, TWatchReadMemory reader, void* context,
                           uint16_t fileNo, uint16_t line, const std::string& expr,
                           size_t bufferSize, uint16_t length = 0);

// The watch library's symbol list text cut into items: every run of
// characters above 31 is one item; line ends between runs are skipped, any
// other control character singly.
std::vector<std::string> SplitSymbolList(const std::string& text);

}  // namespace debugger
