// The USB transport against the simulated ICD behind the USB-serial stand-in.
#include "icddriver/link/d2commu.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <utility>

#include "common/byteorder.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/d2xxunit.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/zuvll.h"
#include "platform/ui.h"
#include "tests/standins/ftd2xx/standin.h"

namespace {

using d2commu::TD2Comm;
using icdtransport::TBytes;

class D2CommTest : public ftdtest::TStandInFixture {
 protected:
    explicit D2CommTest(std::string path = ftdtest::StandInPath())
        : TStandInFixture(std::move(path)) {}
    // Opens device 0 as the driver's port at the reset speed.
    TD2Comm& OpenPort() {
        // Once handed over, comdeviceu owns the port; the raw pointer taken beforehand lets the
        // test keep using it, and the returned reference stays good only while comdeviceu holds
        // that port.
        auto port = std::make_unique<TD2Comm>();
        auto* raw = port.get();
        EXPECT_TRUE(raw->OpenByIndex(0)) << raw->LastErrorText();
        // Set after opening so the port runs at 19200 baud, the same speed PulseIcdReset sets.
        raw->SetBaudRate(19200);
        comdeviceu::SetIcdPort(std::move(port));
        return *raw;
    }
    // Resets the ICD and takes its announcement, as a connection does.
    void Announce() {
        comdeviceu::PulseIcdReset();
        comdeviceu::Delay(500);
        // After the reset and a 500 ms wait the announcement must be waiting;
        // WaitForIcdAnnouncement returns its packet code.
        EXPECT_EQ(zuvll::WaitForIcdAnnouncement(), 0x90);
    }
    // Builds a request with the given code and payload, sends it and waits up to 1000 ms for a
    // reply carrying expect, then parses that reply; returns the reply's code and, when asked,
    // copies out its payload.
    uint8_t Exchange(uint8_t code, const TBytes& payload, uint8_t expect,
                     TBytes* replyPayload = nullptr) {
        zuvll::ZUVPacket request, reply;
        zuvll::BuildPacket(request, code, payload);
        zuvll::SendExpectResponse(request, expect, 1000, reply);
        uint8_t got = 0;
        TBytes p;
        zuvll::ParsePacket(reply, got, p);
        if (replyPayload != nullptr) *replyPayload = p;
        return got;
    }
};

TEST_F(D2CommTest, WithoutTheDriverLibraryNothingOpensAndNothingIsListed) {
    // Points the library lookup at a path that does not exist, so loading the driver fails.
    qeltest::ScopedEnv missing("QEL_FTD2XX", "/nonexistent/libftd2xx.so");
    d2xxunit::LoadFtdiDriver();
    EXPECT_FALSE(d2xxunit::FtdiDriverLoaded());
    try {
        // Without the library, constructing a port throws instead of yielding a port that cannot
        // open.
        TD2Comm port;
        FAIL() << "a port was made without the driver";
    } catch (const icdexceptions::EUmboDriversNotFound& e) {
        EXPECT_STREQ(e.what(), "Unable to load FT2dxx Drivers");
    }
    std::array<uint8_t, 4 * d2commu::kUsbDeviceInfoSize> list{};
    // Preset to 7 to prove a failed listing still writes a count of 0.
    int32_t count = 7;
    EXPECT_FALSE(d2commu::GetDeviceInfo(count, list));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(d2commu::UmboCheck());
    EXPECT_FALSE(d2commu::VorkaCheck());
}

TEST_F(D2CommTest, ConnectsAndExchangesPacketsWithTheIcd) {
    OpenPort();
    Announce();
    EXPECT_EQ(Exchange(0x10, {}, 0x90), 0x90);
}

TEST_F(D2CommTest, OpensBySerialNumberOrDescriptionAndRecordsFailures) {
    struct Case {
        const char* name;
        bool bySerial;
        bool opens;
    } cases[] = {
        {"ZUV00001", true, true},
        {"ZUV Umbo40", false, true},
        {"NOSUCH", true, false},
        {"ZUV Umbo", false, false},
    };
    // Descriptions must match whole: "ZUV Umbo" does not open the device described as "ZUV
    // Umbo40".
    for (const auto& c : cases) {
        TD2Comm port;
        const bool opened = c.bySerial ? port.OpenBySerial(c.name) : port.OpenByDescription(c.name);
        EXPECT_EQ(opened, c.opens) << c.name;
        EXPECT_EQ(port.IsOpen(), c.opens) << c.name;
        // OpenMode is 1 after a serial-number attempt and 2 after a description attempt, whether
        // or not the open succeeded.
        EXPECT_EQ(port.OpenMode(), c.bySerial ? 1 : 2);
        if (!c.opens) {
            EXPECT_EQ(port.LastErrorText(), "Device Not Found.") << c.name;
        }
    }
}

TEST_F(D2CommTest, ADeviceHeldElsewhereDoesNotOpen) {
    // With the device held elsewhere, OpenByIndex fails and the driver's last status is
    // FT_DEVICE_NOT_OPENED, whose text differs from the not-found case.
    knobs->hold(1);
    TD2Comm port;
    EXPECT_FALSE(port.OpenByIndex(0));
    EXPECT_EQ(port.LastErrorText(), "Device Not Opened.");
    EXPECT_EQ(d2xxunit::LastStatus(), FT_DEVICE_NOT_OPENED);
}

TEST_F(D2CommTest, ReadsWaitNoLongerThanTheirTimeOutAndLeaveShortArrivalsInThePort) {
    TD2Comm& port = OpenPort();
    comdeviceu::PulseIcdReset();
    const int64_t start = clock.NowMs();
    // The announcement (7 bytes) is not due yet: nothing within 10 ms.
    EXPECT_TRUE(comdeviceu::ReadIcdBytes(1, 10).empty());
    EXPECT_GE(clock.NowMs() - start, 10);
    comdeviceu::Delay(200);
    // The announcement's seven bytes are buffered now, but eight are asked for, so the read waits
    // out its 100 ms and takes none.
    EXPECT_TRUE(comdeviceu::ReadIcdBytes(8, 100).empty());
    // Available with a limit of 8 reports the 7 buffered bytes; PeekByte counts from 1 and answers
    // 0 past the end, as at position 8 here.
    EXPECT_EQ(port.Available(8), 7);
    EXPECT_EQ(port.PeekByte(1), 0x04);
    EXPECT_EQ(port.PeekByte(3), 0x90);
    EXPECT_EQ(port.PeekByte(8), 0) << "past the buffered bytes";
    // With all seven bytes present, even a zero time-out takes them.
    EXPECT_EQ(comdeviceu::ReadIcdBytes(7, 0).size(), 7u);
    EXPECT_EQ(port.ReadByte(), 0) << "nothing left";
}

TEST_F(D2CommTest, AClosedPortMovesNothingAndForgetsItsBufferAndSpeed) {
    TD2Comm& port = OpenPort();
    comdeviceu::PulseIcdReset();
    comdeviceu::Delay(200);
    // The reset's announcement must be buffered so the close below has something to forget.
    ASSERT_GT(port.BufferedCount(), 0);
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.Close()) << "closing twice";
    // Closing resets the speed to -1 and empties the buffer. The later calls shown answer 0 or
    // false, and the write is dropped without error.
    EXPECT_EQ(port.BaudRate(), -1);
    EXPECT_EQ(port.BufferedCount(), 0);
    EXPECT_EQ(port.QueueStatus(), 0);
    EXPECT_EQ(port.PeekByte(1), 0);
    EXPECT_FALSE(port.HasData());
    port.WriteString(TBytes{0x04, 0x01, 0x10, 0x11});  // no effect, no failure
}

TEST_F(D2CommTest, EveryOpenSendsTheWholeCacheInTheDevicesOrder) {
    TD2Comm port;
    // Set before opening, DTR and the time-outs are only cached; recordCalls then starts listing
    // the driver calls the open makes.
    port.SetDtr(true);
    port.SetTimeouts(300, 400);
    knobs->recordCalls(1);
    ASSERT_TRUE(port.OpenByIndex(0));
    // The open sends the whole cached configuration after FT_Open, including settings never
    // touched here, in this fixed order.
    EXPECT_EQ(knobs->Calls(),
              "FT_Open FT_SetBreakOff FT_SetBaudRate FT_SetDivisor FT_SetDataCharacteristics "
              "FT_SetDataCharacteristics FT_SetDataCharacteristics FT_SetFlowControl "
              "FT_SetFlowControl FT_SetFlowControl FT_SetDtr FT_ClrRts FT_SetTimeouts "
              "FT_SetTimeouts");
    // Recording again starts a fresh list for the setter calls below.
    knobs->recordCalls(1);
    port.SetDtr(true);
    port.SetRts(false);
    port.SetDivisor(0);
    // Setters compare with the cache, so values already in force reach the device not at all, and
    // each changed value costs exactly one call.
    EXPECT_EQ(knobs->Calls(), "") << "values already in force make no call";
    port.SetDtr(false);
    port.SetStopBits(2);
    EXPECT_EQ(knobs->Calls(), "FT_ClrDtr FT_SetDataCharacteristics");
    EXPECT_FALSE(port.Dtr());
}

TEST_F(D2CommTest, ReopeningAppliesTheCachedLinesAgain) {
    TD2Comm& port = OpenPort();
    Announce();
    // The reset inside Announce leaves DTR on.
    ASSERT_TRUE(port.Dtr());
    ASSERT_TRUE(port.Close());
    // Closing leaves the ICD running; the speed set while closed and the
    // cached DTR go out on opening, and the conversation goes on.
    port.SetBaudRate(19200);
    ASSERT_TRUE(port.OpenByIndex(0));
    EXPECT_EQ(Exchange(0x10, {}, 0x90), 0x90);

    // DTR dropped while closed holds the ICD in reset from the opening on;
    // raised again, it releases it, and it announces itself.
    ASSERT_TRUE(port.Close());
    port.SetBaudRate(19200);
    port.SetDtr(false);
    ASSERT_TRUE(port.OpenByIndex(0));
    comdeviceu::Delay(100);
    port.SetDtr(true);
    comdeviceu::Delay(500);
    EXPECT_EQ(zuvll::WaitForIcdAnnouncement(), 0x90);
}

TEST_F(D2CommTest, APulledCableIsReopenedAndTheConversationRestored) {
    platform::ui::TScriptedUi ui;
    TD2Comm& port = OpenPort();
    Announce();
    int reconnects = 0;
    // The callback runs once the port has reopened itself; it repeats the reset and announcement
    // so the exchange that met the pulled cable can still complete.
    port.SetReconnectCallback([&] {
        ++reconnects;
        EXPECT_EQ(port.BaudRate(), 19200) << "the reopened device keeps its speed";
        Announce();
    });
    // The cable is pulled and reinserted before the exchange, which still gets its reply after one
    // reconnect, with no message shown to the user.
    knobs->plug(0);
    knobs->plug(1);
    EXPECT_EQ(Exchange(0x10, {}, 0x90), 0x90);
    EXPECT_EQ(reconnects, 1);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(D2CommTest, ADeviceThatStaysAwayIsReportedOnceAndThePortCloses) {
    platform::ui::TScriptedUi ui;
    TD2Comm& port = OpenPort();
    Announce();
    int reconnects = 0;
    port.SetReconnectCallback([&] { ++reconnects; });
    // With the cable pulled and left out, this write tries one reconnect, shows "Connection Lost"
    // once and closes the port.
    knobs->plug(0);
    port.WriteByte(0x06);
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "Connection Lost");
    EXPECT_EQ(reconnects, 1);
    EXPECT_FALSE(port.IsOpen());
    // The closed port drops this write silently and shows nothing more.
    port.WriteByte(0x06);
    EXPECT_EQ(port.QueueStatus(), 0);
    EXPECT_EQ(ui.History().size(), 1u) << "later operations find the port closed";
    // The link layer then reports the missing reply.
    zuvll::ZUVPacket request, reply;
    zuvll::BuildPacket(request, 0x15);
    EXPECT_THROW(zuvll::SendExpectResponse(request, 0x95, 100, reply), icdexceptions::EICDZUVNoAck);
}

TEST_F(D2CommTest, TheLostConnectionQuestionCanGoToTheHost) {
    int asked = 0;
    // Cleared after the last port call so later tests run with no handler.
    d2commu::SetConnectionLostHandler([&] { ++asked; });
    TD2Comm& port = OpenPort();
    knobs->plug(0);
    // A transmit purge on the vanished device is enough to ask the handler once.
    port.PurgeTx();
    d2commu::SetConnectionLostHandler(nullptr);
    EXPECT_EQ(asked, 1);
}

// The library's releases give its ULONG and DWORD values (the status among
// them) 32 or 64 bits. The stand-in is built both ways, the build with the
// 32-bit status leaving garbage in the upper half of its result register.
struct TWidths {
    const char* file;
    int ulongBits;
    int dwordBits;
};

void PrintTo(const TWidths& w, std::ostream* os) { *os << w.file; }

class D2CommWidthsTest : public D2CommTest, public ::testing::WithParamInterface<TWidths> {
 protected:
    // GetParam is usable in the constructor, so the fixture loads the build this instance is for.
    D2CommWidthsTest() : D2CommTest(std::string(QEL_TEST_BASE) + "/standins/" + GetParam().file) {}
};

TEST_P(D2CommWidthsTest, EveryValueTheLibraryGivesReadsTheSame) {
    int ulongBits = 0, dwordBits = 0;
    knobs->widths(&ulongBits, &dwordBits);
    ASSERT_EQ(ulongBits, GetParam().ulongBits);
    ASSERT_EQ(dwordBits, GetParam().dwordBits);
    // A foreign device is added beside the ICD, so the library lists two: the ICD at index 0 and
    // this one at index 1.
    knobs->addDevice(0x0403, 0x6001, "USB Serial", "FT000001");

    // The EEPROM record follows the DWORD width, which the first read
    // learns from a count of its own.
    const auto& ftdi = d2xxunit::Ftdi();
    FT_HANDLE handle = nullptr;
    // Opens the added device by index 1 and reads its EEPROM record, whose layout depends on the
    // DWORD width.
    ASSERT_EQ(ftdi.Open(1, &handle), FT_OK);
    d2xxunit::TEeprom e;
    ASSERT_EQ(ftdi.EE_Read(handle, e), FT_OK);
    // After that first read the wrapper reports the DWORD width it learned, which must match the
    // build.
    EXPECT_EQ(ftdi.DwordBits(), dwordBits);
    EXPECT_EQ(e.VendorId, 0x0403);
    EXPECT_EQ(e.ProductId, 0x6001);
    EXPECT_EQ(e.Manufacturer, "ZUV");
    EXPECT_EQ(e.ManufacturerId, "ZU");
    EXPECT_EQ(e.Description, "USB Serial");
    EXPECT_EQ(e.SerialNumber, "FT000001");
    EXPECT_EQ(ftdi.Close(handle), FT_OK);
    uint32_t count = 0;
    EXPECT_EQ(ftdi.ListDevicesCount(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    EXPECT_EQ(count, 2u);

    // Failing statuses keep their codes and texts.
    TD2Comm missing;
    EXPECT_FALSE(missing.OpenBySerial("NOSUCH"));
    EXPECT_EQ(d2xxunit::LastStatus(), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(missing.LastErrorText(), "Device Not Found.");
    std::array<uint8_t, 2 * d2commu::kUsbDeviceInfoSize> list{};
    int32_t listed = -1;
    // Listing is made to fail at index 0; the status text then falls back to the generic form
    // naming the code.
    knobs->failListing(0, FT_OTHER_ERROR);
    EXPECT_FALSE(d2commu::GetDeviceInfo(listed, list));
    EXPECT_EQ(d2xxunit::LastStatusText(), "ERROR CODE 18");
    // failListing(-1, FT_OK) ends the failure, after which listing finds only the ICD.
    knobs->failListing(-1, FT_OK);
    EXPECT_TRUE(d2commu::GetDeviceInfo(listed, list));
    EXPECT_EQ(listed, 1) << "the ICD, not the foreign device";
    EXPECT_TRUE(d2commu::UmboCheck());

    // Byte counts both ways: the announcement waits in the queue, and the
    // ICD answers a packet.
    TD2Comm& port = OpenPort();
    comdeviceu::PulseIcdReset();
    comdeviceu::Delay(500);
    // tx and events start nonzero to show that GetStatus writes all three.
    uint32_t rx = 0, tx = 99, events = 99;
    EXPECT_TRUE(port.GetStatus(rx, tx, events));
    // The seven queued bytes are the announcement, and nothing is waiting to go out.
    EXPECT_EQ(rx, 7u);
    EXPECT_EQ(tx, 0u);
    EXPECT_EQ(events, 0u);
    EXPECT_EQ(port.QueueStatus(), 7);
    EXPECT_EQ(zuvll::WaitForIcdAnnouncement(), 0x90);
    EXPECT_EQ(Exchange(0x10, {}, 0x90), 0x90);
}

INSTANTIATE_TEST_SUITE_P(StandInBuilds, D2CommWidthsTest,
                         ::testing::Values(TWidths{"libftd2xx.so", 64, 32},
                                           TWidths{"libftd2xx_ulong32_dword64.so", 32, 64}),
                         [](const ::testing::TestParamInfo<TWidths>& info) {
                             // Builds instance names from the parameter's widths, for example
                             // Ulong64Dword32.
                             return "Ulong" + std::to_string(info.param.ulongBits) + "Dword" +
                                    std::to_string(info.param.dwordBits);
                         });

// --- enumeration ---

struct TEntry {
    std::string description, serial;
    uint32_t index;
};

// Unpacks count records of kUsbDeviceInfoSize bytes each. Byte 0 holds the description's length,
// with its text from byte 1. Byte 256 holds the serial's length, with its text from byte 257. The
// driver index is a 32-bit value at kUsbInfoIndex, read with byteorder::GetU32. A count of 0 or
// less gives an empty list.
std::vector<TEntry> Entries(std::span<const uint8_t> list, int32_t count) {
    std::vector<TEntry> out;
    for (int32_t i = 0; i < count; ++i) {
        auto e = list.subspan(static_cast<size_t>(i) * d2commu::kUsbDeviceInfoSize,
                              d2commu::kUsbDeviceInfoSize);
        out.push_back({std::string(reinterpret_cast<const char*>(e.data() + 1), e[0]),
                       std::string(reinterpret_cast<const char*>(e.data() + 257), e[256]),
                       byteorder::GetU32(e, d2commu::kUsbInfoIndex)});
    }
    return out;
}

class D2EnumTest : public D2CommTest {
 protected:
    std::vector<TEntry> List(bool expectResult = true) {
        list.fill(0xAA);  // what the host's buffer held before
        // Preset to -1, so an unwritten count unpacks to no entries.
        int32_t count = -1;
        EXPECT_EQ(d2commu::GetDeviceInfo(count, list), expectResult);
        return Entries(list, count);
    }
    // Room for the most devices GetDeviceInfo can report.
    std::array<uint8_t, d2commu::kMaxUsbDevices * d2commu::kUsbDeviceInfoSize> list{};
};

TEST_F(D2EnumTest, ListsTheMakersDevicesWithTheirDriverIndex) {
    // The "USB Serial" device is foreign and must not be listed beside the default ICD.
    knobs->addDevice(0x0403, 0x6001, "USB Serial", "FT1");
    knobs->addDevice(0x0403, 0xF9D2, "ZUV VORKA", "VK7");
    auto devices = List();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].description, "ZUV Umbo40");
    EXPECT_EQ(devices[0].serial, "ZUV00001");
    EXPECT_EQ(devices[0].index, 0u);
    EXPECT_EQ(devices[1].description, "ZUV VORKA");
    EXPECT_EQ(devices[1].serial, "VK7");
    // The index is the driver's position, not the entry's: VORKA is entry 1 but driver index 2,
    // past the skipped foreign device.
    EXPECT_EQ(devices[1].index, 2u);
}

TEST_F(D2EnumTest, ADeviceHeldElsewhereIsPassedOver) {
    knobs->addDevice(0x0403, 0xF9D1, "ZUV Umbo", "U2");
    // The default ICD is held, so only U2 is listed, keeping its driver index 1.
    knobs->hold(1);
    auto devices = List();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].serial, "U2");
    EXPECT_EQ(devices[0].index, 1u);
}

TEST_F(D2EnumTest, TheMakersIdsNeedTheMakersTexts) {
    // One device has the right vendor with a foreign description, the other the maker's
    // description under a foreign vendor; neither is listed, leaving only the default ICD.
    knobs->addDevice(0x0403, 0xF9D0, "Some Gadget", "G1");
    knobs->addDevice(0x1234, 0xF9D0, "ZUV Umbo", "G2");
    EXPECT_EQ(List().size(), 1u);
}

TEST_F(D2EnumTest, AFailedListingCallListsNothingOfThatDevice) {
    knobs->addDevice(0x0403, 0xF9D2, "ZUV VORKA", "VK7");
    // A failure at driver index 1 ends the walk with false but keeps the entry already written for
    // index 0.
    knobs->failListing(1, FT_IO_ERROR);
    auto devices = List(false);
    ASSERT_EQ(devices.size(), 1u) << "the walk ends at the failure";
    EXPECT_EQ(devices[0].serial, "ZUV00001");
    // Failing at index 0 leaves the buffer untouched, so its first byte is still the 0xAA fill.
    knobs->failListing(0, FT_IO_ERROR);
    EXPECT_TRUE(List(false).empty());
    EXPECT_EQ(list[0], 0xAA) << "nothing was written for the device";
}

TEST_F(D2EnumTest, ChecksAnswerFalseOnlyWithoutDevicesOrForForeignIds) {
    EXPECT_TRUE(d2commu::UmboCheck());
    EXPECT_FALSE(d2commu::VorkaCheck());
    // A held device still counts for both checks, and VorkaCheck, false while the device could be
    // opened, now answers true.
    knobs->hold(1);
    EXPECT_TRUE(d2commu::UmboCheck()) << "a device that cannot be opened";
    EXPECT_TRUE(d2commu::VorkaCheck());
    knobs->hold(0);
    // With the hold released and the only device unplugged, both checks answer false.
    knobs->plug(0);
    EXPECT_FALSE(d2commu::UmboCheck()) << "no device at all";
    EXPECT_FALSE(d2commu::VorkaCheck());
    knobs->addDevice(0x0403, 0x6001, "USB Serial", "FT1");
    EXPECT_FALSE(d2commu::UmboCheck()) << "one foreign device";
    // A second foreign device makes UmboCheck true again: the check is false for one foreign
    // device but true for several.
    knobs->addDevice(0x0403, 0x6001, "USB Serial", "FT2");
    EXPECT_TRUE(d2commu::UmboCheck()) << "several devices";
}

}  // namespace
