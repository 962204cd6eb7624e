// The small containers of a debug session: the breakpoint list every chip
// object owns, the byte stack and byte queue behind one abstract byte
// structure, and the user stream through which a running target talks to
// the host. A breakpoint set as a program patch remembers the bytes it
// replaced so that removing it can put them back.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "icddriver/link/comdeviceu.h"

namespace icdchips {

struct TBreakPoint {
    uint32_t Address = 0;
    uint8_t Mode = 0;
    std::vector<uint8_t> SavedBytes;
    void SetSavedBytes(std::vector<uint8_t> bytes) { SavedBytes = std::move(bytes); }
};

class TBreakPointList {
 public:
    // False, nothing changed, when the address is in the list already.
    bool Add(uint32_t address);
    // Removes the first breakpoint with the address; false when none has it.
    bool Remove(uint32_t address);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    // 0 is the oldest.
    TBreakPoint& Items(int index) { return items_.at(static_cast<size_t>(index)); }
    const TBreakPoint& Items(int index) const { return items_.at(static_cast<size_t>(index)); }
    TBreakPoint* Find(uint32_t address);

    uint8_t BreakMode = 0;

 private:
    std::vector<TBreakPoint> items_;
};

class TByteStructure {
 public:
    virtual ~TByteStructure() = default;
    virtual void Push(uint8_t value) = 0;
    // Raises EBSStructEmpty when there is nothing to take.
    virtual uint8_t Pop() = 0;
    virtual std::unique_ptr<TByteStructure> Clone() const = 0;
    virtual uint8_t Item(int32_t index) const = 0;
    virtual int32_t Count() const = 0;
};

// Last in, first out; Item(0) is the oldest byte.
class TByteStack : public TByteStructure {
 public:
    void Push(uint8_t value) override { items_.push_back(value); }
    uint8_t Pop() override;
    std::unique_ptr<TByteStructure> Clone() const override;
    uint8_t Item(int32_t index) const override { return items_.at(static_cast<size_t>(index)); }
    int32_t Count() const override { return static_cast<int32_t>(items_.size()); }

 private:
    std::vector<uint8_t> items_;
};

// Push and Pop both work at position 0, so bytes that wait together are
// handed out newest first; the driver takes one per request of the target.
class TByteQueue : public TByteStructure {
 public:
    void Push(uint8_t value) override { items_.push_front(value); }
    uint8_t Pop() override;
    std::unique_ptr<TByteStructure> Clone() const override;
    uint8_t Item(int32_t index) const override { return items_.at(static_cast<size_t>(index)); }
    int32_t Count() const override { return static_cast<int32_t>(items_.size()); }

 private:
    std::deque<uint8_t> items_;
};

// Output goes straight to the host's receiver (never stored); Pop, Item,
// Count and Clone work on the queued host input.
class TUserStream : public TByteStructure {
 public:
    void Push(uint8_t value) override {
        if (OutputCallback) OutputCallback(value);
    }
    void PushInput(uint8_t value) { Input.Push(value); }
    uint8_t Pop() override { return Input.Pop(); }
    std::unique_ptr<TByteStructure> Clone() const override { return Input.Clone(); }
    uint8_t Item(int32_t index) const override { return Input.Item(index); }
    int32_t Count() const override { return Input.Count(); }
    void SetOutputCallback(comdeviceu::TTargetOutputCallback callback) {
        OutputCallback = callback;
    }

    comdeviceu::TTargetOutputCallback OutputCallback = nullptr;
    TByteQueue Input;
};

}  // namespace icdchips
