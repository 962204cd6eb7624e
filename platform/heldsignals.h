// A piece of work that must not be cut short (a compile, between setting
// the old outputs aside and giving them back or keeping the new ones):
// SIGINT, SIGTERM, SIGHUP and SIGQUIT that come meanwhile are held, and
// delivered once the work has put things right, so the program then ends
// as the signal would have ended it. Work that may not come back (a
// compiler engine that hangs) can name an urgent hook: a second signal
// while it is set, a second or more after the first (one that comes with
// it is the same signal forwarded, as make passes a kill on to the job it
// runs), calls it and ends the program at once.
#pragma once

namespace platform {

class THeldSignals {
 public:
    // Holds the signals this process does not ignore; a second holder
    // while one is in force holds nothing (the first one delivers).
    THeldSignals();
    // The old handlers back; a held signal not delivered is dropped.
    ~THeldSignals();
    THeldSignals(const THeldSignals&) = delete;
    THeldSignals& operator=(const THeldSignals&) = delete;

    // The first signal that came, 0 while none has.
    int Held() const;
    // While set, a second signal (a second or more after the first) calls
    // urgent(context), which may only do
    // what a signal handler may (async-signal-safe calls), and the program
    // then ends as the signal ends it. nullptr: signals are only held.
    void SetUrgent(void (*urgent)(void*), void* context);
    // The old handlers back and the held signal raised: with the default
    // handler the program ends here. Nothing happens when none came.
    void Deliver();

 private:
    bool active_ = false;
};

}  // namespace platform
