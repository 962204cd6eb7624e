#include "platform/clock.h"

#include <thread>

#include "platform/pump/qelpump.h"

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
}  // namespace

// The process's clock is kept in the shared pump library, so a program and
// the libraries it loads (each with a copy of this code) run on one clock.
TClock& Clock() {
    auto* c = static_cast<TClock*>(qel_clock_current());
    return c != nullptr ? *c : steadyClock;
}

void SetClock(TClock* clock) { qel_clock_register(clock); }

TScopedClock::TScopedClock(TClock& clock) : previous_(static_cast<TClock*>(qel_clock_current())) {
    SetClock(&clock);
}

TScopedClock::~TScopedClock() { SetClock(previous_); }

}  // namespace platform
