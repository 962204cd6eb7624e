/*
 * Tracks where block comments lie in the editor's text. It keeps them as a doubly linked list of
 * ranges, ordered by start, between the empty nodes head_ and tail_. Rescan rebuilds the whole
 * list. UpdateComments repairs it after one edit: ClassifyEdit places the old caret against the
 * ranges, then positions are shifted, and either RescanFrom rebuilds locally from one range or
 * AddRangeAt adds a new one, with RemoveInside dropping ranges that a new range swallows. Painting
 * calls FindLine and then NextRangeOnLine, which share a cached line and node. Positions are
 * 1-based; a range ends at the column of its closing "/", or two past the line length when it is
 * unclosed.
 */
#include "ide/editor/commentlist.h"

#include <algorithm>

namespace editor {

namespace {

// 1-based column of `what` in line from col on, 0 when absent.
int PlainFind(const std::string& line, int col, const char* what) {
    // Columns below 1 search from the start of the line.
    if (col < 1) col = 1;
    // A start past the end finds nothing: for "ab", column 3 returns 0 without calling find.
    if (col > static_cast<int>(line.size())) return 0;
    const size_t pos = line.find(what, col - 1);
    return pos == std::string::npos ? 0 : static_cast<int>(pos) + 1;
}

}  // namespace

// Head and tail are never removed, so every real range has both a Prev and a Next.
CCommentList::CCommentList() : head_(std::make_unique<TCommentRange>()) {
    head_->next_ = std::make_unique<TCommentRange>();
    tail_ = head_->next_.get();
    tail_->Prev = head_.get();
    cachedNode_ = head_.get();
    // "#include" is one word for double-click selection and word moves.
    std::string delims = WordDelimiters();
    std::erase(delims, '#');
    SetWordDelimiters(delims);
}

CCommentList::~CCommentList() { Clear(); }

void CCommentList::ResetCache() {
    cachedLine_ = 0;
    cachedNode_ = head_.get();
}

void CCommentList::Clear() {
    // Unlinked one by one: a recursive free of a long chain could exhaust the stack.
    while (head_->Next() != tail_) {
        std::unique_ptr<TCommentRange> first = std::move(head_->next_);
        head_->next_ = std::move(first->next_);
        // Each pass moves the first real range out and relinks its successor to head; the range is
        // freed when first goes out of scope.
        head_->next_->Prev = head_.get();
    }
    // The cached node may point at a freed range; resetting it to head keeps it valid.
    ResetCache();
}

// Links a new range directly after pos and leaves its end for the caller to set. The caller keeps
// the start order, and pos must not be tail_, whose next is empty.
TCommentRange* CCommentList::InsertAfter(TCommentRange* pos, int startLine, int startCol) {
    auto node = std::make_unique<TCommentRange>();
    node->StartLine = startLine;
    node->StartCol = startCol;
    node->next_ = std::move(pos->next_);
    node->next_->Prev = node.get();
    node->Prev = pos;
    pos->next_ = std::move(node);
    return pos->Next();
}

int CCommentList::FindCommentOpen(const std::string& line, int col) {
    bool inString = false, escape = false, slash = false;
    // Columns below 1 scan from the start of the line.
    for (int i = std::max(col, 1) - 1; i < static_cast<int>(line.size()); ++i) {
        const char ch = line[i];
        if (ch == '"' && !escape) {
            inString = !inString;
            continue;
        }
        if (ch == '\\') {
            // A backslash escapes the next character only when it is not
            // itself escaped, so "\\" closes its literal.
            escape = !escape;
            slash = false;
            continue;
        }
        if (!inString && ch == '/') {
            if (slash) return 0;  // the rest of the line is a line comment
            slash = true;
            // A "/" ends any pending escape.
            escape = false;
            continue;
        }
        if (!inString && ch == '*' && slash) return i;  // column of the "/"
        // Any other character ends a pending escape or a lone "/".
        escape = false;
        slash = false;
    }
    return 0;
}

// Openers are found with FindCommentOpen, so openers in strings or after "//" are skipped; closers
// are found by a plain search.
void CCommentList::Rescan() {
    Clear();
    bool inComment = false;
    int startLine = 0, startCol = 0;
    const int count = LineCount();
    for (int line = 1; line <= count; ++line) {
        const std::string& s = Line(line);
        int col = 1;
        while (true) {
            if (!inComment) {
                const int c = FindCommentOpen(s, col);
                if (c == 0) break;
                startLine = line;
                startCol = c;
                inComment = true;
                col = c + 2;
            } else {
                const int c = PlainFind(s, col, "*/");
                if (c == 0) break;
                // Ranges are appended in text order, so the list stays sorted by start.
                TCommentRange* r = InsertAfter(tail_->Prev, startLine, startCol);
                r->EndLine = line;
                r->EndCol = c + 1;
                inComment = false;
                col = c + 2;
            }
        }
    }
    if (inComment) {
        TCommentRange* r = InsertAfter(tail_->Prev, startLine, startCol);
        r->EndLine = count;
        // An unclosed comment runs to the end of the text.
        r->EndCol = LineLength(count) + 2;
    }
    Invalidate();
}

// Finds the range that covers line and caches it. On a miss, the cache holds the last range before
// the line, so NextRangeOnLine then finds nothing.
bool CCommentList::FindLine(int line) {
    TCommentRange* n = head_->Next();
    // The cache is used only when moving down the text; a smaller line, an empty cache or a cache
    // on head all start from the first range.
    if (cachedLine_ > 0 && line >= cachedLine_ && cachedNode_ != head_.get()) {
        // Painting goes down the lines: start at the cached range, stepping
        // back over ranges that still reach the line.
        n = cachedNode_;
        while (n->Prev != head_.get() && n->Prev->EndLine >= line) n = n->Prev;
    }
    // Tracks the last range passed, to cache on a miss.
    TCommentRange* before = n->Prev;
    for (; n != tail_; n = n->Next()) {
        // Ranges are sorted by start, so once one starts below the line, no later range can cover
        // it.
        if (n->StartLine > line) break;
        // Stops at the first covering range; others on the same line are reached through
        // NextRangeOnLine.
        if (n->EndLine >= line) {
            cachedLine_ = line;
            cachedNode_ = n;
            return true;
        }
        before = n;
    }
    cachedLine_ = line;
    cachedNode_ = before;
    return false;
}

bool CCommentList::NextRangeOnLine(TColumnSpan& span, TCommentRange*& node) {
    // A null node asks for the range FindLine cached; otherwise the call steps to the next range.
    // FindLine must have run for the same line first.
    TCommentRange* n = node ? node->Next() : cachedNode_;
    if (n == tail_ || n == head_.get() || n->StartLine > cachedLine_ || n->EndLine < cachedLine_) {
        node = nullptr;
        return false;
    }
    span.First = n->StartLine == cachedLine_ ? n->StartCol : 1;
    span.Last = n->EndLine == cachedLine_ ? n->EndCol : LineLength(cachedLine_);
    node = n;
    return true;
}

void CCommentList::RemoveRange(TCommentRange* node) {
    if (!node || node == tail_ || node == head_.get()) return;
    // The lines the range covered are repainted before it is unlinked.
    InvalidateLines(node->StartLine, node->EndLine);
    TCommentRange* prev = node->Prev;
    // The cache must not point at the freed node, so it falls back to the previous range, or is
    // reset when there is none.
    if (cachedNode_ == node) {
        if (prev == head_.get()) {
            ResetCache();
        } else {
            cachedNode_ = prev;
            cachedLine_ = prev->StartLine;
        }
    }
    // owned frees the node at the end of scope, after prev has been relinked.
    std::unique_ptr<TCommentRange> owned = std::move(prev->next_);
    prev->next_ = std::move(owned->next_);
    prev->next_->Prev = prev;
}

void CCommentList::RemoveInside(TCommentRange* range) {
    TCommentRange* n = range->Next();
    // A removed range that ran on past the new one hid its text: a "/*" in
    // that part starts a comment of its own now.
    TTextPos hiddenEnd{0, 0};
    const TTextPos rangeEnd{range->EndLine, range->EndCol};
    while (n != tail_) {
        if (n->StartLine > range->EndLine) break;
        // The range starts on an earlier line, or on the end line at or before the closing column.
        if (n->StartLine < range->EndLine || n->StartCol <= range->EndCol) {
            if (n->StartLine == range->EndLine && n->StartCol == range->EndCol) {
                // "*/*": the "/" closes this comment, so the next one starts
                // no earlier than the "*".
                n->StartCol += 1;
                RescanFrom(n, false);
                break;
            }
            TCommentRange* next = n->Next();
            const TTextPos end{n->EndLine, n->EndCol};
            // Keeps the furthest end among removed ranges that reached past the new end.
            if (end > rangeEnd && end > hiddenEnd) hiddenEnd = end;
            RemoveRange(n);
            n = next;
            continue;
        }
        break;
    }
    if (hiddenEnd.Line == 0) return;
    for (int line = rangeEnd.Line, col = rangeEnd.Col + 1;
         line <= std::min(hiddenEnd.Line, LineCount()); ++line, col = 1) {
        const int c = PlainFind(Line(line), col, "/*");
        if (c != 0) {
            if (TTextPos{line, c} <= hiddenEnd) AddRangeAt(c, line);
            return;
        }
    }
}

// Removes node and rebuilds ranges with plain searches, starting from its start or from the next
// line. The scan continues past the old end while a comment is open, and stops at the first line
// start past the old end with no comment open. node comes back as the first rebuilt range, or as
// the range before it when none was found.
void CCommentList::RescanFrom(TCommentRange*& node, bool fromNextLine) {
    if (!node || node == tail_ || node == head_.get()) return;
    const int oldEnd = node->EndLine;
    TCommentRange* insertPoint = node->Prev;
    // With fromNextLine, the search starts at column 1 of the following line.
    int line = node->StartLine + (fromNextLine ? 1 : 0);
    int col = fromNextLine ? 1 : node->StartCol;
    RemoveRange(node);
    // The list changes around the removed spot, so the cache is reset rather than left on a
    // neighbour.
    ResetCache();
    node = nullptr;
    TCommentRange* building = nullptr;
    bool inComment = false;
    const int count = LineCount();
    // The line that ends an open comment if the scan runs off the text; it is clamped for a start
    // past the last line.
    int lastRead = std::min(line, count);
    // The end is checked only between lines: a comment closed on a later
    // line may be followed by another "/*" on that same line.
    bool atLineStart = true;
    while (line <= count) {
        if (atLineStart && !inComment && line > oldEnd) break;
        atLineStart = false;
        lastRead = line;
        const std::string& s = Line(line);
        if (!inComment) {
            const int c = PlainFind(s, col, "/*");
            if (c != 0) {
                building = InsertAfter(insertPoint, line, c);
                insertPoint = building;
                if (!node) node = building;
                inComment = true;
                col = c + 2;
                continue;
            }
        } else {
            const int c = PlainFind(s, col, "*/");
            if (c != 0) {
                building->EndLine = line;
                building->EndCol = c + 1;
                InvalidateLines(building->StartLine, line);
                inComment = false;
                col = c + 2;
                continue;
            }
        }
        // Nothing more on this line, so the scan moves to the next one.
        ++line;
        col = 1;
        atLineStart = true;
    }
    if (inComment) {
        building->EndLine = lastRead;
        // An unclosed comment ends two past the last line read, as in Rescan.
        building->EndCol = LineLength(lastRead) + 2;
        InvalidateLines(building->StartLine, lastRead);
    }
    if (building) {
        // Only the last rebuilt range can run over ranges that follow, so only it is checked.
        RemoveInside(building);
    } else {
        node = insertPoint;
    }
}

bool CCommentList::AddRangeAt(int col, int line, bool* inserted) {
    if (inserted) *inserted = false;
    if (line < 1 || line > LineCount()) return false;
    const int start = PlainFind(Line(line), col, "/*");
    if (start == 0) return false;
    int endLine = LineCount(), endCol = LineLength(endLine) + 2;
    int c = PlainFind(Line(line), start + 2, "*/");
    if (c != 0) {
        endLine = line;
        endCol = c + 1;
    } else {
        for (int l = line + 1; l <= LineCount(); ++l) {
            c = PlainFind(Line(l), 1, "*/");
            if (c != 0) {
                endLine = l;
                endCol = c + 1;
                break;
            }
        }
    }
    TCommentRange* prev = tail_->Prev;
    // Walks back from the tail to the last range that starts before the new opener.
    while (prev != head_.get() &&
           (prev->StartLine > line || (prev->StartLine == line && prev->StartCol >= start)))
        prev = prev->Prev;
    TCommentRange* next = prev->Next();
    // A range with the same start is already known.
    if (next != tail_ && next->StartLine == line && next->StartCol == start) return true;
    // A "/*" inside an earlier comment starts nothing.
    if (prev != head_.get() &&
        (prev->EndLine > line || (prev->EndLine == line && prev->EndCol >= start)))
        return true;
    TCommentRange* r = InsertAfter(prev, line, start);
    r->EndLine = endLine;
    r->EndCol = endCol;
    if (inserted) *inserted = true;
    ResetCache();
    InvalidateLines(line, endLine);
    // The new range may swallow ranges that follow it.
    RemoveInside(r);
    return true;
}

void CCommentList::ShiftLines(TCommentRange* node, int delta) {
    if (!node || node == tail_ || node == head_.get() || delta == 0) return;
    InvalidateLines(std::max(1, std::min(node->StartLine, node->StartLine + delta)), -1);
    for (TCommentRange* n = node; n != tail_; n = n->Next()) {
        n->StartLine += delta;
        n->EndLine += delta;
    }
    ResetCache();
}

// Shifts columns on line after an edit within it. node's start moves only under cfAfter. Its end
// moves whenever it lies on line, and so do the later ranges that start on that line. Returns
// whether anything moved.
bool CCommentList::ShiftColumns(int line, unsigned flags, int delta, TCommentRange* node) {
    if (!node || node == tail_ || node == head_.get() || delta == 0) return false;
    bool moved = false;
    if (node->StartLine == line && (flags & cfAfter)) {
        node->StartCol += delta;
        moved = true;
    }
    if (node->EndLine == line) {
        node->EndCol += delta;
        moved = true;
        for (TCommentRange* n = node->Next(); n != tail_ && n->StartLine == line; n = n->Next()) {
            n->StartCol += delta;
            if (n->EndLine == line) n->EndCol += delta;
        }
    }
    if (moved) InvalidateLine(line);
    return moved;
}

void CCommentList::ShiftLineColumns(int firstLine, const std::vector<int>& deltas) {
    const int lastLine = firstLine + static_cast<int>(deltas.size()) - 1;
    auto delta = [&](int line) {
        return line >= firstLine && line <= lastLine ? deltas[line - firstLine] : 0;
    };
    // Since the list is sorted, the walk stops at the first range starting past the last line;
    // ranges ending before the first line are skipped one by one.
    for (TCommentRange* n = head_->Next(); n != tail_ && n->StartLine <= lastLine; n = n->Next()) {
        if (n->EndLine < firstLine) continue;
        if (const int d = delta(n->StartLine); d != 0) {
            n->StartCol = std::max(1, n->StartCol + d);
            InvalidateLine(n->StartLine);
        }
        if (const int d = delta(n->EndLine); d != 0) {
            n->EndCol = std::max(1, n->EndCol + d);
            InvalidateLine(n->EndLine);
        }
    }
}

unsigned CCommentList::ClassifyEdit(TTextPos caretBefore, int colAfter, TCommentRange*& node) {
    const int l = caretBefore.Line, c = caretBefore.Col;
    unsigned remembered = 0;
    for (TCommentRange* n = head_->Next(); n != tail_; n = n->Next()) {
        // The caret line is above this range, so the range lies after the caret.
        if (l < n->StartLine) {
            node = n;
            return cfAfter | remembered;
        }
        unsigned f = 0;
        if (n->StartLine < l && l < n->EndLine) f = cfInside;
        if (l == n->EndLine) {
            f |= cfEndLine;
            // Landing on the closing column after the edit counts as touching the closer.
            if (colAfter == n->EndCol) {
                f |= cfInside | cfBorder;
            } else if (c <= n->EndCol) {
                f |= cfInside;
                if (c >= n->EndCol - 1) f |= cfBorder;
            } else {
                if (c == n->EndCol + 1) remembered = cfJustAfter;
                continue;
            }
        }
        if (l == n->StartLine) {
            f |= cfStartLine;
            // The range stays after the caret if the caret was before the opener, typed at the
            // opener's column in insert mode, or deleted backwards from it.
            if (c < n->StartCol || (c == n->StartCol && colAfter > c && InsertMode()) ||
                (c == n->StartCol && colAfter < c)) {
                f = (f | cfAfter) & ~cfInside;
            } else {
                f |= cfInside;
                if (c <= n->StartCol + 1 || colAfter == n->StartCol + 1) f |= cfBorder;
            }
        }
        if (f != 0) {
            node = n;
            return f | remembered;
        }
    }
    node = tail_;
    return remembered;
}

// Returns the caret line and fills col from the editor's caret.
int CCommentList::CaretPos(int& col) const {
    const TTextPos p = TEditorBase::CaretPos();
    col = p.Col;
    return p.Line;
}

// The state before an edit that UpdateComments compares against: caret, line count, the caret
// line's length and whether there is a selection.
TEditSnapshot CCommentList::TakeSnapshot() const {
    const TTextPos p = TEditorBase::CaretPos();
    return {p.Line, p.Col, LineCount(), LineLength(p.Line), HasSelection()};
}

// Repairs the ranges after one edit and returns whether they changed; before must come from
// TakeSnapshot taken just before the edit. Mode 0 handles a change within the caret's line, mode 1
// a new line at the caret, and mode 2 a line joined onto the one above. Any other mode returns
// false.
bool CCommentList::UpdateComments(int mode, const TEditSnapshot& before) {
    const TTextPos recorded{before.CaretLine, before.CaretCol};
    const TTextPos now = TEditorBase::CaretPos();
    TCommentRange* node = tail_;
    bool changed = false;
    if (mode == 0) {
        const int line = before.CaretLine;
        int delta = LineLength(line) - before.LineLength;
        // Outside insert mode, only shrinking the line shifts columns.
        if (!InsertMode() && delta > 0) delta = 0;
        const unsigned flags = ClassifyEdit(recorded, now.Col, node);
        changed = ShiftColumns(line, flags, delta, node);
        if (flags & cfBorder) {
            RescanFrom(node, false);
            return true;
        }
        const std::string& s = Line(line);
        int from, width;
        if (flags & cfJustAfter) {
            // Just after a closer, the two characters at the old caret are checked.
            from = before.CaretCol;
            width = 2;
        } else {
            // Otherwise four characters around the new caret are checked, enough for a token that
            // the edit typed or completed. A caret now at 7 checks columns 5 to 8.
            from = std::max(1, now.Col - 2);
            width = 4;
        }
        const std::string piece =
            from <= static_cast<int>(s.size()) ? s.substr(from - 1, width) : std::string();
        const size_t open = piece.find("/*");
        if (open != std::string::npos &&
            (flags == 0 || (flags & (cfAfter | cfEndLine | cfJustAfter)))) {
            changed |= AddRangeAt(from + static_cast<int>(open), line);
        }
        if (piece.find("*/") != std::string::npos && (flags & cfInside)) {
            RescanFrom(node, false);
            changed = true;
        }
        return changed;
    }
    if (mode == 1) {
        const int l = before.CaretLine, c = before.CaretCol;
        unsigned flags = ClassifyEdit(recorded, c, node);
        if (flags & cfInside) {
            // A split exactly at the opener pushes the whole range down; otherwise only the later
            // ranges move.
            const bool startsHere = node->StartLine == l && node->StartCol == c;
            // A split between "/" and "*", or between "*" and "/", breaks the token.
            const bool splitOpen = node->StartLine == l && c == node->StartCol + 1;
            const bool splitClose = node->EndLine == l && c == node->EndCol;
            ShiftLines(startsHere ? node : node->Next(), 1);
            if (splitOpen || splitClose) {
                // The ranges after it move with the text carried to the new
                // line before the rescan compares them with what it finds;
                // the range's own end is now a line further down.
                ShiftColumns(l + 1, cfAfter, (AutoIndent ? LastIndentWidth() : 0) - c + 1,
                             node->Next());
                node->EndLine += 1;
                RescanFrom(node, false);
                InvalidateLines(l, -1);
                return true;
            }
        } else {
            ShiftLines(node, 1);
        }
        if (node != tail_ && node != head_.get()) {
            const bool in = flags & cfInside, start = flags & cfStartLine;
            // A split inside the range moves its end down a line.
            if ((in && !start) || (in && start && c > node->StartCol + 1)) node->EndLine += 1;
            const int d = AutoIndent ? LastIndentWidth() : 0;
            // A split at the opener's column carries the opener to the new line, just after the
            // indent.
            if (in && start && c == node->StartCol) node->StartCol = d + 1;
            // Text after the split moves left by c - 1 and right by the indent: a split at column
            // 5 with an indent of 4 gives a delta of 0.
            ShiftColumns(l + 1, flags, d - c + 1, node);
        }
        InvalidateLines(l, -1);
        return true;
    }
    if (mode == 2) {
        unsigned flags = ClassifyEdit(recorded, before.CaretCol, node);
        if (node == tail_) {
            // Nothing at or after the join: only a new "/*" can matter.
        } else {
            ShiftLines(node, -1);
            // A join at the opener's column leaves the range after the join.
            if ((flags & cfStartLine) && before.CaretCol == node->StartCol)
                flags = (flags & ~cfInside) | cfAfter;
            if (now.Line == node->StartLine) flags |= cfStartLine;
            // Text from the joined line now starts at now.Col, so it shifts by now.Col - 1:
            // joining onto a line of length 8 shifts it by 8.
            ShiftColumns(now.Line, flags, now.Col - 1, node);
            // A range the join falls inside keeps its start line; only its end moves up.
            if (flags & cfInside) node->StartLine += 1;
        }
        const std::string& s = Line(now.Line);
        // Checks the two characters that meet at the join for a token they now form.
        const int at = std::max(1, now.Col - 1);
        const std::string piece =
            at <= static_cast<int>(s.size()) ? s.substr(at - 1, 2) : std::string();
        if (piece == "/*" && !(flags & (cfInside | cfBorder)))
            AddRangeAt(at, now.Line);
        else if (piece == "*/" && (flags & cfInside))
            RescanFrom(node, false);
        InvalidateLines(now.Line, -1);
        return true;
    }
    return false;
}

// Selects from the start of the word at or before col to the first delimiter at or after col. A
// caret on delimiters first steps back to the preceding word. With extend and an existing
// selection, only the end that the word lies beyond is moved.
void CCommentList::SelectWordAt(int line, int col, bool extend) {
    if (line < 1 || line > LineCount()) return;
    const std::string& s = Line(line);
    const int len = static_cast<int>(s.size());
    int i = std::clamp(col - 1, 0, len);
    int start = i;
    while (start > 0 && IsWordDelimiter(s[start - 1])) --start;
    while (start > 0 && !IsWordDelimiter(s[start - 1])) --start;
    int end = i;
    while (end < len && !IsWordDelimiter(s[end])) ++end;
    const TTextPos wordStart{line, start + 1}, wordEnd{line, end + 1};
    if (extend && HasSelection()) {
        // A word before the selection moves its start; any other word moves its end.
        if (wordStart < SelStart())
            SetSelection(wordStart.Line, wordStart.Col, SelEnd().Line, SelEnd().Col, false);
        else
            SetSelection(SelStart().Line, SelStart().Col, wordEnd.Line, wordEnd.Col, true);
        return;
    }
    SetSelection(wordStart.Line, wordStart.Col, wordEnd.Line, wordEnd.Col, true);
}

}  // namespace editor
