#include "platform/clock.h"

#include <atomic>
#include <thread>

namespace platform {

int64_t TSteadyClock::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TSteadyClock::SleepMs(int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t TVirtualClock::NowMs() {
    std::lock_guard lock(mutex_);
    return now_;
}

void TVirtualClock::Advance(int64_t ms) {
    std::vector<Observer> observers;
    int64_t now;
    {
        std::lock_guard lock(mutex_);
        ++sleeps_;
        if (ms > 0) now_ += ms;
        now = now_;
        observers = observers_;
    }
    for (auto& o : observers) o(now);
}

void TVirtualClock::OnAdvance(Observer observer) {
    std::lock_guard lock(mutex_);
    observers_.push_back(std::move(observer));
}

namespace {
TSteadyClock steadyClock;
std::atomic<TClock*> currentClock{nullptr};
}  // namespace

TClock& Clock() {
    TClock* c = currentClock.load();
    return c != nullptr ? *c : steadyClock;
}

void SetClock(TClock* clock) { currentClock.store(clock); }

TScopedClock::TScopedClock(TClock& clock) : previous_(currentClock.load()) { SetClock(&clock); }

TScopedClock::~TScopedClock() { SetClock(previous_); }

}  // namespace platform
