/*
 * Builds the two built-in key tables and turns key strokes into editor commands through the tables
 * named in the processor's order. Translate walks that order, finds each table by name with
 * platform::SameText, and returns the first binding whose first stroke matches. A two-key binding
 * makes the processor remember the first stroke and wait, so the next stroke is matched only
 * against two-key bindings. Tables can be replaced or added by name, and setting a new order drops
 * any half-typed sequence.
 */
#include "ide/editor/editorcmd.h"

#include <algorithm>
#include <cctype>

#include "platform/inifile.h"

namespace editor {

namespace {

constexpr uint8_t S = ssShift;
constexpr uint8_t C = ssCtrl;

// A single-stroke binding; its empty second stroke (key 0) is what Translate checks to return at
// once instead of waiting.
TKeyBinding K(uint16_t key, uint8_t shift, uint16_t command) { return {{key, shift}, {}, command}; }
// The second stroke always carries no shift bits, and Translate ignores Ctrl on it, so Ctrl+Q then
// S and Ctrl+Q then Ctrl+S both give ccHome.
TKeyBinding K2(uint16_t key, uint8_t shift, uint16_t key2, uint16_t command) {
    return {{key, shift}, {key2, 0}, command};
}

TKeyTable MakeDefault() {
    TKeyTable t{"DEFAULT", {}};
    auto& b = t.Bindings;
    b = {
        K(vkLeft, 0, ccLeft),
        K(vkRight, 0, ccRight),
        K(vkUp, 0, ccUp),
        K(vkDown, 0, ccDown),
        K(vkLeft, C, ccWordLeft),
        K(vkRight, C, ccWordRight),
        K(vkHome, 0, ccHome),
        K(vkEnd, 0, ccEnd),
        K(vkPrior, 0, ccPrevPage),
        K(vkNext, 0, ccNextPage),
        K(vkPrior, C, ccTopOfPage),
        K(vkNext, C, ccBotOfPage),
        K(vkHome, C, ccFirstPage),
        K(vkEnd, C, ccLastPage),
        K(vkLeft, S, ccExtendLeft),
        K(vkRight, S, ccExtendRight),
        K(vkUp, S, ccExtendUp),
        K(vkDown, S, ccExtendDown),
        K(vkLeft, S | C, ccExtWordLeft),
        K(vkRight, S | C, ccExtWordRight),
        K(vkHome, S, ccExtendHome),
        K(vkEnd, S, ccExtendEnd),
        K(vkPrior, S, ccExtendPgUp),
        K(vkNext, S, ccExtendPgDn),
        K(vkHome, S | C, ccExtFirstPage),
        K(vkEnd, S | C, ccExtLastPage),
        K(vkBack, 0, ccBack),
        K(vkBack, S, ccBack),
        K(vkDelete, 0, ccDel),
        K(vkBack, C, ccDelWord),
        K(vkReturn, 0, ccNewLine),
        K(vkReturn, S, ccNewLine),
        K(vkTab, 0, ccTab),
        K(vkTab, S, ccTab),
        K(vkInsert, 0, ccIns),
        K('Z', C, ccUndo),
        K(vkBack, ssAlt, ccUndo),
        K('Z', S | C, ccRedo),
        K(vkDelete, S, ccCut),
        K('X', C, ccCut),
        K(vkInsert, C, ccCopy),
        K('C', C, ccCopy),
        K(vkInsert, S, ccPaste),
        K('V', C, ccPaste),
        K('A', C, ccSelectAll),
        K(vkUp, C, ccScrollUp),
        K(vkDown, C, ccScrollDown),
    };
    // Command numbers run in order from ccSetMarker0 and ccGotoMarker0, so Shift+Ctrl+3 gives
    // ccSetMarker0 + 3 and Ctrl+3 gives ccGotoMarker0 + 3.
    for (uint16_t n = 0; n < 10; ++n) {
        b.push_back(K('0' + n, S | C, ccSetMarker0 + n));
        b.push_back(K('0' + n, C, ccGotoMarker0 + n));
    }
    return t;
}

TKeyTable MakeWordStar() {
    TKeyTable t{"WORDSTAR", {}};
    auto& b = t.Bindings;
    b = {
        K('S', C, ccLeft),
        K('D', C, ccRight),
        K('E', C, ccUp),
        K('X', C, ccDown),
        K('A', C, ccWordLeft),
        K('F', C, ccWordRight),
        K('R', C, ccPrevPage),
        K('C', C, ccNextPage),
        K('W', C, ccScrollUp),
        K('Z', C, ccScrollDown),
        K('G', C, ccDel),
        K('H', C, ccBack),
        K('T', C, ccDelWord),
        K('Y', C, ccDelLine),
        K('V', C, ccIns),
        K('I', C, ccTab),
        K('M', C, ccNewLine),
        K('U', C, ccUndo),
        K2('Q', C, 'S', ccHome),
        K2('Q', C, 'D', ccEnd),
        K2('Q', C, 'E', ccTopOfPage),
        K2('Q', C, 'X', ccBotOfPage),
        K2('Q', C, 'R', ccFirstPage),
        K2('Q', C, 'C', ccLastPage),
        K2('Q', C, 'Y', ccDelEol),
        K2('K', C, 'R', ccUserFirst),      // Copy from file
        K2('K', C, 'W', ccUserFirst + 1),  // Paste to file
    };
    // In the WordStar table, Ctrl+K then a digit sets that bookmark and Ctrl+Q then a digit goes
    // to it.
    for (uint16_t n = 0; n < 10; ++n) {
        b.push_back(K2('K', C, '0' + n, ccSetMarker0 + n));
        b.push_back(K2('Q', C, '0' + n, ccGotoMarker0 + n));
    }
    return t;
}

}  // namespace

// Built once on the first call; each processor keeps its own copy in its table list.
const TKeyTable& DefaultKeyTable() {
    static const TKeyTable table = MakeDefault();
    return table;
}

const TKeyTable& WordStarKeyTable() {
    static const TKeyTable table = MakeWordStar();
    return table;
}

// A command below the array's size takes its name by index; the marker ranges span ten commands
// each, so ccGotoMarker0 + 4 gives "GotoMarker".
const char* CommandName(uint16_t command) {
    static const char* const names[] = {
        "None",       "Char",       "Left",         "Right",        "Up",         "Down",
        "WordLeft",   "WordRight",  "Home",         "End",          "PrevPage",   "NextPage",
        "TopOfPage",  "BotOfPage",  "FirstPage",    "LastPage",     "ExtendLeft", "ExtendRight",
        "ExtendUp",   "ExtendDown", "ExtWordLeft",  "ExtWordRight", "ExtendHome", "ExtendEnd",
        "ExtendPgUp", "ExtendPgDn", "ExtFirstPage", "ExtLastPage",  "Back",       "Del",
        "DelWord",    "DelLine",    "DelEol",       "NewLine",      "Tab",        "Ins",
        "Undo",       "Redo",       "Cut",          "Copy",         "Paste",      "SelectAll",
        "ScrollUp",   "ScrollDown"};
    if (command < std::size(names)) return names[command];
    if (command >= ccSetMarker0 && command < ccSetMarker0 + 10) return "SetMarker";
    if (command >= ccGotoMarker0 && command < ccGotoMarker0 + 10) return "GotoMarker";
    if (command >= ccUserFirst) return "User";
    return "Unknown";
}

// DEFAULT is searched before WORDSTAR, so a stroke bound in both resolves to DEFAULT: Ctrl+X is
// ccCut, not ccDown. Ctrl+Q and Ctrl+K are not in DEFAULT, so they still start WordStar sequences.
TEditorCommandProcessor::TEditorCommandProcessor() {
    tables_.push_back(DefaultKeyTable());
    tables_.push_back(WordStarKeyTable());
    order_ = {"DEFAULT", "WORDSTAR"};
}

// Names with no table are skipped by Translate; clearing pending_ keeps a sequence begun under the
// old order from finishing under the new one.
void TEditorCommandProcessor::SetTableOrder(const std::vector<std::string>& names) {
    order_ = names;
    pending_ = false;
}

// A matching name replaces that table in place; otherwise it is appended. Either way it only takes
// part once its name is in the order.
void TEditorCommandProcessor::AddTable(TKeyTable table) {
    for (auto& t : tables_) {
        if (platform::SameText(t.Name, table.Name)) {
            t = std::move(table);
            return;
        }
    }
    tables_.push_back(std::move(table));
}

const TKeyTable* TEditorCommandProcessor::Find(const std::string& name) const {
    for (const auto& t : tables_)
        if (platform::SameText(t.Name, name)) return &t;
    return nullptr;
}

// Returns the command and whether the stroke was used. A used stroke with ccNone is either the
// first key of a sequence or a second key that matched nothing, which ends the sequence.
TEditorCommandProcessor::TResult TEditorCommandProcessor::Translate(TKeyStroke key) {
    if (pending_) {
        pending_ = false;
        // The second key of a WordStar sequence counts with or without Ctrl.
        const uint16_t second = static_cast<uint16_t>(std::toupper(key.Key));
        for (const auto& name : order_) {
            const TKeyTable* t = Find(name);
            if (!t) continue;
            // Only two-key bindings whose first stroke is the remembered one count; shift bits
            // other than Ctrl must equal the binding's, which is zero in the built-in tables.
            for (const auto& b : t->Bindings)
                if (b.Second.Key != 0 && b.First == first_ && b.Second.Key == second &&
                    (key.Shift & ~ssCtrl) == b.Second.Shift)
                    return {b.Command, true};
        }
        return {ccNone, true};
    }
    for (const auto& name : order_) {
        const TKeyTable* t = Find(name);
        if (!t) continue;
        for (const auto& b : t->Bindings) {
            // The first match in the order wins, so a two-key binding's first stroke starts a
            // sequence even when a later table binds that stroke alone.
            if (!(b.First == key)) continue;
            if (b.Second.Key == 0) return {b.Command, true};
            pending_ = true;
            first_ = key;
            return {ccNone, true};
        }
    }
    // The false tells the caller that no table holds this stroke.
    return {ccNone, false};
}

}  // namespace editor
