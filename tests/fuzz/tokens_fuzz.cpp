// tokens.txt and the syntax colourer's pass over a source: the first two
// bytes give the length of tokens.txt, which the next bytes are; the rest is
// the source text. A second byte picks whether the comment list starts from
// a full scan, empty, or with a candidate range at an odd place. Every line
// gets spans that cover it from column 1 in order, and the repaints that
// mending the comment list asks for come to an end.
#include <string>

#include "ide/editor/syntaxcoloring.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::TInput in(data, size);
    const auto tokens = in.Take(in.U16());
    const uint8_t mode = in.Byte();
    const std::string source = in.RestText();

    editor::CSytaxColoring ed;
    ed.SetTokensFile(fuzzsupport::WriteFile("tokens.txt", tokens));
    ed.SetText(source);
    if (mode % 3 == 0) ed.Rescan();
    if (mode % 3 == 2 && ed.LineCount() > 0) ed.AddRangeAt(1 + mode / 3 % 8, 1);
    ed.iskeyword(source.substr(0, 10));

    for (int line = 1; line <= ed.LineCount() && line <= 400; ++line) {
        const std::string text = ed.Line(line);
        editor::TSyntaxLine out;
        ed.ColorLine(line, text, {}, out);
        int next = 1;
        for (const auto& span : out.Spans) {
            fuzzsupport::Expect(span.First == next && span.Last >= span.First);
            next = span.Last + 1;
        }
        fuzzsupport::Expect(!out.Handled || text.empty() || next > static_cast<int>(text.size()));
        // Each paint that mends the list asks for another; the mending ends
        // (a range in a string goes at the latest on its own paint).
        int paints = 1;
        while (out.ListChanged) {
            fuzzsupport::Expect(++paints <= static_cast<int>(text.size()) + 2);
            ed.ColorLine(line, text, {}, out);
        }
    }
    return 0;
}
