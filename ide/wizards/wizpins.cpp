/*
 * Keeps the wizard's table of port pins and checks the names and roles given to them. Each pin
 * holds a comma-separated identifier list: its first entry is its name in the code, and it is
 * followed by usage marks "(...)" that pages add, names that drivers were given (also kept in
 * claimed) and names the user typed. ClaimPins clears every mark and reruns a marking callback,
 * and ReserveDriverPins gives the checked drivers the pins their drivers.dat requests ask for,
 * leaving out the drivers that cannot fit. TCodeNames collects the names the written code already
 * has, so that NameError and PinNamesError can refuse clashing pin names. PinRolesError and
 * NamedRolesError refuse a pin that serves two roles.
 */
#include "ide/wizards/wizpins.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "common/icdtext.h"
#include "common/pc_dirs.h"
#include "ide/editor/syntaxcoloring.h"
#include "ide/wizards/wizfiles.h"
#include "ide/wizards/wizheadernames.h"
#include "platform/inifile.h"
#include "platform/ui.h"

namespace wizards {

// The captions of the pin directions, one for each of the five direction values.
const char* const kPinDirections[5] = {"Input", "Output", "Input/Output", "Not used", "Analog"};

namespace {

// Marks and drivers' identifiers go in whole: the limit is on what the user
// types, and a name cut short would be another name.
void AppendIdentifier(TPin& pin, const std::string& identifier) {
    // The leading comma keeps the first entry as the pin's name; the list is never empty, because
    // AddPortPins starts it with "PIN_" and the pin.
    pin.identifiers += "," + identifier;
}

// Each comma-separated entry is compared exactly, untrimmed and case-sensitive; the last entry
// runs to the end because substr clamps npos.
bool HasIdentifier(const std::string& identifiers, std::string_view wanted) {
    size_t start = 0;
    for (;;) {
        const size_t comma = identifiers.find(',', start);
        if (std::string_view(identifiers).substr(start, comma - start) == wanted) return true;
        if (comma == std::string::npos) return false;
        start = comma + 1;
    }
}

// A mark sets the pin's direction; the first one keeps the direction it
// found, to be given back when the marks are cleared.
void SetClaimedDirection(TPin& pin, int direction) {
    // ownDirection below zero means no mark has changed the direction since the last clear, so
    // only the first mark saves it; ClearClaims restores it and sets it back to -1.
    if (pin.ownDirection < 0) pin.ownDirection = pin.direction;
    pin.direction = direction;
}

// The entries of an identifier list, in sorted order.
std::vector<std::string> Entries(const std::string& identifiers) {
    // Untrimmed entries; a list without commas gives one entry, and an empty list gives one empty
    // entry.
    std::vector<std::string> entries;
    size_t start = 0;
    for (;;) {
        const size_t comma = identifiers.find(',', start);
        entries.push_back(identifiers.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Whether two tables hold the same marks and names, in whatever order.
bool SameClaims(const TPinTable& a, const TPinTable& b) {
    // Pins are compared by index, so both tables must list the same pins in the same order, as a
    // copy does; directions and claimed lists are not compared.
    if (a.pins.size() != b.pins.size()) return false;
    for (size_t i = 0; i < a.pins.size(); ++i) {
        const TPin& p = a.pins[i];
        const TPin& q = b.pins[i];
        if (p.reserved != q.reserved || Entries(p.identifiers) != Entries(q.identifiers))
            return false;
    }
    return a.shortfalls == b.shortfalls;
}

// Keeps at most length characters, e.g. a 25-character driver name becomes its first 20.
std::string Cut(std::string text, size_t length) {
    if (text.size() > length) text.resize(length);
    return text;
}

}  // namespace

// Each set bit adds one pin, from bit 0 up: letter 'B' with mask 0x05 adds B0 and B2, whose first
// identifiers are "PIN_B0" and "PIN_B2".
void TPinTable::AddPortPins(char letter, uint8_t mask) {
    for (int bit = 0; bit < 8; ++bit) {
        if (((mask >> bit) & 1) == 0) continue;
        TPin pin;
        pin.name = std::string(1, letter) + static_cast<char>('0' + bit);
        pin.identifiers = "PIN_" + pin.name;
        pins.push_back(std::move(pin));
    }
}

// Linear, exact-match search returning the first pin of that name; the pointer lasts only while
// pins is not resized.
TPin* TPinTable::Find(std::string_view name) {
    for (auto& pin : pins)
        if (pin.name == name) return &pin;
    return nullptr;
}

// The const overload reuses the other one, which changes nothing.
const TPin* TPinTable::Find(std::string_view name) const {
    return const_cast<TPinTable*>(this)->Find(name);
}

std::vector<std::string> TPinTable::Names() const {
    std::vector<std::string> names;
    for (const auto& pin : pins) names.push_back(pin.name);
    return names;
}

// The first entry, trimmed: "PIN_B0 ,(SPI)" gives "PIN_B0"; an unknown pin gives an empty string.
std::string TPinTable::PinIdentifier(std::string_view name) const {
    const TPin* pin = Find(name);
    return pin == nullptr ? std::string()
                          : icd::Trim(pin->identifiers.substr(0, pin->identifiers.find(',')));
}

// The usage is wrapped as "(usage)". A second reservation with the same usage does nothing, so the
// direction is not set again. The mark is not recorded in claimed; ClearClaims drops it because it
// is enclosed.
void TPinTable::ReservePin(std::string_view name, const std::string& usage, int direction) {
    TPin* pin = Find(name);
    if (pin == nullptr || usage.empty()) return;
    const std::string mark = "(" + usage + ")";
    if (HasIdentifier(pin->identifiers, mark)) return;
    AppendIdentifier(*pin, mark);
    SetClaimedDirection(*pin, direction);
    pin->reserved = true;
}

// No duplicate check here, unlike ReservePin. The identifier is recorded in claimed so that
// ClearClaims, TypedLength and UserNames can tell it from the user's names. reserved is
// overwritten, not combined with the earlier value.
void TPinTable::AddPinIdentifier(std::string_view name, const std::string& identifier,
                                 int direction, bool reserved) {
    TPin* pin = Find(name);
    if (pin == nullptr) return;
    AppendIdentifier(*pin, identifier);
    pin->claimed.push_back(identifier);
    if (direction != kKeepDirection) SetClaimedDirection(*pin, direction);
    pin->reserved = reserved;
}

// Returns the first suitable pin in table order. Digital kinds are the range pdInput to
// pdInputOutput.
std::string TPinTable::AllocatePin(int kind) {
    const bool digital = kind >= pdInput && kind <= pdInputOutput;
    // Only when the kind is analog and an analogInput test is set; in that mode a reserved pin can
    // still be chosen, as long as it has no job.
    const bool analogInputs = kind == pdAnalog && analogInput;
    for (auto& pin : pins) {
        // A pin that has a job is no free pin: one a page took, one a driver
        // was given (also a bus pin or one that stays shared) and one the
        // user named for his own code.
        const bool hasJob = !pin.claimed.empty() || !DefinedNames(pin).empty();
        // An analog input is one the A/D setup makes analog, whatever page
        // marked it so; one driver's each.
        if (analogInputs) {
            // Analog requests under an A/D setup stop here and never reach the direction checks
            // below.
            if (!hasJob && analogInput(pin)) return pin.name;
            continue;
        }
        // From here on, an input-only pin is skipped unless the request is analog, or is an input
        // and the pin already reads as an input.
        if (pin.reserved || hasJob) continue;
        // A pin that can only be read stays an input.
        if (!pin.inputOnly.empty() && kind != pdAnalog &&
            (kind != pdInput || pin.direction != pdInput))
            continue;
        // An analog request takes a pin already analog; a digital one takes a pin with any digital
        // direction. For example, an Output request landing on an Input pin turns it to
        // Input/Output, after its own direction is saved.
        if (kind == pdAnalog
                ? pin.direction == pdAnalog
                : digital && pin.direction >= pdInput && pin.direction <= pdInputOutput) {
            if (digital && pin.direction != kind) SetClaimedDirection(pin, pdInputOutput);
            return pin.name;
        }
    }
    // On failure the flag is set and a warning is shown unless quiet. The first pin's name is
    // returned (empty for a table with no pins), so callers test allocationFailed rather than the
    // name.
    allocationFailed = true;
    if (!quiet)
        platform::ui::Ui().MessageBox("Can not allocate all pins", "New project",
                                      platform::ui::TBoxKind::Warning);
    return pins.empty() ? std::string() : pins.front().name;
}

// Whether an entry is a usage mark "(...)" or a quoted text, which give the
// code no name; one left open, or holding its own bracket or quote inside
// ("((y)"), is a name to be judged, and refused. "()" and "\"\"" are
// whole: like an empty entry, they write nothing.
static bool Enclosed(const std::string& entry, char open, char close) {
    // The first open or close character after position 0 must be the last one: "(y)" and "()" are
    // enclosed, while "((y)" and "(a)b)" are not.
    return entry.size() >= 2 && entry.front() == open && entry.back() == close &&
           entry.find_first_of(std::string{open, close}, 1) == entry.size() - 1;
}

// Rebuilds each list, keeping the first entry, dropping one entry for each claimed name and every
// well-formed mark, and keeping the rest. It then resets the reservation, the claims and the
// direction, and drops the table's shortfalls.
void TPinTable::ClearClaims() {
    for (auto& pin : pins) {
        std::string kept;
        size_t start = 0;
        for (bool first = true;; first = false) {
            const size_t comma = pin.identifiers.find(',', start);
            const std::string id = pin.identifiers.substr(start, comma - start);
            const auto claim = std::find(pin.claimed.begin(), pin.claimed.end(), id);
            // The first entry is the pin's name, whatever it holds.
            if (first) {
                kept = id;
            } else if (claim != pin.claimed.end()) {
                // Each claim is erased once used, so if the user typed the same name a driver was
                // given, the second copy stays as the user's.
                pin.claimed.erase(claim);
            } else if (!Enclosed(id, '(', ')')) {
                // A mark typed open ("(y") is the user's, to be refused.
                kept += "," + id;
            }
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        pin.identifiers = kept;
        pin.reserved = false;
        pin.claimed.clear();
        // Gives back the direction the first mark found, then marks the pin as unchanged.
        if (pin.ownDirection >= 0) pin.direction = pin.ownDirection;
        pin.ownDirection = -1;
    }
    shortfalls.clear();
}

// The marks are cleared and rebuilt by mark(); before is the table as the user left it, kept so
// the result can be compared with it.
void ClaimPins(TPinTable& table, const std::function<void()>& mark) {
    const TPinTable before = table;
    const bool quiet = table.quiet;
    table.ClearClaims();
    // Silences AllocatePin and ReserveDriverPins inside mark(), so at most one warning is shown,
    // at the end, rather than one per failed allocation.
    table.quiet = true;
    table.allocationFailed = false;
    mark();
    table.quiet = quiet;
    // When marks, reservations and shortfalls match, only the identifier strings are put back;
    // directions and claims from the new run stay.
    if (SameClaims(before, table)) {
        // The same marks: the names stay in the order the user left them.
        for (size_t i = 0; i < table.pins.size(); ++i)
            table.pins[i].identifiers = before.pins[i].identifiers;
        return;
    }
    // Covers every allocation made during mark(), since the flag was cleared before it.
    if (table.allocationFailed && !quiet)
        platform::ui::Ui().MessageBox("Can not allocate all pins", "New project",
                                      platform::ui::TBoxKind::Warning);
}

// "_1" and "LED2" pass; "", "2LED" and "LED-1" fail.
bool IsCName(std::string_view text) {
    const auto letter = [](unsigned char ch) { return std::isalpha(ch) != 0 || ch == '_'; };
    return !text.empty() && letter(static_cast<unsigned char>(text[0])) &&
           std::all_of(text.begin(), text.end(),
                       [&](unsigned char ch) { return letter(ch) || std::isdigit(ch) != 0; });
}

// The entries of a pin's identifiers, blanks around each removed.
static std::vector<std::string> TrimmedEntries(const std::string& identifiers) {
    // Unlike Entries, these are trimmed and left in list order, so front() is always the pin's own
    // first name.
    std::vector<std::string> entries;
    size_t start = 0;
    for (;;) {
        const size_t comma = identifiers.find(',', start);
        entries.push_back(icd::Trim(identifiers.substr(start, comma - start)));
        if (comma == std::string::npos) return entries;
        start = comma + 1;
    }
}

static bool IsCodeNameChar(char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_';
}

// The pin (other than self) whose "PIN_" name name is; nullptr for none.
static const TPin* PinOfPinName(const TPinTable& table, std::string_view name, const TPin* self) {
    for (const TPin& pin : table.pins)
        if (&pin != self && platform::SameText(name, "PIN_" + pin.name)) return &pin;
    return nullptr;
}

// Scans C text and collects every upper-cased word outside comments, string and character
// literals, #include and #define lines, numbers, and the operand of a user option. Words on #use
// and #FUSES lines are recorded with their line, for LineOf.
void TCodeNames::AddCode(std::string_view text) {
    // The options whose operand is a name the user gave.
    static const std::string_view kUserOperands[] = {"XMIT", "RCV", "ENABLE",
                                                     "SDA",  "SCL", "STREAM"};
    const size_t n = text.size();
    const auto lineEnd = [&](size_t from) {
        const size_t end = text.find_first_of("\r\n", from);
        return end == std::string_view::npos ? n : end;
    };
    // lineStart is true at the start of the text and after each line break, so a '#' counts as a
    // directive only after leading blanks.
    bool lineStart = true;
    // Set after XMIT, RCV and the like when '=' follows directly, so the next word, the user's own
    // name, is not collected; "XMIT = X" with a blank does not set it.
    bool userOperand = false;
    // The directive of a #use or #FUSES line while its words are read
    // ("#use rs232", "#FUSES").
    std::string directiveLine;
    for (size_t i = 0; i < n;) {
        const char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            lineStart = true;
            userOperand = false;
            directiveLine.clear();
            ++i;
        } else if (lineStart && (ch == ' ' || ch == '\t')) {
            ++i;
        } else if (lineStart && ch == '#') {
            // The directive word itself is not collected; scanning goes on after it, so the
            // options of "#use delay(clock=...)" are.
            lineStart = false;
            size_t j = text.find_first_not_of(" \t", i + 1);
            if (j == std::string_view::npos) j = n;
            size_t k = j;
            while (k < n && IsCodeNameChar(text[k])) ++k;
            const std::string directive = icd::UpperCase(text.substr(j, k - j));
            // A file name, and the pins' names with what they stand for.
            i = directive == "INCLUDE" || directive == "DEFINE" ? lineEnd(k) : k;
            // For "#use rs232(XMIT=MY_TX)", directiveLine is "#use rs232"; RS232 and XMIT are then
            // recorded with that line, and MY_TX is skipped.
            if (directive == "USE") {
                size_t m = text.find_first_not_of(" \t", k);
                if (m == std::string_view::npos) m = n;
                size_t e = m;
                while (e < n && IsCodeNameChar(text[e])) ++e;
                directiveLine = "#use " + std::string(text.substr(m, e - m));
            } else if (directive == "FUSES") {
                directiveLine = "#" + std::string(text.substr(j, k - j));
            }
        } else if (text.compare(i, 2, "//") == 0) {
            // A line comment runs to the line break, which the next step then handles.
            i = lineEnd(i);
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            // A block comment left open runs to the end of the text.
            i = end == std::string_view::npos ? n : end + 2;
        } else if (ch == '"' || ch == '\'') {
            size_t j = i + 1;
            // A backslash skips the character after it; the literal also ends at a line break.
            while (j < n && text[j] != ch && text[j] != '\r' && text[j] != '\n')
                j += text[j] == '\\' ? 2 : 1;
            i = std::min(j + 1, n);
            lineStart = false;
        } else if (IsCodeNameChar(ch)) {
            lineStart = false;
            size_t j = i;
            while (j < n && IsCodeNameChar(text[j])) ++j;
            const std::string word = icd::UpperCase(text.substr(i, j - i));
            // A word that starts with a digit, such as 0x1F, is read whole and skipped.
            const bool number = std::isdigit(static_cast<unsigned char>(ch)) != 0;
            if (!number && !userOperand) AddWord(word, directiveLine);
            userOperand = false;
            if (!number && j < n && text[j] == '=')
                for (const std::string_view option : kUserOperands)
                    if (word == option) userOperand = true;
            i = j;
        } else {
            lineStart = false;
            // These end an option's operand, so a name after them is collected again.
            if (ch == ',' || ch == ')' || ch == ';') userOperand = false;
            ++i;
        }
    }
}

void TCodeNames::Add(std::string_view name) {
    // A name added outside any #use or #FUSES line, so LineOf never reports it.
    if (!name.empty()) AddWord(icd::UpperCase(name), {});
}

// names_ is a sorted, unique, upper-case list. lineWords_ is sorted by word and gives the line
// only for a word first seen on a #use or #FUSES line. A word already known from elsewhere gets no
// line entry, and a later sighting outside such lines removes the entry.
void TCodeNames::AddWord(const std::string& upper, const std::string& line) {
    const auto at = std::lower_bound(names_.begin(), names_.end(), upper);
    const bool known = at != names_.end() && *at == upper;
    const auto word = std::lower_bound(lineWords_.begin(), lineWords_.end(), upper,
                                       [](const std::pair<std::string, std::string>& e,
                                          const std::string& n) { return e.first < n; });
    const bool onlyThere = word != lineWords_.end() && word->first == upper;
    if (line.empty()) {
        // A name the code has outside the #use and #FUSES lines is one of
        // its own.
        if (onlyThere) lineWords_.erase(word);
    } else if (!known) {
        lineWords_.insert(word, {upper, line});
    }
    // Inserting at the lower bound keeps names_ sorted for Contains.
    if (!known) names_.insert(at, upper);
}

std::string TCodeNames::LineOf(std::string_view name) const {
    // Case does not matter; the result is empty for a word seen anywhere but on #use and #FUSES
    // lines.
    const std::string upper = icd::UpperCase(name);
    const auto word = std::lower_bound(lineWords_.begin(), lineWords_.end(), upper,
                                       [](const std::pair<std::string, std::string>& e,
                                          const std::string& n) { return e.first < n; });
    return word != lineWords_.end() && word->first == upper ? word->second : std::string();
}

void TCodeNames::AddCodes(std::initializer_list<std::string_view> texts) {
    // Each text is scanned on its own, starting at a line start.
    for (const std::string_view text : texts) AddCode(text);
}

bool TCodeNames::Contains(std::string_view name) const {
    // A binary search on the sorted upper-case list, so the match ignores case.
    return std::binary_search(names_.begin(), names_.end(), icd::UpperCase(name));
}

void TCodeNames::AddHeader(std::string_view header) {
    // headers_ keeps add order for the fallback search in HeaderOf; declared_ stays sorted by name
    // for the lookup.
    headers_.emplace_back(header);
    for (const std::string& name : StandardHeaderNames(header)) {
        std::pair<std::string, std::string> entry{icd::UpperCase(name), std::string(header)};
        const auto at = std::lower_bound(declared_.begin(), declared_.end(), entry);
        if (at == declared_.end() || at->first != entry.first)
            declared_.insert(at, std::move(entry));
    }
}

// The exact declared name is tried first; then any added header whose HeaderReservesName accepts
// the name, in add order; empty for none.
std::string TCodeNames::HeaderOf(std::string_view name) const {
    const std::string upper = icd::UpperCase(name);
    const auto at = std::lower_bound(declared_.begin(), declared_.end(), upper,
                                     [](const std::pair<std::string, std::string>& e,
                                        const std::string& n) { return e.first < n; });
    if (at != declared_.end() && at->first == upper) return at->second;
    for (const std::string& header : headers_)
        if (HeaderReservesName(header, name)) return header;
    return {};
}

void TCodeNames::AddDefinitions(std::string_view text) {
    // Only "#define NAME" lines count, with blanks allowed around the '#': "  #  define LED
    // PIN_B0" adds LED. A name that is not a C name, such as "1X", is skipped.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string_view::npos || line[hash] != '#') continue;
        line.remove_prefix(hash + 1);
        // find_first_not_of gives npos on an all-blank rest; min turns that into removing
        // everything.
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        size_t k = 0;
        while (k < line.size() && IsCodeNameChar(line[k])) ++k;
        if (icd::UpperCase(line.substr(0, k)) != "DEFINE") continue;
        line.remove_prefix(k);
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        k = 0;
        while (k < line.size() && IsCodeNameChar(line[k])) ++k;
        if (IsCName(line.substr(0, k))) Add(line.substr(0, k));
    }
}

// The first headLength characters of the header contribute only their #define names; the rest of
// the header and all of the main text are scanned as code. TRUE and FALSE are always added.
TCodeNames WrittenCodeNames(std::string_view headerText, size_t headLength,
                            std::string_view mainText) {
    TCodeNames names;
    headLength = std::min(headLength, headerText.size());
    names.AddDefinitions(headerText.substr(0, headLength));
    names.AddCode(headerText.substr(headLength));
    names.AddCode(mainText);
    names.Add("TRUE");
    names.Add("FALSE");
    return names;
}

// Checks run in order (form, compiler keyword, reserved spelling, header name, #use or #FUSES
// word, name already in the code), and the first failure is returned; empty means the name may be
// used.
std::string NameError(std::string_view name, const TCodeNames& code, TNameUse use) {
    const std::string quoted = "\"" + std::string(name) + "\"";
    if (!IsCName(name))
        return quoted +
               " is not a name for the code; start it with a letter or _ and use only letters, "
               "digits and _.";
    const std::string upper = icd::UpperCase(name);
    for (const std::string_view keyword : editor::BuiltInKeywords())
        if (upper == keyword) return quoted + " is a keyword of the compiler; choose another name.";
    // The preprocessor's own word, and the names C keeps for the compiler
    // and its library (__LINE__, _Pragma): a #define of one is refused.
    const bool reserved = upper == "DEFINED" || name.compare(0, 2, "__") == 0 ||
                          (name.size() > 1 && name[0] == '_' &&
                           std::isupper(static_cast<unsigned char>(name[1])) != 0);
    if (reserved)
        return quoted +
               " is reserved for the compiler (defined, and names that start with __ or with _ "
               "and a capital letter); choose another name.";
    if (const std::string header = code.HeaderOf(name); !header.empty())
        return quoted + " is a name of " + header +
               ", which the code includes (Header Files page); choose another name.";
    // Such a word is also in names_, so this early return is what lets it through: always for a
    // Named use, and for a #define only when its line is the #FUSES line.
    if (const std::string line = code.LineOf(name); !line.empty()) {
        // The #FUSES line stands before every name typed, which cannot
        // change it.
        if (use == TNameUse::Named || line.compare(0, 4, "#use") != 0) return {};
        return quoted + " is a word of the " + line +
               " line, which comes after the pins' #defines; a #define of it would change "
               "that line. Choose another name.";
    }
    if (code.Contains(name))
        return quoted +
               " is a name the code has already, from the compiler, the device's header or the "
               "wizard; choose another name.";
    return {};
}

// Trimmed entries, without empty ones, well-formed marks and notes, or the pin's own PIN_ name.
// Names drivers were given and malformed marks such as "(y" stay in. "PIN_B0, LED, (SPI)" on B0
// gives {"LED"}.
std::vector<std::string> DefinedNames(const TPin& pin) {
    std::vector<std::string> names;
    for (std::string& id : TrimmedEntries(pin.identifiers))
        if (!id.empty() && !Enclosed(id, '(', ')') && !Enclosed(id, '"', '"') &&
            !platform::SameText(id, "PIN_" + pin.name))
            names.push_back(std::move(id));
    return names;
}

// PIN_ names are matched first, then defined names; the first match in table order wins.
const TPin* PinNamed(const TPinTable& table, std::string_view name) {
    if (const TPin* pin = PinOfPinName(table, name, nullptr)) return pin;
    for (const TPin& pin : table.pins)
        for (const std::string& defined : DefinedNames(pin))
            if (platform::SameText(defined, name)) return &pin;
    return nullptr;
}

// The length of the list as the user typed it. The first entry always counts, while later marks
// and claimed entries are skipped, and each later kept entry adds one for its comma:
// "PIN_B0,LED,(SPI)" gives 6 + 1 + 3 = 10.
size_t TypedLength(const TPin& pin) {
    size_t length = 0;
    bool first = true;
    size_t start = 0;
    for (;;) {
        const size_t comma = pin.identifiers.find(',', start);
        const std::string id = pin.identifiers.substr(start, comma - start);
        const bool ours =
            !first && (Enclosed(id, '(', ')') ||
                       std::find(pin.claimed.begin(), pin.claimed.end(), id) != pin.claimed.end());
        if (!ours) length += (first ? 0 : 1) + id.size();
        first = false;
        if (comma == std::string::npos) return length;
        start = comma + 1;
    }
}

// Reports the first problem in pin order, or nothing. taken grows one pin at a time, so a clash
// across pins is reported on the later pin.
std::string PinNamesError(const TPinTable& table, const TCodeNames& code) {
    // The names the pins before have, upper case, with the pin of each.
    std::vector<std::pair<std::string, std::string>> taken;
    for (const TPin& pin : table.pins) {
        const std::string field = "I/O Pins, pin " + pin.name + ": ";
        if (const size_t typed = TypedLength(pin); typed > kMaxIdentifiers)
            return field + "the names are " + std::to_string(typed) +
                   " characters long; a pin's names take at most " +
                   std::to_string(kMaxIdentifiers) + " characters, commas included.";
        std::vector<std::string> own;
        for (const std::string& name : DefinedNames(pin)) {
            const std::string quoted = "\"" + name + "\"";
            // Only malformed marks and notes reach here, because DefinedNames drops the
            // well-formed ones.
            if (name[0] == '(' || name[0] == '"') {
                const char close = name[0] == '(' ? ')' : '"';
                if (name.size() < 2 || name.back() != close)
                    return field + name + " has no closing " + close +
                           "; close it, or give a name for the code.";
                return field + name +
                       (close == ')' ? " holds a ( or ) inside; a mark holds neither."
                                     : " holds a \" inside; a note holds none.");
            }
            if (!IsCName(name)) return field + NameError(name, code);
            // For example, "PIN_C3" typed on pin B0 is refused, since the code already means C3 by
            // it.
            if (const TPin* other = PinOfPinName(table, name, &pin))
                return field + quoted + " names pin " + other->name +
                       " in the code; choose a name of this pin's own, such as PIN_" + pin.name +
                       ".";
            if (std::string error = NameError(name, code); !error.empty()) return field + error;
            const std::string upper = icd::UpperCase(name);
            // Upper-case comparison, so "led" and "LED" on one pin count as the same name.
            if (std::find(own.begin(), own.end(), upper) != own.end())
                return field + quoted + " is given twice; give it once.";
            for (const auto& [earlier, owner] : taken)
                if (earlier == upper)
                    return field + quoted + " is also a name of pin " + owner +
                           "; a name can stand for one pin only.";
            own.push_back(upper);
        }
        // Added after the pin's loop, so a repeat within one pin is reported as given twice rather
        // than as another pin's name.
        for (std::string& name : own) taken.emplace_back(std::move(name), pin.name);
        // The pages write a pin they took by its first name.
        if (pin.reserved && !IsCName(TrimmedEntries(pin.identifiers).front()))
            return field + "the first name is the pin's name in the code; enter one such as PIN_" +
                   pin.name + ".";
    }
    return {};
}

// Two passes. The first looks for a driving role on an input-only pin; the second looks for two
// roles on one pin with different kinds, since roles of the same kind, such as two sda roles, may
// share it. failed gets the later role's index and earlier the one it clashes with, the same index
// in the first pass; neither is touched when there is no conflict.
std::string PinRolesError(const TPinTable& table, const std::vector<TPinRole>& roles,
                          size_t& failed, size_t* earlier) {
    for (size_t i = 0; i < roles.size(); ++i) {
        const TPinRole& r = roles[i];
        // Only a role that drives its pin is checked against input-only pins.
        const TPin* pin = r.drives ? table.Find(r.pin) : nullptr;
        if (pin == nullptr || pin->inputOnly.empty()) continue;
        failed = i;
        if (earlier != nullptr) *earlier = i;
        // A role whose pin is fixed (a driver's) is given up, not moved.
        return r.field + ": pin " + r.pin + " is an input only on this part (" + pin->inputOnly +
               "); " + (r.picked || r.freedBy.empty() ? "choose another pin" : r.freedBy) + ".";
    }
    for (size_t i = 0; i < roles.size(); ++i) {
        const TPinRole& r = roles[i];
        if (r.pin.empty()) continue;
        for (size_t j = 0; j < i; ++j) {
            const TPinRole& held = roles[j];
            if (held.pin != r.pin || held.kind == r.kind) continue;
            failed = i;
            if (earlier != nullptr) *earlier = j;
            std::string message = r.field + ": pin " + r.pin + " is also " + held.role +
                                  "; a pin can serve one of them.";
            // What frees the pin; where nothing does, a field that picks no
            // pin says its own way on.
            if (!held.freedBy.empty())
                message += " To free it, " + held.freedBy + ".";
            else if (!r.picked && !r.freedBy.empty())
                message += " To get on, " + r.freedBy + ".";
            return message;
        }
    }
    return {};
}

// The defined names the wizard did not give, which are the ones the user typed.
std::vector<std::string> UserNames(const TPin& pin) {
    std::vector<std::string> names;
    for (std::string& name : DefinedNames(pin))
        if (std::find(pin.claimed.begin(), pin.claimed.end(), name) == pin.claimed.end())
            names.push_back(std::move(name));
    return names;
}

// Any user-typed name on a pin that has a role with a field is refused, except the pin's own first
// name when some role names the pin; the message cites the pin's first role in roles order.
std::string NamedRolesError(const TPinTable& table, const std::vector<TPinRole>& roles) {
    for (const TPin& pin : table.pins) {
        const TPinRole* first = nullptr;
        bool namedByRole = false;
        for (const TPinRole& role : roles) {
            if (role.pin != pin.name || role.field.empty()) continue;
            if (first == nullptr) first = &role;
            namedByRole = namedByRole || role.namesPin;
        }
        if (first == nullptr) continue;
        const std::string own = TrimmedEntries(pin.identifiers).front();
        for (const std::string& name : UserNames(pin)) {
            if (namedByRole && name == own) continue;
            return "I/O Pins, pin " + pin.name + ": \"" + name + "\" names a pin that is also " +
                   first->role + "; a pin can serve one of them. Give the name another pin" +
                   (first->freedBy.empty() ? "."
                                           : ", or, to free this one, " + first->freedBy + ".");
        }
    }
    return {};
}

// Each well-formed mark (passed without its brackets) and each claimed entry is offered to roleOf,
// together with whether it is a mark. Roles with an empty field are dropped, and the rest get the
// pin's name.
std::vector<TPinRole> MarkedRoles(const TPinTable& table, const TRoleOf& roleOf) {
    std::vector<TPinRole> roles;
    for (const TPin& pin : table.pins) {
        for (const std::string& entry : TrimmedEntries(pin.identifiers)) {
            const bool mark = Enclosed(entry, '(', ')');
            const bool claimed =
                std::find(pin.claimed.begin(), pin.claimed.end(), entry) != pin.claimed.end();
            if (!mark && !claimed) continue;
            TPinRole role = roleOf(pin, mark ? entry.substr(1, entry.size() - 2) : entry, mark);
            if (role.field.empty()) continue;
            role.pin = pin.name;
            roles.push_back(std::move(role));
        }
    }
    return roles;
}

// names must be sorted. The result is the index of first, or else of second; otherwise, where
// second would go, clamped to the last pin. With {A0, A1, B0}, "C6" and "B1", neither is present,
// and lower_bound gives 3, clamped to 2 (B0). It is -1 for an empty list.
int PreselectPin(const std::vector<std::string>& names, std::string_view first,
                 std::string_view second) {
    if (names.empty()) return -1;
    for (const std::string_view wanted : {first, second}) {
        const auto it = std::lower_bound(names.begin(), names.end(), wanted);
        if (it != names.end() && *it == wanted) return static_cast<int>(it - names.begin());
    }
    const auto at = std::lower_bound(names.begin(), names.end(), second) - names.begin();
    return static_cast<int>(std::min<ptrdiff_t>(at, static_cast<ptrdiff_t>(names.size()) - 1));
}

// A line reads "Name|InitCall|Caption|requests". With no bar the line is the name; with one bar
// the rest is the InitCall and there are no requests; with two bars the rest is the requests and
// the caption falls back to the name.
std::vector<TWizardDriver> ReadDrivers(const std::vector<std::string>& lines) {
    std::vector<TWizardDriver> drivers;
    for (const std::string& line : lines) {
        if (icd::Trim(line).empty()) continue;
        TWizardDriver driver;
        std::vector<std::string> fields;
        size_t start = 0;
        // Name, InitCall and Caption end at a bar; the pin requests take
        // the rest of the line.
        while (fields.size() < 3) {
            const size_t bar = line.find('|', start);
            if (bar == std::string::npos) break;
            fields.push_back(line.substr(start, bar - start));
            start = bar + 1;
        }
        // start is at most one past the last bar, so it never exceeds the line's size.
        const std::string rest = start <= line.size() ? line.substr(start) : std::string();
        if (fields.empty()) {
            driver.Name = line;
        } else if (fields.size() == 1) {
            driver.Name = fields[0];
            driver.InitCall = rest;
        } else {
            driver.Name = fields[0];
            driver.InitCall = fields[1];
            if (fields.size() > 2) driver.Caption = fields[2];
            driver.PinSpecs = rest;
        }
        driver.Name = Cut(driver.Name, 20);
        driver.InitCall = Cut(driver.InitCall, 40);
        if (driver.Caption.empty()) driver.Caption = driver.Name;
        // The added comma ends the last request, since the request loops read only requests
        // followed by a comma; text past kMaxIdentifiers, including a request the cut leaves
        // without its comma, is not read.
        driver.PinSpecs = Cut(driver.PinSpecs + ",", kMaxIdentifiers);
        drivers.push_back(std::move(driver));
    }
    return drivers;
}

std::vector<TWizardDriver> LoadDrivers() {
    std::vector<std::string> lines;
    if (!ReadDataFile(pc_dirs::UtilsDir() + "drivers.dat", lines)) return {};
    return ReadDrivers(lines);
}

// List positions are driver indices, which DriverRole and GiveDriverPins read back through
// Checked(d).
void FillDriverList(const std::vector<TWizardDriver>& drivers, TCheckList& list) {
    list.Clear();
    for (const auto& driver : drivers) list.Add(driver.Caption);
}

std::string DriverShortfallError(const std::vector<TWizardDriver>& drivers,
                                 const std::vector<TDriverShortfall>& shortfalls,
                                 const std::string& taken) {
    // Only the first shortfall is reported, and only when its index is within drivers.
    if (shortfalls.empty() || shortfalls.front().driver >= drivers.size()) return {};
    const TDriverShortfall& s = shortfalls.front();
    const TWizardDriver& driver = drivers[s.driver];
    // A pin the part lacks cannot be freed.
    return driver.Caption + ": " + s.reason + ", and the driver " + driver.Name +
           " needs every pin it asks for; " +
           (s.kind < 0 ? "leave it out, or choose a part that has the pin."
                       : "free a pin for it (" +
                             (taken.empty() ? "the I/O Pins page shows what takes each" : taken) +
                             ") or leave it out.");
}

// A request is a direction digit, a kind character, a third character and then the identifier from
// position 3. The first checked driver with a request for the identifier gives the role; an empty
// role means none has one.
TPinRole DriverRole(const std::vector<TWizardDriver>& drivers, const TCheckList& list,
                    const std::string& identifier) {
    for (size_t d = 0; d < drivers.size(); ++d) {
        if (!list.Checked(d)) continue;
        const TWizardDriver& driver = drivers[d];
        const std::string& specs = driver.PinSpecs;
        size_t start = 0;
        for (size_t comma; (comma = specs.find(',', start)) != std::string::npos;
             start = comma + 1) {
            const std::string spec = specs.substr(start, comma - start);
            if (spec.size() < 4 || spec.substr(3) != identifier) continue;
            const std::string leave =
                "leave the driver " + driver.Name + " out on the Drivers page";
            // A driver on the I2C bus shares its pins with the bus's other
            // users, but no other role; both lines are driven low.
            if (spec[1] == 'S' && (spec[2] == 'D' || spec[2] == 'C')) {
                const bool data = spec[2] == 'D';
                return {.field = driver.Caption,
                        .role = std::string(data ? "the I2C data pin (SDA)"
                                                 : "the I2C clock pin (SCL)") +
                                " of the driver " + driver.Name,
                        .kind = data ? "sda" : "scl",
                        .page = "Drivers",
                        .drives = true,
                        .freedBy = leave,
                        .freePage = "Drivers"};
            }
            // A port letter A to G is a fixed pin, and 'N' is any free pin; any other request is
            // passed over and the search goes on.
            const bool fixed = spec[1] >= 'A' && spec[1] <= 'G';
            if (!fixed && spec[1] != 'N') continue;
            // An analog input is read as the A/D converter's inputs are;
            // another pin is driven where it is asked for as an output or
            // both ways.
            const bool analog = !fixed && spec[0] == '0' + pdAnalog;
            return {
                .field = driver.Caption,
                .role = identifier + " of the driver " + driver.Name,
                .kind = analog ? "analog" : "driver " + driver.Name,
                .page = "Drivers",
                .drives = !analog && (spec[0] == '0' + pdOutput || spec[0] == '0' + pdInputOutput),
                .freedBy = leave,
                .freePage = "Drivers"};
        }
    }
    return {};
}

namespace {

// Digits '0' to '4' give directions 0 to 4; anything else gives -1, and the request is skipped.
int PicRequestDirection(char digit) { return digit >= '0' && digit <= '4' ? digit - '0' : -1; }

// One giving of the drivers' pins, to the checked drivers not left out; the
// first request that could not be served, if any.
std::optional<TDriverShortfall> GiveDriverPins(TPinTable& table,
                                               const std::vector<TWizardDriver>& drivers,
                                               const TCheckList& list, const std::string& sdaPin,
                                               const std::string& sclPin,
                                               const std::vector<bool>& leftOut,
                                               const TRequestDirection& direction) {
    // Pass 0 places the fixed-pin and bus requests of every driver first, so that pass 1's
    // free-pin allocations cannot take a pin another driver needs at a fixed place.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t d = 0; d < drivers.size(); ++d) {
            if (!list.Checked(d) || leftOut[d]) continue;
            const std::string& specs = drivers[d].PinSpecs;
            size_t start = 0;
            for (size_t comma = specs.find(','); comma != std::string::npos;
                 start = comma + 1, comma = specs.find(',', start)) {
                const std::string spec = specs.substr(start, comma - start);
                // A request shorter than three characters is skipped; one of exactly three has an
                // empty identifier.
                if (spec.size() < 3) continue;
                const int mode = direction(spec[0]);
                if (mode < 0) continue;
                const std::string identifier = spec.substr(3);
                const char kind = spec[1];
                if (pass == 1) {
                    if (kind != 'N') continue;
                    // Cleared before each allocation, so the flag reports this request alone.
                    table.allocationFailed = false;
                    const std::string pin = table.AllocatePin(mode);
                    if (table.allocationFailed)
                        return TDriverShortfall{d,
                                                std::string("no free ") +
                                                    (mode == pdAnalog ? "analog " : "") +
                                                    "pin is left for " + identifier,
                                                mode, identifier};
                    // AllocatePin has already set the direction; a third character 'S' reserves
                    // the pin.
                    table.AddPinIdentifier(pin, identifier, kKeepDirection, spec[2] == 'S');
                    continue;
                }
                std::string pin;
                bool reserved = false;
                // "1B3TX" gives pin B3, reserved; bus requests take the sdaPin and sclPin passed
                // in and stay unreserved, sharing the bus.
                if (kind >= 'A' && kind <= 'G' && spec[2] >= '0' && spec[2] <= '7') {
                    pin = spec.substr(1, 2);
                    reserved = true;
                } else if (spec.compare(1, 2, "SD") == 0) {
                    pin = sdaPin;
                } else if (spec.compare(1, 2, "SC") == 0) {
                    pin = sclPin;
                } else {
                    continue;
                }
                // An empty bus pin or a port pin the part lacks gives a shortfall with kind -1,
                // which DriverShortfallError treats as a pin that cannot be freed.
                if (table.Find(pin) == nullptr)
                    return TDriverShortfall{d,
                                            pin.empty() ? "the part has no pin for " + identifier
                                                        : "the part has no pin " + pin,
                                            -1, identifier};
                table.AddPinIdentifier(pin, identifier, mode, reserved);
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<TDriverShortfall> ReserveDriverPins(TPinTable& table,
                                                const std::vector<TWizardDriver>& drivers,
                                                const TCheckList& list, const std::string& sdaPin,
                                                const std::string& sclPin,
                                                const TRequestDirection& direction) {
    // The first driver that falls short is left out and the others are
    // given their pins again on a fresh copy, until all of them can have
    // theirs: no pin of a driver left out is written, and one driver's
    // pins given before it fell short keep no other from its own. Then a
    // driver left out that now fits beside the others (a later one left out
    // too freed its pins) comes back, so that every driver left out is one
    // that cannot have its pins beside those given.
    const TRequestDirection ask = direction ? direction : TRequestDirection(PicRequestDirection);
    // Each attempt starts from a fresh, quiet copy of table, so a failed attempt leaves table
    // untouched.
    const auto give = [&](TPinTable& trial, const std::vector<bool>& out) {
        trial = table;
        trial.quiet = true;
        return GiveDriverPins(trial, drivers, list, sdaPin, sclPin, out, ask);
    };
    std::vector<bool> leftOut(drivers.size());
    std::vector<TDriverShortfall> shortfalls;
    TPinTable trial;
    for (;;) {
        // The driver that fell short is left out, and the whole giving is tried again without it.
        if (std::optional<TDriverShortfall> found = give(trial, leftOut)) {
            leftOut[found->driver] = true;
            shortfalls.push_back(std::move(*found));
            continue;
        }
        // Once the rest fit, each left-out driver is tried in the order it was left out; the first
        // that now fits comes back, and the loop gives the pins again with it.
        const auto back =
            std::find_if(shortfalls.begin(), shortfalls.end(), [&](const TDriverShortfall& s) {
                std::vector<bool> out = leftOut;
                out[s.driver] = false;
                TPinTable again;
                return !give(again, out);
            });
        // trial now holds the last giving that served every driver not left out.
        if (back == shortfalls.end()) break;
        leftOut[back->driver] = false;
        shortfalls.erase(back);
    }
    trial.quiet = table.quiet;
    // An earlier failure already flagged on table is kept.
    trial.allocationFailed = table.allocationFailed || !shortfalls.empty();
    table = std::move(trial);
    // Sorted by driver index, so DriverShortfallError reports the lowest-indexed driver left out.
    std::sort(
        shortfalls.begin(), shortfalls.end(),
        [](const TDriverShortfall& a, const TDriverShortfall& b) { return a.driver < b.driver; });
    table.shortfalls = shortfalls;
    // One warning for all shortfalls, unless the table is quiet, as it is inside ClaimPins.
    if (!shortfalls.empty() && !table.quiet)
        platform::ui::Ui().MessageBox("Can not allocate all pins", "New project",
                                      platform::ui::TBoxKind::Warning);
    return shortfalls;
}

}  // namespace wizards
