// Colouring of C source on top of the comment range list: the colour table,
// the keyword test (44 built-in words and the user's tokens.txt), the pass
// that turns one line into coloured column spans, and the short highlight of
// a bracket and its partner. Headless: a window paints the spans
// (syntaxpaint.h) on the screen or on a printer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ide/editor/commentlist.h"
#include "ide/editor/editoroptions.h"

namespace editor {

// A run of columns First..Last (1-based, inclusive) in one colour element;
// Last kToRowEnd runs on to the right edge of the row.
struct TSyntaxSpan {
    int First = 0;
    int Last = 0;
    TColorElement Element = ceFont;
    bool operator==(const TSyntaxSpan&) const = default;
};
constexpr int kToRowEnd = 1 << 28;

// The selection in the control; all zero when printing.
struct TLineSelection {
    int StartLine = 0, StartCol = 0, EndLine = 0, EndCol = 0;
};

struct TSyntaxLine {
    // False: the line is left to the plain drawing (an empty line outside a
    // multi-line selection).
    bool Handled = false;
    std::vector<TSyntaxSpan> Spans;  // in column order, from column 1
    // The pass corrected the comment list (a false range dropped, a missing
    // one added, ranges after a "//" dropped).
    bool ListChanged = false;
};

// The 44 built-in keywords, in upper case.
std::span<const std::string_view> BuiltInKeywords();

// The extra keywords of tokens.txt, one per line, kept until the file's time
// stamp or size changes.
class TTokensFile {
 public:
    // A keyword has at most 10 characters, a line each: a file far larger
    // than any list of them is read as none. It is looked at while lines
    // are painted, where nothing can say so.
    static constexpr uintmax_t kMaxFileBytes = 1u << 20;

    void SetPath(std::filesystem::path path);
    const std::filesystem::path& Path() const { return path_; }
    // Reads the file again when it changed since the last look.
    void Refresh();
    bool Contains(std::string_view upperWord) const;
    int Reads() const { return reads_; }

 private:
    std::filesystem::path path_;
    bool exists_ = false;
    std::filesystem::file_time_type time_{};
    uintmax_t size_ = 0;
    bool looked_ = false;
    std::unordered_set<std::string> words_;  // upper case
    int reads_ = 0;
};

class CSytaxColoring : public CCommentList {
 public:
    static constexpr int kBraceHighlightMs = 400;

    CSytaxColoring();

    // Takes the six (resolved) colour pairs and repaints.
    void SetColors(const TColorTable& table);
    const TColorTable& Colors() const { return colors_; }

    // tokens.txt of the compiler folder unless set otherwise.
    void SetTokensFile(std::filesystem::path path) { tokens_.SetPath(std::move(path)); }
    const TTokensFile& Tokens() const { return tokens_; }
    // The keyword test: a built-in word or a line of tokens.txt, any letter
    // case, at most 10 characters. Looks at tokens.txt afresh.
    bool iskeyword(std::string_view text);

    // The colouring of one line (Text is its text, Line its number for the
    // comment ranges). Corrects the comment list where the line shows it
    // wrong.
    void ColorLine(int line, std::string_view text, const TLineSelection& selection,
                   TSyntaxLine& out);

    // ---- brace highlight
    bool HighlightBrackets = true;
    // Ends a running highlight, then highlights ch at (line, col) and its
    // partner when that lies within the visible lines, for 400 ms.
    void HighlightBraceAt(char ch, int line, int col);
    // Sets the highlight without a timer (a permanent one).
    void SetBraceHighlight(bool active, int firstLine, int firstCol, int partnerLine,
                           int partnerCol);
    // Ends a running highlight and its timer.
    void BraceHighlightOff();
    bool BraceActive() const { return braceActive_; }
    TTextPos BraceFirst() const { return braceFirst_; }
    TTextPos BracePartner() const { return bracePartner_; }
    // The highlight timer, on the platform clock: ends a highlight whose
    // time is up. Returns the milliseconds still to run (0: none runs).
    int64_t BraceTimerTick();
    bool BraceTimerRunning() const { return braceDue_ >= 0; }

    // Re-invalidates what waits to be painted; with immediate paints it now.
    void RefreshPending(bool immediate);

    // Hooks of the window.
    std::function<void()> OnColorsChanged;
    // The timer is to fire in ms milliseconds (0: stop it).
    std::function<void(int64_t ms)> OnBraceTimer;
    std::function<void(bool immediate)> OnRefreshPending;

 private:
    enum class TSpanEnd { Continue, LineDone, Restart };
    bool IsKeywordWord(std::string_view word) const;
    bool PaintLine(int line, std::string_view text, std::vector<TColorElement>& cols,
                   bool& changed);
    TSpanEnd PaintCode(int line, std::string_view text, int from, int to, bool& inString,
                       bool& escape, std::vector<TColorElement>& cols, bool& changed);
    bool DropRangesAfter(int line, int col);

    TColorTable colors_;
    TTokensFile tokens_;
    bool braceActive_ = false;
    TTextPos braceFirst_{0, 0}, bracePartner_{0, 0};
    int64_t braceDue_ = -1;
};

}  // namespace editor
