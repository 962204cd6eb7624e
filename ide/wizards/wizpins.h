// The wizards' table of a device's port pins and their standard drivers.
// Each pin has a direction (an item of the I/O Pins page's type list), a
// comma-separated list of identifiers whose first is the pin's name in the
// generated code, and a reserved mark set when a peripheral took it; usages
// that pages mark on a pin stand among its identifiers in parentheses. A
// driver of drivers.dat brings an include file, a statement for main() and
// the pins it wants.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ide/wizards/wizcontrols.h"

namespace wizards {

// The I/O Pins page's type list, by item.
enum TPinDirection : int {
    pdInput = 0,
    pdOutput = 1,
    pdInputOutput = 2,
    pdNotUsed = 3,
    pdAnalog = 4,
};
extern const char* const kPinDirections[5];
// AddPinIdentifier leaves the direction as it is.
constexpr int kKeepDirection = 255;
// The most characters of identifiers a user may give a pin (TypedLength);
// the wizard's OK refuses more, naming the pin.
constexpr size_t kMaxIdentifiers = 150;

struct TPin {
    std::string name;  // port letter and bit digit, "A0"
    int direction = pdInput;
    std::string identifiers;
    bool reserved = false;
    // The SX Wizard's pull-up of this pin; the PIC Wizard's are a port's.
    bool pullup = false;
    // What pages and drivers changed, so that a new marking can take it
    // back and keep what the user typed or chose: the identifiers drivers
    // added, and the direction the pin had before a mark set it (-1: no
    // mark did).
    std::vector<std::string> claimed;
    int ownDirection = -1;
    // Why the silicon can only read the pin ("it shares the reset input
    // MCLR"); empty for a pin it can drive. Marks leave it as it is.
    std::string inputOnly;

    // The user's choice of direction. A mark that took the pin sets it
    // again; the choice is what the pin gets back when no mark takes it.
    void ChooseDirection(int chosen) {
        direction = chosen;
        if (ownDirection >= 0) ownDirection = chosen;
    }
};

// A checked driver that cannot have every pin it asks for, and why ("the
// part has no pin D0", "no free pin is left for LED_RED").
struct TDriverShortfall {
    size_t driver;  // its index in the catalogue
    std::string reason;
    // The kind of free pin it lacked (a request's direction; pdAnalog for an
    // analog input), or -1 for a pin the part lacks; and the identifier.
    int kind = -1;
    std::string identifier;
    bool operator==(const TDriverShortfall&) const = default;
};

class TPinTable {
 public:
    std::vector<TPin> pins;

    void Clear() { pins.clear(); }
    // A row for every set bit 0 to 7 of mask, in bit order: "PIN_" + name,
    // input, not reserved.
    void AddPortPins(char letter, uint8_t mask);
    // The row of a pin name; nullptr when the device has no such pin.
    TPin* Find(std::string_view name);
    const TPin* Find(std::string_view name) const;
    // The pin names in table order.
    std::vector<std::string> Names() const;
    // The first identifier (the pin's name in code) without the blanks
    // typed around it; empty for no such pin.
    std::string PinIdentifier(std::string_view name) const;
    // Marks a pin as taken by usage, once: "(" + usage + ")" is added to its
    // identifiers (whole, whatever their length), the direction set and the
    // pin reserved. Nothing happens
    // for an unknown pin, an empty usage or a usage marked already.
    void ReservePin(std::string_view name, const std::string& usage, int direction);
    // Adds an identifier to a known pin, sets its direction (unless
    // kKeepDirection) and its reserved mark.
    void AddPinIdentifier(std::string_view name, const std::string& identifier, int direction,
                          bool reserved);
    // The first free pin whose direction suits kind (4: pins of direction
    // 4, or those analogInput names; 0 to 2: pins of direction 0 to 2,
    // which become direction 2 when they differ from kind); a pin that can
    // only be read serves only a request that leaves it an input. A free
    // pin has no job: not reserved, no driver's identifier (a bus pin's and
    // one that stays shared too) and no name the user gave it. When none
    // suits, "Can not allocate all pins" is shown, allocationFailed is set
    // and the first pin is used; empty when the table has no pins.
    std::string AllocatePin(int kind);
    // Every pin free again without the usage marks and the identifiers
    // drivers added, and with the direction it had before a mark set it;
    // the names the user typed stay, in their order. No driver falls short.
    void ClearClaims();

    // While set, AllocatePin shows no message; allocationFailed tells that
    // it would have.
    bool quiet = false;
    bool allocationFailed = false;
    // The checked drivers that could not have all their pins when they were
    // last given them (ReserveDriverPins), in catalogue order.
    std::vector<TDriverShortfall> shortfalls;
    // Which pins serve a request for an analog input, when set: a pin the
    // project's A/D setup makes analog, whatever marks it carries, that no
    // driver has taken yet. Unset, a free pin of direction Analog does.
    std::function<bool(const TPin&)> analogInput;
};

// Marks the pins again as mark does (every page's marks and the drivers'
// pins), for the page that shows them or for the code about to be written:
// the names the user typed and the directions he chose stay, except where
// a mark sets the direction of a pin it takes; while the marks are the same
// the names keep the order the user left them in. A request no free pin
// could serve shows "Can not allocate all pins" once (again when the marks
// or the drivers that fall short change), unless the table is quiet.
void ClaimPins(TPinTable& table, const std::function<void()>& mark);

// Keeps a pin table quiet while it lives: OK marks the pins for the code
// and says itself what no pin could serve.
class TQuietPins {
 public:
    explicit TQuietPins(TPinTable& table) : table_(table), was_(table.quiet) { table.quiet = true; }
    ~TQuietPins() { table_.quiet = was_; }
    TQuietPins(const TQuietPins&) = delete;
    TQuietPins& operator=(const TQuietPins&) = delete;

 private:
    TPinTable& table_;
    bool was_;
};

// Whether text is a name C code can use: a letter or "_", then letters,
// digits and "_".
bool IsCName(std::string_view text);

// The names a project's code has already, which no name typed into a wizard
// may take. The compiler reads names without regard to case (its keywords
// are matched so, and the wizards' own code writes some of the device
// header's names in other cases than the header), so names are kept and
// compared without case.
class TCodeNames {
 public:
    // Every name of C text a wizard writes: the identifiers outside comments,
    // strings, the name of a directive, #include lines and the #define lines
    // of the pins' names, and outside the operands of "xmit=", "rcv=",
    // "enable=", "sda=", "scl=" and "stream=", which are the names the user
    // gave.
    void AddCode(std::string_view text);
    // Only the names text #defines: of lines that stand before every
    // #define of the names the user gave, which no such #define can reach.
    void AddDefinitions(std::string_view text);
    // A name the device header defines.
    void Add(std::string_view name);
    // Every name of each text, as AddCode reads them.
    void AddCodes(std::initializer_list<std::string_view> texts);
    bool Contains(std::string_view name) const;
    // The names, upper case and sorted.
    const std::vector<std::string>& Names() const { return names_; }
    // The names a standard header the code includes declares or reserves
    // (wizheadernames.h).
    void AddHeader(std::string_view header);
    // The included header that declares or reserves name; empty for none.
    std::string HeaderOf(std::string_view name) const;
    // The #use or #FUSES line ("#use rs232", "#FUSES") name is only a word
    // of, no name the code defines or calls (baud, xmit, Master, parity's N,
    // a fuse such as HS); empty for another name.
    std::string LineOf(std::string_view name) const;

 private:
    void AddWord(const std::string& upper, const std::string& line);

    std::vector<std::string> names_;  // upper case, sorted, once each
    // Upper case, sorted: the names only #use and #FUSES lines have, with
    // the line of each.
    std::vector<std::pair<std::string, std::string>> lineWords_;
    std::vector<std::string> headers_;
    // Upper case, sorted, with the header of each.
    std::vector<std::pair<std::string, std::string>> declared_;
};

// The names of a wizard's header and main file (whose include line, naming
// the header, is not read) and the device header's TRUE and FALSE. The
// header's first headLength characters (HeaderFileText's: the device
// header's include and the General page's #device, #FUSES and #use delay
// lines) stand before the pins' #defines, which cannot reach their words
// (the keywords of #use delay(clock=...)): of them only the names they
// #define count.
TCodeNames WrittenCodeNames(std::string_view headerText, size_t headLength,
                            std::string_view mainText);

// How a name typed for the code stands there: #defined (a pin's name, which
// every later word of the code meets), or only named (a stream's, which no
// #define brings: the words of the #use and #FUSES lines are no names for
// it).
enum class TNameUse { Defined, Named };

// Why a name typed for the code cannot stand there, or empty when it can:
// no C name, a keyword of the compiler, a name of a standard header the code
// includes, a word of a #use line after the pins' #defines (a #defined name
// only), or a name the code has already. A fuse, a word of the #FUSES line
// only, may be either: that line comes before every name typed.
std::string NameError(std::string_view name, const TCodeNames& code,
                      TNameUse use = TNameUse::Defined);

// The names a pin's identifiers give the code as #defines, in order and
// without the blanks typed around them: every identifier but a usage mark
// in parentheses, a quoted text and the pin's own "PIN_" name (in any
// case). An entry whose parenthesis or quote is left open is a name here.
std::vector<std::string> DefinedNames(const TPin& pin);

// The pin a name stands for in the code: the pin whose "PIN_" name it is,
// or one it is #defined for (any case); nullptr for none.
const TPin* PinNamed(const TPinTable& table, std::string_view name);

// The length of what the user gave a pin, its identifiers without the
// usage marks and the drivers' identifiers (the first, the pin's name,
// always counts).
size_t TypedLength(const TPin& pin);

// What keeps the code from being written with a pin table's names: a
// message naming the first pin whose names are longer than kMaxIdentifiers,
// or that has a defined name no compiler takes (see NameError), another
// pin's "PIN_" name, a name given twice or to two pins, or a pin a page or
// driver took whose first identifier, its name in the code, is none; empty
// when every name can be written.
std::string PinNamesError(const TPinTable& table, const TCodeNames& code);

// A job a pin has: a role a page, a fuse, a driver or a #use line gives it
// (the transmit pin of a serial stream, the data pin of I2C, the output of
// a CCP module, a driver's LED).
struct TPinRole {
    std::string pin{};    // "C6"
    std::string field{};  // the field that chose it: "Transmit (RS232#1)"
    std::string role{};   // as a message names it: "the transmit pin of RS232#1"
    std::string kind{};   // roles of one kind may share a pin: "transmit"
    std::string page{};   // the page that holds the field
    int stream = -1;      // the serial stream (from 0) the field belongs to, if any
    bool drives = false;  // whether the role drives the pin, as an output
    // Whether the field picks the pin from a list, so that another pin is a
    // way on.
    bool picked = false;
    // What frees the pin from the role: the control to change and the page
    // that holds it ("untick "Low voltage programming enabled" among the
    // General page's fuses", "General"); empty for a role no control frees
    // (the erased configuration of a part whose fuses the wizard writes
    // none).
    std::string freedBy{};
    std::string freePage{};
    // Whether the code names the pin by its first name for the role (an
    // operand of a #use line): that name is the role's, no job of its own.
    bool namesPin = false;
};

// The message for the first role that drives a pin of table that can only
// be read, else for the first role whose pin serves an earlier role of
// another kind, naming the role's field and what frees the pin from the
// earlier role (or, where nothing does and the role's field picks no pin,
// the role's own way on); failed is then that role's index and earlier, if
// given, the earlier role's (failed for a pin that can only be read). Empty
// when every pin serves one kind of role, and can.
std::string PinRolesError(const TPinTable& table, const std::vector<TPinRole>& roles,
                          size_t& failed, size_t* earlier = nullptr);

// The names the user gave a pin for his own code: those its identifiers
// #define (DefinedNames), but the identifiers drivers added.
std::vector<std::string> UserNames(const TPin& pin);

// A name the user gives a pin is a job of its own, which no role can share:
// the message for the first such name on a pin one of roles has, naming the
// pin, the name, the role and both ways on (another pin for the name, or
// what frees this one); empty for none. The first name of a pin that a
// role's code names it by is that role's.
std::string NamedRolesError(const TPinTable& table, const std::vector<TPinRole>& roles);

// The roles of a pin table's entries, pin by pin in table order and each
// pin's entries in the order they were added: roleOf gives the role of a
// usage mark (its usage, without the parentheses; mark true) or of an
// identifier a driver added (mark false), with an empty field for none (a
// mark that only draws, a name the user gave). The roles' pins are filled
// in here.
using TRoleOf = std::function<TPinRole(const TPin& pin, const std::string& entry, bool mark)>;
std::vector<TPinRole> MarkedRoles(const TPinTable& table, const TRoleOf& roleOf);

// A pin choice preset by a search among the pin names, which are sorted:
// the row of first, else of second, else where second would sort (the last
// row at most); -1 for an empty list.
int PreselectPin(const std::vector<std::string>& names, std::string_view first,
                 std::string_view second);

// A driver of drivers.dat.
struct TWizardDriver {
    std::string Name;      // the include file
    std::string InitCall;  // the statement in main()
    std::string Caption;
    std::string PinSpecs;  // pin requests, each ended by ","
};

// Reads drivers.dat lines "Name|InitCall|Caption|PinSpecs" (blank lines
// skipped); a line with two bars has no caption and shows its name. The
// fields are cut to 20, 40 and, with the closing ",", 150 characters.
std::vector<TWizardDriver> ReadDrivers(const std::vector<std::string>& lines);
// The catalogue in the utils folder; none when the file cannot be read.
// Throws EWizardFileError for one larger than a wizard data file can be.
std::vector<TWizardDriver> LoadDrivers();
// The captions into a check list, in catalogue order.
void FillDriverList(const std::vector<TWizardDriver>& drivers, TCheckList& list);

// What OK says of the first of shortfalls, naming the driver by its caption
// and how to get on: leave it out, or, for a pin that is taken, free one
// (taken, where given, says how the pins that could serve are taken and
// what frees each); empty for none.
std::string DriverShortfallError(const std::vector<TWizardDriver>& drivers,
                                 const std::vector<TDriverShortfall>& shortfalls,
                                 const std::string& taken = {});

// The role of identifier, which a checked driver of drivers was given:
// its bus pin (SDA or SCL, shared with the bus's other users), or a pin of
// its own (a fixed one, or a free one); freed by leaving the driver out on
// the Drivers page. None for an identifier no checked driver asks for.
TPinRole DriverRole(const std::vector<TWizardDriver>& drivers, const TCheckList& list,
                    const std::string& identifier);

// The direction a pin request's digit asks for; -1 for a digit that makes
// no request.
using TRequestDirection = std::function<int(char digit)>;

// Gives the checked drivers their pins. A pin request is a direction
// digit d (0 to 4, or as direction reads it) and then: a port letter A to G
// and a bit digit (that pin, reserved), "SD" or "SC" (the I2C data or clock
// pin, not reserved), or "N" and a letter (the next free pin of kind d,
// reserved when the letter is "S"); the identifier follows from the fourth
// character. First the fixed, SD and SC requests of all checked drivers,
// then their N ones. Requests of any other form are passed over. A driver
// whose pins cannot all be given (a pin the part lacks, no free pin of the
// kind) gives none of them: it is left out of the table, allocationFailed
// is set and, unless the table is quiet, "Can not allocate all pins" is
// shown; the table's shortfalls say which and why, and come back.
std::vector<TDriverShortfall> ReserveDriverPins(TPinTable& table,
                                                const std::vector<TWizardDriver>& drivers,
                                                const TCheckList& list, const std::string& sdaPin,
                                                const std::string& sclPin,
                                                const TRequestDirection& direction = {});

}  // namespace wizards
