// The PIC Wizard's peripheral pages without their window, over the shipped
// device database and data files: the rules of the Communications, SPI and
// LCD, Analog, Other, Interrupts, High/Low Voltage, oscillator and Header
// Files pages and the lines they write. Device kinds no shipped part has
// are put on a loaded record.
#include <gtest/gtest.h>

#include <algorithm>

#include "ide/wizards/qelwizard_model.h"
#include "ide/wizards/wizfiles.h"
#include "platform/ui.h"
#include "tests/ide/wizards/picwizardfixture.h"

using namespace wizards;
namespace fs = std::filesystem;

namespace {

// Finds a page's index by comparing each caption in WizardPages() with the one asked for. An
// unknown caption records a non-fatal failure and returns page 0, so the test goes on instead of
// indexing with an invalid number.
int PicPage(const char* caption) {
    for (int i = 0; i < kPageCount; ++i)
        if (std::string(WizardPages()[size_t(i)].caption) == caption) return i;
    ADD_FAILURE() << "no page " << caption;
    return 0;
}

// Each test starts from a fresh fixture. Because base and ui are declared before w, the language
// constructs them first and destroys them after the wizard.
class PicWizardPages : public ::testing::Test {
 protected:
    // Selects a device the way the user does: it finds the name in the device list, sets the index
    // and then runs the change handler. An ASSERT inside a void helper returns only from the
    // helper, so a missing device fails the test but does not stop its body.
    void Select(const std::string& device) {
        const auto& items = w.general.NP_DEVICE.items;
        const auto it = std::find(items.begin(), items.end(), device);
        ASSERT_NE(it, items.end()) << device;
        // The index is the iterator distance from the start of the list; a device at the third
        // position gives 2.
        w.general.NP_DEVICE.itemIndex = static_cast<int>(it - items.begin());
        // The change handler reloads the pages for the new device. Later tests depend on it
        // clearing the old device's choices; for example, ccpx goes back to -1.
        NP_DEVICEChange(w);
    }

    // Supplies the Compiler() and Work() directories that tests write data files into, remove them
    // from and check for emptiness.
    wizardtest::TPicWizardBase base;
    // Scripted answers to the wizard's prompts; the ints.txt test queues a file name through
    // AnswerFile.
    platform::ui::TScriptedUi ui;
    // The wizard under test. It holds the pages, the device record that tests patch with SetU8,
    // the pin table and the generated text for each stream and module.
    TPicWizard w;
};

TEST_F(PicWizardPages, TheSelectedStreamGetsItsLineAndKeepsItsPinsFromTheDrivers) {
    Select("PIC16F877A");
    // Showing the page builds the first stream's line from its defaults: 9600 baud, no parity,
    // transmit on C6, receive on C7 and 9 bits.
    ShowPage(w, PicPage("Communications"));
    EXPECT_EQ(w.rs232Texts[0], "#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9)\r\n");
    TCommunicationsPage& c = w.communications;
    // np_rs232x chooses which stream the page's controls edit. Item 1 is the second stream, so its
    // line goes to rs232Texts[1].
    c.np_rs232x.itemIndex = 1;
    c.np_rs232_x.itemIndex = 6;  // B0
    // The three options are appended in a fixed order after bits=9: enable=PIN_A0, then invert,
    // then brgh10k.
    c.np_rs232_eblel.checked = c.np_rs232_invert.checked = c.np_rs232_brgh10k.checked = true;
    // Regenerates the page's state and lines without showing the page.
    update_communications_page(w);
    // The enable-pin control becomes usable once the enable box is checked.
    EXPECT_TRUE(c.np_rs232_eble.enabled);
    EXPECT_EQ(w.rs232Texts[1],
              "#use rs232(baud=9600,parity=N,xmit=PIN_B0,rcv=PIN_C7,bits=9,enable=PIN_A0,invert,"
              "brgh10k)\r\n");
    // NP_RS232 is the on/off box of the stream being edited. Clearing it empties only that
    // stream's line.
    c.NP_RS232.checked = false;
    update_communications_page(w);
    EXPECT_EQ(w.rs232Texts[1], "");
    EXPECT_NE(w.rs232Texts[0], "") << "other streams keep their lines";
    // With the stream off its settings are disabled, but the stream selector stays usable so that
    // another stream can be picked.
    EXPECT_FALSE(c.np_rs232_b.enabled);
    EXPECT_TRUE(c.np_rs232x.enabled);

    // Rebuilding the pin table keeps the stream's pins taken, so a driver
    // looking for a free pin passes them by.
    ShowPage(w, PicPage("I/O Pins"));
    EXPECT_TRUE(w.pins.Find("C6")->reserved);
    // The identifiers start with the pin's own name, followed by one parenthesised tag for each
    // use; here the tag is the first stream's transmit pin.
    EXPECT_EQ(w.pins.Find("C6")->identifiers, "PIN_C6,(RS232_XMIT1)");
    EXPECT_EQ(w.pins.Find("C7")->identifiers, "PIN_C7,(RS232_RCV1)");
    // B0 was the second stream's transmit pin. It is released once that stream is off.
    EXPECT_FALSE(w.pins.Find("B0")->reserved) << "stream 2 is off again";

    // A device without port C sends on A2 and receives on A0, A3 being the
    // reset input MCLR; the old device's lines go.
    Select("PIC12F675");
    // The device change clears the old C6/C7 line before the page is shown again.
    EXPECT_EQ(w.rs232Texts[0], "");
    // Once the stream choice has reset to 0, this box applies to the first stream.
    c.NP_RS232.checked = true;
    ShowPage(w, PicPage("Communications"));
    EXPECT_EQ(c.np_rs232x.itemIndex, 0) << "the stream choice starts again";
    // Only the first 60 characters are compared. They cover the pins and bits=9; the rest of the
    // line is not pinned down here.
    EXPECT_EQ(w.rs232Texts[0].substr(0, 60),
              "#use rs232(baud=9600,parity=N,xmit=PIN_A2,rcv=PIN_A0,bits=9,");
}

TEST_F(PicWizardPages, I2cAndParallelSlavePortLines) {
    Select("PIC16F877A");
    TCommunicationsPage& c = w.communications;
    // Turns on I2C, the parallel slave port and forced hardware I2C at once.
    c.NP_I2C.checked = c.NP_PSP.checked = c.np_i2c_frchw.checked = true;
    // As the expected line shows, mode item 1 writes Slave and speed item 1 writes Slow.
    c.np_i2c_mode.itemIndex = 1;
    c.np_i2c_speed.itemIndex = 1;
    // The address text is written in hex, so "A0" becomes address=0xA0.
    c.np_i2c_add.text = "A0";
    ShowPage(w, PicPage("Communications"));
    EXPECT_TRUE(c.np_i2c_add.enabled);
    // The second argument chooses a section of the generated code. Section 1 collects the #use
    // lines of every enabled stream and bus, and section 3 holds the indented setup calls.
    EXPECT_EQ(CommunicationsPageCode(w, 1),
              "#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9)\r\n"
              "#use i2c(Slave,Slow,sda=PIN_C4,scl=PIN_C3,force_hw,address=0xA0)\r\n");
    EXPECT_EQ(CommunicationsPageCode(w, 3), "   setup_psp(PSP_ENABLED);\r\n");
    ShowPage(w, PicPage("I/O Pins"));
    // I2C data goes on C4 and the parallel port's chip select on E2. The parallel port's data
    // lines on port D become bidirectional.
    EXPECT_EQ(w.pins.Find("C4")->identifiers, "PIN_C4,(I2C_SDA)");
    EXPECT_EQ(w.pins.Find("E2")->identifiers, "PIN_E2,(PSP_CS)");
    EXPECT_EQ(w.pins.Find("D7")->direction, pdInputOutput);

    // The 16F84A has neither module. Both boxes are disabled, and whatever they hold, no setup_psp
    // or #use i2c line is written.
    Select("PIC16F84A");
    ShowPage(w, PicPage("Communications"));
    EXPECT_FALSE(c.NP_I2C.enabled);
    EXPECT_FALSE(c.NP_PSP.enabled);
    EXPECT_EQ(CommunicationsPageCode(w, 3), "");
    EXPECT_EQ(CommunicationsPageCode(w, 1).find("#use i2c"), std::string::npos);
}

TEST_F(PicWizardPages, SpiLinesAndTheSharedPortRule) {
    Select("PIC16F877A");
    TSpiLcdPage& s = w.spiLcd;
    // Each case sets SPI on or off, master or slave, the slave-select box and I2C, and then
    // expects one setup_spi line. With I2C on and SPI off, nothing is written because the port
    // belongs to I2C.
    struct Case {
        bool spi, slave, select, i2c;
        const char* line;
    } cases[] = {
        {false, false, false, false, "   setup_spi(FALSE);\r\n"},
        {false, false, false, true, ""},  // the I2C keeps the port
        {true, false, false, false, "   setup_spi(SPI_MASTER|SPI_L_TO_H|SPI_CLK_DIV_4);\r\n"},
        {true, true, false, true,
         "   setup_spi(SPI_SLAVE|SPI_SS_DISABLED|SPI_L_TO_H|SPI_CLK_DIV_4);\r\n"},
        {true, true, true, false, "   setup_spi(SPI_SLAVE|SPI_L_TO_H|SPI_CLK_DIV_4);\r\n"},
    };
    // Going through the cases in order also checks that each case replaces the previous case's
    // line rather than adding to it.
    for (const auto& c : cases) {
        s.spi1.NP_SPI.checked = c.spi;
        s.spi1.SPI_MS.itemIndex = c.slave ? 1 : 0;
        s.spi1.spi_ss.checked = c.select;
        w.communications.NP_I2C.checked = c.i2c;
        // Both pages are shown in turn so that each case's I2C setting reaches the SPI page's
        // code.
        ShowPage(w, PicPage("Communications"));
        ShowPage(w, PicPage("SPI and LCD"));
        // The slave-select box is usable only for an enabled slave. When it is left unchecked, the
        // line gains SPI_SS_DISABLED.
        EXPECT_EQ(s.spi1.spi_ss.enabled, c.spi && c.slave);
        EXPECT_EQ(SpiLcdPageCode(w, 3), c.line);
    }
    ShowPage(w, PicPage("I/O Pins"));
    // The last case is a slave using its select pin, so A5 is left tagged as SPI_SS.
    EXPECT_EQ(w.pins.Find("A5")->identifiers, "PIN_A5,(SPI_SS)");

    // The pin-map variant with a second port.
    w.record.SetU8(917, 9);
    // HasSecondSpi reads the record byte just set; the value 9 gives a second port.
    EXPECT_TRUE(HasSecondSpi(w));
    s.spi2.NP_SPI.checked = true;
    update_spilcd_page(w);
    EXPECT_TRUE(s.SPI_Ports.enabled);
    // The second port writes its own setup_spi2 line in section 3, next to the first port's line.
    EXPECT_NE(SpiLcdPageCode(w, 3).find("   setup_spi2(SPI_MASTER|"), std::string::npos);
    // Every other value tried, the nearby ones and a large 200, gives no second port.
    for (int variant : {0, 1, 5, 8, 10, 200}) {
        w.record.SetU8(917, uint8_t(variant));
        EXPECT_FALSE(HasSecondSpi(w)) << variant;
    }
}

TEST_F(PicWizardPages, LcdModesBySegmentKind) {
    Select("PIC16F1937");
    TSpiLcdPage& s = w.spiLcd;
    s.NP_LCD.checked = true;
    // Two segment boxes are checked. Kind 1's expected line carries a segment part, while the
    // other kinds write only their mode.
    s.segments[1].checked = s.segments[8].checked = true;
    struct Case {
        uint8_t kind;
        int mode;
        const char* line;
    } cases[] = {
        {1, 1, "   setup_lcd(LCD_MUX12,SEG5_8|ALL_LCD_PINS);\r\n"},
        {2, 8, "   setup_lcd(LCD_TYPE_B_WAVE);\r\n"},
        {3, 6, "   setup_lcd(INTRC);\r\n"},
        {4, 7, "   setup_lcd(LCD_HALF_BIAS);\r\n"},  // a kind past three as two and three
    };
    // For each kind the record byte is patched and the page updated. Only kind 1 shows lcd_type
    // and keeps the segment boxes enabled; every other kind shows lcd_type2.
    for (const auto& c : cases) {
        w.record.SetU8(547, c.kind);
        update_spilcd_page(w);
        const bool first = c.kind == 1;
        EXPECT_EQ(s.lcd_type.visible, first) << int(c.kind);
        EXPECT_EQ(s.lcd_type2.visible, !first) << int(c.kind);
        EXPECT_EQ(s.segments[0].enabled, first) << int(c.kind);
        (first ? s.lcd_type : s.lcd_type2).itemIndex = c.mode;
        // find is used because this page's section 3 also carries the setup_spi line.
        const std::string code = SpiLcdPageCode(w, 3);
        EXPECT_NE(code.find(c.line), std::string::npos) << code;
    }
    s.NP_LCD.checked = false;
    // With the box cleared, a part that has an LCD still gets an explicit LCD_DISABLED line.
    EXPECT_NE(SpiLcdPageCode(w, 3).find("   setup_lcd(LCD_DISABLED);\r\n"), std::string::npos);
    w.record.SetU8(547, 0);
    // Kind 0 writes no setup_lcd line at all.
    EXPECT_EQ(SpiLcdPageCode(w, 3).find("setup_lcd"), std::string::npos);
}

TEST_F(PicWizardPages, AnalogChoicesComeFromTheDevicesTemplateSections) {
    Select("PIC18F4520");
    TAnalogPage& a = w.analog;
    // The clock list is ordered so that the internal RC clock is selected first.
    EXPECT_EQ(a.adcclock.Selected(), " Internal RC, 1.2-5 us") << "the internal clock first";
    EXPECT_EQ(a.adc_pinsrb.itemIndex, 0);
    // Each pin item's caption lists the pins that choice makes analog; item 1 names all thirteen.
    EXPECT_EQ(a.adc_pinsrb.items[1], " A0 A1 A2 A3 A5 E0 E1 E2 B2 B3 B1 B4 B0");
    EXPECT_EQ(a.adcrange.items,
              (std::vector<std::string>{"Vss to Vdd", "Vss to Vref+ (A3)", "Vref- (A2) to Vdd",
                                        "Vref- (A2) to Vref+ (A3)"}));
    EXPECT_EQ(a.adctad.itemIndex, 0);
    EXPECT_FALSE(a.adcmode.visible);
    // Showing the page rewrites the clock and acquisition captions from the device's clock,
    // replacing the template texts.
    ShowPage(w, PicPage("Analog"));
    EXPECT_EQ(a.adcclock.items[5], "Clock 6.4 us");  // ADC_CLOCK_DIV_32 at 20 MHz
    EXPECT_EQ(a.adctad.items[2], "Acquisition time .8 us");
    // No analog pins switch the converter's clock off.
    EXPECT_EQ(
        AnalogPageCode(w, 3),
        "   setup_adc_ports(NO_ANALOGS|VSS_VDD);\r\n   setup_adc(ADC_OFF|ADC_TAD_MUL_0);\r\n");

    a.adc_pinsrb.itemIndex = 11;
    a.adcclock.itemIndex = 3;
    ShowPage(w, PicPage("I/O Pins"));
    // The comparators, off as the part starts, take none of their pins.
    for (const char* pin : {"A0", "A1", "A2"}) {
        // Each pin that the choice makes analog gets the (ADC) tag and the analog direction.
        EXPECT_EQ(w.pins.Find(pin)->identifiers, "PIN_" + std::string(pin) + ",(ADC)") << pin;
        EXPECT_EQ(w.pins.Find(pin)->direction, pdAnalog);
    }
    // Under the Vss to Vdd range A3 keeps only its own name, and A5 is outside the chosen pins and
    // stays free.
    EXPECT_EQ(w.pins.Find("A3")->identifiers, "PIN_A3");
    EXPECT_FALSE(w.pins.Find("A5")->reserved);
    // A reference range reads its reference on its pin (Vref+ on A3).
    a.adcrange.itemIndex = 1;
    ShowPage(w, PicPage("I/O Pins"));
    EXPECT_EQ(w.pins.Find("A3")->identifiers, "PIN_A3,(Vrefh)");
    EXPECT_EQ(w.pins.Find("A3")->direction, pdAnalog);
    // Puts the range back so that the later checks run with Vss to Vdd.
    a.adcrange.itemIndex = 0;

    // Each width lists the 8-bit units, the full width and the width left-justified into 16 bits:
    // 1023 << 6 = 65472, 4095 << 4 = 65520 and 255 << 8 = 65280. An 8-bit part has only two
    // entries because its full width equals the first entry.
    struct Width {
        uint8_t bits;
        std::vector<std::string> units;
    } widths[] = {
        {10, {"Units: 0-255", "Units: 0-1023", "Units: 0-65472"}},
        {8, {"Units: 0-255", "Units: 0-65280"}},
        {12, {"Units: 0-255", "Units: 0-4095", "Units: 0-65520"}},
        {24, {"Units: 0-255", "Units: 0-65535", "Units: 0-65535"}},  // past 16 bits as 16
    };
    for (const auto& c : widths) {
        // The byte is written before LoadAnalogOptions rebuilds the units list from the record.
        w.record.SetU8(956, c.bits);
        LoadAnalogOptions(w);
        EXPECT_EQ(a.adcbits.items, c.units) << int(c.bits);
    }

    // Two devices share their pin lines and keep their own references.
    Select("PIC16F887");
    // The 16F887 and the 16F1937 both get 14 pin boxes. The 16F887 has four reference ranges and
    // the 16F1937 has six.
    EXPECT_EQ(a.checkBoxCount, 14);
    EXPECT_EQ(a.rangeNames,
              (std::vector<std::string>{"VSS_VDD", "VSS_VREF", "VREF_VDD", "VREF_VREF"}));
    Select("PIC16F1937");
    EXPECT_EQ(a.checkBoxCount, 14);
    EXPECT_EQ(a.rangeNames.size(), 6u);
    EXPECT_EQ(a.adcrange.items[2], "Vss to the fixed voltage reference");
}

// The PIC18F6720 selects its A/D clock in the same bits as the PIC18F4520
// but has no acquisition time; its analog pins run over ports A and F.
TEST_F(PicWizardPages, ThePic18F6720ChoosesClockPinsAndRangeButNoAcquisitionTime) {
    Select("PIC18F6720");
    TAnalogPage& a = w.analog;
    // clockNames holds the constant names that match the adcclock captions by index; clock item 5
    // is written as ADC_CLOCK_DIV_32.
    EXPECT_EQ(a.clockNames,
              (std::vector<std::string>{"ADC_OFF", "ADC_CLOCK_DIV_2", "ADC_CLOCK_DIV_4",
                                        "ADC_CLOCK_DIV_8", "ADC_CLOCK_DIV_16", "ADC_CLOCK_DIV_32",
                                        "ADC_CLOCK_DIV_64", "ADC_CLOCK_INTERNAL"}));
    EXPECT_EQ(a.adcclock.Selected(), " Internal RC, 2-6 us");
    // With no acquisition names, setup_adc gets no ADC_TAD part, unlike the PIC18F4520's line.
    EXPECT_TRUE(a.tadNames.empty());
    EXPECT_FALSE(a.adctad.visible);
    // Pin item n is written as pinNames[n], so item 6 gives AN0_TO_AN6.
    EXPECT_EQ(a.pinNames, (std::vector<std::string>{
                              "NO_ANALOGS", "ALL_ANALOG", "AN0_TO_AN10", "AN0_TO_AN9", "AN0_TO_AN8",
                              "AN0_TO_AN7", "AN0_TO_AN6", "AN0_TO_AN5", "AN0_TO_AN4", "AN0_TO_AN3",
                              "AN0_TO_AN2", "AN0_TO_AN1", "AN0"}));
    // Item 1, ALL_ANALOG, lists twelve pins across ports A and F.
    EXPECT_EQ(a.adc_pinsrb.items[1], " A0 A1 A2 A3 A5 F0 F1 F2 F3 F4 F5 F6");
    EXPECT_EQ(a.rangeNames,
              (std::vector<std::string>{"VSS_VDD", "VSS_VREF", "VREF_VDD", "VREF_VREF"}));
    EXPECT_EQ(a.adcbits.items,
              (std::vector<std::string>{"Units: 0-255", "Units: 0-1023", "Units: 0-65472"}));

    ShowPage(w, PicPage("Analog"));
    EXPECT_FALSE(a.adctad.visible);
    EXPECT_EQ(a.adcclock.items[5], "Clock 6.4 us");  // ADC_CLOCK_DIV_32 at 20 MHz
    EXPECT_EQ(AnalogPageCode(w, 3),
              "   setup_adc_ports(NO_ANALOGS|VSS_VDD);\r\n   setup_adc(ADC_OFF);\r\n");
    a.adc_pinsrb.itemIndex = 6;
    a.adcclock.itemIndex = 5;
    a.adcrange.itemIndex = 1;
    // All three lists are read by index: pins 6 gives AN0_TO_AN6, range 1 gives VSS_VREF and clock
    // 5 gives ADC_CLOCK_DIV_32.
    EXPECT_EQ(AnalogPageCode(w, 3),
              "   setup_adc_ports(AN0_TO_AN6|VSS_VREF);\r\n   setup_adc(ADC_CLOCK_DIV_32);\r\n");
    ShowPage(w, PicPage("I/O Pins"));
    // Counting AN0 to AN6 along item 1's pin order reaches A0 to A3, A5, F0 and F1. F2 would be
    // the eighth pin, so it stays free.
    for (const char* pin : {"A5", "F0", "F1"})
        EXPECT_EQ(w.pins.Find(pin)->identifiers, std::string("PIN_") + pin + ",(ADC)");
    EXPECT_FALSE(w.pins.Find("F2")->reserved);
}

TEST_F(PicWizardPages, CheckBoxPortsAndTheTemplatesOddLines) {
    const std::string qelht =
        "//!ADCCLKC1:4-6\n"
        "SETUP_ADC(mode)\n"
        "#define ADC_CLOCK_DIV_8 1 // eight\n"
        "#define ADC_CLOCK_DIV_2 2\n"
        "// the clock\n"
        "SETUP_ADC_PORTS(pins)\n"
        "#define sAN0 1 //|GP0\n"
        "#define sAN1 2 //|Vrefx A1 V\n"
        "#define sAN2 4 //|GP2 Vrefh=A1\n"
        "#define NONE 0 //! not a pin\n"
        "#define NO_COMMENT 0\n"
        "// the ports\n";
    // Replaces the template in the compiler directory for this test only, because each test gets a
    // fresh fixture.
    qeltest::WriteText(base.Compiler() / "QEL.HT", qelht);
    Select("PIC12F675");
    w.record.SetU8(949, 5);
    w.record.SetU8(952, 0);
    LoadAnalogOptions(w);
    TAnalogPage& a = w.analog;
    // The clocks keep the template's order. A define with a trailing comment takes that comment as
    // its caption, " eight", and one without a comment shows its own name.
    EXPECT_EQ(a.adcclock.items, (std::vector<std::string>{" eight", "ADC_CLOCK_DIV_2"}));
    EXPECT_EQ(a.adcclock.itemIndex, 0) << "no internal clock: the first is selected";
    // Only the three lines marked //| become boxes. The //! line and the line without a comment
    // give neither a box nor a pin name.
    ASSERT_EQ(a.checkBoxCount, 3);
    // A box's caption is the text after //|.
    EXPECT_EQ(a.checkBoxes[1].caption, "Vrefx A1 V");
    // A box past the count is hidden.
    EXPECT_FALSE(a.checkBoxes[3].visible);
    EXPECT_EQ(a.pinNames, (std::vector<std::string>{"sAN0", "sAN1", "sAN2"}));
    ShowPage(w, PicPage("Analog"));
    // Check-box ports show the box panel in place of the radio list.
    EXPECT_TRUE(a.adc_pinscb.visible);
    EXPECT_FALSE(a.adc_pinsrb.visible);
    // With no box checked, NO_ANALOGS is written. Clock item 0 is the first define in the
    // template, ADC_CLOCK_DIV_8, so it becomes the clock constant.
    EXPECT_EQ(AnalogPageCode(w, 3),
              "   setup_adc_ports(NO_ANALOGS);\r\n   setup_adc(ADC_CLOCK_DIV_8);\r\n");

    a.checkBoxes[0].checked = a.checkBoxes[1].checked = a.checkBoxes[2].checked = true;
    a.adcclock.itemIndex = 1;
    // The names of the checked boxes are joined with | in box order.
    EXPECT_EQ(AnalogPageCode(w, 3),
              "   setup_adc_ports(sAN0|sAN1|sAN2);\r\n   setup_adc(ADC_CLOCK_DIV_2);\r\n");
    // A reference part of another kind and one cut short are passed over.
    ShowPage(w, PicPage("I/O Pins"));
    // RS-232 is used at first; without port C it sends on A2 and receives
    // on A0.
    EXPECT_EQ(w.pins.Find("A0")->identifiers, "PIN_A0,(RS232_RCV1),(ADC)");
    EXPECT_EQ(w.pins.Find("A2")->identifiers, "PIN_A2,(RS232_XMIT1),(ADC)");
    // A1 carries only the Vrefh use that sAN2's line assigns to it.
    EXPECT_EQ(w.pins.Find("A1")->identifiers, "PIN_A1,(Vrefh)");
}

TEST_F(PicWizardPages, CcpTextsLabelsAndPwmPeriods) {
    Select("PIC16F877A");
    TOtherPage& o = w.other;
    // The module list is built from the device; this part has two modules.
    EXPECT_EQ(o.ccpx.items, (std::vector<std::string>{"CCP1", "CCP2"}));
    ShowPage(w, PicPage("Other"));
    EXPECT_EQ(w.ccpTexts[0], "") << "no module chosen";
    // Chooses CCP1, so the mode, input and match lists now act on the first module.
    o.ccpx.itemIndex = 0;
    struct Case {
        int mode, input, match;
        const char* l1;
        const char* l2;
        const char* text;
    } cases[] = {
        {1, 1, 0, "After 4 Rising edges on C2,  the timer 1",
         "value is copied to the CCP1 holding register.",
         "   setup_ccp1(CCP_CAPTURE_RE|CCP_CAPTURE_DIV_4);\r\n"},
        {1, 0, 0, "After 1 Rising edge on C2,  the timer 1",
         "value is copied to the CCP1 holding register.", "   setup_ccp1(CCP_CAPTURE_RE);\r\n"},
        {2, 0, 3, "When timer 1 value is equal to the CCP1 holding register",
         "Set T1 to 0 and no change on Pin C2", "   setup_ccp1(CCP_COMPARE_RESET_TIMER);\r\n"},
        {0, 0, 0, "", "", "   setup_ccp1(CCP_OFF);\r\n"},
    };
    // Each case sets mode, input and match, then checks both explanation labels and the setup
    // line. Capture input item 1 adds CCP_CAPTURE_DIV_4, and compare match item 3 resets timer 1.
    for (const auto& c : cases) {
        o.ccp1mode.itemIndex = c.mode;
        o.ccp1input.itemIndex = c.input;
        o.ccp1match.itemIndex = c.match;
        update_other_page(w);
        EXPECT_EQ(o.ccp1l1.caption, c.l1);
        EXPECT_EQ(o.ccp1l2.caption, c.l2);
        EXPECT_EQ(w.ccpTexts[0], c.text);
    }
    EXPECT_EQ(w.ccpUsage[0], "COMPARE1") << "Off keeps the last usage";
    EXPECT_EQ(o.matchLeft, TOtherPage::kAway);
    // Choosing capture or compare has set timer 1's mode to item 1.
    EXPECT_EQ(w.timers.t1mode.itemIndex, 1) << "capture and compare need timer 1";

    o.ccp1mode.itemIndex = 3;
    update_other_page(w);
    // PWM mode moves the PWM controls onto the page at 104, while the match controls stay at
    // kAway.
    EXPECT_EQ(o.pwmLeft, 104);
    EXPECT_EQ(o.ccp1l3.caption, "Pulse Width Modulator Output on C2");
    EXPECT_TRUE(w.timers.t2enabled.checked);
    // The expected captions match 20 MHz / (4 × (period + 1) × prescale). Period 0 at prescale 1
    // gives 5000 kHz and a duty of 4 × (0 + 1).
    EXPECT_EQ(o.ccp1pwm.items[0], "5000.000 Khz, Duty=0 to 4") << "timer 2 at period 0";
    ccp1newClick(w, 19531);
    // For 19531 Hz the periods 255, 63 and 15 each give 20 MHz / (4 × 256 × 1) ≈ 19.531 kHz with
    // prescales 1, 4 and 16. Their duty ranges are 4 × (period + 1): 1024, 256 and 64.
    EXPECT_EQ(o.pwmPeriods, (std::array<int, 3>{255, 63, 15}));
    EXPECT_EQ(o.ccp1pwm.items,
              (std::vector<std::string>{"19.531 Khz, Duty=0 to 1024", "19.531 Khz, Duty=0 to 256",
                                        "19.531 Khz, Duty=0 to 64"}));
    // Requests too slow to reach put every entry at period 255. The largest prescale then gives 20
    // MHz / (4 × 256 × 16) ≈ 1.221 kHz.
    ccp1newClick(w, 0);  // taken as 1 Hz: every period at its top
    EXPECT_EQ(o.ccp1pwm.items[2], "1.221 Khz, Duty=0 to 1024");
    // A request above 5 MHz is clamped to period 0 in the first entry.
    ccp1newClick(w, 50000000);
    EXPECT_EQ(o.ccp1pwm.items[0], "5000.000 Khz, Duty=0 to 4") << "the shortest period";
    ccp1newClick(w, 400);
    EXPECT_EQ(o.ccp1pwm.items[0], "19.531 Khz, Duty=0 to 1024");
    EXPECT_EQ(o.ccp1pwm.items[2], "1.221 Khz, Duty=0 to 1024");
    o.ccp1pwm.itemIndex = 1;
    // After the 400 Hz request every entry has period 255, so choosing item 1 copies resolution
    // item 1 and period 255 into timer 2.
    ccp1pwmClick(w);
    EXPECT_EQ(w.timers.t2resolution.itemIndex, 1);
    EXPECT_EQ(w.timers.t2p.value, 255);

    ShowPage(w, PicPage("I/O Pins"));
    // PWM drives C2, so the pin is tagged PWM1 and set as an output.
    EXPECT_EQ(w.pins.Find("C2")->identifiers, "PIN_C2,(PWM1)");
    EXPECT_EQ(w.pins.Find("C2")->direction, pdOutput);
}

// A mode is set for the module chosen: after a device change none is
// chosen, the mode is off and waits for one, nothing is explained, written
// or started for it. The module's pin is taken only by a mode that drives
// or reads it.
TEST_F(PicWizardPages, ACcpModeIsTheChosenModulesAndTakesItsPinOnlyToDriveOrReadIt) {
    Select("PIC16F877A");
    TOtherPage& o = w.other;
    ShowPage(w, PicPage("Other"));
    o.ccpx.itemIndex = 0;
    o.ccp1mode.itemIndex = 3;
    update_other_page(w);
    // This assertion makes sure PWM was really in effect before the device is selected again.
    ASSERT_EQ(w.ccpTexts[0], "   setup_ccp1(CCP_PWM);\r\n");
    // Selecting the same device again still resets the CCP choices.
    Select("PIC16F877A");
    EXPECT_EQ(o.ccpx.itemIndex, -1);
    EXPECT_EQ(o.ccp1mode.itemIndex, 0) << "the PWM went with the old device's settings";
    // The timers are cleared so that any start caused by the page during the loop would show up.
    w.timers.t2enabled.checked = false;
    w.timers.t1mode.itemIndex = 0;
    for (const int mode : {0, 1, 2, 3}) {
        o.ccp1mode.itemIndex = mode;  // however it came to be set
        ShowPage(w, PicPage("Other"));
        EXPECT_FALSE(o.ccp1mode.enabled) << mode;
        EXPECT_EQ(o.ccp1l1.caption + o.ccp1l2.caption + o.ccp1l3.caption, "") << mode;
        // With no module chosen, all three control groups are parked at kAway.
        EXPECT_EQ(o.inputLeft + o.matchLeft + o.pwmLeft, 3 * TOtherPage::kAway) << mode;
        EXPECT_EQ(OtherPageCode(w, 3).find("setup_ccp"), std::string::npos) << mode;
    }
    EXPECT_FALSE(w.timers.t2enabled.checked) << "no PWM started timer 2";
    EXPECT_EQ(w.timers.t1mode.itemIndex, 0) << "no capture or compare started timer 1";
    // The loop ended with mode 3. Choosing the module makes that leftover PWM mode take effect
    // again, with its label and line.
    o.ccpx.itemIndex = 0;
    update_other_page(w);
    EXPECT_TRUE(o.ccp1mode.enabled);
    EXPECT_EQ(o.ccp1l3.caption, "Pulse Width Modulator Output on C2");
    EXPECT_EQ(w.ccpTexts[0], "   setup_ccp1(CCP_PWM);\r\n");

    struct Case {
        int mode, match;
        bool taken;
    } cases[] = {
        {1, 0, true},   // capture reads it
        {2, 0, true},   // compare clears it
        {2, 1, true},   // and sets it
        {2, 2, false},  // an interrupt only
        {2, 3, false},  // timer 1 reset
        {3, 0, true},   // PWM
        {0, 0, false},  // off
    };
    // Each case is set with the Other page shown and then read back from a rebuilt pin table.
    for (const Case& c : cases) {
        ShowPage(w, PicPage("Other"));
        o.ccp1mode.itemIndex = c.mode;
        o.ccp1match.itemIndex = c.match;
        update_other_page(w);
        ShowPage(w, PicPage("I/O Pins"));
        EXPECT_EQ(w.pins.Find("C2")->reserved, c.taken) << c.mode << " " << c.match;
        // A use of C2 adds a parenthesised tag to its identifiers, so a tag is present exactly
        // when the pin is taken.
        EXPECT_EQ(w.pins.Find("C2")->identifiers.find("(") != std::string::npos, c.taken)
            << w.pins.Find("C2")->identifiers;
    }
}

TEST_F(PicWizardPages, ComparatorAndVoltageReferenceLines) {
    Select("PIC16F877A");
    TOtherPage& o = w.other;
    // Type 13's rows have no closing comma; the sixth label is there all
    // the same.
    w.record.SetU8(539, 13);
    update_other_page(w);
    // Ten spin-up clicks step through modes 0 to 9. Every mode gets a non-empty label without a
    // comma.
    for (int mode = 0; mode < 10; ++mode) {
        EXPECT_FALSE(o.c2z.caption.empty()) << mode;
        EXPECT_EQ(o.c2z.caption.find(','), std::string::npos) << mode;
        np_spinUpClick(w);
    }
    EXPECT_EQ(o.comparatorMode, 0) << "ten steps up wrap around";
    np_spinDownClick(w);
    // Spinning down from 0 wraps to mode 9, whose diagram puts A3 in c1x.
    EXPECT_EQ(o.comparatorMode, 9);
    EXPECT_EQ(o.c1x.caption, "A3");
    o.comp_wup.itemIndex = 1;
    o.comp_invt.checked = o.comp_tsc.checked = true;
    o.comp_tgs.itemIndex = 0;

    struct Case {
        uint8_t type, vrefKind;
        int vref;
        bool a2, a3;
        const char* comparator;
        const char* vrefLine;
    } cases[] = {
        {13, 1, 1, false, false,
         "   setup_comparator(A3_A2_A1_A2|COMP_DISABLE_WAKEUP|COMP_INVERT|COMP_T1_SYNC|"
         "COMP_T1_GATE);\r\n",
         "   setup_vref(VREF_LOW|0);\r\n"},
        {10, 4, 20, true, true,
         "   setup_comparator(VR_A0_OUT_ON_A2|COMP_DISABLE_WAKEUP|COMP_INVERT);\r\n",
         "   setup_vref(VREF_ENABLE_HIGH|VREF_A2|VREF_A3);\r\n"},
        {5, 6, 32, true, true, "   setup_comparator(FALSE);\r\n",
         "   setup_vref(VREF_HIGH|15|VREF_F5|VREF_COMP);\r\n"},
        {4, 3, 0, true, false, "   setup_comparator(A0_A3_A1_A3_OUT_ON_A4_A5);\r\n",
         "   setup_vref(FALSE|VREF_A2);\r\n"},
        {14, 7, 3, false, false, "", ""},  // kinds the page knows nothing of
        {15, 8, 3, false, false, "", ""},
    };
    // Each case patches the comparator type and the reference kind before the update. The options
    // checked earlier are added only where a type accepts them: type 13 takes all four, type 10
    // takes wakeup and invert, and type 4 takes none.
    for (const auto& c : cases) {
        w.record.SetU8(539, c.type);
        w.record.SetU8(1019, c.vrefKind);
        update_other_page(w);
        // The mode is set after the update so that each type writes its own name for mode 9.
        o.comparatorMode = 9;
        o.vref.itemIndex = c.vref;
        o.vrefra2.checked = c.a2;
        o.Vrefra3.checked = c.a3;
        const std::string code = OtherPageCode(w, 3);
        EXPECT_EQ(code, std::string(c.comparator) + c.vrefLine) << int(c.type);
        // The comparator controls are usable for every type below 14 except type 5, which writes
        // FALSE.
        EXPECT_EQ(o.compa.enabled, c.type != 5 && c.type < 14) << int(c.type);
    }
    EXPECT_FALSE(o.vref.enabled) << "a kind past six as no reference";
    EXPECT_EQ(o.c1x.caption, "") << "no diagram of the last device";
}

TEST_F(PicWizardPages, InterruptHandlersAndEnables) {
    Select("PIC16F877A");
    auto& list = w.interrupts.intchecklist;
    ASSERT_GE(list.items.size(), 2u);
    // names holds the bare names that are written after #int_ and INT_.
    EXPECT_EQ(w.interrupts.names[0], "RTCC");
    EXPECT_FALSE(list.items[0].empty());
    list.checked[0] = true;
    w.sameLineBraces = true;
    // Section 2 holds a handler for each checked interrupt. Section 3 enables each one and then
    // GLOBAL last.
    EXPECT_EQ(InterruptsPageCode(w, 2), "#int_RTCC\r\nRTCC_isr() {\r\n\r\n}\r\n\r\n");
    EXPECT_EQ(InterruptsPageCode(w, 3),
              "   enable_interrupts(INT_RTCC);\r\n   enable_interrupts(GLOBAL);\r\n");
    w.sameLineBraces = false;
    // Without same-line braces the brace goes on its own line, and the signature keeps a trailing
    // space.
    EXPECT_EQ(InterruptsPageCode(w, 2), "#int_RTCC\r\nRTCC_isr() \r\n{\r\n\r\n}\r\n\r\n");
    EXPECT_EQ(InterruptsPageCode(w, 1), "");

    // An interrupt ints.txt does not describe is listed empty, and checked
    // like any other; the last description of a name wins.
    AddInterruptItem(w, {"ZAP first", "ZAP   second one", "ZAPPER no"}, "ZAP   0B.2/0B.5");
    // An interrupt with no description is listed with an empty text, and an empty spec is given
    // the name "?".
    AddInterruptItem(w, {}, "OTHER");
    AddInterruptItem(w, {}, "");
    EXPECT_EQ(list.items[list.items.size() - 3], "second one");
    EXPECT_EQ(list.items.back(), "");
    EXPECT_EQ(w.interrupts.names.back(), "?");
    // The item second from the end is OTHER; checking it writes INT_OTHER in section 3.
    list.checked[list.items.size() - 2] = true;
    EXPECT_NE(InterruptsPageCode(w, 3).find("INT_OTHER"), std::string::npos);

    Select("PIC10F200");
    // The PIC10F200 has no interrupts, so the list is emptied and nothing is written.
    EXPECT_TRUE(list.items.empty());
    EXPECT_EQ(InterruptsPageCode(w, 2) + InterruptsPageCode(w, 3), "");
}

TEST_F(PicWizardPages, WithoutIntsTxtTheListCannotBeBuiltAndNothingIsWritten) {
    fs::remove(base.Compiler() / "ints.txt");
    // Building the interrupt list needs ints.txt, so the device change throws.
    EXPECT_THROW(Select("PIC16F877A"), EWizardFileError);
    const auto& items = w.general.NP_DEVICE.items;
    // The index is set directly because Select would throw again before the run starts.
    w.general.NP_DEVICE.itemIndex =
        int(std::find(items.begin(), items.end(), "PIC18F4520") - items.begin());
    // A scripted file name is given so that the run gets as far as showing pages.
    ui.AnswerFile((base.Work() / "noints").string());
    std::string c, h;
    // The callback shows the Interrupts page, which throws; the error leaves RunPicWizard before
    // any output is written.
    EXPECT_THROW(RunPicWizard(w, c, h, "",
                              [](TPicWizard& shown, const TWizardOk&) {
                                  ShowPage(shown, PicPage("Interrupts"));
                                  return true;
                              }),
                 EWizardFileError);
    // An empty work directory shows that no file was left behind.
    EXPECT_TRUE(fs::is_empty(base.Work()));
}

TEST_F(PicWizardPages, VoltageDetectLines) {
    TVoltagePage& v = w.voltage;
    Select("PIC18F4520");
    ShowPage(w, PicPage("High/Low Voltage"));
    // The PIC18F4520 has the high/low detect, so only that box is usable. Its voltage list waits
    // for the box to be checked.
    EXPECT_FALSE(v.lvd_enable.enabled);
    EXPECT_TRUE(v.hlvd_enable.enabled);
    EXPECT_FALSE(v.hlvd_volt.enabled);
    // With detection off, setup_low_volt_detect(FALSE) is written.
    EXPECT_EQ(VoltagePageCode(w, 3), "   setup_low_volt_detect(FALSE);\r\n");
    v.hlvd_enable.checked = true;
    update_hldv_page(w);
    EXPECT_TRUE(v.hlvd_trp.enabled);
    // When enabled, the default voltage item is written as LVD_LVDIN and the default trip as
    // LVD_TRIGGER_ABOVE.
    EXPECT_EQ(VoltagePageCode(w, 3), "   setup_low_volt_detect(LVD_LVDIN|LVD_TRIGGER_ABOVE);\r\n");
    v.hlvd_volt.itemIndex = 14;
    v.hlvd_trp.itemIndex = 1;
    // Voltage item 14 gives LVD_19, and trip item 1 gives LVD_TRIGGER_BELOW.
    EXPECT_EQ(VoltagePageCode(w, 3), "   setup_low_volt_detect(LVD_19|LVD_TRIGGER_BELOW);\r\n");

    Select("PIC18F452");
    update_hldv_page(w);
    // The PIC18F452 has the older low-voltage detect, so the high/low box is disabled and
    // lvd_enable is used instead.
    EXPECT_FALSE(v.hlvd_enable.enabled);
    v.lvd_enable.checked = true;
    update_hldv_page(w);
    v.lvd_volt.itemIndex = 13;
    EXPECT_EQ(v.lvd_volt.items[13], "2.2V  -  2.33V ");
    EXPECT_EQ(VoltagePageCode(w, 3), "   setup_low_volt_detect(LVD_21);\r\n");

    Select("PIC18F6720");  // a detect kind the page has no settings for
    update_hldv_page(w);
    // For this detect kind nothing at all is written.
    EXPECT_EQ(VoltagePageCode(w, 3), "");
}

TEST_F(PicWizardPages, OscillatorLinesByKind) {
    Select("PIC18F4520");
    TOscillatorPage& o = w.oscillator;
    ShowPage(w, PicPage("Intr Oscillator Config"));
    // Until the box is checked the page writes setup_oscillator(False).
    EXPECT_EQ(OscillatorPageCode(w, 3), "   setup_oscillator(False);\r\n");
    o.osc_enable.checked = true;
    o.osc_mode.itemIndex = 7;
    o.osc_idle.checked = o.osc_pll.checked = true;
    struct Case {
        uint8_t kind;
        int clock;
        const char* line;
    } cases[] = {
        {1, 1, "   setup_oscillator(OSC_NORMAL);\r\n"},
        {2, 0, "   setup_oscillator(OSC_31KHZ);\r\n"},
        {3, 1, "   setup_oscillator(OSC_PLL);\r\n"},
        {4, 1, "   setup_oscillator(OSC_31KHZ|OSC_INTRC);\r\n"},
        {5, 2, "   setup_oscillator(OSC_31KHZ|OSC_NORMAL|OSC_IDLE_MODE);\r\n"},
        {7, 0, "   setup_oscillator(OSC_31KHZ|OSC_TIMER1|OSC_IDLE_MODE|OSC_31250|OSC_PLL_ON);\r\n"},
        {8, 9, "   setup_oscillator(OSC_NORMAL);\r\n"},
        // Kind 9 writes what its shown choice says.
        {9, 0, "   setup_oscillator(OSC_TIMER1);\r\n"},
        {9, 1, "   setup_oscillator(OSC_INTRC);\r\n"},
        {9, 2, "   setup_oscillator(OSC_NORMAL);\r\n"},
        {9, 3, "   setup_oscillator(OSC_IDLE_ON_SLEEP);\r\n"},
        {6, 0, ""},  // no settings for these kinds
        {10, 0, ""},
    };
    // Each case patches the oscillator kind byte, updates the page and sets the same index in all
    // four groups. Each kind then reads the groups it uses, along with mode 7, idle and PLL
    // wherever that kind accepts them.
    for (const auto& c : cases) {
        w.record.SetU8(944, c.kind);
        update_osc_page(w);
        for (TRadioGroup* g : {&o.osc_clock1, &o.osc_clock2, &o.osc_clock3, &o.osc_mode2})
            g->itemIndex = c.clock;
        EXPECT_EQ(OscillatorPageCode(w, 3), c.line) << int(c.kind);
        // The enable box is disabled only for the kinds that have no settings.
        EXPECT_EQ(o.osc_enable.enabled, c.kind != 6 && c.kind != 10) << int(c.kind);
    }
    w.record.SetU8(944, 4);
    update_osc_page(w);
    // Under kind 4, item 1 of the second clock group is the internal oscillator. The idle box is
    // disabled, which matches kind 4's line having no idle flag.
    EXPECT_EQ(o.osc_clock2.items[1], "Internal Oscillator");
    EXPECT_FALSE(o.osc_idle.enabled);
}

TEST_F(PicWizardPages, HeaderFileLines) {
    Select("PIC16F877A");
    // Checks every header box so that the whole list is written.
    for (TCheckBox& box : w.headerFiles.boxes) box.checked = true;
    const std::string code = HeaderFilesPageCode(w, 2);
    // Section 2 lists the includes indented by two spaces and sorted, starting with assert.h.
    EXPECT_EQ(code.substr(0, 27), "  #include <assert.h>\r\n  #i");
    EXPECT_NE(code.find("  #include <setjmp.h>\r\n  #include <smtp.h>\r\n  #include <stdio.h>"),
              std::string::npos);
    // #ZERO_RAM is written after all the includes.
    EXPECT_EQ(code.substr(code.size() - 13), "  #ZERO_RAM\r\n");
    // Header files write only into section 2.
    EXPECT_EQ(HeaderFilesPageCode(w, 1) + HeaderFilesPageCode(w, 3), "");
}

}  // namespace
