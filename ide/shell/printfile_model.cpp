#include "ide/shell/printfile_model.h"

#include <algorithm>
#include <cstdio>

#include "common/pc_dirs.h"
#include "platform/inifile.h"

namespace shell {

namespace {
int printLines = 0;
std::function<std::string()> iniPath;

double ReadMargin(const platform::TIniFile& ini, const char* key, double def) {
    return ini.ReadFloat("printer", key, def, 0, kMaxMarginInches);
}

// A length as the reports show it: up to three decimals, no trailing zeros.
std::string MarginLengthText(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    std::string text = buf;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string PrintPageSizeText(double width, double height, const std::string& unit) {
    return "a page of " + MarginLengthText(width) + " x " + MarginLengthText(height) + " " + unit;
}

// The page number's place and the alignments are items of three.
int ReadItem(const platform::TIniFile& ini, const char* key, int def) {
    return static_cast<int>(ini.ReadInteger("printer", key, def, 0, 2));
}
}  // namespace

void set_print_lines(int lines) { printLines = lines; }
int print_lines() { return printLines; }

void SetPrintIniPath(std::function<std::string()> path) { iniPath = std::move(path); }
std::string PrintIniPath() { return iniPath ? iniPath() : pc_dirs::IniFilePath(); }

void TPrintChoices::Read(const platform::TIniFile& ini) {
    SyntaxPrint = ini.ReadBool("Print", "SyntaxPrint", false);
    PrintLineNumber = ini.ReadBool("Print", "PrintLineNumber", false);
}

void TPrintChoices::Write(platform::TIniFile& ini) const {
    ini.WriteBool("Print", "SyntaxPrint", SyntaxPrint);
    ini.WriteBool("Print", "PrintLineNumber", PrintLineNumber);
}

void TPrinterSettings::Read(const platform::TIniFile& ini) {
    const TPrinterSettings d;
    MarginLeft = ReadMargin(ini, "margin_left", d.MarginLeft);
    MarginRight = ReadMargin(ini, "margin_right", d.MarginRight);
    MarginTop = ReadMargin(ini, "margin_top", d.MarginTop);
    MarginBottom = ReadMargin(ini, "margin_bottom", d.MarginBottom);
    PageNumStyle = ReadItem(ini, "pagenum_style", d.PageNumStyle);
    PageNumAlign = ReadItem(ini, "pagenum_align", d.PageNumAlign);
    PageNumString = ini.ReadString("printer", "pagenum_string", d.PageNumString);
    HeaderString = ini.ReadString("printer", "header_string", d.HeaderString);
    HeaderMargin = ReadMargin(ini, "margin_header", d.HeaderMargin);
    HeaderAlign = ReadItem(ini, "header_align", d.HeaderAlign);
    FooterString = ini.ReadString("printer", "footer_string", d.FooterString);
    FooterMargin = ReadMargin(ini, "margin_footer", d.FooterMargin);
    FooterAlign = ReadItem(ini, "footer_align", d.FooterAlign);
    HeaderLine = ini.ReadBool("printer", "header_line", d.HeaderLine);
    FooterLine = ini.ReadBool("printer", "footer_line", d.FooterLine);
    Orientation = static_cast<int>(ini.ReadInteger("printer", "orientation", d.Orientation, 0, 1));
    PaperSize = ini.ReadString("printer", "paper_size", d.PaperSize);
}

void TPrinterSettings::FitPage(double width, double height) {
    const TPrinterSettings d;
    if (MarginLeft + MarginRight >= width) {
        MarginLeft = d.MarginLeft;
        MarginRight = d.MarginRight;
    }
    if (MarginTop + MarginBottom >= height) {
        MarginTop = d.MarginTop;
        MarginBottom = d.MarginBottom;
    }
    if (HeaderMargin >= height) HeaderMargin = d.HeaderMargin;
    if (FooterMargin >= height) FooterMargin = d.FooterMargin;
}

std::string MarginsMisfit(const TPageMargins& m, double width, double height,
                          const std::string& unit) {
    const std::string page = PrintPageSizeText(width, height, unit);
    if (m.Left + m.Right >= width)
        return "The left and right margins (" + MarginLengthText(m.Left) + " and " +
               MarginLengthText(m.Right) + " " + unit + ") leave no room on " + page + ".";
    if (m.Top + m.Bottom >= height)
        return "The top and bottom margins (" + MarginLengthText(m.Top) + " and " +
               MarginLengthText(m.Bottom) + " " + unit + ") leave no room on " + page + ".";
    if (m.Header >= height) return BandOffPage("header", m.Header, width, height, unit);
    if (m.Footer >= height) return BandOffPage("footer", m.Footer, width, height, unit);
    return {};
}

std::string BandOffPage(const std::string& band, double margin, double width, double height,
                        const std::string& unit) {
    return "The " + band + " margin (" + MarginLengthText(margin) + " " + unit + ") puts the " +
           band + " off " + PrintPageSizeText(width, height, unit) + ".";
}

std::string BandsOverlap(double header, double footer, double width, double height) {
    return "The header and footer margins (" + MarginLengthText(header) + " and " +
           MarginLengthText(footer) + " inches) put the header and the footer over each other on " +
           PrintPageSizeText(width, height, "inches") + ".";
}

std::string NoLineBetween(const TPageMargins& m, double width, double height) {
    return "The margins (top " + MarginLengthText(m.Top) + ", bottom " +
           MarginLengthText(m.Bottom) + ", header " + MarginLengthText(m.Header) + " and footer " +
           MarginLengthText(m.Footer) +
           " inches) leave no room for a line between the header and the footer on " +
           PrintPageSizeText(width, height, "inches") + ".";
}

std::string NoLineFits(double top, double bottom, double width, double height) {
    return "The top and bottom margins (" + MarginLengthText(top) + " and " +
           MarginLengthText(bottom) + " inches) leave no room for a line on " +
           PrintPageSizeText(width, height, "inches") + ".";
}

void TPrinterSettings::Write(platform::TIniFile& ini) const {
    ini.BeginUpdate();
    ini.WriteFloat("printer", "margin_left", MarginLeft);
    ini.WriteFloat("printer", "margin_right", MarginRight);
    ini.WriteFloat("printer", "margin_top", MarginTop);
    ini.WriteFloat("printer", "margin_bottom", MarginBottom);
    ini.WriteInteger("printer", "pagenum_style", PageNumStyle);
    ini.WriteInteger("printer", "pagenum_align", PageNumAlign);
    ini.WriteString("printer", "pagenum_string", PageNumString);
    ini.WriteString("printer", "header_string", HeaderString);
    ini.WriteFloat("printer", "margin_header", HeaderMargin);
    ini.WriteInteger("printer", "header_align", HeaderAlign);
    ini.WriteString("printer", "footer_string", FooterString);
    ini.WriteFloat("printer", "margin_footer", FooterMargin);
    ini.WriteInteger("printer", "footer_align", FooterAlign);
    ini.WriteBool("printer", "header_line", HeaderLine);
    ini.WriteBool("printer", "footer_line", FooterLine);
    ini.WriteInteger("printer", "orientation", Orientation);
    if (!PaperSize.empty()) ini.WriteString("printer", "paper_size", PaperSize);
    ini.EndUpdate();
}

int LinesPerPageFor(int bottomPx, int textTop, int lineHeight, int overrideLines) {
    int lines =
        overrideLines != 0 ? overrideLines - 1 : (bottomPx - textTop) / std::max(1, lineHeight);
    // A page that holds no line would leave the page count undefined.
    return std::max(1, lines);
}

int PageCountFor(int lines, int perPage) {
    if (lines <= 0) return 0;
    const int per = std::max(1, perPage);
    return (lines + per - 1) / per;
}

std::string FormatLineNumber(int line, int lastLine) {
    const int width = static_cast<int>(std::to_string(std::max(lastLine, 0)).size());
    std::string text = std::to_string(line);
    if (static_cast<int>(text.size()) < width) text.append(width - text.size(), ' ');
    return text + ":";
}

TLineRange SelectedLines(int firstLine, int, int lastLine, int lastCol) {
    TLineRange r{firstLine, lastLine};
    if (lastCol <= 1 && lastLine > firstLine) --r.Last;
    return r;
}

}  // namespace shell
