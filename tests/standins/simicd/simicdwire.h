// The host's side of the simulated ICD's wire, byte by byte, as the stand-in's
// own tests drive it (no driver code involved).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "standins/simicd/simicd.h"

namespace simicdtest {

// Every byte the host can read now.
inline simicd::Bytes ReadAll(simicd::TSimIcd& icd, int64_t now) {
    simicd::Bytes out;
    while (icd.HostAvailable(now) > 0) out.push_back(icd.HostRead(now));
    return out;
}

// Sends one command and returns the ICD's answer after its ACK: 0x07, or the
// reply frame (acknowledged here), or what came instead of an ACK. The
// clock moves on by 1 ms.
inline simicd::Bytes Exchange(simicd::TSimIcd& icd, int64_t& now, uint8_t code,
                              const simicd::Bytes& payload) {
    icd.HostWrite(simicd::TSimIcd::MakeFrame(code, payload), now);
    simicd::Bytes got = ReadAll(icd, now);
    EXPECT_FALSE(got.empty()) << icd.TranscriptText();
    if (got.empty() || got[0] != 0x06) return got;
    got.erase(got.begin());
    if (got.size() > 1) icd.HostWrite(simicd::Bytes{0x06}, now);
    now += 1;
    return got;
}

}  // namespace simicdtest
