#include "ide/shell/prevprinter.h"

#include <QApplication>
#include <QCursor>
#include <QDate>
#include <QGuiApplication>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include "ide/shell/pagesetup.h"
#include "ide/shell/prevform.h"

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

// Undoes a cursor change and a started job whatever way printing ends.
class TPrintGuard {
 public:
    TPrintGuard() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TPrintGuard() { QGuiApplication::restoreOverrideCursor(); }
    TPrintGuard(const TPrintGuard&) = delete;
    TPrintGuard& operator=(const TPrintGuard&) = delete;
};

}  // namespace

QPrinter& Printer() {
    if (injected != nullptr) return *injected;
    // Made on first use and freed with the application, before the
    // platform's print support goes.
    static std::unique_ptr<QPrinter> own;
    if (!own) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        qAddPostRoutine([] { own.reset(); });
    }
    return *own;
}

void SetPrinter(QPrinter* printer) { injected = printer; }

bool PrinterInstalled() {
    return injected != nullptr || !QPrinterInfo::availablePrinters().isEmpty();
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

std::string ExpandPlaceholders(const std::string& text, const std::string& fileName,
                               const std::chrono::system_clock::time_point& when) {
    const size_t slash = fileName.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? "" : fileName.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    std::string out = text;
    const std::pair<const char*, std::string> fills[] = {
        {"%p", folder}, {"%f", name}, {"%d", FormatPrintDate(when)}, {"%t", FormatPrintTime(when)}};
    for (const auto& [key, value] : fills) {
        const size_t at = out.find(key);
        if (at == std::string::npos) continue;
        out = out.substr(0, at) + value + out.substr(at + 2, 199);
    }
    return out;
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

void TZemMetaFileCanvas::SetFont(const QFont& font) {
    font_ = font;
    QFont scaled = font;
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    scaled.setPixelSize(
        std::max(1, static_cast<int>(std::lround(points * fontResolution_ / 72.0))));
    painter_.setFont(scaled);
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
    QPrinter& printer = Printer();
    const int res = printer.resolution();
    const QRect full = printer.pageLayout().fullRectPixels(res);
    if (res <= 0 || full.isEmpty()) throw std::runtime_error("no printer page");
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
    bool fromPrinter = false;
    if (PrinterListed()) {
        try {
            Printer().setPageOrientation(Orientation == poLandscape ? QPageLayout::Landscape
                                                                    : QPageLayout::Portrait);
            TakeMetrics();
            fromPrinter = true;
        } catch (const std::exception&) {
            fromPrinter = false;
        }
    }
    if (!fromPrinter) {
        const int dpi = ScreenDpi();
        const QSizeF page = LetterInches(Orientation);
        horzRes_ = vertRes_ = dpi;
        pageWidth_ = static_cast<int>(std::lround(dpi * page.width()));
        pageHeight_ = static_cast<int>(std::lround(dpi * page.height()));
    }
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

bool TPreviewPrinter::PrinterListed() const {
    // Asking the platform for its printers can take a while: it is asked
    // once for this component. An injected printer is there at once.
    if (injected != nullptr) return true;
    if (!platformListed_) platformListed_ = PrinterInstalled();
    return *platformListed_;
}

QSizeF TPreviewPrinter::LayoutPageInches(TPrinterOrientation orientation) const {
    // As NewPage takes it, without touching the printer.
    if (PrinterListed()) {
        QPageLayout layout = Printer().pageLayout();
        layout.setOrientation(orientation == poLandscape ? QPageLayout::Landscape
                                                         : QPageLayout::Portrait);
        const QRectF full = layout.fullRect(QPageLayout::Inch);
        if (!full.isEmpty()) return full.size();
    }
    return LetterInches(orientation);
}

int TPreviewPrinter::MarginToPixelsX(double value) const {
    return static_cast<int>(std::lround(horzRes_ * value / unitsPerInch_));
}

int TPreviewPrinter::MarginToPixelsY(double value) const {
    return static_cast<int>(std::lround(vertRes_ * value / unitsPerInch_));
}

int TPreviewPrinter::AlignedX(TAlignment alignment, int w) const {
    if (alignment == taRightJustify) return pageWidth_ - MarginToPixelsX(options_.MarginRight) - w;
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

std::string TPreviewPrinter::GiveWay(const std::string& text, TAlignment alignment,
                                     const QFont& font, const std::string& other,
                                     TAlignment otherAlignment, const QFont& otherFont) {
    TZemMetaFileCanvas& c = Canvas();
    const QFont saved = c.Font();
    c.SetFont(otherFont);
    const int otherWidth = c.TextWidth(other);
    const int otherX = AlignedX(otherAlignment, otherWidth);
    const int gap = c.TextWidth("  ");
    c.SetFont(font);
    std::string shown = text;
    for (size_t cut = 0; cut < text.size(); shown = "..." + text.substr(++cut)) {
        const int w = c.TextWidth(shown);
        const int x = AlignedX(alignment, w);
        if (x + w + gap <= otherX || otherX + otherWidth + gap <= x) break;
    }
    c.SetFont(saved);
    return shown;
}

void TPreviewPrinter::DrawHeaderFooter(int pageNo, int pageCount, const std::string& fileName) {
    const int headerY = MarginToPixelsY(options_.HeaderMargin);
    const int footerY = pageHeight_ - MarginToPixelsY(options_.FooterMargin);
    const auto when = Now();
    const bool numbered = options_.PrintPageNumber != pnNone;
    const std::string number =
        numbered ? FormatPageNumber(options_.PageNumText, pageNo, pageCount) : std::string();
    int numberY = options_.PrintPageNumber == pnTop ? headerY : footerY;
    // A header or footer on the page number's line gives way to it (its
    // path shortened from the left) rather than run under it; with both on
    // the same side the number moves a line into the page.
    const auto text = [&](const std::string& pattern, TAlignment alignment, const QFont& font,
                          int y) {
        std::string expanded = ExpandPlaceholders(pattern, fileName, when);
        if (!numbered || y != numberY) return expanded;
        if (alignment == options_.PageNumAlign) {
            TZemMetaFileCanvas& c = Canvas();
            const QFont saved = c.Font();
            c.SetFont(options_.PageNumFont());
            // Below the header, above the footer: inside the page.
            numberY += (y == headerY ? 1 : -1) * c.Painter().fontMetrics().height();
            c.SetFont(saved);
            return expanded;
        }
        return GiveWay(expanded, alignment, font, number, options_.PageNumAlign,
                       options_.PageNumFont());
    };
    if (!options_.Header.empty())
        TextOutAligned(headerY, options_.HeaderAlign, &options_.HeaderFont(),
                       text(options_.Header, options_.HeaderAlign, options_.HeaderFont(), headerY));
    if (!options_.Footer.empty())
        TextOutAligned(footerY, options_.FooterAlign, &options_.FooterFont(),
                       text(options_.Footer, options_.FooterAlign, options_.FooterFont(), footerY));
    if (!numbered) return;
    TextOutAligned(numberY, options_.PageNumAlign, &options_.PageNumFont(), number);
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
    QPrintDialog dialog(&Printer(), parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, PageCount());
    dialog.setFromTo(1, PageCount());
    if (dialog.exec() != QDialog::Accepted) return false;
    const bool range = dialog.printRange() == QAbstractPrintDialog::PageRange;
    const int copies = Printer().copyCount();
    Printer().setCopyCount(1);
    PrintCopies(range ? dialog.fromPage() : 0, range ? dialog.toPage() : 0, copies);
    return true;
}

void TPreviewPrinter::PrintCopies(int from, int to, int copies) {
    const int first = from > 0 ? from - 1 : 0;
    const int last = from > 0 ? to - 1 : PageCount() - 1;
    for (int i = 0; i < std::max(1, copies); ++i) PrintRange(first, last);
}

void TPreviewPrinter::Print() { PrintRange(0, PageCount() - 1); }

void TPreviewPrinter::PrintRange(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, PageCount() - 1);
    if (first > last) return;
    TPrintGuard guard;
    QPrinter& printer = Printer();
    printer.setPageOrientation(Orientation == poLandscape ? QPageLayout::Landscape
                                                          : QPageLayout::Portrait);
    if (OnJobStart) OnJobStart(first, last);
    printer.setDocName(QString::fromStdString(Title));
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
    for (int i = first; i <= last; ++i) {
        if (i > first) printer.newPage();
        DrawPage(painter, i, target);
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
