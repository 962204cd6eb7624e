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
    int Orientation = 0;  // 0 portrait, 1 landscape
    // The paper chosen last (PaperSizeKey's text); "" for none chosen.
    std::string PaperSize;
    void Read(const platform::TIniFile& ini);
    void Write(platform::TIniFile& ini) const;
    // Margins that leave no room on the page printed on (width × height
    // inches; see MarginsMisfit) read as the defaults, each pair or header
    // or footer margin on its own.
    void FitPage(double width, double height);
};

// The margins of a page: left, right, top and bottom, and where the header
// and footer stand (from the page's top and bottom edges).
struct TPageMargins {
    double Left = 0, Right = 0, Top = 0, Bottom = 0, Header = 0, Footer = 0;
};
// Why margins leave no room on a page of width × height (margins and page
// in one unit, named by unit): left and right together as wide as the
// page, top and bottom together as high, or the header or footer margin as
// far as the page is high. Empty when they leave room.
std::string MarginsMisfit(const TPageMargins& margins, double width, double height,
                          const std::string& unit = "inches");
// The report of top and bottom margins (inches) that leave room for the
// header but for no line of text on a page of width × height inches.
std::string NoLineFits(double top, double bottom, double width, double height);
// The same when the header's or the footer's text, at its margin, leaves
// no room for a line between them.
std::string NoLineBetween(const TPageMargins& margins, double width, double height);
// The report of a header or footer (band "header" or "footer") whose text
// at margin does not stand whole on a page of width × height (in unit).
std::string BandOffPage(const std::string& band, double margin, double width, double height,
                        const std::string& unit = "inches");
// The report of header and footer texts that stand over each other.
std::string BandsOverlap(double header, double footer, double width, double height);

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
