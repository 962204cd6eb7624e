// The time source and sleeper of every wait loop. Production code uses the
// steady clock (not the time of day, so a wait across midnight ends on
// time); tests install a virtual clock whose sleeps only advance its count,
// so waits of seconds cost nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class TClock {
 public:
    virtual ~TClock() = default;
    // Milliseconds since an arbitrary fixed start.
    virtual int64_t NowMs() = 0;
    virtual void SleepMs(int64_t ms) = 0;
};

class TSteadyClock final : public TClock {
 public:
    int64_t NowMs() override;
    void SleepMs(int64_t ms) override;
};

// Time moves only when somebody sleeps or calls Advance. Observers are told of
// every advance, so a simulated device can act at the right virtual moment.
class TVirtualClock final : public TClock {
 public:
    using Observer = std::function<void(int64_t nowMs)>;
    int64_t NowMs() override;
    void SleepMs(int64_t ms) override { Advance(ms); }
    void Advance(int64_t ms);
    void OnAdvance(Observer observer);
    // How many times SleepMs or Advance were called (tests check for busy loops).
    int64_t Sleeps() const { return sleeps_; }

 private:
    std::mutex mutex_;
    int64_t now_ = 0;
    int64_t sleeps_ = 0;
    std::vector<Observer> observers_;
};

// The clock of the process: the steady clock unless a test installed another.
TClock& Clock();
// Installs clock (not owned) for the process; nullptr restores the steady clock.
void SetClock(TClock* clock);

// Installs a clock for the life of a scope.
class TScopedClock {
 public:
    explicit TScopedClock(TClock& clock);
    ~TScopedClock();
    TScopedClock(const TScopedClock&) = delete;
    TScopedClock& operator=(const TScopedClock&) = delete;

 private:
    TClock* previous_;
};

}  // namespace platform
