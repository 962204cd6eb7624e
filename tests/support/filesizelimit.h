// The test process's files limited to some bytes for one scope, as a disk
// that fills: a write past the limit fails with EFBIG (SIGXFSZ is ignored
// meanwhile, as the programs ignore it). Programs started meanwhile inherit
// the limit.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace qeltest {

class TFileSizeLimit {
 public:
    explicit TFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
};

}  // namespace qeltest
