#include "platform/heldsignals.h"

#include <signal.h>
#include <time.h>

#include <atomic>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCount = sizeof kSignals / sizeof kSignals[0];

// Holders within holders: a build, its compile, and room to spare; one
// deeper still holds nothing of its own.
constexpr int kMaxDepth = 4;

// The handler reads these, so they are plain data a handler may touch.
struct sigaction g_old[kCount];
bool g_installed[kCount];
volatile sig_atomic_t g_held = 0;
timespec g_heldAt{};  // when the held signal came (monotonic clock)
std::atomic<void (*)(void*)> g_urgent[kMaxDepth];
std::atomic<void*> g_urgentContext[kMaxDepth];
std::atomic<int> g_depth{0};  // the holders in force

int IndexOf(int sig) {
    for (int i = 0; i < kCount; ++i)
        if (kSignals[i] == sig) return i;
    return -1;
}

// A second signal within this of the first is the same one told twice: a
// program that forwards a signal to its child (make, passing a kill on)
// while the whole group got it too.
constexpr long kSameSignalNs = 1000000000;

void OnSignal(int sig) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (g_held == 0) {
        g_heldAt = now;
        g_held = sig;
        return;
    }
    const long sinceNs =
        (now.tv_sec - g_heldAt.tv_sec) * 1000000000L + (now.tv_nsec - g_heldAt.tv_nsec);
    if (sinceNs < kSameSignalNs) return;
    const int depth = g_depth.load();
    bool any = false;
    for (int i = depth < kMaxDepth ? depth : kMaxDepth; i-- > 0;) {
        void (*urgent)(void*) = g_urgent[i].load();
        if (urgent == nullptr) continue;
        any = true;
        urgent(g_urgentContext[i].load());
    }
    if (!any) return;
    // The signal does now what it would have done: it is blocked while this
    // handler runs, and is taken with the old handler on the way out.
    const int i = IndexOf(sig);
    if (i >= 0) ::sigaction(sig, &g_old[i], nullptr);
    ::raise(sig);
}

void RestoreHandlers() {
    for (int i = 0; i < kCount; ++i)
        if (g_installed[i]) {
            ::sigaction(kSignals[i], &g_old[i], nullptr);
            g_installed[i] = false;
        }
}

}  // namespace

THeldSignals::THeldSignals() {
    const int depth = g_depth.load();
    if (depth >= kMaxDepth) return;
    level_ = depth;
    g_urgent[level_] = nullptr;
    g_depth = depth + 1;
    if (level_ > 0) return;
    g_held = 0;
    struct sigaction held {};
    held.sa_handler = OnSignal;
    ::sigemptyset(&held.sa_mask);
    for (int sig : kSignals) ::sigaddset(&held.sa_mask, sig);
    // Reads and writes go on where they were; a sleep ends early.
    held.sa_flags = SA_RESTART;
    for (int i = 0; i < kCount; ++i) {
        g_installed[i] = false;
        if (::sigaction(kSignals[i], nullptr, &g_old[i]) != 0) continue;
        // A signal the process ignores (nohup, a job in the background)
        // stays ignored.
        if (g_old[i].sa_handler == SIG_IGN && !(g_old[i].sa_flags & SA_SIGINFO)) continue;
        g_installed[i] = ::sigaction(kSignals[i], &held, nullptr) == 0;
    }
}

THeldSignals::~THeldSignals() {
    if (level_ < 0) return;
    g_urgent[level_] = nullptr;
    g_depth = level_;
    if (level_ == 0) RestoreHandlers();
    level_ = -1;
}

int THeldSignals::Held() const { return g_depth.load() > 0 ? static_cast<int>(g_held) : 0; }

void THeldSignals::SetUrgent(void (*urgent)(void*), void* context) {
    if (level_ < 0) return;
    g_urgentContext[level_] = context;
    g_urgent[level_] = urgent;
}

void THeldSignals::Deliver() {
    if (level_ < 0) return;
    const bool outermost = level_ == 0;
    const int sig = g_held;
    g_urgent[level_] = nullptr;
    g_depth = level_;
    level_ = -1;
    if (!outermost) return;
    RestoreHandlers();
    if (sig != 0) ::raise(sig);
}

}  // namespace platform
