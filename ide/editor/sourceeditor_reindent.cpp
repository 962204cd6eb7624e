// Re-indenting the selected lines of a C source from their block structure:
// a small recursive descent over lines, not a parser. Braces, statements
// running on over several lines, case and label lines, #asm regions and
// preprocessor lines continued with a backslash each have a fixed rule;
// lines inside block comments keep their white space.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ide/editor/sourceeditor.h"
#include "platform/inifile.h"

namespace editor {

namespace {

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// One token from the start of a line: ":", "#", an identifier, or anything
// else (one character).
struct TLeadToken {
    enum TKind { None, Colon, Hash, Ident, Other } Kind = None;
    std::string_view Text;
    bool Is(std::string_view word) const { return Kind == Ident && platform::SameText(Text, word); }
};

std::array<TLeadToken, 3> FirstTokens(std::string_view text) {
    std::array<TLeadToken, 3> tokens{};
    size_t i = 0;
    for (TLeadToken& t : tokens) {
        while (i < text.size() && IsSpaceOrTab(text[i])) ++i;
        if (i >= text.size()) break;
        const size_t from = i;
        if (text[i] == ':') {
            t.Kind = TLeadToken::Colon;
            ++i;
        } else if (text[i] == '#') {
            t.Kind = TLeadToken::Hash;
            ++i;
        } else if (IsIdentStart(text[i])) {
            t.Kind = TLeadToken::Ident;
            while (i < text.size() && IsIdentChar(text[i])) ++i;
        } else {
            t.Kind = TLeadToken::Other;
            ++i;
        }
        t.Text = text.substr(from, i - from);
    }
    return tokens;
}

// What the pass needs of a line's code: where its code ends (the "/" of a
// line comment, the "/" that opens a comment the line ends in, else its
// last character that is not white space; -1 for an empty line), and which
// characters are code (outside string and character literals and comments).
struct TLineCode {
    int CodeEnd = -1;
    std::vector<bool> IsCode;
    // A literal is left open with a backslash: it goes on on the next line.
    bool LiteralRunsOn = false;
};

TLineCode ScanLine(std::string_view text) {
    TLineCode scan;
    scan.IsCode.assign(text.size(), false);
    // For each character inside a block comment, where that comment opens.
    std::vector<int> opened(text.size(), -1);
    enum { Code, String, Char, Block } state = Code;
    int lineComment = -1, comment = -1;
    for (size_t i = 0; i < text.size() && lineComment < 0; ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : 0;
        switch (state) {
            case Code:
                if (c == '/' && next == '/') {
                    lineComment = static_cast<int>(i);
                } else if (c == '/' && next == '*') {
                    state = Block;
                    comment = static_cast<int>(i);
                    opened[i] = opened[i + 1] = comment;
                    ++i;
                } else if (c == '"') {
                    state = String;
                } else if (c == '\'') {
                    state = Char;
                } else {
                    scan.IsCode[i] = true;
                }
                break;
            case String:
            case Char:
                if (c == '\\')
                    ++i;
                else if (c == (state == String ? '"' : '\''))
                    state = Code;
                break;
            case Block:
                opened[i] = comment;
                if (c == '*' && next == '/') {
                    opened[i + 1] = comment;
                    state = Code;
                    ++i;
                }
                break;
        }
    }
    scan.LiteralRunsOn = (state == String || state == Char) && !text.empty() && text.back() == '\\';
    if (lineComment >= 0) {
        scan.CodeEnd = lineComment;
    } else {
        int e = static_cast<int>(text.size()) - 1;
        while (e >= 0 && IsSpaceOrTab(text[e])) --e;
        // A comment the line ends in is no code: it ends where it opens.
        scan.CodeEnd =
            e >= 0 && opened[static_cast<size_t>(e)] >= 0 ? opened[static_cast<size_t>(e)] : e;
    }
    return scan;
}

class TReindenter {
 public:
    explicit TReindenter(TOvcTextFileEditorSyntax& ed) : ed_(ed), tab_(ed.TabSize()) {}

    void Run(int firstLine, int lastLine) {
        next_ = firstLine;
        last_ = lastLine;
        for (int l = firstLine - 1; l >= 1; --l) {
            const std::string& above = ed_.Line(l);
            const size_t lead = above.find_first_not_of(" \t");
            if (lead == std::string::npos) continue;
            base_ = static_cast<int>(above.find_first_not_of(' '));
            break;
        }
        Block(0);
    }

    // The width change of each line from the first, for the comment ranges.
    std::vector<int> Deltas(int firstLine) const {
        std::vector<int> deltas;
        for (const auto& [line, delta] : changed_) {
            deltas.resize(static_cast<size_t>(line - firstLine + 1), 0);
            deltas.back() = delta;
        }
        return deltas;
    }

 private:
    // A line inside a block comment from its first column: within a comment
    // that began above it, or one that opens in column 1.
    bool InCommentFromFirstColumn(int line) const {
        for (const TCommentRange* n = ed_.First(); n != ed_.Tail(); n = n->Next()) {
            if (n->StartLine > line) break;
            if ((n->StartLine < line && n->EndLine >= line) ||
                (n->StartLine == line && n->StartCol == 1))
                return true;
        }
        return false;
    }

    // A line a literal of the line above runs on into: its blanks are the
    // literal's.
    bool InLiteral(int line) const {
        if (line <= 1) return false;
        const std::string& above = ed_.Line(line - 1);
        const size_t lead = above.find_first_not_of(" \t");
        return lead != std::string::npos &&
               ScanLine(std::string_view(above).substr(lead)).LiteralRunsOn;
    }

    bool Read() {
        while (next_ <= last_) {
            const int line = next_++;
            if (InCommentFromFirstColumn(line) || InLiteral(line)) continue;
            const std::string& raw = ed_.Line(line);
            const size_t lead = raw.find_first_not_of(" \t");
            line_ = line;
            text_ = lead == std::string::npos ? std::string() : raw.substr(lead);
            scan_ = ScanLine(text_);
            return true;
        }
        return false;
    }

    char At(int index) const {
        return index >= 0 && index < static_cast<int>(text_.size()) ? text_[index] : 0;
    }
    bool EndsWithBackslash() const { return At(scan_.CodeEnd) == '\\'; }
    // The code end, less a continuing backslash while reading a #define.
    int SignificantEnd() const {
        int e = scan_.CodeEnd;
        if (inDefine_ && At(e) == '\\') {
            --e;
            while (e >= 0 && IsSpaceOrTab(text_[e])) --e;
        }
        return e;
    }

    bool Unfinished() const {
        if (text_.empty() || text_[0] == '#' || inAsm_) return false;
        // A #define runs on only over its backslashes; a literal's backslash
        // carries on the literal, not the statement.
        if ((inDefine_ && !EndsWithBackslash()) || scan_.LiteralRunsOn) return false;
        const char end = At(SignificantEnd());
        if (end == 0 || std::string_view(",;:{}/").find(end) != std::string_view::npos)
            return false;
        if (line_ >= last_) return true;
        const std::string& following = ed_.Line(line_ + 1);
        const size_t lead = following.find_first_not_of(" \t");
        return lead == std::string::npos || following[lead] != '}';
    }

    bool ContinuesDefine() const {
        return !text_.empty() && text_[0] == '#' && EndsWithBackslash();
    }

    // "{" less "}" in the code up to the significant end; braces in
    // literals and comments do not count.
    int BraceCount() const {
        int count = 0;
        const int end = SignificantEnd();
        for (int i = 0; i <= end; ++i) {
            if (!scan_.IsCode[static_cast<size_t>(i)]) continue;
            if (text_[i] == '{') ++count;
            if (text_[i] == '}') --count;
        }
        return count;
    }

    void Write(int level) {
        bool label = false;
        if (!text_.empty() && text_[0] == '}') {
            if (level > 0) --level;
        } else {
            const auto t = FirstTokens(text_);
            if (t[0].Kind == TLeadToken::Hash && t[1].Is("asm"))
                inAsm_ = true;
            else if (t[0].Kind == TLeadToken::Hash && t[1].Is("endasm"))
                inAsm_ = false;
            else if (t[0].Is("case") && t[1].Kind == TLeadToken::Ident &&
                     t[2].Kind == TLeadToken::Colon)
                level = std::max(0, level - 1);
            else if (t[0].Kind == TLeadToken::Ident && t[1].Kind == TLeadToken::Colon)
                label = true;
        }
        const std::string indented =
            (label ? std::string() : std::string(static_cast<size_t>(base_ + level * tab_), ' ')) +
            text_;
        const std::string& old = ed_.Line(line_);
        if (indented == old) return;
        changed_.emplace_back(line_, static_cast<int>(indented.size() - old.size()));
        ed_.ReplaceLine(line_, indented);
    }

    void Block(int level) {
        // Nesting beyond any real source's goes on at the deepest level
        // rather than deeper into the stack.
        const bool deepest = ++depth_ >= kMaxDepth;
        while (Read()) {
            Write(level);
            if (Unfinished()) {
                Statement(level + 1);
                if (inDefine_ && !EndsWithBackslash()) break;
            } else if (ContinuesDefine()) {
                Define(level + 1);
            } else {
                if (inDefine_ && !EndsWithBackslash()) break;
                const int count = BraceCount();
                if (count > 0 && !deepest) {
                    Block(level + 1);
                    // A #define whose last line closed that block ends
                    // every block it opened.
                    if (inDefine_ && !EndsWithBackslash()) break;
                } else if (count < 0 && level > 0) {
                    break;
                }
            }
        }
        --depth_;
    }

    // The lines that carry on an unfinished statement, each a level deeper
    // while it stays unfinished; a brace line opens the statement's block.
    void Statement(int level) {
        for (;;) {
            if (!Read()) return;
            if (!text_.empty() && text_[0] == '{') {
                Write(level - 1);
                // A brace that closes on its own line opens no block.
                if (BraceCount() > 0 && depth_ < kMaxDepth) Block(level);
                return;
            }
            Write(level);
            if (!Unfinished()) return;
            ++level;
        }
    }

    void Define(int level) {
        inDefine_ = true;
        Block(level);
        inDefine_ = false;
    }

    static constexpr int kMaxDepth = 256;

    TOvcTextFileEditorSyntax& ed_;
    const int tab_;
    int depth_ = 0;
    int base_ = 0;
    int next_ = 0, last_ = 0;
    int line_ = 0;
    std::string text_;
    TLineCode scan_;
    bool inAsm_ = false;
    bool inDefine_ = false;
    std::vector<std::pair<int, int>> changed_;
};

}  // namespace

void TOvcTextFileEditorSyntax::ReindentSelection() {
    if (!HasSelection() || ReadOnly()) return;
    RefreshPending(false);
    const int first = SelStart().Line, last = SelEnd().Line;
    // Only a syntax-colouring editor keeps its comment list.
    const bool ownList = editorType_ != SyntaxColoringEditor;
    if (ownList) Rescan();
    const bool outer = EditDepth() == 0;
    TReindenter pass(*this);
    BeginEdit();
    BeginUndoGroup();
    PaintDeferred = true;
    pass.Run(first, last);
    ShiftLineColumns(first, pass.Deltas(first));
    SkipNextChange = true;
    EndUndoGroup();
    EndEdit();
    if (outer) SkipNextChange = false;
    if (ownList) Clear();
    if (last < LineCount())
        SetSelection(first, 1, last + 1, 1, true);
    else
        SetSelection(first, 1, last, LineLength(last) + 1, true);
}

}  // namespace editor
