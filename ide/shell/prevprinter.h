// The print-preview component: a document is drawn page by page on a canvas
// that records into a picture (QPicture) laid out in the printer's pixels;
// the pages can then be shown in the preview window, printed whole or as a
// range chosen in the print dialog. The text options hold the margins, the
// header, footer and page-number texts with their fonts and alignments.
#pragma once

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QSizeF>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPrinter;
class QWidget;

namespace shell {

enum TDrawStyle { dsStandard, dsOwnerDrawFixed, dsOwnerDrawVariable };
// The values the page setup dialog stores in its radio buttons' tags.
enum TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
enum TPrintPageNumber { pnBottom = 0, pnTop = 1, pnNone = 2 };
enum TPrinterOrientation { poPortrait = 0, poLandscape = 1 };
enum TUnits { unInches = 0, unCentimeters = 1 };
enum TZoomOption { zoFitToPage, zoFitToWidth, zoTwoPages, zoCustom };

// The printer the printing code works through: one QPrinter for the
// program, or one a test injects (not owned; nullptr gives the program's
// own back).
QPrinter& Printer();
void SetPrinter(QPrinter* printer);
// The paper as the print settings keep it ([printer] paper_size): a
// standard size by its key ("A5", "Letter"), a size of the user's as
// "<width>x<height>mm".
std::string PaperSizeKey(const QPageSize& paper);
// The paper a kept key names; none for a text that names none.
std::optional<QPageSize> PaperSizeOfKey(const std::string& key);
// Gives printer the paper and orientation the print settings keep (the
// program's own printer gets them when it is made, at the first print or
// Printer Setup of a run); settings that cannot be read, or a paper they
// do not name, leave the printer's own.
void ApplyKeptPaper(QPrinter& printer);
// Whether a printer is there to lay pages out for: an injected one, or one
// the platform lists.
bool PrinterInstalled();
// Whether a job of printer goes to a file (a PDF): Qt's PDF writer, with no
// printer listed or when the print dialog chose to print to a file. A
// printer with an engine of its own prints on paper.
bool PrintsToFile(const QPrinter& printer);

// "dd-mmm-yy" with the locale's short month name, and "hh:nn am/pm".
std::string FormatPrintDate(const std::chrono::system_clock::time_point& when);
std::string FormatPrintTime(const std::chrono::system_clock::time_point& when);
// The header and footer placeholders of fileName: the first "%p", "%f",
// "%d" and "%t", in that order; of the text after each, at most 199
// characters remain.
std::string ExpandPlaceholders(const std::string& text, const std::string& fileName,
                               const std::chrono::system_clock::time_point& when);
// The expanded text, and where in it the file name ("%f") stands (nameAt
// npos when it has none).
struct TExpandedText {
    std::string text;
    size_t nameAt = std::string::npos;
    size_t nameSize = 0;
};
TExpandedText ExpandHeaderText(const std::string& text, const std::string& fileName,
                               const std::chrono::system_clock::time_point& when);
// The expanded text shortened by cut characters ("..." standing for what is
// gone), in the order a line too long for the paper loses them: the text
// before the file name (its folders) from the start, then the text after
// the name (the date and time) from the end, then the "..." of the folders
// (the name alone, one step), the name itself last, from its start. A text
// without a name is shortened from its start.
std::string ShortenedHeaderText(const TExpandedText& expanded, size_t cut);
// The page-number text: the first two "%d" take page and count, "%%" is a
// percent sign; anything else stays as written (the text is the user's,
// never a format handed to printf).
std::string FormatPageNumber(const std::string& format, int page, int count);

class TTextOptions {
 public:
    TTextOptions();
    TTextOptions(const TTextOptions&) = delete;
    TTextOptions& operator=(const TTextOptions&) = delete;
    // Taking another's options is not supported: it only beeps.
    void Assign(const TTextOptions& source);

    TDrawStyle DrawStyle = dsStandard;
    double MarginLeft = 1.0, MarginTop = 1.0, MarginRight = 1.0, MarginBottom = 1.0;
    std::string Header, Footer;
    double HeaderMargin = 0.5;
    double FooterMargin = 0.75;
    TAlignment HeaderAlign = taCenter, FooterAlign = taCenter;
    TPrintPageNumber PrintPageNumber = pnBottom;
    TAlignment PageNumAlign = taRightJustify;
    std::string PageNumText = "Page %d";
    bool lineheader = false;
    bool linefooter = false;

    // Fonts in points; the setters copy.
    const QFont& BodyFont() const { return bodyFont_; }
    const QFont& HeaderFont() const { return headerFont_; }
    const QFont& FooterFont() const { return footerFont_; }
    const QFont& PageNumFont() const { return pageNumFont_; }
    void SetBodyFont(const QFont& font) { bodyFont_ = font; }
    void SetHeaderFont(const QFont& font) { headerFont_ = font; }
    void SetFooterFont(const QFont& font) { footerFont_ = font; }
    void SetPageNumFont(const QFont& font) { pageNumFont_ = font; }

 private:
    QFont bodyFont_, headerFont_, footerFont_, pageNumFont_;
};

// The canvas of one page: a painter recording into the page's picture. Its
// font resolution is the page's vertical resolution, so a font given in
// points is drawn at points × resolution / 72 page pixels.
class TZemMetaFileCanvas {
 public:
    TZemMetaFileCanvas(QPicture& picture, int fontResolution);
    ~TZemMetaFileCanvas();

    QPainter& Painter() { return painter_; }
    int FontResolution() const { return fontResolution_; }
    // The font in points as it was given.
    const QFont& Font() const { return font_; }
    void SetFont(const QFont& font);
    const QPen& Pen() const { return painter_.pen(); }
    void SetPen(const QPen& pen) { painter_.setPen(pen); }
    const QBrush& Brush() const { return painter_.brush(); }
    void SetBrush(const QBrush& brush) { painter_.setBrush(brush); }
    int TextWidth(const std::string& text) const;
    // The height of a line of text in font (given in points) on this page.
    int FontHeight(const QFont& font) const;
    // Writes text with its top at y, in the pen's colour.
    void TextOut(int x, int y, const std::string& text);

 private:
    QFont Scaled(const QFont& font) const;

    QPainter painter_;
    int fontResolution_;
    QFont font_;
};

class TPreviewPrinter {
 public:
    TPreviewPrinter();
    ~TPreviewPrinter();

    TPrinterOrientation Orientation = poPortrait;
    std::string Title;
    TTextOptions& TextOptions() { return options_; }
    TUnits Units() const { return units_; }
    void SetUnits(int value);
    double UnitsPerInch() const { return unitsPerInch_; }
    bool ShowGrid = false;
    TZoomOption ZoomOption = zoFitToPage;
    int ZoomVal = 100;
    std::string previewCaption;

    // Runs once the owning form is built: the options pass through a hidden
    // page setup dialog, so values stored for that dialog take over.
    void Loaded(QWidget* ownerForm);

    void BeginDoc();
    void NewPage();
    // The current page's canvas; asking for it marks the page as used.
    TZemMetaFileCanvas& Canvas();
    void EndDoc();
    // Ends a document that could not be laid out: no page of it stays.
    void Discard();
    int PageCount() const { return static_cast<int>(pages_.size()); }
    const QPicture& Page(int index) const { return *pages_.at(static_cast<size_t>(index)); }
    bool Paginating() const { return paginating_; }
    bool PageUsed() const { return pageUsed_; }

    // Page metrics of the reference device, in pixels.
    int HorzRes() const { return horzRes_; }
    int VertRes() const { return vertRes_; }
    int PageWidth() const { return pageWidth_; }
    int PageHeight() const { return pageHeight_; }

    // The size in inches of the page a document laid out now is drawn for,
    // in orientation: the printer's paper (a file's too), turned for
    // landscape.
    QSizeF LayoutPageInches(TPrinterOrientation orientation) const;
    // Whether the pages were laid out for the paper and orientation the
    // printer has now.
    bool LaidOutForPrinter() const;

    int MarginToPixelsX(double value) const;
    int MarginToPixelsY(double value) const;
    void TextOutAligned(int y, TAlignment alignment, const QFont* font, const std::string& text);
    void DrawHeaderFooter(int pageNo, int pageCount, const std::string& fileName);
    // Where DrawHeaderFooter writes on the current page, in page pixels, in
    // the fonts of the text options: the tops of the header, footer and
    // page number texts, and how far down the page the header's band (with
    // a page number at the top) and the footer's (with one at the bottom)
    // reach. A band with nothing to print is absent.
    struct TBands {
        int headerY = 0, footerY = 0, numberY = 0;
        bool header = false, footer = false;
        int headerTop = 0, headerBottom = 0, footerTop = 0, footerBottom = 0;
    };
    TBands Bands() const;
    // The page number and count DrawHeaderFooter printed on page index (a
    // project's files are numbered each from 1); false when it printed none.
    bool PrintedPageNumber(int index, int& pageNo, int& pageCount) const;
    // The time the placeholders "%d" and "%t" show; now unless a test sets it.
    std::function<std::chrono::system_clock::time_point()> Now;

    int PageSetup(QWidget* parent = nullptr);
    void Preview(QWidget* parent = nullptr);
    // The print dialog: where to print, which pages, how many copies, and
    // the paper. Pages laid out for other paper or another orientation than
    // the one chosen are laid out again first (OnLayOut). False when
    // nothing was printed.
    bool PrintDialog(QWidget* parent = nullptr);
    // Lays the document out again for the printer's paper; false, after a
    // report, when it cannot be.
    std::function<bool()> OnLayOut;
    void Print();
    // Throws when the job cannot be started or, printing to a file, when
    // the file was not written whole (an old file of that name then stays
    // as it was).
    void PrintRange(int first, int last);
    // What the print dialog's choice prints: pages from..to (1-based; 0 for
    // all), the last first when asked, once per copy, each copy its own job;
    // into a file, one job holds every copy (jobs would each replace the
    // file). Copies not collated are one job that prints each page as many
    // times as there are copies.
    void PrintCopies(int from, int to, int copies, bool collate = true, bool lastPageFirst = false);

    // Draws page index scaled onto rect of a painter's device.
    void DrawPage(QPainter& painter, int index, const QRect& rect) const;

 private:
    void TakeMetrics();
    // Prints the pages (indexes, in the order given) in one job.
    void PrintJob(const std::vector<int>& pages);
    void PrintOnPrinter(QPrinter& printer, const std::vector<int>& pages);
    // PrinterInstalled(), the platform asked once.
    bool PrinterListed() const;
    // Where text of width w starts on a line with alignment; never left of
    // the left margin.
    int AlignedX(TAlignment alignment, int w) const;
    // text shortened (ShortenedHeaderText) until, in its font, it fits
    // between the margins and no longer touches other (when given) on the
    // same line; empty when not even "..." does.
    std::string FitLine(const TExpandedText& text, TAlignment alignment, const QFont& font,
                        const std::string* other, TAlignment otherAlignment,
                        const QFont& otherFont);

    TTextOptions options_;
    TUnits units_ = unInches;
    double unitsPerInch_ = 1.0;
    std::vector<std::unique_ptr<QPicture>> pages_;
    std::vector<std::pair<int, int>> pageNumbers_;  // per page; {0, 0} for none
    std::unique_ptr<TZemMetaFileCanvas> canvas_;
    bool paginating_ = false;
    bool pageUsed_ = false;
    mutable std::optional<bool> platformListed_;
    int horzRes_ = 96, vertRes_ = 96;
    int pageWidth_ = 816, pageHeight_ = 1056;
};

}  // namespace shell
