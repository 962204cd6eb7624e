// How long a test waits for a state before it takes the wait for a hang.
// A busy machine (sanitizers, every core taken) may slow a window's work
// tenfold, so no wait for a state is bounded by what a quiet run takes:
// only a hang reaches this bound. It stays short of the 300 s CTest gives a
// case, so that a hang still fails with the test's own words.
#pragma once

#include <chrono>

namespace qeltest {

constexpr int kHangMs = 240000;
constexpr std::chrono::milliseconds kHang{kHangMs};

}  // namespace qeltest
