// The source formatter and the selection re-indent over any text: the
// first two bytes hold the options and the tab size, the rest is the
// source. Both change white space only (and the formatter the letter case
// of keywords): the same tokens of a C text stand in the same order after
// them.
#include <string>
#include <vector>

#include "ide/editor/source_model.h"
#include "ide/editor/sourceeditor.h"
#include "ide/editor/syntaxcoloring.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/ctokens.h"

namespace {

std::vector<std::string> Tokens(const std::vector<std::string>& lines, bool* unclosed = nullptr) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return qeltest::CTokens(text, editor::BuiltInKeywords(), unclosed);
}

std::vector<std::string> Lines(const editor::TEditorBase& ed) {
    std::vector<std::string> lines;
    for (int i = 1; i <= ed.LineCount(); ++i) lines.push_back(ed.Line(i));
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        fuzzsupport::InstallQuietUi();
        return true;
    }();
    (void)once;
    fuzzsupport::TInput in(data, size);
    const uint16_t bits = in.U16();
    const std::string text = in.RestText();

    editor::TSourceFormatOptions o;
    o.UpperCaseKeywords = bits & 1;
    o.BlankLines = bits & 2;
    o.SplitLongLines = bits & 4;
    o.TrailBrace = bits & 8;
    o.InParentheses = bits & 16;
    o.OutOfParentheses = bits & 32;
    o.Comma = bits & 64;
    o.Semicolon = bits & 128;
    o.Operators = bits & 256;
    o.AndOr = bits & 512;
    o.Braces = bits & 1024;

    editor::TOvcTextFileEditorSyntax ed;
    ed.SetTokensFile(fuzzsupport::Scratch() / "tokens.txt");
    ed.SetEditorType((bits & 2048) ? editor::SyntaxColoringEditor : editor::NormalEditor);
    ed.SetText(text);
    const std::vector<std::string> before = Lines(ed);
    std::vector<std::string> lines = before;
    lines.emplace_back();
    bool unclosed = false;
    const auto tokens = Tokens(before, &unclosed);
    const auto formatted = editor::FormatSource(lines, o);
    // A literal left unclosed is no C: only that it comes through unharmed.
    fuzzsupport::Expect(unclosed || Tokens(formatted) == tokens);

    ed.SetTabSize(1 + (bits >> 12));
    ed.SelectAll();
    ed.ReindentSelection();
    const std::vector<std::string> after = Lines(ed);
    fuzzsupport::Expect(after.size() == before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        const size_t a = after[i].find_first_not_of(" \t"), b = before[i].find_first_not_of(" \t");
        fuzzsupport::Expect((a == std::string::npos ? "" : after[i].substr(a)) ==
                            (b == std::string::npos ? "" : before[i].substr(b)));
    }
    return 0;
}
