// The two signal threads of the family frames: one switches the
// programming voltage on MCLR on and off (a square wave of about 13 V), the
// other reads the device ID over and over (which toggles RB6 and RB7) and
// counts the reads that match a reference ID. Each runs on a thread of its
// own from its creation until it is asked to terminate; whoever made it
// waits for it and frees it.
//
// A thread touches no window: its texts and error boxes go to the sinks it
// was given, which are called on the worker thread and must hand the text
// on without blocking (the frames post them to the GUI thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace icd {

struct TThreadSinks {
    // The thread's message, its lines separated by line breaks.
    std::function<void(const std::string&)> Output;
    // An error for the "ICD Error" box.
    std::function<void(const std::string&)> ErrorBox;
};

class TSignalThread {
 public:
    virtual ~TSignalThread();
    TSignalThread(const TSignalThread&) = delete;
    TSignalThread& operator=(const TSignalThread&) = delete;

    // Asks the thread to end after its current driver call.
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // The thread's work is done (its last output has been handed on).
    bool Finished() const { return finished_; }
    // Waits until the thread has ended.
    void WaitFor();

 protected:
    explicit TSignalThread(TThreadSinks sinks) : sinks_(std::move(sinks)) {}
    // Starts the thread; the last step of a derived constructor.
    void Start();
    virtual void Execute() = 0;
    void Output(const std::string& text) const;
    void ErrorBox(const std::string& text) const;

 private:
    TThreadSinks sinks_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// MCLR: the programming voltage on and off until asked to stop.
class TSqWaveMCLR final : public TSignalThread {
 public:
    explicit TSqWaveMCLR(TThreadSinks sinks);
    ~TSqWaveMCLR() override;
    TSqWaveMCLR(const TSqWaveMCLR&) = delete;
    TSqWaveMCLR& operator=(const TSqWaveMCLR&) = delete;

 private:
    void Execute() override;
};

// A device ID that no part has: nothing answered, or a blank or all-ones word.
bool ValidDeviceId(uint32_t id);
// The reference of the reads: the valid value read most often, the
// earliest on a tie; false when none is valid.
bool FindReference(std::span<const uint32_t> reads, uint32_t& reference);
// value with two decimals and thousands separators, whatever the locale:
// 1234.5 gives "1,234.50".
std::string PercentText(double value);

// RB6 and RB7: the device ID read until asked to stop.
class TSqWaveICD final : public TSignalThread {
 public:
    // One device ID read: the driver's key=value text for the family flag,
    // or false with the driver's error.
    using TIdReader = std::function<bool(uint8_t flag, std::string& text, std::string& error)>;
    // family: 1 PIC16, 2 PIC18. Without a reader the driver is asked.
    TSqWaveICD(TThreadSinks sinks, uint8_t family, TIdReader reader = {});
    ~TSqWaveICD() override;
    TSqWaveICD(const TSqWaveICD&) = delete;
    TSqWaveICD& operator=(const TSqWaveICD&) = delete;

    // Read once the thread has ended.
    bool HasReference() const { return hasReference_; }
    uint32_t Reference() const { return reference_; }
    uint32_t Correct() const { return correct_; }
    uint32_t Incorrect() const { return incorrect_; }

 private:
    void Execute() override;
    // One read: the ID of the text's family; false after an error (shown,
    // and the message replaced by it).
    bool ReadId(uint32_t& id);
    void FindReferenceId();
    std::string CountLine() const;
    void OutputMessage() const;

    uint8_t flag_;
    TIdReader reader_;
    bool hasReference_ = false;
    uint32_t reference_ = 0;
    uint32_t correct_ = 0;
    uint32_t incorrect_ = 0;
    std::vector<std::string> lines_;
};

}  // namespace icd
