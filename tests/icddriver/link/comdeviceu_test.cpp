/*
 * Checks the timing, port-reading and reset helpers of comdeviceu against a scripted port and the
 * fixture's simulated clock, along with how a no-response exception is worded. ReadBytes is tested
 * in three cases: too few bytes, where nothing is taken; enough bytes, where exactly count are
 * taken and appended to the receive history; and bytes that arrive late. The receive history is
 * shared state. ReadBytes fills it, while TakeReceiveHistory, ShutdownComDevice and building a
 * no-response message each leave it empty. Each test that touches it therefore takes it afterwards
 * to prove it was cleared.
 */
#include "icddriver/link/comdeviceu.h"

#include "icddriver/link/icdexceptions.h"
#include "platform/pump/qelpump.h"
#include "tests/icddriver/link/linktestsupport.h"

namespace {

using namespace linktest;
using comdeviceu::ReadBytes;

// Adds nothing to TLinkFixture, whose simulated clock reads 0 at the start of each test and moves
// only while the driver waits, which lets the tests bound elapsed time to the millisecond.
class ComDeviceTest : public TLinkFixture {};

TEST_F(ComDeviceTest, DelayZeroReturnsAtOnceAndDelayWaitsCallingTheIdleHook) {
    EXPECT_TRUE(comdeviceu::Delay(0));
    EXPECT_EQ(Now(), 0);
    EXPECT_EQ(idleCalls, 0);
    // Delay(100) must land within one tick of its target, between 100 and 101 on the simulated
    // clock.
    EXPECT_TRUE(comdeviceu::Delay(100));
    EXPECT_GE(Now(), 100);
    EXPECT_LE(Now(), 101);
    EXPECT_GE(idleCalls, 1);
}

TEST_F(ComDeviceTest, ReadBytesLeavesShortInputInThePort) {
    auto& port = UseScriptedPort();
    port.Arrive({1, 2, 3});
    // Four bytes are asked for but only three wait, so after the full 50 ms the read returns
    // nothing and consumes none: all three stay in the port and nothing reaches the history.
    EXPECT_TRUE(ReadBytes(port, 4, 50).empty());
    EXPECT_GE(Now(), 50) << "gave up before its time-out";
    EXPECT_EQ(port.Ready(), 3);
    EXPECT_TRUE(comdeviceu::TakeReceiveHistory().empty());
}

TEST_F(ComDeviceTest, ReadBytesTakesExactlyCountAndRecordsThemInTheHistory) {
    auto& port = UseScriptedPort();
    port.Arrive({1, 2, 3, 4, 5});
    // With five bytes waiting, a request for four takes 1 2 3 4 and leaves 5; the history then
    // holds all five bytes from both reads in arrival order.
    EXPECT_EQ(ReadBytes(port, 4, 50), (TBytes{1, 2, 3, 4}));
    EXPECT_EQ(port.Ready(), 1);
    EXPECT_EQ(ReadBytes(port, 1, 50), (TBytes{5}));
    EXPECT_EQ(comdeviceu::TakeReceiveHistory(), (TBytes{1, 2, 3, 4, 5}));
    EXPECT_TRUE(comdeviceu::TakeReceiveHistory().empty()) << "take must clear the history";
}

TEST_F(ComDeviceTest, ReadBytesWithZeroTimeOutAsksThePortOnce) {
    auto& port = UseScriptedPort();
    // A zero time-out still makes one query of the port rather than none.
    EXPECT_TRUE(ReadBytes(port, 1, 0).empty());
    EXPECT_EQ(port.queries, 1);
    port.Arrive({9});
    EXPECT_EQ(ReadBytes(port, 1, 0), (TBytes{9}));
    EXPECT_TRUE(ReadBytes(port, 0, 1000).empty());
    EXPECT_EQ(Now(), 0) << "a request for nothing must not wait";
}

TEST_F(ComDeviceTest, ReadBytesPicksUpLateBytesAndSleepsInsteadOfSpinning) {
    auto& port = UseScriptedPort();
    // The second argument delays arrival to 30 ms, so the read must keep polling until then and
    // return within a millisecond of it.
    port.Arrive({7, 8}, 30);
    EXPECT_EQ(ReadBytes(port, 2, 1000), (TBytes{7, 8}));
    EXPECT_GE(Now(), 30);
    EXPECT_LE(Now(), 31) << "bytes were not taken as soon as they arrived";
    // A long wait must sleep between its queries rather than poll flat out.
    const int64_t sleeps = clock.Sleeps();
    const int queries = port.queries;
    EXPECT_TRUE(ReadBytes(port, 1, 2000).empty());
    // Over a 2000 ms time-out at least 1900 ms go to sleeping and fewer than 2500 queries are
    // made, which bounds polling to about one query per millisecond.
    EXPECT_GE(clock.Sleeps() - sleeps, 1900);
    EXPECT_LT(port.queries - queries, 2000 + 500) << "queries without sleeping";
    EXPECT_GE(idleCalls, 2000) << "the idle hook must run on every pass";
}

TEST_F(ComDeviceTest, PulseIcdResetSetsTheAnnouncementSpeedEmptiesTheQueuesAndEndsWithDtrOn) {
    auto& port = UseScriptedPort();
    port.Arrive({1, 2, 3});
    // Afterwards the port runs at 19200 baud, each queue has been purged exactly once so the three
    // waiting bytes are gone, DTR has been dropped and raised again, and the pulse has taken at
    // least 200 ms.
    comdeviceu::PulseIcdReset();
    EXPECT_EQ(port.baudRate, 19200);
    EXPECT_EQ(port.purgesRx, 1);
    EXPECT_EQ(port.purgesTx, 1);
    EXPECT_EQ(port.Ready(), 0);
    EXPECT_EQ(port.dtrChanges, (std::vector<bool>{false, true}));
    EXPECT_GE(Now(), 200);
}

TEST_F(ComDeviceTest, IdleHookRunsTheRegisteredHostPump) {
    // Static so the capture-less lambda handed to qel_pump_register can reach it; reset because a
    // static keeps its value between runs.
    static int pumped = 0;
    pumped = 0;
    qel_pump_register([] { ++pumped; });
    applicationinfo::FreeApplicationInfo();  // a fresh one binds the host's pump
    comdeviceu::Delay(3);
    // Unregistered before the check so no later test runs this hook.
    qel_pump_register(nullptr);
    EXPECT_GE(pumped, 1);
}

TEST_F(ComDeviceTest, ShutdownFreesThePortAndClearsTheHistory) {
    comdeviceu::SetIcdPort(std::make_unique<TScriptedPort>());
    comdeviceu::AppendReceiveHistory({1});
    comdeviceu::ShutdownComDevice();
    EXPECT_EQ(comdeviceu::IcdPort(), nullptr);
    EXPECT_TRUE(comdeviceu::TakeReceiveHistory().empty());
}

// --- the no-response message ---

TEST_F(ComDeviceTest, NoResponseMessageShowsTheHistoryAndTheBytesLeftOnTheLine) {
    struct Case {
        TBytes history;
        int stray;
        std::string expected;
    };
    std::string many;
    // Builds the expected tail for 201 stray bytes, " 00 01 ... C8", each byte as two hex digits
    // from Hex2.
    for (int i = 0; i < 201; ++i) many += " " + icdexceptions::Hex2(static_cast<unsigned>(i % 256));
    // An empty history with no stray bytes gives the bare text, and history bytes follow "Data in
    // buffer:". Of 300 stray bytes only the first 201 are shown, followed by " ...".
    const Case cases[] = {
        {{}, 0, "No response from the ICD"},
        {{0x04, 0x05}, 0, "No response from the ICD Data in buffer: 04 05"},
        {{0x04}, 300, "No response from the ICD Data in buffer: 04" + many + " ..."},
    };
    for (const auto& c : cases) {
        auto& port = UseScriptedPort();
        TBytes stray;
        for (int i = 0; i < c.stray; ++i) stray.push_back(static_cast<uint8_t>(i));
        port.Arrive(stray);
        // Cleared first so history from an earlier case cannot leak into this one.
        comdeviceu::ClearReceiveHistory();
        comdeviceu::AppendReceiveHistory(c.history);
        auto e = icdexceptions::MakeNoRsp("No response from the ICD", &port);
        EXPECT_EQ(e.Message(), c.expected);
        // Building the message drains at most 201 stray bytes from the port, so with 300 waiting
        // 99 stay; it also empties the history.
        EXPECT_EQ(port.Ready(), c.stray > 201 ? c.stray - 201 : 0);
        EXPECT_TRUE(comdeviceu::TakeReceiveHistory().empty());
    }
}

TEST_F(ComDeviceTest, PrefixedExceptionsKeepTheirClass) {
    try {
        try {
            // The prefix is applied through the caught base reference, and the bare throw rethrows
            // the same object, so the outer handler still sees the derived class carrying the new
            // text.
            throw icdexceptions::EICDZUVBadCommand("Unit in wrong mode or command not supported");
        } catch (icdexceptions::EICDException& e) {
            e.Prefix("Could not erase the target: ");
            throw;
        }
    } catch (const icdexceptions::EICDZUVBadCommand& e) {
        EXPECT_STREQ(e.what(),
                     "Could not erase the target: Unit in wrong mode or command not supported");
        return;
    }
    FAIL() << "the prefixed exception lost its class";
}

}  // namespace
