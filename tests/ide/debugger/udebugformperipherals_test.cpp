// The Peripherals window over devices of devices.dat and a RAM image of the
// test's own: the groups and feature words a record gives, the generated
// I/O port registers, sections read from the shipped sfr.txt and from
// files of the test's own, and the saved selection, offscreen.
#include "ide/debugger/udebugformperipherals.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <fstream>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/debugger/udebugwindowlinks.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/ide/debugger/sessionfakes.h"
#include "tests/support/bigfile.h"
#include "tests/support/tempdir.h"

using namespace debugger;
using pc_chipr::TDeviceRecord;

namespace {

// QApplication keeps a reference to argc and uses argv for its whole lifetime, so both live at
// namespace scope rather than inside the fixture.
int appArgc = 1;
char appArgv0[] = "debugger_peripherals_test";
char* appArgv[] = {appArgv0, nullptr};

// A RAM window the test fills by hand: 4096 zeroed bytes indexed by absolute address, so the
// window reads whatever the test puts at a register's address. readOk decides whether ReadAll
// succeeds, and reads counts the calls. Reader returns nullptr, so no watch-library read goes
// through this fake.
struct TRam final : IRamWindow {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x1000, 0);
    bool readOk = true;
    int reads = 0;
    // Every call is counted, whether it succeeds or not, and the force flag is ignored, so forced
    // and unforced reads look the same here.
    bool ReadAll(bool) override {
        ++reads;
        return readOk;
    }
    std::span<const uint8_t> CurrentBytes() const override { return bytes; }
    TWatchReadMemory Reader() const override { return nullptr; }
    void* ReaderContext() override { return this; }
};

// A lookup failure is only an EXPECT, so the test goes on with a default record. It needs the
// database set in SetUp first.
TDeviceRecord Device(const char* name) {
    TDeviceRecord d;
    EXPECT_TRUE(pc_chipr::FindDevice(name, d)) << name;
    return d;
}

class PeripheralsWindow : public ::testing::Test {
 protected:
    // The order matters. The database must be set before any Device() lookup, the window needs the
    // model it is built over, and the fake RAM is attached before show() so that any refresh has
    // bytes to read.
    void SetUp() override {
        pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
        session_ = std::make_unique<TDbgFormModel>(shell_, view_);
        window_ = std::make_unique<TDebugFormPeripherals>(nullptr, *session_);
        window_->SetRamWindow(&ram_);
        window_->resize(420, 360);
        window_->show();
    }
    // Setting a new record and calling Started rebuilds the group list, so a test can call this
    // again to switch parts.
    void Start(const char* device) {
        session_->Device = Device(device);
        window_->Started();
    }
    // An ASSERT in a helper returns only from the helper; the test body records the failure and
    // goes on. If the caption is already current, setCurrentIndex emits no change, which is why
    // the tests sometimes call RefreshData themselves.
    void Choose(const std::string& caption) {
        const int i = window_->Selection()->findText(QString::fromStdString(caption));
        ASSERT_GE(i, 0) << caption;
        window_->Selection()->setCurrentIndex(i);
    }
    std::string Shown() const { return window_->Text()->toPlainText().toStdString(); }

    // Members are built in declaration order and destroyed in reverse. So app_ exists before any
    // widget, and window_ goes before the session_ it refers to.
    QApplication app_{appArgc, appArgv};
    qeltest::TempDir dir_;
    platform::ui::TScriptedUi ui_;
    sessiontest::TFakeShell shell_;
    sessiontest::TFakeView view_;
    TRam ram_;
    std::unique_ptr<TDbgFormModel> session_;
    std::unique_ptr<TDebugFormPeripherals> window_;
};

}  // namespace

TEST_F(PeripheralsWindow, GroupsAndFeatureWordsFollowTheDeviceRecord) {
    Start("PIC18F452");
    const std::vector<std::string> groups = {"Analog/Digital Conv",
                                             "Capture/Compare/PWM",
                                             "I/O Ports",
                                             "Paralell Slave Port (PSP)",
                                             "Serial Port Interface (SPI)",
                                             "Timer 0",
                                             "Timer 1",
                                             "Timer 2",
                                             "Timer 3",
                                             "Serial Comm Interface (SCI)",
                                             "EEPROM",
                                             "Misc MPU Registers",
                                             "Interrupts"};
    // The captions come in the device record's order. Parts without a peripheral get no caption
    // for it.
    EXPECT_EQ(window_->Model().GroupCaptions, groups);
    // The keys are section headers as sfr.txt writes them, for example "#ADC" for the first
    // caption.
    EXPECT_EQ(window_->Model().GroupKeys.front(), "#ADC");
    EXPECT_EQ(window_->Selection()->count(), static_cast<int>(groups.size()));
    EXPECT_EQ(window_->Selection()->currentIndex(), 0);
    const auto& f = window_->Model().Features;
    for (const char* w : {"PIC18", "INTS", "A/DNORM", "CCP1", "CCP2", "SCI", "SPI", "TIM1", "TIM2",
                          "TIM3", "PSP", "PIC18F452"})
        EXPECT_NE(std::find(f.begin(), f.end(), w), f.end()) << w;
    for (const char* w : {"PIC16", "ECCP", "USB", "TIM4", "LCD", "SCI2"})
        EXPECT_EQ(std::find(f.begin(), f.end(), w), f.end()) << w;
    EXPECT_EQ(f.back(), "PIC18F452") << "the name comes last";

    // A second Start replaces the list outright. None of the 18F452's groups remain.
    Start("PIC16F84A");
    EXPECT_EQ(window_->Model().GroupCaptions,
              (std::vector<std::string>{"I/O Ports", "Timer 0", "EEPROM", "Misc MPU Registers",
                                        "Interrupts"}));
}

TEST_F(PeripheralsWindow, The18F452PortsArePortLatchAndTrisWithTheirMasks) {
    Start("PIC18F452");
    // Worked number: 0xA5 is 10100101, and bit 7 shows as X because port A's mask leaves it out,
    // giving X0100101.
    ram_.bytes[0xF80] = 0xA5;  // PORTA
    ram_.bytes[0xF96] = 0xFF;  // TRISE
    Choose("I/O Ports");
    const auto& text = window_->Model().Text;
    // There are five ports with PORT, TRIS and LAT each, so 15 register lines, plus two trailing
    // lines. An empty group also yields exactly those two empty lines.
    ASSERT_EQ(text.size(), 15u + 2u);
    const std::vector<std::string> names = {"PORTA", "TRISA", "LATA",  "PORTB", "TRISB",
                                            "LATB",  "PORTC", "TRISC", "LATC",  "PORTD",
                                            "TRISD", "LATD",  "PORTE", "TRISE", "LATE"};
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(text[i].substr(0, names[i].size()), names[i]) << text[i];
    EXPECT_EQ(text[0], "PORTA      F80   X0100101   0xA5  ") << "bit 7 is no pin of port A";
    // TRISE holds 0xFF, but only its low three bits are pins, so the binary column reads XXXXX111.
    EXPECT_EQ(text[13], "TRISE      F96   XXXXX111   0xFF  ");
    EXPECT_EQ(text[2], "LATA       F89   X0000000   0x00  ");
    EXPECT_NE(Shown().find("PORTA      F80   X0100101"), std::string::npos);
    // Selecting the group read the RAM once. No other read happened since Start.
    EXPECT_EQ(ram_.reads, 1);

    // PortLines gives sfr.txt-style ":NAME,address,mask" lines in hex. The 16F877A has no LAT
    // registers, so five ports give 10 lines, with TRIS in bank 1: TRISA at 85 beside PORTA at 05.
    const auto lines = PortLines(Device("PIC16F877A"));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], ":PORTA,05,3F");
    EXPECT_EQ(lines[1], ":TRISA,85,3F");
    EXPECT_EQ(lines[9], ":TRISE,89,07");
    // The directory is made first, because saving the grab fails where it does not exist.
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(window_->grab().save(QString(QEL_TEST_SCREENSHOTS) + "/peripherals_window.png"));
}

TEST_F(PeripheralsWindow, PortAddressesOfEveryLetterAndNoPortsForOtherFamilies) {
    TDeviceRecord d;
    // Byte 530 of the record selects the family. Here 3 gives three lines a port and 1 gives two,
    // while 2 and 4 give none.
    d.SetU8(530, 3);
    for (char p : {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'J', 'K'}) d.SetPortMask(p, 0x01);
    const auto pic18 = PortLines(d);
    ASSERT_EQ(pic18.size(), 30u);
    EXPECT_EQ(pic18[21], ":PORTH,F87,01");
    EXPECT_EQ(pic18[24], ":PORTJ,F88,01");
    EXPECT_EQ(pic18[25], ":TRISJ,F9A,01");
    EXPECT_EQ(pic18[26], ":LATJ,F91,01");
    EXPECT_EQ(pic18[27], ":PORTK,F7D,01");
    EXPECT_EQ(pic18[28], ":TRISK,F7F,01");
    EXPECT_EQ(pic18[29], ":LATK,F7E,01");
    d.SetU8(530, 1);
    const auto pic16 = PortLines(d);
    ASSERT_EQ(pic16.size(), 20u);
    EXPECT_EQ(pic16[16], ":PORTJ,0E,01");
    EXPECT_EQ(pic16[19], ":TRISK,8F,01");
    for (uint8_t family : {2, 4}) {
        d.SetU8(530, family);
        EXPECT_TRUE(PortLines(d).empty()) << int(family);
    }
    // An SX part's "I/O Ports" shows no register.
    Start("PIC18F452");
    // Changing the family of the started part and calling Started again still lists "I/O Ports",
    // since Choose asserts the caption exists. Its text holds no register.
    session_->Device.SetU8(530, 4);
    window_->Started();
    Choose("I/O Ports");
    EXPECT_EQ(window_->Model().Text, (std::vector<std::string>{"", ""}));
}

TEST_F(PeripheralsWindow, SectionsComeFromSfrTxtWithEitherLineEndAndAMissingOneShowsNothing) {
    Start("PIC16F877A");
    // ADCON0 sits at 0x1F on this part. 0x29 is 00101001, and the CHS field, bits 3 to 6, is (0x29
    // >> 3) & 0xF = 5, which the file names AN5.
    ram_.bytes[0x1F] = 0x29;
    Choose("Analog/Digital Conv");
    window_->RefreshData();  // the first group was selected already: the halt shows it
    EXPECT_NE(Shown().find("ADCON0     1F    00101001   0x29"), std::string::npos) << Shown();
    EXPECT_NE(Shown().find("CHS        1F.3-6          5    AN5"), std::string::npos) << Shown();

    const std::string file = (dir_ / "sfr.txt").string();
    // The file uses the format the window parses. A '#' line opens a section, ':NAME,address,mask'
    // is a register, '!NAME,REG.bit' is a field, and 'value: text' names a field value. The blank
    // line ends the section, so NOT at 0F never shows.
    std::ofstream(file, std::ios::binary) << "#TIMER1\r\n:TMR1L,0E,FF\r\n!ON,TMR1L.0\r\n1: on\r\n"
                                             "\r\n:NOT,0F,FF\r\n";
    // The path is read at each refresh, so the next Choose uses the new file.
    window_->Model().SfrPath = file;
    ram_.bytes[0x0E] = 1;
    Choose("Timer 1");
    // ON is bit 0 of TMR1L at 0E, which holds 1, so the "1: on" line gives its name.
    EXPECT_EQ(window_->Model().Text,
              (std::vector<std::string>{"TMR1L      0E    00000001   0x01  ", "", "",
                                        "ON         0E.0            1    on"}));
    Choose("Timer 0");
    EXPECT_EQ(window_->Model().Text, (std::vector<std::string>{"", ""}))
        << "a section not in the file shows nothing";
    // Neither the absent section nor the CRLF file raised a message.
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();

    // A file that cannot be read: the message, and the text stays.
    window_->Model().SfrPath = (dir_ / "missing.txt").string();
    Choose("Timer 1");
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_EQ(ui_.History()[0].text, "Error reading " + (dir_ / "missing.txt").string());
    EXPECT_EQ(window_->Model().Text, (std::vector<std::string>{"", ""}));

    // One far larger than the file can be is not scanned: it says why.
    const std::filesystem::path huge = dir_ / "huge.txt";
    qeltest::MakeSparseFile(huge);
    window_->Model().SfrPath = huge.string();
    // The history is cleared so that index 0 is this refresh's message. RefreshData reloads the
    // group that is still selected, Timer 1.
    ui_.ClearHistory();
    window_->RefreshData();
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_EQ(ui_.History()[0].text,
              huge.string() + " is " + std::to_string(qeltest::kHugeFileBytes) +
                  " bytes; a peripheral register file holds at most 1048576 bytes");
    EXPECT_EQ(window_->Model().Text, (std::vector<std::string>{"", ""}));

    // A malformed value line is an error message; the text stays too.
    std::ofstream(file, std::ios::binary) << "#TIMER1\n:TMR1L,0E,FF\n!ON,TMR1L.0\nx: on\n";
    window_->Model().SfrPath = file;
    ui_.ClearHistory();
    window_->RefreshData();
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_EQ(ui_.History()[0].text, "'x' is not a valid integer value");
    EXPECT_EQ(window_->Model().Text, (std::vector<std::string>{"", ""}));

    // A failed RAM read (reported by the RAM window) shows nothing new.
    std::ofstream(file, std::ios::binary) << "#TIMER1\n:TMR1L,0E,FF\n";
    ram_.readOk = false;
    window_->RefreshData();
    EXPECT_EQ(window_->Model().Text, (std::vector<std::string>{"", ""}));
}

TEST_F(PeripheralsWindow, TheSavedCaptionComesBackWhenTheDeviceOffersIt) {
    Start("PIC18F452");
    Choose("Timer 1");
    platform::TIniFile project((dir_ / "proj.pjt").string());
    // The caption, not the index, is stored under [debugperif] selected.
    window_->SaveSettings(project);
    EXPECT_EQ(project.ReadString("debugperif", "selected", ""), "Timer 1");

    Start("PIC18F452");
    // Starting anew selects the first group, whatever was chosen before. LoadSettings then
    // restores the saved caption.
    EXPECT_EQ(window_->Selection()->currentText(), "Analog/Digital Conv");
    window_->LoadSettings(project);
    EXPECT_EQ(window_->Selection()->currentText(), "Timer 1");

    // The 16F84A has no Timer 1: the first group stays.
    Start("PIC16F84A");
    // A saved caption the part does not offer leaves the current selection unchanged.
    window_->LoadSettings(project);
    EXPECT_EQ(window_->Selection()->currentText(), "I/O Ports");
}
