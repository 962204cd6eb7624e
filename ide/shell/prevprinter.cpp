#include "ide/shell/prevprinter.h"

#include <QApplication>
#include <QCursor>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPaintEngine>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include "ide/shell/pagesetup.h"
#include "ide/shell/prevform.h"
#include "ide/shell/printfile_model.h"
#include "platform/atomicfile.h"
#include "platform/inifile.h"

namespace shell {

namespace {

QPrinter* injected = nullptr;

QFont MakeFont(const char* family, int points, bool bold, bool italic) {
    QFont f(QString::fromLatin1(family));
    f.setPointSize(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

int ScreenDpi() {
    if (const QScreen* s = QGuiApplication::primaryScreen())
        return static_cast<int>(std::lround(s->logicalDotsPerInchY()));
    return 96;
}

// The page laid out without a printer: 8.5 × 11 inches, turned for
// landscape as paper in a printer would be.
QSizeF LetterInches(TPrinterOrientation orientation) {
    return orientation == poLandscape ? QSizeF(11.0, 8.5) : QSizeF(8.5, 11.0);
}

QPageLayout::Orientation LayoutOrientation(TPrinterOrientation orientation) {
    return orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// Undoes a cursor change whatever way printing ends.
class TPrintGuard {
 public:
    TPrintGuard() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TPrintGuard() { QGuiApplication::restoreOverrideCursor(); }
    TPrintGuard(const TPrintGuard&) = delete;
    TPrintGuard& operator=(const TPrintGuard&) = delete;
};

// Gives the printer back the file the user chose whatever way a job that
// printed into a file of its own ends.
class TOutputFileGuard {
 public:
    explicit TOutputFileGuard(QPrinter& printer)
        : printer_(printer), chosen_(printer.outputFileName()) {}
    ~TOutputFileGuard() { printer_.setOutputFileName(chosen_); }
    TOutputFileGuard(const TOutputFileGuard&) = delete;
    TOutputFileGuard& operator=(const TOutputFileGuard&) = delete;

 private:
    QPrinter& printer_;
    QString chosen_;
};

// Whether a PDF file holds the end of a document: one cut short (a disk
// that filled up) does not.
bool PdfComplete(const QByteArray& pdf) {
    return pdf.startsWith("%PDF") && pdf.right(32).contains("%%EOF");
}

// The file the print dialog offers when none was chosen: the document's
// name as a PDF in the home folder.
QString SuggestedPdf(const std::string& title) {
    QString stem = QFileInfo(QString::fromStdString(title)).completeBaseName();
    if (stem.isEmpty()) stem = QStringLiteral("print");
    return QDir::home().filePath(stem + QStringLiteral(".pdf"));
}

// The name a job goes by (in a printer's queue, and what the print dialog
// makes the PDF file it offers of): the document's file name, never its
// folders, which the dialog would put after a folder of its own.
QString DocumentName(const std::string& title) {
    return QFileInfo(QString::fromStdString(title)).fileName();
}

}  // namespace

QPrinter& Printer() {
    if (injected != nullptr) return *injected;
    // Made on first use and freed with the application, before the
    // platform's print support goes; on the paper the user chose last.
    static std::unique_ptr<QPrinter> own;
    if (!own) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        qAddPostRoutine([] { own.reset(); });
        ApplyKeptPaper(*own);
    }
    return *own;
}

std::string PaperSizeKey(const QPageSize& paper) {
    if (paper.id() != QPageSize::Custom) return QPageSize::key(paper.id()).toStdString();
    const auto length = [](double mm) {
        QString text = QString::number(mm, 'f', 1);
        if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
        return text;
    };
    const QSizeF mm = paper.size(QPageSize::Millimeter);
    return (length(mm.width()) + QLatin1Char('x') + length(mm.height()) + QStringLiteral("mm"))
        .toStdString();
}

std::optional<QPageSize> PaperSizeOfKey(const std::string& key) {
    const QString text = QString::fromStdString(key).trimmed();
    if (text.isEmpty()) return std::nullopt;
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const auto size = static_cast<QPageSize::PageSizeId>(id);
        if (size != QPageSize::Custom &&
            QPageSize::key(size).compare(text, Qt::CaseInsensitive) == 0)
            return QPageSize(size);
    }
    // A paper of the user's own: a few metres at most, as no printer takes more.
    static const QRegularExpression custom(
        QStringLiteral("^(\\d{1,4}(?:\\.\\d)?)x(\\d{1,4}(?:\\.\\d)?)mm$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = custom.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QSizeF mm(m.captured(1).toDouble(), m.captured(2).toDouble());
    if (mm.width() < 10 || mm.height() < 10) return std::nullopt;
    return QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

void ApplyKeptPaper(QPrinter& printer) {
    TPrinterSettings kept;
    try {
        kept.Read(platform::TIniFile(PrintIniPath()));
    } catch (const std::exception&) {
        return;  // settings that cannot be read leave the printer's own
    }
    if (const std::optional<QPageSize> paper = PaperSizeOfKey(kept.PaperSize))
        printer.setPageSize(*paper);
    printer.setPageOrientation(
        LayoutOrientation(static_cast<TPrinterOrientation>(kept.Orientation)));
}

void SetPrinter(QPrinter* printer) { injected = printer; }

bool PrinterInstalled() {
    return injected != nullptr || !QPrinterInfo::availablePrinters().isEmpty();
}

bool PrintsToFile(const QPrinter& printer) {
    // Qt's own PDF writer; a printer's engine (a driver's, one put in its
    // place) prints on paper even where no printer is listed.
    const QPaintEngine* engine = printer.paintEngine();
    return printer.outputFormat() == QPrinter::PdfFormat && engine != nullptr &&
           engine->type() == QPaintEngine::Pdf;
}

// ---------------------------------------------------------------- texts

std::string FormatPrintDate(const std::chrono::system_clock::time_point& when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    const QDate d(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    const QString month = QLocale().monthName(d.month(), QLocale::ShortFormat);
    return QStringLiteral("%1-%2-%3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(month)
        .arg(d.year() % 100, 2, 10, QLatin1Char('0'))
        .toStdString();
}

std::string FormatPrintTime(const std::chrono::system_clock::time_point& when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    const int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d %s", hour, tm.tm_min, tm.tm_hour < 12 ? "am" : "pm");
    return buf;
}

TExpandedText ExpandHeaderText(const std::string& text, const std::string& fileName,
                               const std::chrono::system_clock::time_point& when) {
    const size_t slash = fileName.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? "" : fileName.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    TExpandedText out{text, std::string::npos, 0};
    std::string& s = out.text;
    const std::pair<const char*, std::string> fills[] = {
        {"%p", folder}, {"%f", name}, {"%d", FormatPrintDate(when)}, {"%t", FormatPrintTime(when)}};
    for (const auto& [key, value] : fills) {
        const size_t at = s.find(key);
        if (at == std::string::npos) continue;
        s = s.substr(0, at) + value + s.substr(at + 2, 199);
        if (std::string(key) == "%f") {
            out.nameAt = at;
            out.nameSize = value.size();
        } else if (out.nameAt != std::string::npos && at < out.nameAt) {
            out.nameAt += value.size() - 2;
        }
    }
    // What the 199 characters kept after a later placeholder left of it.
    if (out.nameAt != std::string::npos) {
        out.nameAt = std::min(out.nameAt, s.size());
        out.nameSize = std::min(out.nameSize, s.size() - out.nameAt);
    }
    return out;
}

std::string ExpandPlaceholders(const std::string& text, const std::string& fileName,
                               const std::chrono::system_clock::time_point& when) {
    return ExpandHeaderText(text, fileName, when).text;
}

std::string ShortenedHeaderText(const TExpandedText& expanded, size_t cut) {
    const std::string& s = expanded.text;
    if (cut == 0) return s;
    if (expanded.nameAt == std::string::npos || expanded.nameSize == 0)
        return "..." + s.substr(std::min(cut, s.size()));
    const std::string before = s.substr(0, expanded.nameAt);
    const std::string name = s.substr(expanded.nameAt, expanded.nameSize);
    const std::string after = s.substr(expanded.nameAt + expanded.nameSize);
    if (cut <= before.size()) return "..." + before.substr(cut) + name + after;
    cut -= before.size();
    const std::string lead = before.empty() ? "" : "...";
    if (cut <= after.size()) {
        std::string kept = after.substr(0, after.size() - cut);
        while (!kept.empty() && kept.back() == ' ') kept.pop_back();
        return lead + name + (kept.empty() ? "" : kept + "...");
    }
    cut -= after.size();
    // The name whole, without the mark of its folders, before any of it goes.
    if (!before.empty() && cut-- == 1) return name;
    return "..." + name.substr(std::min(cut, name.size()));
}

std::string FormatPageNumber(const std::string& format, int page, int count) {
    std::string out;
    int used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 'd' && used < 2) {
                out += std::to_string(used++ == 0 ? page : count);
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

// ---------------------------------------------------------------- options

TTextOptions::TTextOptions()
    : bodyFont_(MakeFont("Arial", 10, false, false)),
      headerFont_(MakeFont("Times New Roman", 18, true, false)),
      footerFont_(MakeFont("Times New Roman", 10, false, true)),
      pageNumFont_(footerFont_) {}

void TTextOptions::Assign(const TTextOptions&) { QApplication::beep(); }

// ---------------------------------------------------------------- canvas

TZemMetaFileCanvas::TZemMetaFileCanvas(QPicture& picture, int fontResolution)
    : fontResolution_(fontResolution) {
    painter_.begin(&picture);
}

TZemMetaFileCanvas::~TZemMetaFileCanvas() { painter_.end(); }

QFont TZemMetaFileCanvas::Scaled(const QFont& font) const {
    QFont scaled = font;
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    scaled.setPixelSize(
        std::max(1, static_cast<int>(std::lround(points * fontResolution_ / 72.0))));
    return scaled;
}

void TZemMetaFileCanvas::SetFont(const QFont& font) {
    font_ = font;
    painter_.setFont(Scaled(font));
}

int TZemMetaFileCanvas::FontHeight(const QFont& font) const {
    return QFontMetrics(Scaled(font), painter_.device()).height();
}

int TZemMetaFileCanvas::TextWidth(const std::string& text) const {
    return painter_.fontMetrics().horizontalAdvance(
        QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

void TZemMetaFileCanvas::TextOut(int x, int y, const std::string& text) {
    painter_.drawText(x, y + painter_.fontMetrics().ascent(),
                      QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

// ---------------------------------------------------------------- component

TPreviewPrinter::TPreviewPrinter() : Now([] { return std::chrono::system_clock::now(); }) {}

TPreviewPrinter::~TPreviewPrinter() { canvas_.reset(); }

void TPreviewPrinter::SetUnits(int value) {
    if (value == unInches) {
        units_ = unInches;
        unitsPerInch_ = 1.0;
    } else if (value == unCentimeters) {
        units_ = unCentimeters;
        unitsPerInch_ = 2.54;
    }
}

void TPreviewPrinter::Loaded(QWidget* ownerForm) {
    TPageSetupForm hidden(options_, *this, ownerForm);
    hidden.FillControls();
    hidden.Settings().Load();
    hidden.TakeControls(false);
}

void TPreviewPrinter::TakeMetrics() {
    // The printer's paper in the document's orientation, whether it prints
    // on paper or into a file: Printer Setup or the print dialog chose it.
    // Without a listed printer the pixels are the screen's.
    QPrinter& printer = Printer();
    printer.setPageOrientation(LayoutOrientation(Orientation));
    const int res = PrinterListed() ? printer.resolution() : ScreenDpi();
    const QRect full = res > 0 ? printer.pageLayout().fullRectPixels(res) : QRect();
    if (full.isEmpty()) {
        const int dpi = ScreenDpi();
        const QSizeF page = LetterInches(Orientation);
        horzRes_ = vertRes_ = dpi;
        pageWidth_ = static_cast<int>(std::lround(dpi * page.width()));
        pageHeight_ = static_cast<int>(std::lround(dpi * page.height()));
        return;
    }
    horzRes_ = vertRes_ = res;
    pageWidth_ = full.width();
    pageHeight_ = full.height();
}

void TPreviewPrinter::BeginDoc() {
    paginating_ = true;
    canvas_.reset();
    pages_.clear();
    pageNumbers_.clear();
    NewPage();
}

void TPreviewPrinter::NewPage() {
    pages_.push_back(std::make_unique<QPicture>());
    pageNumbers_.emplace_back(0, 0);
    TakeMetrics();
    auto next = std::make_unique<TZemMetaFileCanvas>(*pages_.back(), vertRes_);
    if (canvas_) {
        next->SetFont(canvas_->Font());
        next->SetBrush(canvas_->Brush());
        next->SetPen(canvas_->Pen());
        canvas_.reset();
    } else {
        next->SetFont(MakeFont("Arial", 10, false, false));
        next->SetBrush(Qt::NoBrush);
    }
    canvas_ = std::move(next);
    pageUsed_ = false;
}

TZemMetaFileCanvas& TPreviewPrinter::Canvas() {
    if (!canvas_) throw std::logic_error("no page is being drawn");
    pageUsed_ = true;
    return *canvas_;
}

void TPreviewPrinter::EndDoc() {
    paginating_ = false;
    canvas_.reset();
    if (!pageUsed_ && !pages_.empty()) {
        pages_.pop_back();
        pageNumbers_.pop_back();
    }
    pageUsed_ = true;
}

void TPreviewPrinter::Discard() {
    EndDoc();
    pages_.clear();
    pageNumbers_.clear();
}

bool TPreviewPrinter::PrinterListed() const {
    // Asking the platform for its printers can take a while: it is asked
    // once for this component. An injected printer is there at once.
    if (injected != nullptr) return true;
    if (!platformListed_) platformListed_ = PrinterInstalled();
    return *platformListed_;
}

QSizeF TPreviewPrinter::LayoutPageInches(TPrinterOrientation orientation) const {
    // As NewPage takes it, without touching the printer.
    QPageLayout layout = Printer().pageLayout();
    layout.setOrientation(LayoutOrientation(orientation));
    const QRectF full = layout.fullRect(QPageLayout::Inch);
    return full.isEmpty() ? LetterInches(orientation) : full.size();
}

bool TPreviewPrinter::LaidOutForPrinter() const {
    if (pages_.empty()) return true;
    const QSizeF paper = Printer().pageLayout().fullRect(QPageLayout::Inch).size();
    // Pixels rounded at the screen's resolution are within 1/100 inch.
    return std::abs(paper.width() - static_cast<double>(pageWidth_) / horzRes_) < 0.02 &&
           std::abs(paper.height() - static_cast<double>(pageHeight_) / vertRes_) < 0.02;
}

int TPreviewPrinter::MarginToPixelsX(double value) const {
    return static_cast<int>(std::lround(horzRes_ * value / unitsPerInch_));
}

int TPreviewPrinter::MarginToPixelsY(double value) const {
    return static_cast<int>(std::lround(vertRes_ * value / unitsPerInch_));
}

int TPreviewPrinter::AlignedX(TAlignment alignment, int w) const {
    // Text wider than the line starts at the left margin, not off the paper.
    if (alignment == taRightJustify)
        return std::max(MarginToPixelsX(options_.MarginLeft),
                        pageWidth_ - MarginToPixelsX(options_.MarginRight) - w);
    if (alignment == taCenter) return pageWidth_ / 2 - w / 2;
    return MarginToPixelsX(options_.MarginLeft);
}

void TPreviewPrinter::TextOutAligned(int y, TAlignment alignment, const QFont* font,
                                     const std::string& text) {
    TZemMetaFileCanvas& c = Canvas();
    const QFont saved = c.Font();
    if (font != nullptr) c.SetFont(*font);
    c.TextOut(AlignedX(alignment, c.TextWidth(text)), y, text);
    c.SetFont(saved);
}

TPreviewPrinter::TBands TPreviewPrinter::Bands() const {
    if (!canvas_) throw std::logic_error("no page is being drawn");
    const TTextOptions& o = options_;
    TBands b;
    b.headerY = MarginToPixelsY(o.HeaderMargin);
    b.footerY = pageHeight_ - MarginToPixelsY(o.FooterMargin);
    const bool head = !o.Header.empty(), foot = !o.Footer.empty();
    const bool top = o.PrintPageNumber == pnTop, bottom = o.PrintPageNumber == pnBottom;
    const int numberHeight = canvas_->FontHeight(o.PageNumFont());
    // A header or footer on the page number's side with its alignment puts
    // the number a line into the page: below the header, above the footer.
    b.numberY = top ? b.headerY : b.footerY;
    if (top && head && o.HeaderAlign == o.PageNumAlign) b.numberY += numberHeight;
    if (bottom && foot && o.FooterAlign == o.PageNumAlign) b.numberY -= numberHeight;
    const auto take = [](bool& present, int& from, int& to, int y, int height) {
        from = present ? std::min(from, y) : y;
        to = present ? std::max(to, y + height) : y + height;
        present = true;
    };
    if (head)
        take(b.header, b.headerTop, b.headerBottom, b.headerY, canvas_->FontHeight(o.HeaderFont()));
    if (top) take(b.header, b.headerTop, b.headerBottom, b.numberY, numberHeight);
    if (foot)
        take(b.footer, b.footerTop, b.footerBottom, b.footerY, canvas_->FontHeight(o.FooterFont()));
    if (bottom) take(b.footer, b.footerTop, b.footerBottom, b.numberY, numberHeight);
    return b;
}

std::string TPreviewPrinter::FitLine(const TExpandedText& text, TAlignment alignment,
                                     const QFont& font, const std::string* other,
                                     TAlignment otherAlignment, const QFont& otherFont) {
    TZemMetaFileCanvas& c = Canvas();
    const QFont saved = c.Font();
    int otherWidth = 0, otherX = 0;
    if (other != nullptr) {
        c.SetFont(otherFont);
        otherWidth = c.TextWidth(*other);
        otherX = AlignedX(otherAlignment, otherWidth);
    }
    const int gap = c.TextWidth("  ");
    c.SetFont(font);
    // Between the left and right margins, so that it stays on the paper.
    const int room =
        pageWidth_ - MarginToPixelsX(options_.MarginLeft) - MarginToPixelsX(options_.MarginRight);
    // Every cut, down to "..." alone; a line where not even that fits
    // beside the page number is left out rather than drawn under it.
    const size_t cuts = text.text.size() + 2;
    std::string shown = text.text;
    for (size_t cut = 0;; shown = ShortenedHeaderText(text, ++cut)) {
        if (cut == cuts) {
            shown.clear();
            break;
        }
        const int w = c.TextWidth(shown);
        const int x = AlignedX(alignment, w);
        const bool clear =
            other == nullptr || x + w + gap <= otherX || otherX + otherWidth + gap <= x;
        if (w <= room && clear) break;
    }
    c.SetFont(saved);
    return shown;
}

void TPreviewPrinter::DrawHeaderFooter(int pageNo, int pageCount, const std::string& fileName) {
    const TBands b = Bands();
    const auto when = Now();
    const bool numbered = options_.PrintPageNumber != pnNone;
    const std::string number =
        numbered ? FormatPageNumber(options_.PageNumText, pageNo, pageCount) : std::string();
    // A header or footer too long for its line is shortened (its folders
    // first, the file name last): to stay on the paper, and to give way to
    // a page number on its line rather than run under it.
    const auto text = [&](const std::string& pattern, TAlignment alignment, const QFont& font,
                          int y) {
        const TExpandedText expanded = ExpandHeaderText(pattern, fileName, when);
        const bool sharesLine = numbered && y == b.numberY;
        return FitLine(expanded, alignment, font, sharesLine ? &number : nullptr,
                       options_.PageNumAlign, options_.PageNumFont());
    };
    if (!options_.Header.empty())
        TextOutAligned(
            b.headerY, options_.HeaderAlign, &options_.HeaderFont(),
            text(options_.Header, options_.HeaderAlign, options_.HeaderFont(), b.headerY));
    if (!options_.Footer.empty())
        TextOutAligned(
            b.footerY, options_.FooterAlign, &options_.FooterFont(),
            text(options_.Footer, options_.FooterAlign, options_.FooterFont(), b.footerY));
    if (!numbered) return;
    TextOutAligned(b.numberY, options_.PageNumAlign, &options_.PageNumFont(), number);
    if (!pageNumbers_.empty()) pageNumbers_.back() = {pageNo, pageCount};
}

bool TPreviewPrinter::PrintedPageNumber(int index, int& pageNo, int& pageCount) const {
    if (index < 0 || index >= static_cast<int>(pageNumbers_.size())) return false;
    const auto& [no, count] = pageNumbers_[static_cast<size_t>(index)];
    if (no == 0 && count == 0) return false;
    pageNo = no;
    pageCount = count;
    return true;
}

// ---------------------------------------------------------------- output

int TPreviewPrinter::PageSetup(QWidget* parent) {
    TPageSetupForm form(options_, *this, parent);
    form.Settings().Load();
    return form.exec();
}

void TPreviewPrinter::Preview(QWidget* parent) {
    TPreviewForm form(*this, parent);
    form.exec();
}

bool TPreviewPrinter::PrintDialog(QWidget* parent) {
    if (PageCount() == 0) return false;
    QPrinter& printer = Printer();
    if (PrintsToFile(printer) && printer.outputFileName().isEmpty())
        printer.setOutputFileName(SuggestedPdf(Title));
    // A listed printer's dialog offers a file of this name when the user
    // picks printing to a file.
    printer.setDocName(DocumentName(Title));
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, PageCount());
    dialog.setFromTo(1, PageCount());
    if (dialog.exec() != QDialog::Accepted) return false;
    const bool range = dialog.printRange() == QAbstractPrintDialog::PageRange;
    const int from = range ? dialog.fromPage() : 0;
    const int to = range ? dialog.toPage() : 0;
    const int copies = printer.copyCount();
    printer.setCopyCount(1);
    // The printing system leaves page order and collation to the program;
    // the printer keeps them, so the dialog offers them again.
    const bool collate = printer.collateCopies();
    const bool lastPageFirst = printer.pageOrder() == QPrinter::LastPageFirst;
    // The dialog may have chosen other paper or turned it: the pages go
    // onto it as the preview shows them, laid out for it.
    const TPrinterOrientation chosen =
        printer.pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
    if (chosen != Orientation || !LaidOutForPrinter()) {
        Orientation = chosen;
        if (!OnLayOut) throw std::runtime_error("The pages were laid out for other paper.");
        if (!OnLayOut()) return false;
    }
    PrintCopies(from, to, copies, collate, lastPageFirst);
    return true;
}

void TPreviewPrinter::PrintCopies(int from, int to, int copies, bool collate, bool lastPageFirst) {
    const int first = std::max(from > 0 ? from - 1 : 0, 0);
    const int last = std::min(from > 0 ? to - 1 : PageCount() - 1, PageCount() - 1);
    if (first > last) return;
    copies = std::max(1, copies);
    std::vector<int> range;
    for (int i = first; i <= last; ++i) range.push_back(i);
    if (lastPageFirst) std::reverse(range.begin(), range.end());
    std::vector<int> pages;
    if (!collate) {
        // Each page as many times as there are copies, in one job.
        for (const int page : range) pages.insert(pages.end(), static_cast<size_t>(copies), page);
        PrintJob(pages);
        return;
    }
    if (PrintsToFile(Printer())) {
        for (int i = 0; i < copies; ++i) pages.insert(pages.end(), range.begin(), range.end());
        PrintJob(pages);
        return;
    }
    for (int i = 0; i < copies; ++i) PrintJob(range);
}

void TPreviewPrinter::Print() { PrintRange(0, PageCount() - 1); }

void TPreviewPrinter::PrintRange(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, PageCount() - 1);
    std::vector<int> pages;
    for (int i = first; i <= last; ++i) pages.push_back(i);
    PrintJob(pages);
}

void TPreviewPrinter::PrintJob(const std::vector<int>& pages) {
    if (pages.empty()) return;
    TPrintGuard guard;
    QPrinter& printer = Printer();
    printer.setPageOrientation(LayoutOrientation(Orientation));
    printer.setDocName(DocumentName(Title));
    if (!PrintsToFile(printer)) {
        PrintOnPrinter(printer, pages);
        return;
    }
    // A job without a file would leave the printer stuck in it.
    const QString target = printer.outputFileName();
    if (target.isEmpty())
        throw std::runtime_error(
            "No printer is listed and no file to print to is chosen: choose one in the print "
            "dialog.");
    // The document goes into a file of its own first, so one cut short (a
    // disk that fills up) never takes the old file of the chosen name.
    QTemporaryFile temp(QDir::temp().filePath(QStringLiteral("qel-print-XXXXXX.pdf")));
    if (!temp.open())
        throw platform::EFileWriteError(temp.fileTemplate().toStdString(),
                                        temp.errorString().toStdString());
    temp.close();
    QByteArray pdf;
    {
        TOutputFileGuard chosen(printer);
        printer.setOutputFileName(temp.fileName());
        PrintOnPrinter(printer, pages);
    }
    QFile written(temp.fileName());
    if (written.open(QIODevice::ReadOnly)) pdf = written.readAll();
    if (!PdfComplete(pdf))
        throw platform::EFileWriteError(
            target.toStdString(), "the printed document was cut short (the disk may be full)");
    platform::WriteFileAtomically(target.toStdString(), std::string_view(pdf.data(), pdf.size()));
}

void TPreviewPrinter::PrintOnPrinter(QPrinter& printer, const std::vector<int>& pages) {
    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("The printer could not start the job");
    // The job's metrics are the printer's as it is now (the print dialog may
    // have chosen another printer, a PDF file, another resolution); the
    // pages keep the ones they were laid out with, so they print at their
    // own size in inches from the physical page's top left corner, as the
    // preview shows them.
    const int res = printer.resolution();
    const double scaleX = static_cast<double>(res) / horzRes_;
    const double scaleY = static_cast<double>(res) / vertRes_;
    const QPoint offset =
        printer.fullPage() ? QPoint() : printer.pageLayout().paintRectPixels(res).topLeft();
    const QRect target(-offset.x(), -offset.y(), static_cast<int>(std::lround(pageWidth_ * scaleX)),
                       static_cast<int>(std::lround(pageHeight_ * scaleY)));
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) printer.newPage();
        DrawPage(painter, pages[i], target);
    }
    painter.end();
}

void TPreviewPrinter::DrawPage(QPainter& painter, int index, const QRect& rect) const {
    const QPicture& page = Page(index);
    painter.save();
    painter.translate(rect.topLeft());
    // A picture replays scaled by the device's resolution over its own, so
    // that is taken out first; then page pixels map onto rect.
    const QPaintDevice* device = painter.device();
    const double undoX = static_cast<double>(page.logicalDpiX()) / device->logicalDpiX();
    const double undoY = static_cast<double>(page.logicalDpiY()) / device->logicalDpiY();
    painter.scale(undoX * rect.width() / pageWidth_, undoY * rect.height() / pageHeight_);
    painter.drawPicture(0, 0, page);
    painter.restore();
}

}  // namespace shell
