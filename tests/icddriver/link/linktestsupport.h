// Test support for the link layer: a transport whose incoming bytes a test
// scripts, and a fixture that puts the driver on a virtual clock with an
// idle hook that counts its calls.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>

#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/debuglog.h"
#include "icddriver/link/icdtransport.h"
#include "icddriver/link/zuvll.h"
#include "platform/clock.h"

namespace linktest {

using icdtransport::TBytes;

// Bytes become readable at the virtual time they are scheduled for.
class TScriptedPort final : public icdtransport::TIcdTransport {
 public:
    struct TTimed {
        int64_t atMs;
        uint8_t value;
    };
    void Arrive(const TBytes& bytes, int64_t atMs = 0) {
        for (uint8_t b : bytes) incoming.push_back({atMs, b});
    }
    int Ready() const {
        const int64_t now = platform::Clock().NowMs();
        int n = 0;
        for (const auto& t : incoming)
            if (t.atMs <= now) ++n;
        return n;
    }
    int Available(int) override {
        ++queries;
        return Ready();
    }
    uint8_t ReadByte() override {
        const uint8_t b = incoming.front().value;
        incoming.pop_front();
        return b;
    }
    uint8_t PeekByte(int pos) override { return incoming[static_cast<size_t>(pos - 1)].value; }
    void WriteByte(uint8_t b) override { written.push_back(b); }
    void WriteString(std::span<const uint8_t> bytes) override {
        written.insert(written.end(), bytes.begin(), bytes.end());
        if (onWrite) onWrite(TBytes(bytes.begin(), bytes.end()));
    }
    void SetBaudRate(int baud) override { baudRate = baud; }
    int BaudRate() const override { return baudRate; }
    void PurgeRx() override {
        incoming.clear();
        ++purgesRx;
    }
    void PurgeTx() override { ++purgesTx; }
    void SetDtr(bool on) override { dtrChanges.push_back(on); }
    void SetRts(bool) override {}
    bool GetCts() override { return false; }

    std::deque<TTimed> incoming;
    TBytes written;
    std::function<void(const TBytes&)> onWrite;
    int baudRate = 115200;
    int queries = 0, purgesRx = 0, purgesTx = 0;
    std::vector<bool> dtrChanges;
};

class TLinkFixture : public ::testing::Test {
 protected:
    void SetUp() override {
        comdeviceu::InitComDevice();
        zuvll::ResetLinkState();
        applicationinfo::ApplicationInfo().SetIdleCallback([this] { ++idleCalls; });
    }
    void TearDown() override {
        comdeviceu::FreeIcdPort();
        debuglog::FreeDebugLog();
        applicationinfo::FreeApplicationInfo();
    }
    TScriptedPort& UseScriptedPort() {
        auto port = std::make_unique<TScriptedPort>();
        auto* raw = port.get();
        comdeviceu::SetIcdPort(std::move(port));
        return *raw;
    }
    int64_t Now() { return clock.NowMs(); }

    platform::TVirtualClock clock;
    platform::TScopedClock scoped{clock};
    int idleCalls = 0;
};

inline TBytes Frame(uint8_t code, const TBytes& payload = {}) {
    zuvll::ZUVPacket p;
    zuvll::BuildPacket(p, code, payload);
    // Filled in place: g++ 12's optimiser takes an insert after a one-byte
    // vector for a write out of its bounds.
    TBytes f(p.Data.size() + 2);
    f.front() = 0x04;
    std::copy(p.Data.begin(), p.Data.end(), f.begin() + 1);
    f.back() = p.Checksum;
    return f;
}

}  // namespace linktest
