// The driver binding against the scripted driver library in a temporary
// base: the 70 operations bound by name, a library lacking the last one,
// switching builds, the per-call lookups and the unload.
#include "icd/icddll.h"

#include <gtest/gtest.h>

#include "tests/icd/icdprogtest.h"

namespace {

// The base's own setup is used as is: every test here starts with the USB build current and its
// table bound, as the first test checks.
class DriverBinding : public icdtest::TStubBase {};

// A base with only one build, or none.
class DriverBindingAlone : public icdtest::TStubBase {
 protected:
    // Only program state is reset and no base is made, so each test builds its own folders or base
    // before loading.
    void SetUp() override { icdtest::ResetProgramState(); }
};

}  // namespace

TEST_F(DriverBinding, AllSeventyOperationsAreBoundAndTheWarningCallbackInstalled) {
    EXPECT_EQ(icd::SelectedDriver(), icd::kUsbDriver);
    EXPECT_EQ(icd::BoundDriverEntries(), 70);
    // The pointer is read back from the stub, so it shows that the binding itself passed
    // icd::DriverWarningCallback to DBG_SET_WARNING_CALLBACK.
    ASSERT_NE(usb_->warningCallback(), nullptr) << "DBG_SET_WARNING_CALLBACK was called";
    EXPECT_EQ(usb_->warningCallback(), &icd::DriverWarningCallback);

    TShortString name = {}, err = {};
    icd::Driver().DBG_NAME(name);
    EXPECT_EQ(icdtest::Short(name), "STUB");
    EXPECT_EQ(icd::Driver().DBG_RUN(err, 255), 1);
    // CallsOf gives one line per call with its arguments; a lone "\n" is one call with no argument
    // text, while two port queries log "3\n4\n".
    EXPECT_EQ(usb_->CallsOf("DBG_RUN"), "\n") << "the call reached the USB build";
    std::vector<std::string> options{"kept"};
    // The driver's options are appended after what the vector already holds, so "kept" stays
    // first.
    EXPECT_TRUE(icd::GetDriverOptions(options));
    EXPECT_EQ(options, (std::vector<std::string>{"kept", "ICD F/W;S;;ZUV 2.05;firmware",
                                                 "Processor;S;;PIC16F877A;target",
                                                 "Baud Rate;IR;;250000;speed"}));
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
}

TEST_F(DriverBinding, ALibraryLackingTheLastOperationFailsAndLeavesNothingBound) {
    // The serial build here lacks DBG_VORKA_PRODUCTION_TEST.
    EXPECT_FALSE(icd::SelectDriver(icd::kSerialDriver));
    // Switching disconnects the current build before binding the new one, so the USB build sees
    // one DBG_DISCONNECT even though the switch then fails.
    EXPECT_EQ(usb_->CallsOf("DBG_DISCONNECT"), "\n") << "the USB build was disconnected first";
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_EQ(ui_.History()[0].caption, "ICD Error");
    EXPECT_EQ(ui_.History()[0].text,
              "Could not load function: DBG_VORKA_PRODUCTION_TEST. Make sure you are running the "
              "latest version.");
    // After a failed bind the index already names the serial build while the table is empty, so
    // calls through Driver() throw EICDDLLError instead of reaching either library.
    EXPECT_EQ(icd::SelectedDriver(), icd::kSerialDriver) << "the index is switched already";
    EXPECT_EQ(icd::BoundDriverEntries(), 0) << "no entry of either library stays";
    TShortString err = {};
    EXPECT_THROW(icd::Driver().DBG_RUN(err, 255), icd::EICDDLLError);
    EXPECT_EQ(usb_->CallsOf("DBG_RUN"), "") << "nothing reached the old build";

    // Back to the USB build: no disconnect through an empty table.
    ui_.ClearHistory();
    // With the table empty no disconnect is made, and all 70 entries are bound again.
    EXPECT_TRUE(icd::SelectDriver(icd::kUsbDriver));
    EXPECT_EQ(icd::BoundDriverEntries(), 70);
}

TEST_F(DriverBinding, AFailingDisconnectKeepsTheCurrentBuild) {
    // A failing disconnect makes SelectDriver return false before anything changes: the index, the
    // 70 entries and the empty message history all stay, and an index naming no build, such as 7,
    // is refused as well.
    usb_->fail("DBG_DISCONNECT", "Cannot perform command");
    EXPECT_FALSE(icd::SelectDriver(icd::kSerialDriver));
    EXPECT_EQ(icd::SelectedDriver(), icd::kUsbDriver);
    EXPECT_EQ(icd::BoundDriverEntries(), 70);
    EXPECT_TRUE(ui_.History().empty());
    EXPECT_FALSE(icd::SelectDriver(7)) << "no such build";
}

TEST_F(DriverBinding, PerCallLookupsGoToTheirOwnBuildWhicheverIsCurrent) {
    platform::TDynamicLibrary serialLib;
    // Port and USB device lookups go to their own build on each call, not through the bound table,
    // so the serial stub answers while USB is current.
    auto serial = Knobs("ZUVICD", "zuvicd.so", serialLib);
    serial->set("port", "3");
    EXPECT_TRUE(icd::IsPortAvailable(3)) << "the serial build answers while USB is current";
    EXPECT_FALSE(icd::IsPortAvailable(4));
    EXPECT_EQ(serial->CallsOf("DBG_IS_PORT_AVALIBLE"), "3\n4\n");
    EXPECT_EQ(usb_->CallsOf("DBG_IS_PORT_AVALIBLE"), "");

    TUsbDeviceInfo devices[ZUVICD_MAX_USB_DEVICES] = {};
    int32_t count = -1;
    // The count of -1 is overwritten with the stub's one device.
    EXPECT_EQ(icd::GetUsbDeviceInfo(count, devices), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(icdtest::Short(devices[0].Description), "ZUV Umbo40");

    // Only the log of the build the run selects is started and finished:
    // the other build's file keeps its last run's log.
    TShortString err = {};
    // StartDriverLogs starts no log by itself; a build's log starts when that build is first
    // selected, and selecting it again starts none.
    icd::StartDriverLogs();
    EXPECT_EQ(serial->CallsOf("DBG_STARTLOG") + usb_->CallsOf("DBG_STARTLOG"), "");
    ASSERT_TRUE(icd::SelectDriver(icd::kUsbDriver));
    ASSERT_TRUE(icd::SelectDriver(icd::kUsbDriver));
    EXPECT_EQ(usb_->CallsOf("DBG_STARTLOG"), "\n") << "started once, when first selected";
    serial->failOnce("DBG_FINISHLOG", "serial log");
    // Finishing touches only the selected build's log, so the serial stub's queued failure is
    // never met; the USB failure returns false and copies its message into err.
    EXPECT_TRUE(icd::FinishDriverLogs(err, 255));
    EXPECT_EQ(serial->CallsOf("DBG_STARTLOG") + serial->CallsOf("DBG_FINISHLOG"), "");
    usb_->failOnce("DBG_FINISHLOG", "usb log");
    EXPECT_FALSE(icd::FinishDriverLogs(err, 255));
    EXPECT_EQ(icdtest::Short(err), "usb log");
}

TEST_F(DriverBinding, UnloadDisconnectsFreesBothAndEmptiesTheTable) {
    // Unloading disconnects the current build, frees both libraries and empties the table;
    // afterwards bound calls and GetDriverProc throw, while the lookups answer empty, setting
    // count to 0 and reporting no port.
    icd::UnloadDrivers();
    EXPECT_EQ(usb_->CallsOf("DBG_DISCONNECT"), "\n");
    EXPECT_FALSE(icd::DriverLoaded(icd::kSerialDriver));
    EXPECT_FALSE(icd::DriverLoaded(icd::kUsbDriver));
    EXPECT_EQ(icd::BoundDriverEntries(), 0);
    TShortString err = {};
    EXPECT_THROW(icd::Driver().DBG_DISCONNECT(err, 255), icd::EICDDLLError);
    EXPECT_THROW(icd::GetDriverProc("DBG_NAME"), icd::EICDDLLError);
    int32_t count = 5;
    EXPECT_EQ(icd::GetUsbDeviceInfo(count, nullptr), 0);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(icd::IsPortAvailable(3));
}

TEST_F(DriverBindingAlone, OnlyTheUsbBuildPresentStillStarts) {
    // An empty first argument leaves the serial build out; loading still succeeds with USB alone
    // and shows no message.
    MakeBase("", WholeStub());
    EXPECT_TRUE(icd::LoadDriverLibraries());
    EXPECT_FALSE(icd::DriverLoaded(icd::kSerialDriver));
    EXPECT_FALSE(icd::SelectDriver(icd::kSerialDriver));
    EXPECT_TRUE(icd::SelectDriver(icd::kUsbDriver));
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
}

TEST_F(DriverBindingAlone, WithoutADebuggersFolderTheLibrariesComeFromDll) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_ / "dll");
    fs::create_directories(dir_ / "icd");
    // The program folders point at a path with no debuggers folder, so loading looks in "dll":
    // with it empty loading fails, and a single library copied there as zuvicd.so loads as the
    // serial build.
    pc_dirs::ResetForTest((dir_ / "icd" / "icd").string());
    EXPECT_FALSE(icd::LoadDriverLibraries()) << "no library anywhere";
    fs::copy_file(WholeStub(), dir_ / "dll" / "zuvicd.so");
    EXPECT_TRUE(icd::LoadDriverLibraries());
    EXPECT_TRUE(icd::DriverLoaded(icd::kSerialDriver));
    EXPECT_TRUE(icd::SelectDriver(icd::kSerialDriver));
}
