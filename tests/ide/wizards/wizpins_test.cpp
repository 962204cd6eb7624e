// The wizards' pin table, its preset choices and the drivers' pins.
#include "ide/wizards/wizpins.h"

#include <gtest/gtest.h>

#include "platform/ui.h"

using namespace wizards;

namespace {

// Ports A (bits 0-3), B (bits 0, 6, 7) and C (all).
TPinTable Table() {
    TPinTable t;
    t.AddPortPins('A', 0x0F);
    t.AddPortPins('B', 0xC1);
    t.AddPortPins('C', 0xFF);
    return t;
}

std::vector<std::string> Names(const TPinTable& t) {
    std::vector<std::string> names;
    for (const auto& p : t.pins) names.push_back(p.name);
    return names;
}

TEST(PinTable, PortsAddTheirPinsInBitOrderAsFreeInputsNamedPin) {
    const TPinTable t = Table();
    EXPECT_EQ(Names(t), (std::vector<std::string>{"A0", "A1", "A2", "A3", "B0", "B6", "B7", "C0",
                                                  "C1", "C2", "C3", "C4", "C5", "C6", "C7"}));
    EXPECT_EQ(t.pins[5].identifiers, "PIN_B6");
    EXPECT_EQ(t.pins[5].direction, pdInput);
    EXPECT_FALSE(t.pins[5].reserved);
    EXPECT_EQ(t.PinIdentifier("B6"), "PIN_B6");
    EXPECT_EQ(t.PinIdentifier("B1"), "") << "no such pin";
}

TEST(PinTable, AUsageIsMarkedOnceAndTheFirstIdentifierStaysTheName) {
    TPinTable t = Table();
    t.ReservePin("C6", "RS232_XMIT1", pdOutput);
    t.pins[13].direction = pdInput;
    t.ReservePin("C6", "RS232_XMIT1", pdOutput);
    EXPECT_EQ(t.pins[13].identifiers, "PIN_C6,(RS232_XMIT1)");
    EXPECT_EQ(t.pins[13].direction, pdInput) << "a second mark changes nothing";
    EXPECT_TRUE(t.pins[13].reserved);
    t.ReservePin("C6", "", pdAnalog);
    t.ReservePin("D0", "X", pdAnalog);
    EXPECT_EQ(t.pins[13].identifiers, "PIN_C6,(RS232_XMIT1)");

    t.AddPinIdentifier("C6", "TX", kKeepDirection, false);
    EXPECT_EQ(t.PinIdentifier("C6"), "PIN_C6");
    EXPECT_EQ(t.pins[13].identifiers, "PIN_C6,(RS232_XMIT1),TX");
    EXPECT_FALSE(t.pins[13].reserved);
    EXPECT_EQ(t.pins[13].direction, pdInput);
    t.pins[13].identifiers = "TXD," + std::string(150, 'x');
    t.AddPinIdentifier("C6", "MORE", pdOutput, true);
    EXPECT_EQ(t.pins[13].identifiers.size(), kMaxIdentifiers);
    EXPECT_EQ(t.PinIdentifier("C6"), "TXD");
}

// Marking again takes back what marks added and keeps what the user typed
// and chose: a mark sets the direction of the pin it takes, a pin no mark
// takes any more is as the user chose it or as it was before the mark.
TEST(PinTable, ClaimingAgainKeepsWhatTheUserTypedAndChose) {
    platform::ui::TScriptedUi ui;
    TPinTable t = Table();
    bool serial = true, analog = false;
    const auto mark = [&] {
        if (serial) t.ReservePin("C6", "RS232_XMIT1", pdOutput);
        if (serial) t.ReservePin("C7", "RS232_RCV1", pdInput);
        t.AddPinIdentifier("B7", "LED", pdOutput, true);
        t.AddPinIdentifier(t.AllocatePin(pdOutput), "BUZZ", kKeepDirection, true);
        if (analog) t.AddPinIdentifier(t.AllocatePin(pdAnalog), "SENSE", kKeepDirection, true);
    };
    t.Find("C7")->direction = pdNotUsed;
    ClaimPins(t, mark);
    EXPECT_EQ(t.Find("A0")->identifiers, "PIN_A0,BUZZ");
    EXPECT_EQ(t.Find("A0")->direction, pdInputOutput);
    EXPECT_EQ(t.Find("C7")->direction, pdInput);

    // While the marks are the same the names keep the user's order; the
    // page's pin keeps the page's direction.
    t.Find("B7")->identifiers = "PIN_B7,LED,BLINK";
    t.Find("C6")->identifiers += ",TX";
    t.Find("C6")->ChooseDirection(pdNotUsed);
    ClaimPins(t, mark);
    EXPECT_EQ(t.Find("B7")->identifiers, "PIN_B7,LED,BLINK");
    EXPECT_EQ(t.Find("C6")->identifiers, "PIN_C6,(RS232_XMIT1),TX");
    EXPECT_EQ(t.Find("C6")->direction, pdOutput);

    // A pin the user sets aside is left alone: the driver takes the next.
    t.Find("A0")->ChooseDirection(pdNotUsed);
    ClaimPins(t, mark);
    EXPECT_EQ(t.Find("A0")->identifiers, "PIN_A0");
    EXPECT_EQ(t.Find("A0")->direction, pdNotUsed);
    EXPECT_FALSE(t.Find("A0")->reserved);
    EXPECT_EQ(t.Find("A1")->identifiers, "PIN_A1,BUZZ");
    EXPECT_EQ(t.Find("B7")->identifiers, "PIN_B7,BLINK,LED") << "typed names first, then marks";
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();

    // Without the serial line its pins are the user's again.
    serial = false;
    ClaimPins(t, mark);
    EXPECT_EQ(t.Find("C6")->identifiers, "PIN_C6,TX");
    EXPECT_EQ(t.Find("C6")->direction, pdNotUsed) << "as the user chose";
    EXPECT_FALSE(t.Find("C6")->reserved);
    EXPECT_EQ(t.Find("C7")->identifiers, "PIN_C7");
    EXPECT_EQ(t.Find("C7")->direction, pdNotUsed) << "as it was before the mark";

    // A request no pin can serve is said once, not at every marking.
    analog = true;
    ClaimPins(t, mark);
    ClaimPins(t, mark);
    ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
    EXPECT_EQ(ui.History()[0].text, "Can not allocate all pins");
}

TEST(PinTable, AllocationTakesTheFirstFreePinOfItsKindOrSaysItCannot) {
    platform::ui::TScriptedUi ui;
    TPinTable t = Table();
    t.pins[0].reserved = true;
    t.pins[1].direction = pdOutput;
    t.pins[2].direction = pdAnalog;
    struct Case {
        int kind;
        const char* pin;
        int direction;  // of that pin afterwards
    } cases[] = {
        {pdOutput, "A1", pdOutput},      // suits as it is
        {pdInput, "A1", pdInputOutput},  // another digital kind: both ways
        {pdAnalog, "A2", pdAnalog},
        {pdNotUsed, "A0", -1},  // no pin is of this kind
    };
    for (const auto& c : cases) {
        ui.ClearHistory();
        EXPECT_EQ(t.AllocatePin(c.kind), c.pin) << c.kind;
        if (c.direction >= 0) {
            EXPECT_EQ(t.Find(c.pin)->direction, c.direction) << c.kind;
            EXPECT_TRUE(ui.History().empty());
        } else {
            ASSERT_EQ(ui.History().size(), 1u);
            EXPECT_EQ(ui.History()[0].text, "Can not allocate all pins");
        }
    }
    TPinTable none;
    EXPECT_EQ(none.AllocatePin(pdOutput), "") << "an empty table has no first pin";
}

TEST(PinTable, APresetPinIsTheFirstNameThenTheSecondThenWhereTheSecondSorts) {
    const std::vector<std::string> withC = Names(Table());
    const std::vector<std::string> noC = {"A0", "A1", "A2", "A3", "A4", "A5", "B0", "B7"};
    const std::vector<std::string> onlyA = {"A0", "A1", "A2", "A3", "A4", "A5"};
    struct Case {
        const std::vector<std::string>& names;
        const char *first, *second;
        int index;
    } cases[] = {
        {withC, "C6", "A3", 13}, {noC, "C6", "A3", 3},
        {noC, "C4", "B6", 7},                             // B6 would stand before B7
        {noC, "C3", "B7", 7},    {onlyA, "C4", "B6", 5},  // past the end: the last pin
        {{}, "C4", "B6", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreselectPin(c.names, c.first, c.second), c.index) << c.first << c.second;
}

TEST(Drivers, EveryLineIsADriverAndEveryDriverHasAListEntry) {
    const auto drivers = ReadDrivers({
        "lcd.c|lcd_init();|LCD display|1D0LCD_E,2D4LCD_D4",
        "",
        "plain.c|plain_init();|1NSOUT",  // two bars: no caption
        "name_longer_than_twenty.c|" + std::string(45, 'i') + "|Long|" + std::string(160, 's'),
        "only.c|only_init();",
        "bare.c",
    });
    ASSERT_EQ(drivers.size(), 5u);
    EXPECT_EQ(drivers[0].Name, "lcd.c");
    EXPECT_EQ(drivers[0].InitCall, "lcd_init();");
    EXPECT_EQ(drivers[0].Caption, "LCD display");
    EXPECT_EQ(drivers[0].PinSpecs, "1D0LCD_E,2D4LCD_D4,");
    EXPECT_EQ(drivers[1].Caption, "plain.c") << "a line without a caption shows its name";
    EXPECT_EQ(drivers[1].PinSpecs, "1NSOUT,");
    EXPECT_EQ(drivers[2].Name, "name_longer_than_twe");
    EXPECT_EQ(drivers[2].InitCall.size(), 40u);
    EXPECT_EQ(drivers[2].PinSpecs, std::string(150, 's'));
    EXPECT_EQ(drivers[3].InitCall, "only_init();");
    EXPECT_EQ(drivers[3].PinSpecs, ",");
    EXPECT_EQ(drivers[4].Name, "bare.c");

    TCheckList list;
    FillDriverList(drivers, list);
    EXPECT_EQ(list.items,
              (std::vector<std::string>{"LCD display", "plain.c", "Long", "only.c", "bare.c"}));
    EXPECT_EQ(list.checked, std::vector<bool>(5, false));
}

TEST(Drivers, FixedAndBusPinsComeFirstThenTheNextFreePins) {
    platform::ui::TScriptedUi ui;
    const auto drivers = ReadDrivers({
        "leds.c|leds();|LEDs|1NSLED1,1NFLED2",
        "lcd.c|lcd();|LCD|1A0LCD_E,2C2LCD_D",
        "i2c.c|i2c();|I2C|2SDDATA,2SCCLOCK,9A1BAD,1H0NOPORT,1A,1NSLAST",
        "off.c|off();|Not checked|1A2OFF",
    });
    TCheckList list;
    FillDriverList(drivers, list);
    list.checked = {true, true, true, false};
    TPinTable t = Table();
    ReserveDriverPins(t, drivers, list, "C4", "C3");
    // LED1 comes after every fixed pin, so A0 (LCD_E) is taken.
    EXPECT_EQ(t.Find("A0")->identifiers, "PIN_A0,LCD_E");
    EXPECT_TRUE(t.Find("A0")->reserved);
    EXPECT_EQ(t.Find("A0")->direction, pdOutput);
    EXPECT_EQ(t.Find("C2")->direction, pdInputOutput);
    EXPECT_EQ(t.Find("C4")->identifiers, "PIN_C4,DATA");
    EXPECT_FALSE(t.Find("C4")->reserved) << "a bus pin stays free";
    EXPECT_EQ(t.Find("C3")->identifiers, "PIN_C3,CLOCK");
    EXPECT_EQ(t.Find("A1")->identifiers, "PIN_A1,LED1");
    EXPECT_TRUE(t.Find("A1")->reserved);
    EXPECT_EQ(t.Find("A1")->direction, pdInputOutput) << "an input taken for an output";
    // LED2 does not reserve its pin, so the next one finds A2 again.
    EXPECT_EQ(t.Find("A2")->identifiers, "PIN_A2,LED2,LAST");
    EXPECT_TRUE(t.Find("A2")->reserved);
    EXPECT_TRUE(ui.History().empty());
}

}  // namespace
