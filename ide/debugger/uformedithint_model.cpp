/*
 * Finds the C expression under the mouse in a source line, places the hint on the screen, and
 * drives the mouse-over evaluation. EditorMouseMove keeps the last mouse position, file, column
 * and line text. A jump of the mouse closes the hint and restarts the starting timer. The timer's
 * event cuts the expression with CutExpression, adds the radix suffix, evaluates it at the halt
 * position through EvaluateWatch, and hands "expr=value" to the view. CutExpression walks leftward
 * with IdentifierAt and SkipBlanksLeft.
 */
#include "ide/debugger/uformedithint_model.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "ide/debugger/udbgform_model.h"
#include "ide/debugger/uwatchmemory.h"

namespace debugger {

namespace {

constexpr size_t kLineMax = 255;
constexpr size_t kExprMax = 255;
constexpr size_t kHintBuffer = 2048;

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// 1-based column of the character before p that is no blank or tab; 0
// when there is none.
int SkipBlanksLeft(std::string_view line, int p) {
    while (p >= 1 && (line[size_t(p - 1)] == ' ' || line[size_t(p - 1)] == '\t')) --p;
    return p;
}

}  // namespace

// Columns are 1-based, so line[first - 2] is the character just before first. Example: "a =
// foo_1;" at col 6 grows left to 5 and right to 9, giving "foo_1" with start 5 and finish 9.
std::string IdentifierAt(std::string_view line, int col, bool allowDigitStart, int& finish,
                         int& start) {
    // A miss reports 0 for both columns.
    finish = start = 0;
    const int len = static_cast<int>(line.size());
    if (col < 1 || col > len || !IsIdentChar(line[size_t(col - 1)])) return "";
    int first = col, last = col;
    while (first > 1 && IsIdentChar(line[size_t(first - 2)])) --first;
    while (last < len && IsIdentChar(line[size_t(last)])) ++last;
    // The digit test runs before a "#" is taken in, so plain numbers such as "10" are refused when
    // digits may not lead.
    if (!allowDigitStart && std::isdigit(static_cast<unsigned char>(line[size_t(first - 1)])))
        return "";
    // A "#" directly in front joins the word: "#define" at col 3 gives start 1.
    if (first > 1 && line[size_t(first - 2)] == '#') --first;
    start = first;
    finish = last;
    return std::string(line.substr(size_t(first - 1), size_t(last - first + 1)));
}

std::string CutExpression(std::string_view line, int col) {
    // Only the first 255 characters count, so a column past them yields nothing.
    line = line.substr(0, std::min(line.size(), kLineMax));
    const int len = static_cast<int>(line.size());
    if (col < 1 || col > len) return "";
    const char ch = line[size_t(col - 1)];
    // Scans right and counts depth until it falls back to zero: "f(a(b))" at col 2 gives "(a(b))";
    // with no match the result is empty.
    if (ch == '(') {
        int depth = 0;
        for (int p = col; p <= len; ++p) {
            const char c = line[size_t(p - 1)];
            if (c == '(') ++depth;
            if (c == ')' && --depth == 0)
                return std::string(line.substr(size_t(col - 1), size_t(p - col + 1)));
        }
        return "";
    }
    if (ch == ')') {
        int depth = 0;
        for (int p = col; p >= 1; --p) {
            const char c = line[size_t(p - 1)];
            if (c == ')') ++depth;
            if (c == '(' && --depth == 0)
                return std::string(line.substr(size_t(p - 1), size_t(col - p + 1)));
        }
        return "";
    }
    std::string chain;
    int p = col;
    // The group up to the first "]" becomes the tail of the chain, and the walk left starts before
    // it: "arr[i]" at col 4 gives "arr[i]".
    if (ch == '[') {
        const size_t close = line.find(']', size_t(col - 1));
        if (close == std::string_view::npos) return "";
        chain = std::string(line.substr(size_t(col - 1), close - size_t(col - 1) + 1));
        p = SkipBlanksLeft(line, col - 1);
    }
    // Each round takes the index groups just before p, then the name before them, and continues
    // only across a ".". Example: "s.a[2]" at col 6 takes "[2]", then "a", then ".", then "s",
    // giving "s.a[2]".
    while (p >= 1) {
        std::string groups;
        while (p >= 1 && line[size_t(p - 1)] == ']') {
            const size_t open = line.rfind('[', size_t(p - 1));
            if (open == std::string_view::npos) return "";
            groups = std::string(line.substr(open, size_t(p) - open)) + groups;
            p = SkipBlanksLeft(line, static_cast<int>(open));
        }
        int finish = 0, start = 0;
        const std::string ident = IdentifierAt(line, p, false, finish, start);
        // Index groups without a name in front of them are dropped.
        if (ident.empty()) break;
        chain = ident + groups + chain;
        p = SkipBlanksLeft(line, start - 1);
        if (p < 1 || line[size_t(p - 1)] != '.') break;
        chain = "." + chain;
        p = SkipBlanksLeft(line, p - 1);
    }
    // A chain that still starts with "." or "[" had no name in front, so it is refused.
    if (chain.empty() || chain[0] == '.' || chain[0] == '[') return "";
    return chain;
}

THintPlace PlaceHint(int screenW, int screenH, int x, int y, int textWidth, int lineHeight,
                     const std::function<int(int)>& linesAt) {
    THintPlace h;
    h.Width = textWidth + 4;
    h.Height = lineHeight + 7;
    // The width is capped at half the screen minus 30; the height then comes from the line count
    // at that capped width.
    h.Width = std::min(h.Width, screenW / 2 - 30);
    h.Height = linesAt(h.Width) * lineHeight + 7;
    h.Left = x;
    bool flipped = false;
    // Past the right edge the hint goes left of the mouse, but no nearer the screen's left edge
    // than 15. Example: screen 1920, x 1800, width 300 gives Left 1500.
    if (x + h.Width > screenW) {
        h.Left = std::max(x - h.Width, 15);
        flipped = true;
    }
    h.Top = y + lineHeight;
    if (h.Top > 20) {
        bool moved = false;
        while (h.Top > 20 && h.Top + h.Height > screenH) {
            h.Top -= 20;
            moved = true;
        }
        // Moved up, the hint would cover the mouse: a step aside.
        if (moved) h.Left += flipped ? -5 : 5;
    }
    // When the hint is still too tall near the top, it is clipped to leave 20 pixels at the
    // bottom.
    if (h.Top <= 20 && h.Top + h.Height > screenH) h.Height = screenH - h.Top - 20;
    return h;
}

TMouseOverModel::TMouseOverModel(TDbgFormModel& session, THintView& view)
    : session_(session), view_(view) {}

void TMouseOverModel::EditorMouseMove(const std::string& file, int /*line*/, int col,
                                      std::string lineText, int x, int y) {
    // With a driver loaded and mouse-over evaluation off in the configuration, moves are ignored.
    if (session_.DriverLoaded() && !session_.Configure().MouseOverEval) return;
    // The first move seeds the position, so it does not count as a jump.
    if (x_ == -1) x_ = x;
    if (y_ == -1) y_ = y;
    // Only a move of more than one pixel on either axis closes the hint and restarts the timer;
    // smaller jitter keeps both.
    if (std::abs(x - x_) > 1 || std::abs(y - y_) > 1) {
        view_.CloseHint();
        view_.RestartStartingTimer();
    }
    x_ = x;
    y_ = y;
    file_ = file;
    col_ = col;
    text_ = std::move(lineText);
}

void TMouseOverModel::TimerHintStartingTimer() {
    // Stopping the timer gives one evaluation per rest of the mouse.
    view_.StopStartingTimer();
    if (session_.SessionFileIndex(file_) < 0) return;
    std::string expr = CutExpression(text_, col_);
    if (expr.empty()) return;
    // The radix suffix becomes part of the expression, so it also shows in the hint's text.
    if (session_.Configure().MouseOverRadix == mrHexadecimal) expr += ",h";
    if (session_.Configure().MouseOverRadix == mrBinary) expr += ",b";
    std::string value;
    if (!EvaluateExpression(expr, value) || value.empty()) return;
    view_.ShowHint(expr + "=" + value, x_, y_, session_.Configure().TimeoutMouseOver);
}

bool TMouseOverModel::EvaluateExpression(const std::string& expr, std::string& value) {
    value.clear();
    // Evaluates only while the session is in dsReady.
    if (session_.State() != dsReady) return false;
    IWatchMemory* memory = Memory ? Memory() : nullptr;
    // Evaluates at the current file and line, with the expression cut to 255 characters, a
    // 2048-byte buffer and a length of 2047.
    const TWatchResult r =
        EvaluateWatch(session_, memory, static_cast<uint16_t>(session_.CurrentFile),
                      static_cast<uint16_t>(session_.CurrentLine), expr.substr(0, kExprMax),
                      kHintBuffer, kHintBuffer - 1);
    // Only code 1 counts, and a text that begins with "ERROR" is a failure too.
    if (r.Code != 1 || r.Text.rfind("ERROR", 0) == 0) return false;
    value = r.Text;
    return true;
}

}  // namespace debugger
