#include "ide/editor/syntaxcoloring.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>

#include "common/pc_dirs.h"
#include "ide/editor/parematch.h"
#include "platform/clock.h"

namespace editor {

namespace {

// Upper case, since IsKeywordWord compares the upper-cased word with each entry in turn.
constexpr std::array<std::string_view, 44> kKeywords = {
    "ADDRESSMOD", "AUTO",     "BREAK",  "CASE",     "CHAR",    "CONST",    "CONTINUE", "DEFAULT",
    "DO",         "DOUBLE",   "ELSE",   "ENTRY",    "ENUM",    "EXTERN",   "FLOAT",    "FOR",
    "GOTO",       "IF",       "INLINE", "INT",      "INT1",    "INT16",    "INT24",    "INT32",
    "INT40",      "INT8",     "LONG",   "REGISTER", "RETURN",  "SEPARATE", "SHORT",    "SIGNED",
    "SIZEOF",     "STATIC",   "STRUCT", "SWITCH",   "TYPEDEF", "TYPEMOD",  "UNION",    "UNSIGNED",
    "VOID",       "VOLATILE", "WHILE",  "_FIXED"};

// The longest built-in word, "ADDRESSMOD", has 10 letters; longer words are turned away before any
// upper-casing, so a longer line of tokens.txt never matches either.
constexpr size_t kMaxKeyword = 10;

std::string Upper(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values,
    // which it does not accept.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::span<const std::string_view> BuiltInKeywords() { return kKeywords; }

// ---------------------------------------------------------------- tokens.txt

void TTokensFile::SetPath(std::filesystem::path path) {
    // Clearing looked_ makes the next Refresh read the new file even if its time stamp and size
    // equal the old one's.
    path_ = std::move(path);
    looked_ = false;
}

void TTokensFile::Refresh() {
    std::error_code ec;
    // Errors land in ec and are not reported; with an error code, file_size returns uintmax_t(-1),
    // which is above kMaxFileBytes and so leaves the word set empty.
    const bool exists = std::filesystem::is_regular_file(path_, ec);
    std::filesystem::file_time_type time{};
    uintmax_t size = 0;
    if (exists) {
        time = std::filesystem::last_write_time(path_, ec);
        size = std::filesystem::file_size(path_, ec);
    }
    // The first call always reads, since looked_ starts false; after that an unchanged stamp and
    // size, or a file still missing, costs only the stat calls.
    if (looked_ && exists == exists_ && time == time_ && size == size_) return;
    looked_ = true;
    exists_ = exists;
    time_ = time;
    size_ = size;
    // Cleared before the size test, so a file that vanished or grew past the limit takes its words
    // away at once.
    words_.clear();
    if (!exists || size > kMaxFileBytes) return;
    // Counts real reads only, so a caller can see that unchanged files are not read again.
    ++reads_;
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    // Each whole line is one word: only the line break goes, blanks stay.
    while (std::getline(in, line)) {
        // Files with CRLF line ends would otherwise keep a trailing '\r' and never match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        words_.insert(Upper(line));
    }
}

bool TTokensFile::Contains(std::string_view upperWord) const {
    // The caller must already have upper-cased the word; the empty test skips building a string
    // when no file gave words.
    return !words_.empty() && words_.count(std::string(upperWord)) > 0;
}

// ---------------------------------------------------------------- colours and keywords

CSytaxColoring::CSytaxColoring() : colors_(ResolveColorTable(DefaultColorScheme())) {
    tokens_.SetPath(std::filesystem::path(pc_dirs::CompilerDir()) / "tokens.txt");
}

void CSytaxColoring::SetColors(const TColorTable& table) {
    colors_ = table;
    if (OnColorsChanged) OnColorsChanged();
    Invalidate();
}

// Does not refresh tokens.txt; iskeyword and ColorLine do that before calling it.
bool CSytaxColoring::IsKeywordWord(std::string_view word) const {
    if (word.size() > kMaxKeyword) return false;
    const std::string upper = Upper(word);
    for (std::string_view k : kKeywords)
        if (k == upper) return true;
    return tokens_.Contains(upper);
}

bool CSytaxColoring::iskeyword(std::string_view text) {
    // The length test comes before Refresh, so an over-long text costs no look at the file.
    if (text.size() > kMaxKeyword) return false;
    tokens_.Refresh();
    return IsKeywordWord(text);
}

// ---------------------------------------------------------------- line pass

void CSytaxColoring::ColorLine(int line, std::string_view text, const TLineSelection& sel,
                               TSyntaxLine& out) {
    // The output is reused from row to row, so every field is reset first.
    out.Spans.clear();
    out.ListChanged = false;
    out.Handled = false;
    const int len = static_cast<int>(text.size());
    // StartLine 0 means no selection (printing), so both tests need it above zero; oneLine also
    // needs a non-empty column range.
    const bool multiLine = sel.StartLine > 0 && sel.StartLine < sel.EndLine;
    const bool oneLine = sel.StartLine > 0 && sel.StartLine == line && sel.EndLine == line &&
                         sel.StartCol != sel.EndCol;
    if (len == 0) {
        // Only lines before EndLine get the bar, so an empty line inside a selection shows its
        // line break as selected, while the last line's empty text shows nothing.
        if (multiLine && sel.StartLine <= line && line < sel.EndLine) {
            out.Handled = true;
            out.Spans.push_back({1, kToRowEnd, ceSelection});
        }
        return;
    }
    out.Handled = true;
    // tokens.txt is looked at once per line: an edit of it shows at the
    // next repaint.
    tokens_.Refresh();
    // One entry per byte of text: column c, counted from 1, is cols[c - 1].
    std::vector<TColorElement> cols(len, ceFont);
    // A comment the list lacked restarts the line once it is listed; each
    // restart lists a new range, so a line has at most len / 2 of them.
    for (int attempt = 0; attempt <= len / 2 + 1; ++attempt) {
        std::fill(cols.begin(), cols.end(), ceFont);
        bool changed = false;
        const bool restart = PaintLine(line, text, cols, changed);
        out.ListChanged |= changed;
        if (!restart) break;
    }
    // A one-line selection hides the brace colour; positions outside this line's text are skipped.
    if (braceActive_ && !oneLine) {
        for (const TTextPos& b : {braceFirst_, bracePartner_})
            if (b.Line == line && b.Col >= 1 && b.Col <= len) cols[b.Col - 1] = ceBraceMatching;
    }
    // The selection covers what was drawn before it.
    int selFrom = 0, selTo = -1;  // columns; selTo kToRowEnd to the edge
    if (multiLine && line >= sel.StartLine && line <= sel.EndLine) {
        selFrom = line == sel.StartLine ? sel.StartCol : 1;
        selTo = line == sel.EndLine ? sel.EndCol - 1 : kToRowEnd;
    } else if (oneLine) {
        // A selection made right to left has StartCol above EndCol; example StartCol 7, EndCol 3
        // gives columns 3..6.
        selFrom = std::min(sel.StartCol, sel.EndCol);
        selTo = std::max(sel.StartCol, sel.EndCol) - 1;
    }
    for (int c = std::max(selFrom, 1); c <= std::min(selTo, len); ++c) cols[c - 1] = ceSelection;
    // Merges equal neighbours into one span: the colours F F K K give {1,2,F} and {3,4,K}.
    for (int c = 1; c <= len;) {
        int e = c;
        while (e < len && cols[e] == cols[c - 1]) ++e;
        out.Spans.push_back({c, e, cols[c - 1]});
        c = e + 1;
    }
    // A selection reaching past the text (to the row end, or a one-line one past its last
    // character) gets a further span that starts at len + 1 or at selFrom if that is later.
    if (selTo > len && selFrom <= selTo)
        out.Spans.push_back({std::max(selFrom, len + 1), selTo, ceSelection});
}

// Returns true only when PaintCode asks for a restart; inString and escape carry across the
// ranges, so a string that runs up to a range is still known there.
bool CSytaxColoring::PaintLine(int line, std::string_view text, std::vector<TColorElement>& cols,
                               bool& changed) {
    const int len = static_cast<int>(text.size());
    int cur = 1;
    bool inString = false, escape = false;
    if (FindLine(line)) {
        TColumnSpan span;
        TCommentRange* node = nullptr;
        while (NextRangeOnLine(span, node)) {
            // The code before the range, clamped to the text, is painted first; it may end the
            // line or ask for a restart.
            if (span.First > cur) {
                const TSpanEnd end = PaintCode(line, text, cur, std::min(span.First - 1, len),
                                               inString, escape, cols, changed);
                if (end == TSpanEnd::Restart) return true;
                if (end == TSpanEnd::LineDone) return false;
                cur = span.First;
            }
            if (inString) {
                // The "/*" lies in a string literal: no comment at all.
                RemoveRange(node);
                changed = true;
                break;
            }
            // A range may end beyond this line's text, so its colour is clamped to len and cur
            // moves past its last column.
            const int last = std::min(span.Last, len);
            for (int c = std::max(cur, span.First); c <= last; ++c) cols[c - 1] = ceComments;
            cur = std::max(cur, span.Last + 1);
            if (cur > len) return false;
        }
    }
    // What lies after the last range, or the whole line when the list holds none for it, is
    // painted as code.
    if (cur <= len)
        return PaintCode(line, text, cur, len, inString, escape, cols, changed) ==
               TSpanEnd::Restart;
    return false;
}

CSytaxColoring::TSpanEnd CSytaxColoring::PaintCode(int line, std::string_view text, int from,
                                                   int to, bool& inString, bool& escape,
                                                   std::vector<TColorElement>& cols,
                                                   bool& changed) {
    const int len = static_cast<int>(text.size());
    int wordStart = from;
    // A word inside a string keeps the text colour; '#' colours the whole word as a preprocessor
    // word, and one-letter words are never keywords.
    auto flush = [&](int first, int last) {
        if (inString || first > last) return;
        const std::string_view word = text.substr(first - 1, last - first + 1);
        TColorElement e = ceFont;
        if (word[0] == '#')
            e = cePreprocessors;
        else if (word.size() >= 2 && IsKeywordWord(word))
            e = ceKeywords;
        if (e != ceFont) std::fill(cols.begin() + (first - 1), cols.begin() + last, e);
    };
    for (int c = from; c <= to; ++c) {
        const char ch = text[c - 1];
        const char next = c < len ? text[c] : '\0';
        if (!inString && ch == '/' && next == '*') {
            flush(wordStart, c - 1);
            bool inserted = false;
            AddRangeAt(c, line, &inserted);
            if (inserted) {
                changed = true;
                return TSpanEnd::Restart;
            }
            // The list would not take it: show the comment as far as this
            // line shows it, and leave the list (and the repaints) alone.
            const size_t close = text.find("*/", c + 1);
            const int end = close == std::string_view::npos ? len : static_cast<int>(close) + 2;
            std::fill(cols.begin() + (c - 1), cols.begin() + end, ceComments);
            if (end >= len) return TSpanEnd::LineDone;
            c = end;
            wordStart = end + 1;
            continue;
        }
        if (!inString && ch == '/' && next == '/') {
            flush(wordStart, c - 1);
            std::fill(cols.begin() + (c - 1), cols.end(), ceComments);
            changed |= DropRangesAfter(line, c);
            return TSpanEnd::LineDone;
        }
        // A quote toggles the string state unless a backslash escapes it; the quote itself keeps
        // the text colour.
        if (ch == '"' && !escape) {
            flush(wordStart, c - 1);
            inString = !inString;
            wordStart = c + 1;
            continue;
        }
        // A backslash escapes the next character unless it is escaped itself,
        // as the comment scan has it.
        escape = ch == '\\' && !escape;
        // A delimiter ends the word before it; at the end of the span, to, the last word is
        // flushed with its final character.
        if (IsWordDelimiter(ch)) {
            flush(wordStart, c - 1);
            wordStart = c + 1;
        } else if (c == to) {
            flush(wordStart, c);
        }
    }
    return TSpanEnd::Continue;
}

bool CSytaxColoring::DropRangesAfter(int line, int col) {
    std::vector<TCommentRange*> after;
    if (FindLine(line)) {
        TColumnSpan span;
        TCommentRange* node = nullptr;
        while (NextRangeOnLine(span, node))
            if (node->StartLine == line && node->StartCol > col) after.push_back(node);
    }
    // Last first: a rescan only touches its range and those after it.
    for (auto it = after.rbegin(); it != after.rend(); ++it) {
        TCommentRange* n = *it;
        // A range that runs on to later lines is handed to RescanFrom; one that ends on this line
        // is removed.
        if (n->EndLine > line)
            RescanFrom(n, true);
        else
            RemoveRange(n);
    }
    return !after.empty();
}

// ---------------------------------------------------------------- brace highlight

void CSytaxColoring::BraceHighlightOff() {
    // A due time of -1 marks the timer stopped, and the hook with 0 stops the window's timer even
    // when no highlight was shown.
    braceDue_ = -1;
    if (OnBraceTimer) OnBraceTimer(0);
    if (!braceActive_) return;
    braceActive_ = false;
    InvalidateLine(braceFirst_.Line);
    InvalidateLine(bracePartner_.Line);
}

void CSytaxColoring::HighlightBraceAt(char ch, int line, int col) {
    BraceHighlightOff();
    const int lastVisible = std::min(TopLine() + VisibleRows() - 1, LineCount());
    CPareMatch match(*this);
    match.Start(ch, line, lastVisible, TopLine(), col);
    // With no partner found, the highlight stays off after the call above.
    if (!match.Search()) return;
    int pCol = 0, pLine = 0;
    match.Result(pCol, pLine);
    braceActive_ = true;
    braceFirst_ = {line, col};
    bracePartner_ = {pLine, pCol};
    InvalidateLine(line);
    InvalidateLine(pLine);
    braceDue_ = platform::Clock().NowMs() + kBraceHighlightMs;
    if (OnBraceTimer) OnBraceTimer(kBraceHighlightMs);
}

void CSytaxColoring::SetBraceHighlight(bool active, int firstLine, int firstCol, int partnerLine,
                                       int partnerCol) {
    // Turning the timed highlight off first leaves braceDue_ at -1, so this highlight stays until
    // the next BraceHighlightOff; both lines are repainted even when active is false.
    BraceHighlightOff();
    braceActive_ = active;
    braceFirst_ = {firstLine, firstCol};
    bracePartner_ = {partnerLine, partnerCol};
    InvalidateLine(firstLine);
    InvalidateLine(partnerLine);
}

int64_t CSytaxColoring::BraceTimerTick() {
    if (braceDue_ < 0) return 0;
    // Example: due at 1000 and now 850 returns 150 for the window to wait; at 1000 or later the
    // highlight ends and 0 comes back.
    const int64_t left = braceDue_ - platform::Clock().NowMs();
    if (left > 0) return left;
    BraceHighlightOff();
    return 0;
}

void CSytaxColoring::RefreshPending(bool immediate) {
    if (OnRefreshPending) OnRefreshPending(immediate);
}

}  // namespace editor
