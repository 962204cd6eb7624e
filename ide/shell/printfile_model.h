// The Print File dialog's rules without a window: the lines-per-page
// override the command line sets, the dialog's settings in qel.ini, and the
// arithmetic of the page layout.
#pragma once

#include <functional>
#include <string>

namespace platform {
class TIniFile;
}

namespace shell {

// 0 means none: the page layout decides.
void set_print_lines(int lines);
int print_lines();

// [Print]: read when the dialog is made, written whenever it goes.
struct TPrintChoices {
    bool SyntaxPrint = false;
    bool PrintLineNumber = false;
    void Read(const platform::TIniFile& ini);
    void Write(platform::TIniFile& ini) const;
};

// The widest margin the margin fields offer, in inches; a stored margin
// outside 0 to this is damage and reads as the default.
constexpr double kMaxMarginInches = 99;

// [printer]: read each time the dialog is shown, written by "&Ok". A number
// outside what its control offers reads as the default.
struct TPrinterSettings {
    double MarginLeft = 1.0, MarginRight = 1.0, MarginTop = 0.5, MarginBottom = 0.5;
    int PageNumStyle = 1;  // 0 bottom, 1 top, 2 none
    int PageNumAlign = 1;  // 0 left, 1 right, 2 centre
    std::string PageNumString = "Page %d of %d";
    std::string HeaderString = "%p%f    %d %t";
    double HeaderMargin = 0.5;
    int HeaderAlign = 0;
    std::string FooterString;
    double FooterMargin = 0.5;
    int FooterAlign = 0;
    bool HeaderLine = true;
    bool FooterLine = false;
    void Read(const platform::TIniFile& ini);
    void Write(platform::TIniFile& ini) const;
};

// Lines that fit between the text top and the bottom margin, or the
// override less one; never below one line a page.
int LinesPerPageFor(int bottomPx, int textTop, int lineHeight, int overrideLines);
// Pages for lines at perPage a page, rounded up.
int PageCountFor(int lines, int perPage);
// The line number as printed: left-aligned in the width of the last line
// number, then a colon.
std::string FormatLineNumber(int line, int lastLine);

// The lines a selection prints (1-based, inclusive): one that ends in
// column 1 leaves that line out.
struct TLineRange {
    int First = 1, Last = 0;
};
TLineRange SelectedLines(int firstLine, int firstCol, int lastLine, int lastCol);

}  // namespace shell

namespace shell {

// The settings file the Print File dialog reads and writes; qel.ini of the
// install unless set (the main window and the tests set their own).
void SetPrintIniPath(std::function<std::string()> path);
std::string PrintIniPath();

}  // namespace shell
