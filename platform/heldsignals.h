// A piece of work that must not be cut short (a compile, between setting
// the old outputs aside and giving them back or keeping the new ones):
// SIGINT, SIGTERM, SIGHUP and SIGQUIT that come meanwhile are held, and
// delivered once the work has put things right, so the program then ends
// as the signal would have ended it. Work that may not come back (a
// compiler engine that hangs) can name an urgent hook: a second signal
// while it is set, a second or more after the first (one that comes with
// it is the same signal forwarded, as make passes a kill on to the job it
// runs), calls it and ends the program at once.
// Holders nest (each compile of a build within the build's): an inner one
// sees the signal the outer one holds, and only the outermost delivers it,
// once the work around the inner one has put its own things right too.
#pragma once

namespace platform {

class THeldSignals {
 public:
    // Holds the signals this process does not ignore; made while another
    // holder is in force, it nests in that one.
    THeldSignals();
    // The old handlers back (the outermost); a held signal not delivered
    // is dropped. Holders end in the order opposite to their making.
    ~THeldSignals();
    THeldSignals(const THeldSignals&) = delete;
    THeldSignals& operator=(const THeldSignals&) = delete;

    // The first signal that came while this holder or one it nests in was
    // in force, 0 while none has.
    int Held() const;
    // While set, a second signal (a second or more after the first) calls
    // urgent(context) and then the hooks of the holders this one nests in,
    // the innermost first; each may only do what a signal handler may
    // (async-signal-safe calls), and the program then ends as the signal
    // ends it. nullptr: signals are only held.
    void SetUrgent(void (*urgent)(void*), void* context);
    // The outermost: the old handlers back and the held signal raised (with
    // the default handler the program ends here; nothing happens when none
    // came). One that nests ends holding: its hook goes, and the signal
    // stays held for the holder it nests in.
    void Deliver();

 private:
    int level_ = -1;  // 0 for the outermost; -1 once it holds no more
};

}  // namespace platform
