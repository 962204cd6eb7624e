#include "icddriver/exports/zuvicdimp.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "icddriver/chips/chip_dspic.h"
#include "icddriver/chips/chip_pic18.h"
#include "icddriver/chips/getpic.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"
#include "platform/clock.h"

using namespace zuvicdimp;

namespace {

// A port that is only ever there, never spoken to.
class TIdlePort : public icdtransport::TIcdTransport {
 public:
    int Available(int) override { return 0; }
    uint8_t ReadByte() override { return 0; }
    uint8_t PeekByte(int) override { return 0; }
    void WriteByte(uint8_t) override {}
    void WriteString(std::span<const uint8_t>) override {}
    void SetBaudRate(int b) override { baud_ = b; }
    int BaudRate() const override { return baud_; }
    void PurgeRx() override {}
    void PurgeTx() override {}
    void SetDtr(bool) override {}
    void SetRts(bool) override {}
    bool GetCts() override { return false; }

 private:
    int baud_ = 0;
};

class ExportFrame : public ::testing::Test {
 protected:
    void SetUp() override { LibraryLoad(); }
    void TearDown() override { LibraryUnload(); }
    void Connect(uint8_t icdType = itZuvIcd) {
        comdeviceu::SetIcdPort(std::make_unique<TIdlePort>());
        State().IcdType = icdType;
    }
    std::string Error() const { return FromShortString(err_); }

    platform::TVirtualClock clock_;
    platform::TScopedClock scoped_{clock_};
    TShortString err_ = {};
};

}  // namespace

TEST_F(ExportFrame, ASecondLockingCallIsRefusedAndTheRunningOneStillCompletes) {
    Connect();
    bool innerResult = true;
    bool stopRan = false;
    const bool outer = RunLocked("DBG_GO1", err_, 255, kIcdAndVorka, [&] {
        // What a host's message handler may do during the wait.
        TShortString innerErr = {};
        innerResult = RunLocked("DBG_READ_RAM", innerErr, 255, kIcdAndVorka, [] { return true; });
        EXPECT_EQ(FromShortString(innerErr),
                  "Cannot perform command, the ICD is still executing the last command: DBG_GO1");
        stopRan = true;  // a lock-free export just runs
        return true;
    });
    EXPECT_TRUE(outer);
    EXPECT_FALSE(innerResult);
    EXPECT_TRUE(stopRan);
    EXPECT_EQ(comdeviceu::BusyFlag, 0) << "the running call released its lock";
    EXPECT_EQ(Error(), "") << "success leaves the error buffer alone";
}

TEST_F(ExportFrame, RefusalsAndTheirTexts) {
    struct Case {
        const char* name;
        bool connected;
        uint8_t icdType;
        int32_t maxLen;
        const char* text;
    };
    const Case cases[] = {
        {"no port", false, itZuvIcd, 255, "No communication has been established"},
        {"unknown ICD", true, itUnexpected, 255,
         "Current ICD type does not support this operation"},
        {"needs reload", true, itNeedsReload, 255,
         "Current ICD type does not support this operation"},
        {"cut to MaxLen", false, itZuvIcd, 10, "No communic"},
        {"MaxLen 0", false, itZuvIcd, 0, ""},
    };
    for (const auto& c : cases) {
        LibraryUnload();
        LibraryLoad();
        if (c.connected) Connect(c.icdType);
        TShortString err = {};
        bool ran = false;
        EXPECT_FALSE(RunLocked("DBG_X", err, c.maxLen, kIcdAndVorka, [&] { return ran = true; }))
            << c.name;
        EXPECT_FALSE(ran) << c.name;
        EXPECT_EQ(FromShortString(err),
                  std::string(c.text).substr(0, size_t(std::max(c.maxLen, 0))))
            << c.name;
        EXPECT_EQ(comdeviceu::BusyFlag, 0) << c.name;
    }
}

TEST_F(ExportFrame, TheBusyMessageIsCutToMaxLen) {
    ASSERT_TRUE(TryBeginCommand("DBG_GO1"));
    EXPECT_FALSE(BeginCommand("DBG_STEP", err_, 10));
    EXPECT_EQ(Error(), "Cannot per");
    EXPECT_EQ(State().RunningOperation, "DBG_GO1") << "a refusal keeps the running name";
    EXPECT_EQ(comdeviceu::BusyFlag, 1);
    EndCommand();
    EXPECT_EQ(comdeviceu::BusyFlag, 0);
}

TEST_F(ExportFrame, ExceptionsBecomeTheErrorTextAndNeverCrossTheBoundary) {
    Connect(itVorka);
    EXPECT_FALSE(RunLocked("DBG_READ_RAM", err_, 255, kIcdAndVorka, []() -> bool {
        icdexceptions::EICDException e("No response");
        e.Prefix("Could not read RAM: ");
        throw e;
    }));
    EXPECT_EQ(Error(), "Could not read RAM: No response");
    EXPECT_EQ(comdeviceu::BusyFlag, 0);

    EXPECT_FALSE(Guarded(err_, 255, []() -> bool { throw std::runtime_error("disk full"); }));
    EXPECT_EQ(Error(), "disk full");
    const std::string longText(300, 'x');
    EXPECT_FALSE(
        Guarded(err_, 1000, [&]() -> bool { throw icdexceptions::EICDException(longText); }));
    EXPECT_EQ(Error(), std::string(255, 'x')) << "cut to 255 before MaxLen";
}

TEST_F(ExportFrame, IniSectionName) {
    EXPECT_EQ(IniSectionName("Icd usb 2"), "ICD_USB_2");
    EXPECT_EQ(IniSectionName("VED-IDO"), "VED-IDO");
}

TEST_F(ExportFrame, HostCallbacksSeeShortStrings) {
    static std::string seenText, seenCaption;
    static int seenPercent = -1;
    auto progress =
        WrapProgress([](int32_t percent, uint8_t canCancel, const uint8_t* text) -> uint8_t {
            seenPercent = percent;
            seenText = FromShortString(text);
            return canCancel ? 0 : 1;
        });
    EXPECT_TRUE(progress(42, false, "Write Data: prog.hex"));
    EXPECT_EQ(seenPercent, 42);
    EXPECT_EQ(seenText, "Write Data: prog.hex");
    EXPECT_FALSE(progress(43, true, std::string(400, 'y')));
    EXPECT_EQ(seenText.size(), 255u);
    EXPECT_FALSE(WrapProgress(nullptr));

    EXPECT_NO_THROW(ShowIcdWarning("no callback: nothing happens"));
    State().WarningCallback = [](const uint8_t* text, const uint8_t* caption) -> uint8_t {
        seenText = FromShortString(text);
        seenCaption = FromShortString(caption);
        return seenText == "stop" ? 1 : 2;
    };
    EXPECT_NO_THROW(ShowIcdWarning("go on"));
    EXPECT_EQ(seenCaption, "ICD Warning");
    try {
        ShowIcdWarning("stop");
        FAIL() << "1 cancels";
    } catch (const icdexceptions::EICDException& e) {
        EXPECT_EQ(e.Message(), "Canceled by the user");
    }
}

TEST_F(ExportFrame, LoadingGivesTheStateItsLoadValues) {
    Connect();
    State().IcdFirmwareText = "2.05";
    State().BaudRate = 19200;
    comdeviceu::BusyFlag = 1;
    LibraryUnload();
    EXPECT_EQ(comdeviceu::IcdPort(), nullptr) << "unloading frees the port";
    LibraryLoad();
    EXPECT_EQ(State().IcdType, itNone);
    EXPECT_EQ(State().BaudRate, 115200);
    EXPECT_EQ(State().IcdFirmwareText, "Unknown");
    EXPECT_EQ(State().DetectedTargetName, "Unknown");
    EXPECT_EQ(State().ForcedPartName, "");
    EXPECT_EQ(comdeviceu::BusyFlag, 0);
    EXPECT_EQ(comdeviceu::TargetOutputCallback, nullptr);
}

TEST_F(ExportFrame, LoadingRegistersThePic18AndDsPicModels) {
    pc_dirs::ResetForTest(std::string(QEL_TEST_BASE) + "/ide/qel");
    pc_chipr::SetDeviceDb(pc_dirs::DeviceDbPath(false));
    auto* pic18 = dynamic_cast<icdchips::TFPIC18*>(icdchips::GetPic().ChipForName("PIC18F452"));
    ASSERT_NE(pic18, nullptr);
    EXPECT_FALSE(pic18->DsPicAddressing);
    // The boot-mode warning reaches the host, whose 1 cancels.
    State().WarningCallback = [](const uint8_t*, const uint8_t*) -> uint8_t { return 1; };
    ASSERT_TRUE(pic18->ShowWarning);
    EXPECT_THROW(pic18->ShowWarning("text", "ICD Warning"), icdexceptions::EICDException);

    auto* dspic = dynamic_cast<icdchips::Tfdspic*>(icdchips::GetPic().ChipForName("DSPIC30F2010"));
    ASSERT_NE(dspic, nullptr);
    EXPECT_TRUE(dspic->DsPicAddressing);
    pc_dirs::ResetForTest("");
}
