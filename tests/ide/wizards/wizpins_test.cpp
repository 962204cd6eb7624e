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
    TPinTable t = Table();
    EXPECT_EQ(Names(t), (std::vector<std::string>{"A0", "A1", "A2", "A3", "B0", "B6", "B7", "C0",
                                                  "C1", "C2", "C3", "C4", "C5", "C6", "C7"}));
    EXPECT_EQ(t.pins[5].identifiers, "PIN_B6");
    EXPECT_EQ(t.pins[5].direction, pdInput);
    EXPECT_FALSE(t.pins[5].reserved);
    EXPECT_EQ(t.PinIdentifier("B6"), "PIN_B6");
    EXPECT_EQ(t.PinIdentifier("B1"), "") << "no such pin";
    t.Find("B6")->identifiers = " LED ,(RS232_RCV1)";
    EXPECT_EQ(t.PinIdentifier("B6"), "LED") << "written without the blanks typed around it";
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
    // What a page or driver adds goes in whole: a name cut short would be
    // another name.
    t.pins[13].identifiers = "TXD," + std::string(150, 'x');
    t.AddPinIdentifier("C6", "MORE", pdOutput, true);
    t.ReservePin("C6", "RS232_XMIT2", pdOutput);
    EXPECT_EQ(t.pins[13].identifiers, "TXD," + std::string(150, 'x') + ",MORE,(RS232_XMIT2)");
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

// The names the code has are those of its text; what the user named there
// (a pin's #define line, a pin or stream operand of a #use line), comments,
// strings, file names and directive names are not among them. Case does
// not count, as for the compiler.
TEST(PinNames, TheCodeHasTheNamesOfItsTextButThoseTheUserGave) {
    TCodeNames code;
    code.AddCode(
        "#include <16F877A.h>\r\n"
        "#FUSES HS                    \t//High speed crystal\r\n"
        "#define LED   PIN_B0\r\n"
        "#use rs232(baud=9600,parity=N,xmit=TX,rcv=PIN_C7,bits=9,stream=PC)\r\n"
        "/* WORD */ #use i2c(Master,Fast,sda=DATA,scl=CLOCK,address=0xA0)\r\n"
        "void main()\r\n{\r\n   printf(\"NAME\");\r\n   "
        "setup_timer_0(RTCC_INTERNAL|RTCC_DIV_1);\r\n}");
    for (const char* name :
         {"HS", "rs232", "BAUD", "N", "XMIT", "BITS", "STREAM", "I2C", "Master", "sda", "address",
          "VOID", "MAIN", "printf", "rtcc_internal", "RTCC_DIV_1"})
        EXPECT_TRUE(code.Contains(name)) << name;
    for (const char* name :
         {"LED", "PIN_B0", "TX", "PIN_C7", "PC", "DATA", "CLOCK", "High", "WORD", "NAME", "include",
          "FUSES", "use", "define", "16F877A", "h", "0xA0", "A0"})
        EXPECT_FALSE(code.Contains(name)) << name;
    code.Add("int_rda");
    EXPECT_TRUE(code.Contains("INT_RDA"));
}

// The lines of the header that stand before the pins' #defines (the
// device header's include, #device, #FUSES and #use delay) give the code
// only the names they #define: a #define after them cannot reach their
// words. The rest of the header and the main file give every name.
TEST(PinNames, WordsBeforeThePinsDefinesAreNoNamesOfTheCode) {
    const std::string head =
        "#include <16F877A.h>\r\n"
        "#device adc=8\r\n"
        "#FUSES NOWDT, HS\r\n"
        "#use delay(clock=20000000,RESTART_WDT)\r\n"
        "#define ON_TIME 20\r\n";
    const std::string header = head +
                               "#define LED   PIN_B0\r\n"
                               "#use rs232(baud=9600,parity=N,xmit=PIN_C6,rcv=PIN_C7,bits=9)\r\n";
    const TCodeNames code = WrittenCodeNames(header, head.size(),
                                             "#include \"main.h\"\r\nvoid main()\r\n{\r\n"
                                             "   delay_ms(ON_TIME);\r\n}\r\n");
    for (const char* name : {"ON_TIME", "BAUD", "rs232", "xmit", "delay_ms", "MAIN", "TRUE"})
        EXPECT_TRUE(code.Contains(name)) << name;
    for (const char* name : {"CLOCK", "clock", "Clock", "DELAY", "RESTART_WDT", "ADC", "NOWDT",
                             "HS", "LED", "include"})
        EXPECT_FALSE(code.Contains(name)) << name;
    // A head past the header's end is all of it.
    EXPECT_FALSE(WrittenCodeNames(head, head.size() + 9, "").Contains("CLOCK"));
}

// Every name a pin's identifiers give the code is checked against the rule
// it breaks, the first pin in table order first.
TEST(PinNames, ANameTheCodeCannotTakeIsRefusedNamingThePinAndWhy) {
    TCodeNames code;
    code.AddCode("void main()\r\n{\r\n   setup_timer_0(RTCC_INTERNAL);\r\n}\r\n");
    const std::string keyword = " is a keyword of the compiler; choose another name.";
    const std::string taken =
        " is a name the code has already, from the compiler, the device's header or the wizard; "
        "choose another name.";
    const std::string reserved =
        " is reserved for the compiler (defined, and names that start with __ or with _ and a "
        "capital letter); choose another name.";
    const struct {
        const char* pin;
        const char* identifiers;
        const char* pin2;  // a second pin named, or nullptr
        const char* identifiers2;
        std::string refused;  // empty: accepted
    } cases[] = {
        {"B0", "void", nullptr, nullptr, "I/O Pins, pin B0: \"void\"" + keyword},
        {"B0", "PIN_B0,int", nullptr, nullptr, "I/O Pins, pin B0: \"int\"" + keyword},
        {"B0", "Int8", nullptr, nullptr, "I/O Pins, pin B0: \"Int8\"" + keyword},
        {"B0", "main", nullptr, nullptr, "I/O Pins, pin B0: \"main\"" + taken},
        {"B0", "LED,rtcc_internal", nullptr, nullptr,
         "I/O Pins, pin B0: \"rtcc_internal\"" + taken},
        {"B0", "LED", "B6", "PIN_B6,Led",
         "I/O Pins, pin B6: \"Led\" is also a name of pin B0; a name can stand for one pin only."},
        {"B0", "LED,LED", nullptr, nullptr,
         "I/O Pins, pin B0: \"LED\" is given twice; give it once."},
        {"C6", "PIN_B0", nullptr, nullptr,
         "I/O Pins, pin C6: \"PIN_B0\" names pin B0 in the code; choose a name of this pin's "
         "own, such as PIN_C6."},
        {"B0", "PIN_B0,PIN_C6", nullptr, nullptr,
         "I/O Pins, pin B0: \"PIN_C6\" names pin C6 in the code; choose a name of this pin's "
         "own, such as PIN_B0."},
        // What the preprocessor and C keep for themselves, in any case for
        // "defined" (the compiler reads names without case).
        {"B0", "defined", nullptr, nullptr, "I/O Pins, pin B0: \"defined\"" + reserved},
        {"B0", "LED,Defined", nullptr, nullptr, "I/O Pins, pin B0: \"Defined\"" + reserved},
        {"B0", "__LINE__", nullptr, nullptr, "I/O Pins, pin B0: \"__LINE__\"" + reserved},
        {"B0", "__led", nullptr, nullptr, "I/O Pins, pin B0: \"__led\"" + reserved},
        {"B0", "_Pragma", nullptr, nullptr, "I/O Pins, pin B0: \"_Pragma\"" + reserved},
        {"B0", "_led,_1,_,definedX", nullptr, nullptr, ""},
        // An entry left open writes no mark nor name: it is refused.
        {"B0", "LED,\"abc", nullptr, nullptr,
         "I/O Pins, pin B0: \"abc has no closing \"; close it, or give a name for the code."},
        {"B0", "(abc", nullptr, nullptr,
         "I/O Pins, pin B0: (abc has no closing ); close it, or give a name for the code."},
        {"B0", "\"", nullptr, nullptr,
         "I/O Pins, pin B0: \" has no closing \"; close it, or give a name for the code."},
        // A mark or note holding its own bracket or quote is not whole;
        // an empty one, like an empty entry, writes nothing.
        {"B0", "x,((y)", nullptr, nullptr,
         "I/O Pins, pin B0: ((y) holds a ( or ) inside; a mark holds neither."},
        {"B0", "(a)b)", nullptr, nullptr,
         "I/O Pins, pin B0: (a)b) holds a ( or ) inside; a mark holds neither."},
        {"B0", "x,\"a\"b\"", nullptr, nullptr,
         "I/O Pins, pin B0: \"a\"b\" holds a \" inside; a note holds none."},
        {"B0", "x,(),\"\",,\"(a\"", nullptr, nullptr, ""},
        {"B0", "LED,\"a note\",(drawn)", nullptr, nullptr, ""},
        {"B0", "pin_b0,LED", nullptr, nullptr, ""},
        {"B0", "PIN_D0", nullptr, nullptr, ""},  // no pin of the part
        {"B0", " LED , BUTTON ", "B6", "LED_2", ""},
    };
    for (const auto& c : cases) {
        TPinTable t = Table();
        t.Find(c.pin)->identifiers = c.identifiers;
        if (c.pin2 != nullptr) t.Find(c.pin2)->identifiers = c.identifiers2;
        EXPECT_EQ(PinNamesError(t, code), c.refused) << c.identifiers;
    }
    // Marking the pins again keeps a mark the user left open, so that it is
    // refused rather than dropped as one of the pages' marks.
    for (const char* typed : {"x,(y", "x,((y)", "(y,x"}) {
        platform::ui::TScriptedUi ui;
        TPinTable t = Table();
        t.Find("B0")->identifiers = typed;
        ClaimPins(t, [] {});
        EXPECT_EQ(t.Find("B0")->identifiers, typed);
        EXPECT_NE(PinNamesError(t, code), "") << typed;
    }
    TPin pin;
    pin.name = "B0";
    pin.identifiers = " Pin_B0 , LED ,(RS232_XMIT1), PIN_D0 ";
    EXPECT_EQ(DefinedNames(pin), (std::vector<std::string>{"LED", "PIN_D0"}));
}

// A pin serves one kind of role: the later role's field is named with the
// earlier role; roles of one kind (two streams sending on one pin) share.
// A pin table's roles come from its marks and drivers' identifiers, in
// table and marking order, but not from the names the user gave.
TEST(PinNames, APinServingTwoRolesIsRefusedNamingBoth) {
    const auto role = [](const char* pin, const char* kind, const char* field) {
        return TPinRole{pin, field, std::string("the ") + kind + " pin", kind, "Communications"};
    };
    size_t failed = 99;
    const TPinTable none;
    EXPECT_EQ(
        PinRolesError(none, {role("C6", "transmit", "Transmit"), role("C6", "receive", "Receive")},
                      failed),
        "Receive: pin C6 is also the transmit pin; a pin can serve one of them.");
    EXPECT_EQ(failed, 1u);
    EXPECT_EQ(PinRolesError(none,
                            {role("C6", "transmit", "Transmit (RS232#1)"),
                             role("C7", "receive", "Receive (RS232#1)"),
                             role("C6", "transmit", "Transmit (RS232#2)"), role("", "sda", "SDA"),
                             role("", "scl", "SCL")},
                            failed),
              "")
        << "two streams may send on one pin; no pin is no role";

    TPinTable t = Table();
    t.Find("C2")->identifiers = "LED";
    t.ReservePin("C2", "PWM2", pdOutput);
    t.ReservePin("C2", "DRAWN", pdOutput);
    t.AddPinIdentifier("C2", "LCD_E", pdOutput, true);
    t.ReservePin("A0", "ADC", pdAnalog);
    std::vector<std::string> asked;
    const std::vector<TPinRole> roles =
        MarkedRoles(t, [&](const TPin& pin, const std::string& entry, bool mark) {
            asked.push_back(pin.name + ":" + entry + (mark ? " mark" : ""));
            if (entry == "DRAWN") return TPinRole{};
            return TPinRole{"", "field of " + entry, "the role of " + entry, entry, "Other"};
        });
    EXPECT_EQ(asked, (std::vector<std::string>{"A0:ADC mark", "C2:PWM2 mark", "C2:DRAWN mark",
                                               "C2:LCD_E"}));
    ASSERT_EQ(roles.size(), 3u);
    EXPECT_EQ(roles[0].pin, "A0");
    EXPECT_EQ(roles[2].pin, "C2");
    EXPECT_EQ(PinRolesError(t, roles, failed),
              "field of LCD_E: pin C2 is also the role of PWM2; a pin can serve one of them.");
    EXPECT_EQ(failed, 2u);
}

// A pin the silicon can only read serves the roles that read it, whatever
// else holds it; the first role that would drive it is refused, saying
// why, before any pin serving two roles.
TEST(PinNames, ARoleDrivingAnInputOnlyPinIsRefusedSayingWhy) {
    TPinTable t = Table();
    t.Find("C4")->inputOnly = "it is the USB module's D- line";
    const auto role = [](const char* pin, const char* field, bool drives) {
        return TPinRole{pin, field, "a role", field, "Communications", -1, drives};
    };
    size_t failed = 99;
    EXPECT_EQ(
        PinRolesError(t, {role("C4", "Receive", false), role("C5", "Transmit", true)}, failed), "");
    EXPECT_EQ(PinRolesError(t,
                            {role("C6", "Receive", false), role("C6", "Transmit", true),
                             role("C4", "SDA", true)},
                            failed),
              "SDA: pin C4 is an input only on this part (it is the USB module's D- line); choose "
              "another pin.");
    EXPECT_EQ(failed, 2u);
}

// The names of the standard headers a project includes are refused for
// pins and streams naming the header, whatever their case; a header not
// included takes none. errno.h and locale.h keep the macros their library
// may add, read as written.
TEST(PinNames, TheNamesOfAnIncludedStandardHeaderAreRefusedNamingIt) {
    TCodeNames code;
    for (const char* header : {"assert.h", "ctype.h", "errno.h", "float.h", "limits.h", "locale.h",
                               "math.h", "setjmp.h", "stdio.h", "stddef.h", "stdlib.h", "string.h"})
        code.AddHeader(header);
    const struct {
        const char* name;
        const char* header;  // "": accepted
    } cases[] = {
        {"isdigit", "ctype.h"},
        {"strlen", "string.h"},
        {"sqrt", "math.h"},
        {"abs", "stdlib.h"},
        {"size_t", "stdio.h"},
        {"jmp_buf", "setjmp.h"},
        {"setjmp", "setjmp.h"},
        {"atoi", "stdlib.h"},
        {"strcpy", "string.h"},
        {"memcpy", "string.h"},
        {"exp", "math.h"},
        {"log", "math.h"},
        {"pow", "math.h"},
        {"div", "stdlib.h"},
        {"rand", "stdlib.h"},
        {"isalpha", "ctype.h"},
        {"toupper", "ctype.h"},
        {"LOG", "math.h"},
        {"sqrtf", "math.h"},
        {"powl", "math.h"},
        {"rem", "stdlib.h"},
        {"EOF", "stdio.h"},
        {"errno", "errno.h"},
        {"EPERM", "errno.h"},
        {"E2BIG", "errno.h"},
        {"LC_PAPER", "locale.h"},
        {"decimal_point", "locale.h"},
        {"INT_MAX", "limits.h"},
        {"FLT_MAX", "float.h"},
        {"offsetof", "stddef.h"},
        {"assert", "assert.h"},
        {"Enable", ""},
        {"E", ""},
        {"LC_", ""},
        {"LED", ""},
        {"sqrtd", ""},
    };
    for (const auto& c : cases) {
        const std::string refused =
            *c.header == 0 ? ""
                           : "\"" + std::string(c.name) + "\" is a name of " + c.header +
                                 ", which the code includes (Header Files page); choose another "
                                 "name.";
        EXPECT_EQ(NameError(c.name, code), refused) << c.name;
    }
    EXPECT_EQ(NameError("log", TCodeNames()), "") << "math.h not included";
}

// A pin takes as many characters of names as the user gives it, and OK
// refuses more than a pin's names take, naming the limit; the marks and the
// drivers' identifiers the pages add do not count.
TEST(PinNames, NamesPastTheLimitAreTakenWholeAndRefusedNamingIt) {
    const TCodeNames code;
    for (const size_t length : {size_t(149), size_t(150), size_t(151), size_t(200)}) {
        TPinTable t = Table();
        t.Find("C6")->identifiers = std::string(length, 'N');
        t.ReservePin("C6", "RS232_XMIT1", pdOutput);
        t.AddPinIdentifier("C6", "LCD_E", pdOutput, true);
        EXPECT_EQ(t.PinIdentifier("C6"), std::string(length, 'N'));
        EXPECT_EQ(TypedLength(*t.Find("C6")), length);
        EXPECT_EQ(PinNamesError(t, code),
                  length <= kMaxIdentifiers
                      ? ""
                      : "I/O Pins, pin C6: the names are " + std::to_string(length) +
                            " characters long; a pin's names take at most 150 characters, commas "
                            "included.")
            << length;
    }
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

    // A pin that can only be read serves a request that leaves it an input.
    TPinTable readOnly = Table();
    for (TPin& pin : readOnly.pins) pin.reserved = pin.name != "A1" && pin.name != "A2";
    readOnly.Find("A1")->inputOnly = "it shares the reset input MCLR";
    readOnly.pins[2].direction = pdOutput;
    readOnly.quiet = true;
    EXPECT_EQ(readOnly.AllocatePin(pdOutput), "A2");
    EXPECT_EQ(readOnly.AllocatePin(pdInput), "A1");
    EXPECT_EQ(readOnly.Find("A1")->direction, pdInput);
    readOnly.Find("A2")->reserved = true;
    EXPECT_FALSE(readOnly.allocationFailed);
    readOnly.AllocatePin(pdInputOutput);
    EXPECT_TRUE(readOnly.allocationFailed) << "A1 does not drive";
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
    EXPECT_FALSE(t.Find("C4")->reserved) << "a bus pin stays the bus's to share";
    EXPECT_EQ(t.Find("C3")->identifiers, "PIN_C3,CLOCK");
    EXPECT_EQ(t.Find("A1")->identifiers, "PIN_A1,LED1");
    EXPECT_TRUE(t.Find("A1")->reserved);
    EXPECT_EQ(t.Find("A1")->direction, pdInputOutput) << "an input taken for an output";
    // LED2 does not reserve its pin, but it has a job there: LAST, and no
    // other free pin, goes elsewhere.
    EXPECT_EQ(t.Find("A2")->identifiers, "PIN_A2,LED2");
    EXPECT_FALSE(t.Find("A2")->reserved);
    EXPECT_EQ(t.Find("A3")->identifiers, "PIN_A3,LAST");
    EXPECT_TRUE(ui.History().empty());
}

// A free pin is one without a job of any kind: a page's mark, a driver's
// identifier (a bus pin's or one it leaves unreserved too), or a name the
// user gave it, after its own or in its place; each is passed over, for a
// digital request and for an analog input alike.
TEST(Drivers, AFreePinHasNoJobWhateverTakesIt) {
    const auto drivers = ReadDrivers({
        "bus.c|b();|Bus|2SDSDA,2SCSCL",
        "leds.c|l();|LEDs|1NSLED_RED,1NSLED_GREEN",
        "pot.c|p();|Pot|4NSPOT_IN",
    });
    TCheckList list;
    FillDriverList(drivers, list);
    list.checked = {true, true, true};
    TPinTable t;
    t.AddPortPins('A', 0x3F);
    t.quiet = true;
    t.Find("A1")->identifiers = "PIN_A1,RELAY";  // named after its own name
    t.Find("A3")->identifiers = "HORN";          // named in its place
    t.ReservePin("A4", "ADC", pdAnalog);
    t.Find("A4")->identifiers.insert(6, ",SENSOR");  // the user's own analog input
    t.ReservePin("A5", "ADC", pdAnalog);
    t.analogInput = [](const TPin& pin) {
        return pin.identifiers.find("(ADC)") != std::string::npos;
    };
    ReserveDriverPins(t, drivers, list, "A0", "A2");
    EXPECT_EQ(t.Find("A0")->identifiers, "PIN_A0,SDA");
    EXPECT_EQ(t.Find("A1")->identifiers, "PIN_A1,RELAY");
    EXPECT_EQ(t.Find("A2")->identifiers, "PIN_A2,SCL");
    EXPECT_EQ(t.Find("A3")->identifiers, "HORN");
    EXPECT_EQ(t.Find("A5")->identifiers, "PIN_A5,(ADC),POT_IN");
    // Nothing is left for the LEDs: they fall short rather than share.
    ASSERT_EQ(t.shortfalls.size(), 1u);
    EXPECT_EQ(t.shortfalls[0].reason, "no free pin is left for LED_RED");
}

// A driver that cannot have every pin it asks for, a pin its part lacks or
// a free pin of its kind, gives none of them and is told once; the drivers
// after it get theirs, the pins it would have taken among them.
TEST(Drivers, ADriverShortOfAPinGivesNoneOfItsPins) {
    platform::ui::TScriptedUi ui;
    const std::vector<TWizardDriver> drivers = ReadDrivers({
        "keypad.c|k();|Keypad|1A0COL0,1B1COL1",  // the table has no B1
        "pot.c|p();|Pot|1NSPOT_EN,4NSPOT_IN",    // nor an analog pin
        "led.c|l();|LED|1NSLED",
        "bus.c|b();|Bus|2SDDATA,2SCCLK",  // no SCL chosen
    });
    TCheckList list;
    FillDriverList(drivers, list);
    list.checked = {true, true, true, true};
    TPinTable t = Table();
    std::vector<TDriverShortfall> shortfalls = ReserveDriverPins(t, drivers, list, "C4", "");
    ASSERT_EQ(shortfalls.size(), 3u);
    EXPECT_EQ(shortfalls[0].reason, "the part has no pin B1");
    EXPECT_EQ(shortfalls[1].reason, "no free analog pin is left for POT_IN");
    EXPECT_EQ(shortfalls[2].driver, 3u);
    EXPECT_EQ(shortfalls[2].reason, "the part has no pin for CLK");
    // A pin the part lacks cannot be freed; a free pin can.
    EXPECT_EQ(DriverShortfallError(drivers, shortfalls),
              "Keypad: the part has no pin B1, and the driver keypad.c needs every pin it asks "
              "for; leave it out, or choose a part that has the pin.");
    EXPECT_EQ(DriverShortfallError(drivers, {shortfalls[1]}),
              "Pot: no free analog pin is left for POT_IN, and the driver pot.c needs every pin it "
              "asks for; free a pin for it (the I/O Pins page shows what takes each) or leave it "
              "out.");
    for (const TPin& pin : t.pins) {
        const std::string expected = pin.name == "A0" ? "PIN_A0,LED" : "PIN_" + pin.name;
        EXPECT_EQ(pin.identifiers, expected) << pin.name;
    }
    EXPECT_TRUE(t.allocationFailed);
    EXPECT_EQ(ui.HistoryText(), "New project: Can not allocate all pins\n");

    list.checked = {false, false, true, false};
    ui.ClearHistory();
    t.ClearClaims();
    t.allocationFailed = false;
    EXPECT_TRUE(ReserveDriverPins(t, drivers, list, "C4", "C3").empty());
    EXPECT_FALSE(t.allocationFailed);
    EXPECT_EQ(DriverShortfallError(drivers, {}), "");
    EXPECT_TRUE(ui.History().empty());
}

// A driver left out because it fell short first comes back when a later
// one left out too freed the pins it needs: over the 15 pins of the table,
// "wide" asks for 15 free pins, "fixed" for A0 and 15 more; "fixed" taking
// A0 first leaves "wide" short, then falls short itself. Every driver left
// out could not have its pins beside the others'. Analog inputs, where the
// table names them, are each one driver's.
TEST(Drivers, ADriverLeftOutThatFitsBesideTheOthersComesBack) {
    platform::ui::TScriptedUi ui;
    std::string wide = "wide.c|w();|Wide|", fixed = "fixed.c|f();|Fixed|1A0F";
    for (int i = 0; i < 15; ++i) {
        wide += (i == 0 ? "" : ",") + std::string("1NSW") + std::to_string(i);
        fixed += ",1NSF" + std::to_string(i);
    }
    const std::vector<TWizardDriver> drivers = ReadDrivers({wide, fixed});
    TCheckList list;
    FillDriverList(drivers, list);
    list.checked = {true, true};
    TPinTable t = Table();
    t.quiet = true;
    const std::vector<TDriverShortfall> shortfalls = ReserveDriverPins(t, drivers, list, "", "");
    ASSERT_EQ(shortfalls.size(), 1u);
    EXPECT_EQ(shortfalls[0].driver, 1u);
    EXPECT_EQ(t.Find("A0")->identifiers, "PIN_A0,W0");
    EXPECT_EQ(t.Find("C7")->identifiers, "PIN_C7,W14");

    // Two analog inputs the A/D setup gives (C0, C1), three drivers asking.
    const std::vector<TWizardDriver> pots =
        ReadDrivers({"p.c|p();|P|4NSP1", "q.c|q();|Q|4NSP2", "r.c|r();|R|4NSP3"});
    TCheckList potList;
    FillDriverList(pots, potList);
    potList.checked = {true, true, true};
    TPinTable a = Table();
    a.quiet = true;
    a.ReservePin("C0", "ADC", pdAnalog);
    a.ReservePin("C1", "ADC", pdAnalog);
    a.ReservePin("C2", "Comp1+", pdAnalog);  // not the A/D converter's alone
    a.analogInput = [](const TPin& pin) { return pin.identifiers == "PIN_" + pin.name + ",(ADC)"; };
    const std::vector<TDriverShortfall> short3 = ReserveDriverPins(a, pots, potList, "", "");
    ASSERT_EQ(short3.size(), 1u);
    EXPECT_EQ(short3[0].driver, 2u);
    EXPECT_EQ(short3[0].kind, int(pdAnalog));
    EXPECT_EQ(short3[0].identifier, "P3");
    EXPECT_EQ(a.Find("C0")->identifiers, "PIN_C0,(ADC),P1");
    EXPECT_EQ(a.Find("C1")->identifiers, "PIN_C1,(ADC),P2");
    EXPECT_EQ(a.Find("C2")->identifiers, "PIN_C2,(Comp1+)");
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

}  // namespace
