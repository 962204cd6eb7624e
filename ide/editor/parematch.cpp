/*
 * Scans the editor's lines one character at a time from a bracket, forward for an opening bracket
 * and backward for a closing one, counting further copies of the same bracket in Depth until a
 * partner turns up at depth zero. Start sets up the scan and must come before Search, and Result
 * reads the position where the scan stopped. The readers report each line crossing as '\r' and
 * save Depth there, which the backward scan restores when a line turns out to hold a line comment.
 */
#include "ide/editor/parematch.h"

namespace editor {

bool CPareMatch::Start(char ch, int line, int maxLine, int minLine, int col) {
    static const std::string opening = "([{", closing = ")]}";
    Found = false;
    Depth = DepthAtLineEnd = 0;
    OriginLine = CurLine = line;
    OriginCol = CurCol = col;
    text_ = &Editor.Line(line);
    Bracket = ch;
    size_t k = opening.find(ch);
    if (ch != 0 && k != std::string::npos) {
        Partner = closing[k];
        Backward = false;
        LimitLine = maxLine;
    } else if (ch != 0 && (k = closing.find(ch)) != std::string::npos) {
        Partner = opening[k];
        Backward = true;
        LimitLine = minLine;
    } else {
        Partner = 0;
        valid_ = false;
        return false;
    }
    // Only the start line is checked; a character other than ()[]{} already returned with valid_
    // unset. The return is true for an opening bracket even when the line is out of range.
    valid_ = line >= 1 && line <= Editor.LineCount();
    return !Backward;
}

bool CPareMatch::ReadForward(char& ch) {
    // CurCol is the column of the last character read, so the first read from the bracket's column
    // yields the character after it.
    if (CurCol < static_cast<int>(text_->size())) {
        ++CurCol;
        ch = (*text_)[CurCol - 1];
        return true;
    }
    if (CurLine < LimitLine && CurLine < Editor.LineCount()) {
        DepthAtLineEnd = Depth;
        ++CurLine;
        // Column 0, so the next read yields column 1 of the new line.
        CurCol = 0;
        text_ = &Editor.Line(CurLine);
        ch = '\r';
        return true;
    }
    return false;
}

bool CPareMatch::ReadBackward(char& ch) {
    if (CurCol > 1) {
        --CurCol;
        // A column past the line's end is clamped, so reading goes on from the last character.
        if (CurCol > static_cast<int>(text_->size())) CurCol = static_cast<int>(text_->size());
        if (CurCol >= 1) {
            ch = (*text_)[CurCol - 1];
            return true;
        }
    }
    if (CurLine > LimitLine && CurLine > 1) {
        DepthAtLineEnd = Depth;
        --CurLine;
        text_ = &Editor.Line(CurLine);
        // One past the end, so the next read yields the line's last character.
        CurCol = static_cast<int>(text_->size()) + 1;
        ch = '\r';
        return true;
    }
    return false;
}

bool CPareMatch::EscapedAt(int col) const {
    int n = 0;
    // A quote at column 3 after one backslash at column 2 is escaped; after two backslashes it is
    // not.
    for (int c = col - 1; c >= 1 && (*text_)[c - 1] == '\\'; --c) ++n;
    return n % 2 == 1;
}

bool CPareMatch::SearchForward() {
    bool slash = false, escape = false;
    char ch;
    while (ReadForward(ch)) {
        if (ch == '"' && !escape) {
            bool esc = false;
            while (ReadForward(ch)) {
                if (ch == '"' && !esc) break;
                esc = ch == '\\' && !esc;
            }
            // The flags are cleared so a character inside the skipped string or comment cannot
            // pair with the one after it.
            slash = escape = false;
            continue;
        }
        if (slash && ch == '*') {
            char prev = 0;
            while (ReadForward(ch)) {
                if (prev == '*' && ch == '/') break;
                prev = ch;
            }
            slash = escape = false;
            continue;
        }
        if (slash && ch == '/') {
            // A line comment ends at the '\r' that ReadForward returns at the line crossing.
            while (ReadForward(ch))
                if (ch == '\r') break;
            slash = escape = false;
            continue;
        }
        if (ch == Bracket) {
            ++Depth;
        } else if (ch == Partner) {
            if (Depth == 0) return Found = true;
            --Depth;
        }
        escape = ch == '\\' && !escape;
        slash = ch == '/';
    }
    return false;
}

bool CPareMatch::SearchBackward() {
    bool slashRight = false;
    char ch;
    while (ReadBackward(ch)) {
        if (slashRight) {
            slashRight = false;
            if (ch == '*') {
                // "*/" read backwards: the comment runs back to its "/*".
                char right = 0;
                while (ReadBackward(ch)) {
                    if (ch == '/' && right == '*') break;
                    right = ch;
                }
                continue;
            }
            if (ch == '/') {
                // What was read on this line lies in a line comment.
                if (CurLine == OriginLine) return false;
                // Reaching "//" means everything read on this line was comment, so Depth returns
                // to its value at the line's end.
                Depth = DepthAtLineEnd;
                continue;
            }
        }
        if (ch == '/') {
            slashRight = true;
            continue;
        }
        if (ch == Bracket) {
            ++Depth;
        } else if (ch == Partner) {
            if (Depth > 0) {
                --Depth;
            } else {
                // A depth-zero partner counts only if the line has no "//" at or left of its
                // column; otherwise it lies in a comment and the scan goes on.
                const size_t lineComment = text_->find("//");
                if (lineComment == std::string::npos || static_cast<int>(lineComment) + 1 > CurCol)
                    return Found = true;
            }
        } else if (ch == '"' && !EscapedAt(CurCol)) {
            // Back to the opening quote, or to the start of the line.
            while (CurCol > 1) {
                // Leaves CurCol on the opening quote, so the next read continues left of the
                // string.
                --CurCol;
                if ((*text_)[CurCol - 1] == '"' && !EscapedAt(CurCol)) break;
            }
        }
    }
    return false;
}

bool CPareMatch::Search() {
    // Nothing is scanned after a Start that returned with valid_ unset.
    if (!valid_) return false;
    return Backward ? SearchBackward() : SearchForward();
}

// Parameters are column first, then line.
void CPareMatch::Result(int& col, int& line) const {
    if (Found) {
        col = CurCol;
        line = CurLine;
    } else {
        col = line = 0;
    }
}

}  // namespace editor
