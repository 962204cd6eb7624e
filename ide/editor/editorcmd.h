// Editor commands and the key tables that produce them. A key table maps a
// key stroke, or a sequence of two (the WordStar prefixes Ctrl+K and Ctrl+Q),
// to a command code; the processor looks the key up in its tables in a
// settable order, so the WordStar map can be put before the default one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace editor {

// Command codes. Codes from ccUserFirst up are handed to the owner's
// user-command hook (256 and 257 are Copy from file and Paste to file).
enum TEditorCommand : uint16_t {
    ccNone = 0,
    ccChar,  // a typed character
    ccLeft,
    ccRight,
    ccUp,
    ccDown,
    ccWordLeft,
    ccWordRight,
    ccHome,
    ccEnd,
    ccPrevPage,
    ccNextPage,
    ccTopOfPage,
    ccBotOfPage,
    ccFirstPage,
    ccLastPage,
    ccExtendLeft,
    ccExtendRight,
    ccExtendUp,
    ccExtendDown,
    ccExtWordLeft,
    ccExtWordRight,
    ccExtendHome,
    ccExtendEnd,
    ccExtendPgUp,
    ccExtendPgDn,
    ccExtFirstPage,
    ccExtLastPage,
    ccBack,
    ccDel,
    ccDelWord,
    ccDelLine,
    ccDelEol,
    ccNewLine,
    ccTab,
    ccIns,
    ccUndo,
    ccRedo,
    ccCut,
    ccCopy,
    ccPaste,
    ccSelectAll,
    ccScrollUp,
    ccScrollDown,
    ccSetMarker0 = 100,   // ccSetMarker0 + n sets bookmark n
    ccGotoMarker0 = 110,  // ccGotoMarker0 + n goes to bookmark n
    ccUserFirst = 256,
};

const char* CommandName(uint16_t command);

// Virtual key codes, as the key tables use them; letters and digits are their
// upper-case characters.
enum TKeyCode : uint16_t {
    vkBack = 0x08,
    vkTab = 0x09,
    vkReturn = 0x0D,
    vkEscape = 0x1B,
    vkPrior = 0x21,
    vkNext = 0x22,
    vkEnd = 0x23,
    vkHome = 0x24,
    vkLeft = 0x25,
    vkUp = 0x26,
    vkRight = 0x27,
    vkDown = 0x28,
    vkInsert = 0x2D,
    vkDelete = 0x2E,
    vkF1 = 0x70,
};

// Shift state bits of a key stroke.
enum TShiftState : uint8_t { ssShift = 1, ssCtrl = 2, ssAlt = 4 };

struct TKeyStroke {
    uint16_t Key = 0;
    uint8_t Shift = 0;
    bool operator==(const TKeyStroke&) const = default;
};

struct TKeyBinding {
    TKeyStroke First;
    TKeyStroke Second;  // Key 0: a one-key binding
    uint16_t Command = ccNone;
};

struct TKeyTable {
    std::string Name;
    std::vector<TKeyBinding> Bindings;
};

const TKeyTable& DefaultKeyTable();   // "DEFAULT"
const TKeyTable& WordStarKeyTable();  // "WORDSTAR"

class TEditorCommandProcessor {
 public:
    struct TResult {
        uint16_t Command = ccNone;
        bool Known = false;  // the key belonged to a binding (also the first of two)
    };

    // Both standard tables, Default first.
    TEditorCommandProcessor();

    // Names of the tables to consult, in order; unknown names are ignored.
    void SetTableOrder(const std::vector<std::string>& names);
    const std::vector<std::string>& TableOrder() const { return order_; }
    void AddTable(TKeyTable table);

    // Looks a key stroke up. The first key of a two-key sequence returns
    // Known with no command and waits for the second; a second key that
    // completes no sequence is swallowed.
    TResult Translate(TKeyStroke key);
    bool Pending() const { return pending_; }
    void Reset() { pending_ = false; }

 private:
    const TKeyTable* Find(const std::string& name) const;

    std::vector<TKeyTable> tables_;
    std::vector<std::string> order_;
    bool pending_ = false;
    TKeyStroke first_;
};

}  // namespace editor
