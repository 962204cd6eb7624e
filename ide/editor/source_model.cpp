#include "ide/editor/source_model.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <optional>
#include <utility>

#include "ide/editor/sourceeditor.h"
#include "ide/editor/syntaxcoloring.h"
#include "platform/ui.h"

namespace editor {

namespace {

constexpr int kStep = 3;           // blanks per brace level
constexpr size_t kLongLine = 80;   // longer lines are split
constexpr size_t kCutColumn = 79;  // the first part ends at or before it
// A longer line (generated data, not written by hand) is only indented: its
// layout would take time that grows with the square of its length.
constexpr size_t kMaxLayoutLine = 2048;

// ---------------------------------------------------------------- tokens

enum class TKind { Space, Word, Number, Op, Punct, Literal, Comment };

struct TToken {
    TKind Kind;
    size_t From, To;    // [From, To) of the text
    bool Open = false;  // a literal that runs to the end of the line unclosed
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Longest first.
constexpr std::array<std::string_view, 3> kOps3 = {"<<=", ">>=", "..."};
constexpr std::array<std::string_view, 20> kOps2 = {
    "->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&",
    "||", "+=", "-=", "*=", "/=", "%=", "&=", "^=", "|=", "##"};
constexpr std::string_view kOps1 = "=!%*+-/<>^&|~";

// The tokens of a line; inComment tells that it starts inside a block
// comment, and on return whether it ends inside one.
std::vector<TToken> Lex(std::string_view s, bool& inComment) {
    std::vector<TToken> tokens;
    const size_t n = s.size();
    size_t i = 0;
    if (inComment) {
        const size_t end = s.find("*/");
        if (end == std::string_view::npos) {
            if (n > 0) tokens.push_back({TKind::Comment, 0, n});
            return tokens;
        }
        inComment = false;
        i = end + 2;
        tokens.push_back({TKind::Comment, 0, i});
    }
    while (i < n) {
        const char c = s[i];
        const char next = i + 1 < n ? s[i + 1] : 0;
        size_t j = i + 1;
        TKind kind = TKind::Punct;
        if (IsBlank(c)) {
            while (j < n && IsBlank(s[j])) ++j;
            kind = TKind::Space;
        } else if (c == '/' && next == '/') {
            j = n;
            kind = TKind::Comment;
        } else if (c == '/' && next == '*') {
            const size_t end = s.find("*/", i + 2);
            inComment = end == std::string_view::npos;
            j = inComment ? n : end + 2;
            kind = TKind::Comment;
        } else if (c == '"' || c == '\'') {
            while (j < n && s[j] != c) j += s[j] == '\\' ? 2 : 1;
            if (j >= n) {
                tokens.push_back({TKind::Literal, i, n, true});
                break;
            }
            ++j;
            kind = TKind::Literal;
        } else if (IsDigit(c) || (c == '.' && IsDigit(next))) {
            // A number with its suffixes and exponent sign: 1.5e-3, 0x1FUL.
            while (j < n && (IsWordChar(s[j]) || s[j] == '.' ||
                             ((s[j] == '+' || s[j] == '-') &&
                              std::string_view("eEpP").find(s[j - 1]) != std::string_view::npos)))
                ++j;
            kind = TKind::Number;
        } else if (IsWordStart(c)) {
            while (j < n && IsWordChar(s[j])) ++j;
            kind = TKind::Word;
        } else {
            const std::string_view rest = s.substr(i);
            auto match = [&](auto& ops) {
                for (std::string_view op : ops)
                    if (rest.starts_with(op)) return op.size();
                return size_t{0};
            };
            if (const size_t len = match(kOps3) ? match(kOps3) : match(kOps2); len > 0) {
                j = i + len;
                kind = TKind::Op;
            } else if (kOps1.find(c) != std::string_view::npos) {
                kind = TKind::Op;
            }
        }
        tokens.push_back({kind, i, j});
        i = j;
    }
    return tokens;
}

// Where a literal that began on a line above closes: the index of its
// quote; npos when it runs on.
size_t LiteralEnd(std::string_view s, char quote) {
    size_t j = 0;
    while (j < s.size() && s[j] != quote) j += s[j] == '\\' ? 2 : 1;
    return j < s.size() ? j : std::string_view::npos;
}

// The quote of a literal the line leaves open with a backslash at its end,
// which carries it on to the next line; 0 when there is none.
char OpenLiteralAtEnd(std::string_view s, bool inComment) {
    if (s.empty() || s.back() != '\\') return 0;
    const auto tokens = Lex(s, inComment);
    if (tokens.empty() || tokens.back().Kind != TKind::Literal || !tokens.back().Open) return 0;
    return s[tokens.back().From];
}

std::string_view TextOf(std::string_view s, const TToken& t) {
    return s.substr(t.From, t.To - t.From);
}

bool IsBlankText(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return IsBlank(c); });
}

size_t LeadOf(std::string_view s) {
    size_t n = 0;
    while (n < s.size() && IsBlank(s[n])) ++n;
    return n;
}

std::string Trim(std::string_view s) {
    const size_t from = LeadOf(s);
    size_t to = s.size();
    while (to > from && IsBlank(s[to - 1])) --to;
    return std::string(s.substr(from, to - from));
}

bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// What a line holds in its code (outside literals and comments).
struct TCode {
    std::vector<TToken> Tokens;
    // Its last token is a comment or a literal left open: nothing can be
    // appended to its code.
    bool EndsOutsideCode = false;

    TCode(std::string_view text, bool inComment) {
        Tokens = Lex(text, inComment);
        for (auto it = Tokens.rbegin(); it != Tokens.rend(); ++it) {
            if (it->Kind == TKind::Space) continue;
            EndsOutsideCode = it->Kind == TKind::Comment || it->Open;
            break;
        }
        EndsOutsideCode = EndsOutsideCode || inComment;
    }
    // Where ch first stands in the code from index from on; npos when it
    // does not.
    size_t Find(std::string_view text, char ch, size_t from = 0) const {
        for (const TToken& t : Tokens) {
            if ((t.Kind != TKind::Op && t.Kind != TKind::Punct) || t.From < from) continue;
            const size_t at = TextOf(text, t).find(ch);
            if (at != std::string_view::npos) return t.From + at;
        }
        return std::string_view::npos;
    }
    // The text without its trailing comments and white space.
    std::string_view Tail(std::string_view text) const {
        for (auto it = Tokens.rbegin(); it != Tokens.rend(); ++it)
            if (it->Kind != TKind::Space && it->Kind != TKind::Comment)
                return text.substr(0, it->To);
        return {};
    }
};

bool Holds(std::string_view text, bool inComment, char ch) {
    return TCode(text, inComment).Find(text, ch) != std::string_view::npos;
}

std::string_view CodeTail(std::string_view text, bool inComment) {
    return TCode(text, inComment).Tail(text);
}

bool IsPreprocessorLine(std::string_view text, bool inComment) {
    return !inComment && LeadOf(text) < text.size() && text[LeadOf(text)] == '#';
}

// ---------------------------------------------------------------- spacing

enum class TGap { Keep, Insert, Remove };

enum class TOpClass { None, Operator, AndOr };

TOpClass ClassOf(std::string_view op) {
    static constexpr std::string_view operators[] = {
        "=", "==", "!=", "<",  ">",  "<=", ">=", "<<", ">>", "+",   "-",  "*",
        "/", "%",  "^",  "+=", "-=", "*=", "/=", "%=", "^=", "<<=", ">>="};
    static constexpr std::string_view andOr[] = {"&", "|", "&&", "||", "&=", "|="};
    if (std::find(std::begin(operators), std::end(operators), op) != std::end(operators))
        return TOpClass::Operator;
    if (std::find(std::begin(andOr), std::end(andOr), op) != std::end(andOr))
        return TOpClass::AndOr;
    return TOpClass::None;
}

class TSpacer {
 public:
    TSpacer(std::string_view text, const TSourceFormatOptions& o, bool& inComment)
        : s_(text), o_(o), tokens_(Lex(text, inComment)) {}

    std::string Run() {
        std::string out;
        int prev = -1;  // the previous token that is no space
        size_t gapFrom = 0;
        for (size_t k = 0; k < tokens_.size(); ++k) {
            const TToken& t = tokens_[k];
            if (t.Kind == TKind::Space) continue;
            const std::string_view gap = s_.substr(gapFrom, t.From - gapFrom);
            if (prev < 0) {
                out += gap;
            } else {
                const TToken& a = tokens_[static_cast<size_t>(prev)];
                TGap decision = Before(static_cast<int>(k), prev);
                if (decision == TGap::Keep) decision = After(prev);
                out += Gap(gap, decision, a, t);
            }
            out += TextOf(s_, t);
            prev = static_cast<int>(k);
            gapFrom = t.To;
        }
        const std::string_view trailing = s_.substr(gapFrom);
        out += Gap(trailing, TGap::Keep, {}, {});
        return out;
    }

 private:
    std::string_view Text(int k) const { return TextOf(s_, tokens_[static_cast<size_t>(k)]); }

    // A "+", "-", "*" or "&" after an operator, an opening, a separator or
    // "return" stands before its operand: it is no binary operator.
    bool Unary(int k) const {
        const std::string_view op = Text(k);
        if (op != "+" && op != "-" && op != "*" && op != "&") return false;
        for (int p = k - 1; p >= 0; --p) {
            const TToken& t = tokens_[static_cast<size_t>(p)];
            if (t.Kind == TKind::Space || t.Kind == TKind::Comment) continue;
            if (t.Kind == TKind::Op) return true;
            const std::string_view text = TextOf(s_, t);
            if (t.Kind == TKind::Punct)
                return std::string_view("([{,;?:").find(text) != std::string_view::npos;
            if (t.Kind == TKind::Word) return SameWord(text, "return") || SameWord(text, "case");
            return false;
        }
        return true;
    }

    TOpClass Class(int k) const {
        const TToken& t = tokens_[static_cast<size_t>(k)];
        if (t.Kind != TKind::Op || Unary(k)) return TOpClass::None;
        return ClassOf(TextOf(s_, t));
    }

    TGap Spaced(TOpClass c) const {
        if (c == TOpClass::Operator) return o_.Operators ? TGap::Insert : TGap::Remove;
        if (c == TOpClass::AndOr) return o_.AndOr ? TGap::Insert : TGap::Remove;
        return TGap::Keep;
    }

    TGap Before(int k, int /*prev*/) const {
        const std::string_view t = Text(k);
        if (t == "(") return o_.OutOfParentheses ? TGap::Insert : TGap::Remove;
        if (t == ")") return o_.InParentheses ? TGap::Insert : TGap::Remove;
        if (t == "," || t == ";") return TGap::Remove;
        if (t == "{") return o_.Braces ? TGap::Insert : TGap::Remove;
        return Spaced(Class(k));
    }

    TGap After(int k) const {
        const std::string_view t = Text(k);
        if (t == "(") return o_.InParentheses ? TGap::Insert : TGap::Remove;
        if (t == ")") return o_.OutOfParentheses ? TGap::Insert : TGap::Remove;
        if (t == ",") return o_.Comma ? TGap::Insert : TGap::Remove;
        if (t == ";") return o_.Semicolon ? TGap::Insert : TGap::Remove;
        return Spaced(Class(k));
    }

    // Two tokens that would read as one (or as other ones) without a gap.
    bool Glue(const TToken& a, const TToken& b) const {
        const std::string joined = std::string(TextOf(s_, a)) + std::string(TextOf(s_, b));
        bool inComment = false;
        const auto again = Lex(joined, inComment);
        return again.empty() || again.front().To != a.To - a.From;
    }

    // The gap between two tokens: runs of blanks become one blank; a gap
    // with a tab in it is kept as it is where a blank may stand.
    std::string Gap(std::string_view gap, TGap decision, const TToken& a, const TToken& b) const {
        const bool tab = gap.find('\t') != std::string_view::npos;
        switch (decision) {
            case TGap::Insert:
                return tab ? std::string(gap) : " ";
            case TGap::Remove:
                return !gap.empty() && Glue(a, b) ? " " : "";
            case TGap::Keep:
                break;
        }
        return gap.empty() ? "" : tab ? std::string(gap) : " ";
    }

    std::string_view s_;
    const TSourceFormatOptions& o_;
    std::vector<TToken> tokens_;
};

// ---------------------------------------------------------------- keywords

// An #include names a file: its case is the file system's.
bool IsInclude(std::string_view text, const std::vector<TToken>& tokens) {
    std::vector<std::string_view> first;
    for (const TToken& t : tokens) {
        if (t.Kind != TKind::Space) first.push_back(TextOf(text, t));
        if (first.size() == 2) break;
    }
    return first.size() == 2 && first[0] == "#" && SameWord(first[1], "include");
}

std::string KeywordCase(std::string_view text, bool upper, bool inComment) {
    const auto tokens = Lex(text, inComment);
    if (IsInclude(text, tokens)) return std::string(text);
    std::string out(text);
    for (const TToken& t : tokens) {
        if (t.Kind != TKind::Word) continue;
        const std::string_view word = TextOf(text, t);
        for (std::string_view keyword : BuiltInKeywords()) {
            if (word.size() != keyword.size()) continue;
            std::string from(keyword), to(keyword);
            for (char& c : (upper ? from : to))
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (word == from) {
                out.replace(t.From, word.size(), to);
                break;
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------- the formatter

class TFormatter {
 public:
    TFormatter(const std::vector<std::string>& lines, const TSourceFormatOptions& o)
        : in_(lines), o_(o) {}

    std::vector<std::string> Run() {
        bool inComment = false;
        char literal = 0;  // the quote of a literal a backslash continues
        for (current_ = 0; current_ < in_.size(); ++current_) {
            const std::string& line = in_[current_];
            firstPiece_ = true;
            std::string_view code = line;
            if (literal != 0) {
                // Inside a literal, every blank counts: the line stays.
                out_.push_back({line, false, true});
                const size_t close = LiteralEnd(line, literal);
                code = close == std::string::npos ? std::string_view() : code.substr(close + 1);
                literal = close == std::string::npos && !line.empty() && line.back() == '\\'
                              ? literal
                              : 0;
            } else {
                Process(line, inComment);
            }
            if (literal == 0) literal = OpenLiteralAtEnd(code, inComment);
            Lex(code, inComment);
            if (!IsBlankText(line)) seen_ = true;
            const std::string trimmed = Trim(line);
            continued_ = !trimmed.empty() && trimmed.back() == '\\';
        }
        std::vector<std::string> lines;
        lines.reserve(out_.size());
        for (auto& l : out_) lines.push_back(std::move(l.Text));
        return lines;
    }

 private:
    struct TOut {
        std::string Text;
        bool InComment;         // it starts inside a block comment
        bool Verbatim = false;  // a literal's line, as it stood
    };

    const std::string* PrevOut() const { return out_.empty() ? nullptr : &out_.back().Text; }

    void EmitBlank() {
        // Never after a line a backslash continues.
        if (!out_.empty() && !out_.back().Text.empty() && out_.back().Text.back() != '\\')
            out_.push_back({"", false});
    }
    // A blank line made here goes; an empty line of a literal stays.
    void DropBlankBefore() {
        if (!out_.empty() && out_.back().Text.empty() && !out_.back().Verbatim) out_.pop_back();
    }
    void Output(std::string text, bool inComment, bool keep, bool blankBefore, bool blankAfter) {
        if (blankBefore) EmitBlank();
        if (keep) {
            out_.push_back({std::move(text), inComment});
            firstPiece_ = false;
        }
        if (blankAfter) EmitBlank();
    }
    // A part split off a line is a line of its own, without the blanks it
    // ended in.
    void Part(std::string_view text, bool inComment, bool& blankBefore) {
        if (IsBlankText(text)) return;
        if (blankBefore) EmitBlank();
        blankBefore = false;
        while (IsBlank(text.back())) text.remove_suffix(1);
        Process(std::string(text), inComment);
        firstPiece_ = false;
    }

    bool PreprocessorAbove() const {
        for (size_t i = current_; i-- > 0;)
            if (!IsBlankText(in_[i])) return !in_[i].empty() && in_[i][0] == '#';
        return false;
    }

    // A line, and the rest that each step splits off it as a line of its
    // own (in a loop, so that a line of many braces nests no deeper).
    void Process(std::string s, bool inComment) {
        for (;;) {
            std::optional<std::string> rest = ProcessOne(std::move(s), inComment);
            if (!rest || IsBlankText(*rest)) return;
            firstPiece_ = false;
            while (IsBlank(rest->back())) rest->pop_back();
            s = std::move(*rest);
            inComment = false;  // the rest follows a brace: it starts in code
        }
    }

    // One line; the part left to process after it, if any.
    std::optional<std::string> ProcessOne(std::string s, bool inComment) {
        const bool keep = !(s.empty() || s == " ");
        // A preprocessor line and the lines its backslashes continue are one
        // directive: they are indented, and keep their braces and blanks.
        const bool directive =
            IsPreprocessorLine(s, inComment) || continued_ || s.size() > kMaxLayoutLine;
        if (const size_t lead = LeadOf(s); lead > 0 && !directive) {
            bool state = inComment;
            s = s.substr(0, lead) + TSpacer(std::string_view(s).substr(lead), o_, state).Run();
        }
        if (indent_ > 0) s = std::string(static_cast<size_t>(indent_), ' ') + Trim(s);

        bool blankBefore = false, blankAfter = false;
        if (seen_) Rules(s, inComment, blankBefore, blankAfter);

        if (o_.SplitLongLines && !directive) {
            while (s.size() > kLongLine) {
                const auto cut = FindCut(s, inComment);
                if (!cut) break;
                Part(std::string_view(s).substr(0, cut->first), inComment, blankBefore);
                s = std::string(static_cast<size_t>(indent_), ' ') + Trim(s.substr(cut->second));
                inComment = false;  // cuts lie in code
            }
        }

        s = KeywordCase(s, o_.UpperCaseKeywords, inComment);

        const TCode code(s, inComment);
        const size_t open = directive ? std::string::npos : code.Find(s, '{');
        const size_t close = directive ? std::string::npos : code.Find(s, '}');
        if (open != std::string::npos && (close == std::string::npos || open < close))
            return OpenBrace(s, inComment, open, close, keep, blankBefore, blankAfter);
        if (close != std::string::npos) return CloseBrace(s, inComment, close, blankBefore);
        Output(s, inComment, keep, blankBefore, blankAfter);
        return std::nullopt;
    }

    // The rules that look at the line before: blank lines and the 3-blank
    // steps of a statement that runs on over lines.
    void Rules(std::string& s, bool inComment, bool& blankBefore, bool& blankAfter) {
        const std::string empty;
        const std::string& prev = PrevOut() ? *PrevOut() : empty;
        const bool prevComment = !out_.empty() && out_.back().InComment;
        // The line changes below: its tail is kept as it was.
        const std::string tail(CodeTail(s, inComment));
        const std::string_view prevTail = CodeTail(prev, prevComment);
        const bool blank = IsBlankText(s);

        if (o_.BlankLines && firstPiece_ && !blank && !Holds(s, inComment, '#') &&
            PreprocessorAbove())
            blankBefore = true;
        // A blank line would end the directive a backslash continues.
        if (continued_) blankBefore = false;
        // A statement running on from a line that ends with its first ")".
        const size_t firstClose = TCode(prev, prevComment).Find(prev, ')');
        const bool prevEndsParen =
            !prevTail.empty() && prevTail.back() == ')' && firstClose == prevTail.size() - 1;
        if (!blank && !IsBlankText(prev) && prevEndsParen &&
            (tail.ends_with(')') || (tail.ends_with(';') && !Holds(s, inComment, '{')))) {
            s.insert(0, kStep, ' ');
            indent_ += kStep;
            ++continuation_;
        }
        if (tail.ends_with(';') && continuation_ > 0) {
            if (!Holds(prev, prevComment, '{')) {
                indent_ = std::max(0, indent_ - kStep * continuation_);
                blankAfter = o_.BlankLines;
            } else {
                indent_ = static_cast<int>(LeadOf(prev));
            }
            continuation_ = 0;
        }
        if (o_.BlankLines && !Holds(s, inComment, ';') && !Holds(s, inComment, '{') &&
            !Holds(s, inComment, '}') && prevTail.ends_with(';') && !Holds(prev, prevComment, '{'))
            blankBefore = true;
    }

    // A line may be cut after a binary operator or a separator.
    static bool CutsAfter(const TToken& t, std::string_view text) {
        if (t.Kind == TKind::Op) return ClassOf(text) != TOpClass::None;
        return t.Kind == TKind::Punct &&
               std::string_view(",;)]?:").find(text) != std::string_view::npos;
    }

    // Where a long line is cut: after the last operator or separator, or at
    // the last blank, of its code in the first 79 columns. The first part
    // ends before first; the rest starts at second.
    std::optional<std::pair<size_t, size_t>> FindCut(std::string_view s, bool inComment) const {
        const TCode code(s, inComment);
        const size_t lead = LeadOf(s);
        std::optional<std::pair<size_t, size_t>> cut;
        for (const TToken& t : code.Tokens) {
            if (t.Kind == TKind::Space && t.From > lead && t.From <= kCutColumn)
                cut = std::pair{t.From, t.To};
            else if (t.To <= kCutColumn && t.From >= lead && CutsAfter(t, TextOf(s, t)))
                cut = std::pair{t.To, t.To};
        }
        if (cut && cut->second >= s.size()) return std::nullopt;
        return cut;
    }

    void Push(int lead) {
        braces_.push_back(lead);
        indent_ = lead + kStep;
    }

    std::optional<std::string> OpenBrace(const std::string& s, bool inComment, size_t open,
                                         size_t close, bool keep, bool blankBefore,
                                         bool blankAfter) {
        const int lead = static_cast<int>(LeadOf(s));
        if (o_.TrailBrace) {
            if (Trim(s) == "{" && JoinToPrevious()) return std::nullopt;
            // Closed again on the line: the text up to the "}" is one line.
            if (close != std::string::npos) return CloseBrace(s, inComment, close, blankBefore);
            Push(lead);
            Output(s, inComment, keep, blankBefore, blankAfter);
            return std::nullopt;
        }
        if (!IsBlankText(std::string_view(s).substr(open + 1))) {
            Part(std::string_view(s).substr(0, open + 1), inComment, blankBefore);
            return s.substr(open + 1);
        }
        Part(std::string_view(s).substr(0, open), inComment, blankBefore);
        // The brace stands alone where its line stood, with no blank line
        // before it.
        DropBlankBefore();
        Push(lead);
        Output(std::string(static_cast<size_t>(lead), ' ') + "{", false, true, false, blankAfter);
        return std::nullopt;
    }

    // "{" alone on a line goes to the end of the line above.
    bool JoinToPrevious() {
        if (out_.empty()) return false;
        TOut& prev = out_.back();
        // Not into a comment, a literal or a directive.
        if (prev.Verbatim || IsBlankText(prev.Text) ||
            IsPreprocessorLine(prev.Text, prev.InComment) || Trim(prev.Text).back() == '\\' ||
            TCode(prev.Text, prev.InComment).EndsOutsideCode)
            return false;
        while (!prev.Text.empty() && IsBlank(prev.Text.back())) prev.Text.pop_back();
        prev.Text += o_.Braces ? " {" : "{";
        Push(static_cast<int>(LeadOf(prev.Text)));
        return true;
    }

    std::optional<std::string> CloseBrace(const std::string& s, bool inComment, size_t close,
                                          bool blankBefore) {
        Part(std::string_view(s).substr(0, close), inComment, blankBefore);
        int level = std::max(0, indent_ - kStep);
        if (!braces_.empty()) {
            level = braces_.back();
            braces_.pop_back();
        }
        indent_ = level;
        DropBlankBefore();
        const std::string pad(static_cast<size_t>(level), ' ');
        const std::string rest = s.substr(close);
        const TCode code(rest, false);
        const size_t open = code.Find(rest, '{');
        const size_t again = code.Find(rest, '}', 1);
        if (again != std::string::npos && (open == std::string::npos || again < open)) {
            // "}}" or "} x; }": the next brace makes a line of its own.
            Output(pad + Trim(rest.substr(0, again)), false, true, false, o_.BlankLines);
            return rest.substr(again);
        }
        if (open != std::string::npos) {
            if (o_.TrailBrace) {
                // "} else {" stays one line and opens the next level.
                Output(pad + Trim(rest.substr(0, open + 1)), false, true, false, false);
                Push(level);
                if (IsBlankText(std::string_view(rest).substr(open + 1))) return std::nullopt;
                return rest.substr(open + 1);
            }
            Output(pad + Trim(rest.substr(0, open)), false, true, false, false);
            return rest.substr(open);
        }
        Output(pad + Trim(rest), false, true, false, o_.BlankLines);
        return std::nullopt;
    }

    const std::vector<std::string>& in_;
    const TSourceFormatOptions& o_;
    std::vector<TOut> out_;
    int indent_ = 0;
    std::vector<int> braces_;  // the leading blanks of each line that opened a brace
    int continuation_ = 0;     // 3-blank steps of a statement running on
    bool seen_ = false;        // a non-blank input line was processed
    size_t current_ = 0;       // the input line being processed
    bool firstPiece_ = true;   // nothing of the current input line was written yet
    bool continued_ = false;   // the line before ends with a backslash
};

}  // namespace

std::string SpaceCode(std::string_view text, const TSourceFormatOptions& options, bool& inComment) {
    return TSpacer(text, options, inComment).Run();
}

std::vector<std::string> FormatSource(const std::vector<std::string>& lines,
                                      const TSourceFormatOptions& options) {
    TSourceFormatOptions o = options;
    if (!o.TrailBrace) o.Braces = false;
    return TFormatter(lines, o).Run();
}

bool FormatActivePage(TSourceFormatSite& site, const TSourceFormatOptions& options) {
    TOvcTextFileEditorSyntax* ed = site.ActiveSourceEditor();
    if (ed == nullptr || ed->FileName().empty()) return false;
    const std::string file = ed->FileName().string();
    // A listing or hex page shows a file for reading; formatting would
    // rewrite it on disk and bring it back as an editable page.
    if (ed->ReadOnly()) {
        platform::ui::Ui().MessageBox(
            file + " is open read-only: Format File changes only a file open for editing.",
            "Format Source Code", platform::ui::TBoxKind::Warning);
        return false;
    }
    std::vector<std::string> lines;
    for (int i = 1; i <= ed->LineCount(); ++i) lines.push_back(ed->Line(i));
    lines.emplace_back();
    std::string content;
    for (const std::string& line : FormatSource(lines, options)) content += line + "\r\n";
    // Written before the page goes, so a file marked read-only or a failed
    // write costs nothing the user typed; once written, the file holds every
    // change of the page.
    try {
        // The page opens the file again: never one it would refuse.
        WriteEditorFile(file, content);
    } catch (const std::exception& e) {
        platform::ui::Ui().MessageBox(e.what(), "Error", platform::ui::TBoxKind::Error);
        return false;
    }
    site.CloseActivePage();
    site.OpenSourcePage(file);
    return true;
}

}  // namespace editor
