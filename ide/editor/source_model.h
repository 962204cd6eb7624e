// The source formatter without a display: it rewrites the lines of a C
// source line by line with a few counters (it does not parse C): indents by
// brace depth in steps of 3 blanks, puts braces on lines of their own or
// trails them, adds blank lines between blocks, splits long lines, converts
// the case of keywords and normalises the blanks around operators and
// punctuation. String and character literals and comments are left as they
// are, and so is every token: only white space and keyword case change. The
// Format File command formats the active page's file and reopens it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace editor {

class TOvcTextFileEditorSyntax;

struct TSourceFormatOptions {
    bool UpperCaseKeywords = true;  // else upper-case keywords become lower case
    bool BlankLines = true;         // between blocks
    bool SplitLongLines = false;    // longer than 80 characters
    bool TrailBrace = false;        // "{" at the end of the line above
    bool InParentheses = false;     // a blank inside "(" and ")"
    bool OutOfParentheses = true;   // a blank outside them
    bool Comma = true;              // a blank after ","
    bool Semicolon = true;          // a blank after ";"
    bool Operators = true;          // blanks around = == + - * / % < > ^ ...
    bool AndOr = false;             // blanks around & | && ||
    bool Braces = false;            // a blank before a trailing "{"
};

// The formatted lines of a source (the last input line is formatted too).
std::vector<std::string> FormatSource(const std::vector<std::string>& lines,
                                      const TSourceFormatOptions& options);

// The blanks of one line's code by the spacing options: runs of blanks
// become one, and blanks go in or out around parentheses, commas,
// semicolons, operators and a brace. Literals and comments stay as they
// are; inComment tells that the text starts inside a block comment and
// tells on return whether it ends inside one.
std::string SpaceCode(std::string_view text, const TSourceFormatOptions& options, bool& inComment);

// The window side of the Format File command.
class TSourceFormatSite {
 public:
    virtual ~TSourceFormatSite() = default;
    // The active page's editor; nullptr when the active page is none.
    virtual TOvcTextFileEditorSyntax* ActiveSourceEditor() = 0;
    // Closes the active page without asking to save it: its file already
    // holds the page's text, formatted.
    virtual void CloseActivePage() = 0;
    virtual void OpenSourcePage(const std::string& file) = 0;
};

// Formats the lines of the active editor page into its file, then closes
// the page and opens the file again. The file is replaced in one step and
// before the page is touched: a page open for reading (a listing, a hex
// file), a file marked read-only on disk and a write that fails are
// reported with the reason, and the page stays as it was, with the user's
// text. True when the formatted file was written.
bool FormatActivePage(TSourceFormatSite& site, const TSourceFormatOptions& options);

}  // namespace editor
