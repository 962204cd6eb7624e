// The print-preview component: texts, pages, jobs and the registry values of
// its page setup dialog.
#include "ide/shell/prevprinter.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QSpinBox>
#include <QTimer>
#include <chrono>
#include <climits>
#include <csignal>
#include <ctime>
#include <optional>

#include <sys/resource.h>

#include "platform/inifile.h"
#include "tests/ide/shell/printtest.h"

using namespace shell;
using namespace printtest;

namespace {

std::chrono::system_clock::time_point At(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

}  // namespace

class PreviewPrinter : public PrintTest {};

TEST_F(PreviewPrinter, PlaceholdersTakeTheFirstOfEachAndKeep199CharactersAfterIt) {
    const auto when = At(2026, 3, 7, 14, 5);
    const std::string date = FormatPrintDate(when);
    EXPECT_EQ(date.substr(0, 3), "07-");
    EXPECT_EQ(date.substr(date.size() - 3), "-26");
    EXPECT_EQ(FormatPrintTime(when), "02:05 pm");
    EXPECT_EQ(FormatPrintTime(At(2026, 3, 7, 0, 30)), "12:30 am");
    EXPECT_EQ(FormatPrintTime(At(2026, 3, 7, 12, 0)), "12:00 pm");
    const std::string tail(250, 'x');
    struct Case {
        std::string text, file, expected;
        const char* what;
    } cases[] = {
        {"%p%f    %d %t", "/home/ann/src/main.c", "/home/ann/src/main.c    " + date + " 02:05 pm",
         "the full path, date and time"},
        {"%f and %f", "/a/b.c", "b.c and %f", "a second %f stays"},
        {"%p|", "c:\\work\\b.c", "c:\\work\\|", "a stored path with backslashes"},
        {"%f", "plain.c", "plain.c", "a name without a folder"},
        {"no placeholders", "/a/b.c", "no placeholders", "nothing to replace"},
        {"%f" + tail, "/a/b.c", "b.c" + tail.substr(0, 199), "199 characters after %f"},
        {"%t%d", "/a/b.c", "02:05 pm" + date, "order of the text does not matter"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandPlaceholders(c.text, c.file, when), c.expected) << c.what;
}

// A header too long for its line loses its folders first, then what
// follows the file name (the date and time) from its end, then the mark
// of the folders gone, the name last.
TEST_F(PreviewPrinter, AHeaderIsShortenedFoldersFirstAndTheFileNameLast) {
    const auto when = At(2026, 3, 7, 14, 5);
    const std::string stamp = FormatPrintDate(when) + " 02:05 pm";
    const TExpandedText header = ExpandHeaderText("%p%f    %d %t", "/src/deep/lines200.c", when);
    ASSERT_EQ(header.text, "/src/deep/lines200.c    " + stamp);
    const size_t folder = 10, after = 4 + stamp.size();
    struct Case {
        size_t cut;
        std::string shown;
    } cases[] = {
        {0, header.text},
        {1, "...src/deep/lines200.c    " + stamp},
        {folder, "...lines200.c    " + stamp},
        {folder + 3, "...lines200.c    " + stamp.substr(0, stamp.size() - 3) + "..."},
        {folder + after - 1, "...lines200.c"},
        {folder + after, "...lines200.c"},
        {folder + after + 1, "lines200.c"},
        {folder + after + 2, "...ines200.c"},
        {header.text.size() + 1, "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortenedHeaderText(header, c.cut), c.shown) << "cut " << c.cut;
    // Without a folder the name leads; without a name, the start goes first.
    const TExpandedText bare = ExpandHeaderText("%f %d", "m.c", when);
    EXPECT_EQ(ShortenedHeaderText(bare, 2), "m.c " + FormatPrintDate(when).substr(0, 7) + "...");
    const TExpandedText plain = ExpandHeaderText("Project notes", "m.c", when);
    EXPECT_EQ(ShortenedHeaderText(plain, 8), "...notes");
}

TEST_F(PreviewPrinter, PageNumberTextTakesPageAndCountAndNothingElse) {
    EXPECT_EQ(FormatPageNumber("Page %d of %d", 2, 5), "Page 2 of 5");
    EXPECT_EQ(FormatPageNumber("Page %d", 2, 5), "Page 2");
    EXPECT_EQ(FormatPageNumber("%d%% %s %d %d", 1, 2), "1% %s 2 %d");
    EXPECT_EQ(FormatPageNumber("%", 1, 2), "%");
}

TEST_F(PreviewPrinter, OptionsStartFromTheirDesignedValues) {
    TPreviewPrinter p;
    TTextOptions& o = p.TextOptions();
    EXPECT_EQ(o.PageNumText, "Page %d");
    EXPECT_EQ(o.PrintPageNumber, pnBottom);
    EXPECT_EQ(o.HeaderAlign, taCenter);
    EXPECT_EQ(o.PageNumAlign, taRightJustify);
    EXPECT_DOUBLE_EQ(o.FooterMargin, 0.75);
    EXPECT_EQ(o.HeaderFont().pointSize(), 18);
    EXPECT_TRUE(o.HeaderFont().bold());
    EXPECT_TRUE(o.PageNumFont().italic());
    p.SetUnits(unCentimeters);
    EXPECT_DOUBLE_EQ(p.UnitsPerInch(), 2.54);
    p.SetUnits(7);
    EXPECT_DOUBLE_EQ(p.UnitsPerInch(), 2.54) << "an unknown unit changes nothing";
}

TEST_F(PreviewPrinter, EndDocDropsAPageNeverDrawnOn) {
    TPreviewPrinter p;
    p.BeginDoc();
    EXPECT_TRUE(p.Paginating());
    p.Canvas().TextOut(100, 100, "first");
    p.NewPage();
    p.Canvas().TextOut(100, 100, "second");
    p.NewPage();
    p.EndDoc();
    EXPECT_FALSE(p.Paginating());
    EXPECT_EQ(p.PageCount(), 2);
    p.BeginDoc();
    p.EndDoc();
    EXPECT_EQ(p.PageCount(), 0) << "a document with nothing drawn has no page";
}

TEST_F(PreviewPrinter, PagesAreLaidOutOnThePrintersPaperTurnedAsTheDocumentIs) {
    TPreviewPrinter p;
    p.BeginDoc();
    EXPECT_EQ(p.VertRes(), printer.resolution());
    EXPECT_EQ(p.PageWidth(), static_cast<int>(std::lround(8.5 * printer.resolution())));
    EXPECT_EQ(p.MarginToPixelsY(0.5), std::lround(0.5 * printer.resolution()));
    p.EndDoc();
    // The program's own printer with none listed prints into a file on the
    // paper Printer Setup chose; the page is laid out on it in the screen's
    // pixels.
    SetPrinter(nullptr);
    if (PrinterInstalled()) GTEST_SKIP() << "this machine lists a printer";
    for (const auto paper : {QPageSize::A4, QPageSize::A5, QPageSize::Letter, QPageSize::Legal}) {
        Printer().setPageSize(QPageSize(paper));
        const QSizeF inches = QPageSize(paper).size(QPageSize::Inch);
        for (const auto orientation : {poPortrait, poLandscape}) {
            SCOPED_TRACE(QPageSize(paper).name().toStdString() +
                         (orientation == poLandscape ? " landscape" : ""));
            p.Orientation = orientation;
            p.BeginDoc();
            const QSizeF page = orientation == poLandscape ? inches.transposed() : inches;
            EXPECT_NEAR(p.PageWidth(), p.HorzRes() * page.width(), 1.0);
            EXPECT_NEAR(p.PageHeight(), p.VertRes() * page.height(), 1.0);
            EXPECT_NEAR(p.LayoutPageInches(orientation).width(), page.width(), 0.01);
            EXPECT_TRUE(p.LaidOutForPrinter());
            p.EndDoc();
        }
    }
}

TEST_F(PreviewPrinter, HeaderFooterAndPageNumberGoWhereTheirOptionsSay) {
    TPreviewPrinter p;
    p.Now = [] { return At(2026, 1, 2, 9, 15); };
    TTextOptions& o = p.TextOptions();
    o.Header = "HEAD %f";
    o.Footer = "FOOT";
    o.HeaderAlign = taLeftJustify;
    o.FooterAlign = taLeftJustify;
    o.PageNumText = "Page %d of %d";
    // Places are read from the words' coordinates: the order in which a
    // PDF reader puts text of one line is not fixed.
    const auto find = [](const std::vector<TPdfWord>& words, const std::string& text) {
        for (const TPdfWord& w : words)
            if (w.text == text) return &w;
        return static_cast<const TPdfWord*>(nullptr);
    };
    const TPrintPageNumber places[] = {pnTop, pnBottom, pnNone};
    for (const TPrintPageNumber where : places) {
        o.PrintPageNumber = where;
        p.BeginDoc();
        p.DrawHeaderFooter(2, 5, "/src/x.c");
        p.EndDoc();
        p.Print();
        const auto words = PdfWords(Pdf());
        ASSERT_FALSE(words.empty());
        for (const TPdfWord& w : words) EXPECT_EQ(w.page, 1) << w.text;
        const TPdfWord* head = find(words, "HEAD");
        const TPdfWord* name = find(words, "x.c");
        const TPdfWord* foot = find(words, "FOOT");
        ASSERT_TRUE(head && name && foot) << "position " << where;
        EXPECT_NEAR(name->y, head->y, 2.0) << "the file name stands in the header";
        EXPECT_GT(name->x, head->x);
        EXPECT_GT(foot->y, head->y + 100) << "the footer stands at the bottom";
        for (const TPdfWord& w : words) {
            EXPECT_GE(w.y, head->y - 2.0) << "\"" << w.text << "\" above the header";
            EXPECT_LE(w.y, foot->y + 2.0) << "\"" << w.text << "\" below the footer";
        }
        const TPdfWord* page = find(words, "Page");
        EXPECT_EQ(page != nullptr, where != pnNone) << "page number with position " << where;
        if (page == nullptr) continue;
        const double band = where == pnTop ? head->y : foot->y;
        EXPECT_NEAR(page->y, band, 2.0) << "page number with position " << where;
        EXPECT_TRUE(find(words, "2") && find(words, "5")) << "Page 2 of 5";
    }
}

namespace {

// A document of n pages, each with "sheet i" on it.
void Sheets(TPreviewPrinter& p, int n) {
    p.BeginDoc();
    for (int i = 1; i <= n; ++i) {
        if (i > 1) p.NewPage();
        p.Canvas().TextOut(100, 100, "sheet " + std::to_string(i));
    }
    p.EndDoc();
}

}  // namespace

namespace {

// The sheets of a PDF, by the number each shows.
std::vector<int> PrintedSheets(const fs::path& pdf) {
    std::vector<int> sheets;
    for (const std::string& page : PdfPages(pdf)) {
        const size_t at = page.find("sheet ");
        sheets.push_back(at == std::string::npos ? 0 : std::stoi(page.substr(at + 6)));
    }
    return sheets;
}

}  // namespace

TEST_F(PreviewPrinter, CopiesIntoAFileAreAllInItInThePageOrderAndCollationChosen) {
    // Jobs, one a copy, would each replace the file: the copies go into one.
    // Not collated, each page comes as many times as there are copies;
    // reversed, the last page first.
    TPreviewPrinter p;
    Sheets(p, 4);
    struct Case {
        int from, to, copies;
        bool collate, reverse;
        std::vector<int> sheets;
    } cases[] = {
        {2, 3, 2, true, false, {2, 3, 2, 3}}, {0, 0, 1, true, false, {1, 2, 3, 4}},
        {4, 4, 3, true, false, {4, 4, 4}},    {2, 3, 2, false, true, {3, 3, 2, 2}},
        {2, 3, 2, true, true, {3, 2, 3, 2}},  {2, 3, 2, false, false, {2, 2, 3, 3}},
        {0, 0, 1, false, true, {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        p.PrintCopies(c.from, c.to, c.copies, c.collate, c.reverse);
        EXPECT_EQ(PrintedSheets(Pdf()), c.sheets)
            << c.from << "-" << c.to << " x" << c.copies << (c.collate ? " collated" : "")
            << (c.reverse ? " reversed" : "");
    }
}

namespace {

// A printer that prints on paper, not into a file: its engine records each
// job, the copies the printer was asked to make of it, and the sheet number
// of each page it printed.
class TRecordingEngine : public QPrintEngine, public QPaintEngine {
 public:
    struct TJob {
        int copies = 0;
        std::vector<int> sheets;
    };
    TRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {
        properties_[PPK_QPageLayout] = QVariant::fromValue(
            QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
        properties_[PPK_Resolution] = 96;
        properties_[PPK_CopyCount] = 1;
        properties_[PPK_CollateCopies] = true;
        properties_[PPK_PageOrder] = QPrinter::FirstPageFirst;
        properties_[PPK_FullPage] = false;
    }
    std::vector<TJob> jobs;

    // QPrintEngine
    void setProperty(PrintEnginePropertyKey key, const QVariant& value) override {
        QPageLayout layout = Layout();
        switch (key) {
            case PPK_QPageSize:
                layout.setPageSize(value.value<QPageSize>());
                break;
            case PPK_Orientation:
                layout.setOrientation(static_cast<QPageLayout::Orientation>(value.toInt()));
                break;
            case PPK_QPageMargins:
                layout.setMargins(value.value<QPair<QMarginsF, QPageLayout::Unit>>().first);
                break;
            default:
                properties_[key] = value;
                return;
        }
        properties_[PPK_QPageLayout] = QVariant::fromValue(layout);
    }
    QVariant property(PrintEnginePropertyKey key) const override {
        switch (key) {
            case PPK_QPageSize:
                return QVariant::fromValue(Layout().pageSize());
            case PPK_Orientation:
                return Layout().orientation();
            case PPK_PageRect:
                return Layout().paintRectPixels(Resolution());
            case PPK_PaperRect:
                return Layout().fullRectPixels(Resolution());
            default:
                return properties_.value(key);
        }
    }
    bool newPage() override {
        jobs.back().sheets.push_back(0);
        return true;
    }
    bool abort() override { return false; }
    int metric(QPaintDevice::PaintDeviceMetric id) const override {
        const QRect page = property(PPK_FullPage).toBool() ? Layout().fullRectPixels(Resolution())
                                                           : Layout().paintRectPixels(Resolution());
        const QRectF mm = Layout().paintRect(QPageLayout::Millimeter);
        switch (id) {
            case QPaintDevice::PdmWidth:
                return page.width();
            case QPaintDevice::PdmHeight:
                return page.height();
            case QPaintDevice::PdmWidthMM:
                return static_cast<int>(mm.width());
            case QPaintDevice::PdmHeightMM:
                return static_cast<int>(mm.height());
            case QPaintDevice::PdmNumColors:
                return INT_MAX;
            case QPaintDevice::PdmDepth:
                return 32;
            case QPaintDevice::PdmDevicePixelRatio:
                return 1;
            case QPaintDevice::PdmDevicePixelRatioScaled:
                return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
            default:
                return Resolution();
        }
    }
    QPrinter::PrinterState printerState() const override { return state_; }

    // QPaintEngine
    bool begin(QPaintDevice*) override {
        jobs.push_back({property(PPK_CopyCount).toInt(), {0}});
        state_ = QPrinter::Active;
        return true;
    }
    bool end() override {
        state_ = QPrinter::Idle;
        return true;
    }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override {
        const QString text = item.text();
        if (text.startsWith(QStringLiteral("sheet ")))
            jobs.back().sheets.back() = text.mid(6).toInt();
    }
    Type type() const override { return QPaintEngine::User; }

 private:
    QPageLayout Layout() const { return properties_.value(PPK_QPageLayout).value<QPageLayout>(); }
    int Resolution() const { return properties_.value(PPK_Resolution).toInt(); }

    QMap<PrintEnginePropertyKey, QVariant> properties_;
    QPrinter::PrinterState state_ = QPrinter::Idle;
};

class TRecordingPrinter : public QPrinter {
 public:
    TRecordingPrinter() { setEngines(&engine, &engine); }
    TRecordingEngine engine;
};

// The sheets of each job, one list a job.
std::vector<std::vector<int>> JobSheets(const TRecordingEngine& engine) {
    std::vector<std::vector<int>> out;
    for (const auto& job : engine.jobs) out.push_back(job.sheets);
    return out;
}

}  // namespace

// On a printer, each collated copy is a job of its own, in the page order
// chosen; copies not collated are one job, each page as many times as
// there are copies. The printer is asked for one copy of each job, so that
// it makes no copies of its own on top.
TEST_F(PreviewPrinter, CopiesOnAPrinterAreJobsInThePageOrderAndCollationChosen) {
    TRecordingPrinter paper;
    SetPrinter(&paper);
    ASSERT_FALSE(PrintsToFile(paper)) << "a printer's engine prints on paper";
    TPreviewPrinter p;
    Sheets(p, 4);
    using TJobs = std::vector<std::vector<int>>;
    struct Case {
        int from, to, copies;
        bool collate, reverse;
        TJobs jobs;
    } cases[] = {
        {2, 3, 2, true, false, {{2, 3}, {2, 3}}}, {2, 3, 2, true, true, {{3, 2}, {3, 2}}},
        {2, 3, 2, false, false, {{2, 2, 3, 3}}},  {2, 3, 2, false, true, {{3, 3, 2, 2}}},
        {0, 0, 1, true, false, {{1, 2, 3, 4}}},   {0, 0, 1, true, true, {{4, 3, 2, 1}}},
        {4, 4, 3, true, false, {{4}, {4}, {4}}},
    };
    for (const Case& c : cases) {
        paper.engine.jobs.clear();
        p.PrintCopies(c.from, c.to, c.copies, c.collate, c.reverse);
        const std::string what = std::to_string(c.from) + "-" + std::to_string(c.to) + " x" +
                                 std::to_string(c.copies) + (c.collate ? " collated" : "") +
                                 (c.reverse ? " reversed" : "");
        EXPECT_EQ(JobSheets(paper.engine), c.jobs) << what;
        for (const auto& job : paper.engine.jobs)
            EXPECT_EQ(job.copies, 1) << what << ": the printer was asked for copies of its own";
    }

    // Through the print dialog: its copies are taken from the printer, which
    // then prints each job once.
    paper.engine.jobs.clear();
    printcheck::AcceptPrintDialog(dir / "unused.pdf", 2, [](QPrintDialog& dialog) {
        dialog.findChild<QAbstractButton*>("printRange")->click();
        dialog.findChild<QSpinBox*>("from")->setValue(1);
        dialog.findChild<QSpinBox*>("to")->setValue(2);
        dialog.findChild<QCheckBox*>("collate")->setChecked(true);
        dialog.findChild<QCheckBox*>("reverse")->setChecked(true);
    });
    ASSERT_TRUE(p.PrintDialog());
    EXPECT_EQ(JobSheets(paper.engine), (TJobs{{2, 1}, {2, 1}}));
    for (const auto& job : paper.engine.jobs) EXPECT_EQ(job.copies, 1);
    EXPECT_FALSE(fs::exists(dir / "unused.pdf")) << "a printer's job went into a file";
    SetPrinter(&printer);
}

TEST_F(PreviewPrinter, ThePrintDialogsPageOrderAndCollationTakeEffectAndComeBack) {
    // Pages 2 to 3, 2 copies, not collated, last page first.
    SetPrinter(nullptr);
    if (PrinterInstalled()) GTEST_SKIP() << "this machine lists a printer";
    TPreviewPrinter p;
    Sheets(p, 4);
    const fs::path pdf = dir / "ordered.pdf";
    printcheck::AcceptPrintDialog(pdf, 2, [](QPrintDialog& dialog) {
        dialog.findChild<QAbstractButton*>("printRange")->click();
        dialog.findChild<QSpinBox*>("from")->setValue(2);
        dialog.findChild<QSpinBox*>("to")->setValue(3);
        dialog.findChild<QCheckBox*>("collate")->setChecked(false);
        dialog.findChild<QCheckBox*>("reverse")->setChecked(true);
    });
    ASSERT_TRUE(p.PrintDialog());
    EXPECT_EQ(PrintedSheets(pdf), (std::vector<int>{3, 3, 2, 2}));
    // The next print dialog offers them as they were chosen.
    bool collate = true, reverse = false;
    printcheck::AcceptPrintDialog(pdf, 1, [&](QPrintDialog& dialog) {
        collate = dialog.findChild<QCheckBox*>("collate")->isChecked();
        reverse = dialog.findChild<QCheckBox*>("reverse")->isChecked();
    });
    ASSERT_TRUE(p.PrintDialog());
    EXPECT_FALSE(collate);
    EXPECT_TRUE(reverse);
    EXPECT_EQ(PrintedSheets(pdf), (std::vector<int>{4, 3, 2, 1}));
}

TEST_F(PreviewPrinter, AJobWithNowhereToGoIsRefusedAndThePrinterStaysUsable) {
    // The program's own printer as qel starts with none listed: no file is
    // chosen yet. A job refused leaves it as it was.
    SetPrinter(nullptr);
    if (PrinterInstalled()) GTEST_SKIP() << "this machine lists a printer";
    QPrinter& own = Printer();
    own.setOutputFileName(QString());
    TPreviewPrinter p;
    p.Title = (dir / "src" / "sample.c").string();
    Sheets(p, 2);
    try {
        p.Print();
        ADD_FAILURE() << "a job without a file started";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "No printer is listed and no file to print to is chosen: choose one in the "
                  "print dialog.");
    }
    EXPECT_NE(own.printerState(), QPrinter::Active);
    // The print dialog offers a file named after the document.
    QString offered;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no print dialog";
        offered = dialog->findChild<QLineEdit*>("filename")->text();
        dialog->reject();
    });
    EXPECT_FALSE(p.PrintDialog());
    EXPECT_EQ(offered, QDir::home().filePath("sample.pdf"));
    // Whatever file is chosen next is printed.
    const fs::path pdf = dir / "chosen.pdf";
    printcheck::AcceptPrintDialog(pdf);
    EXPECT_TRUE(p.PrintDialog());
    EXPECT_EQ(PdfPages(pdf).size(), 2u);
    EXPECT_EQ(own.outputFileName().toStdString(), pdf.string());
}

TEST_F(PreviewPrinter, AFileCutShortByAFullDiskLeavesTheOldOneWhole) {
    TPreviewPrinter p;
    Sheets(p, 3);
    p.Print();
    const std::string before = qeltest::ReadText(Pdf());
    ASSERT_GT(before.size(), 3000u);
    // A temporary folder of the test's own: other tests print meanwhile.
    fs::create_directories(dir / "tmp");
    qeltest::ScopedEnv tmp("TMPDIR", (dir / "tmp").string());
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{2048, limit.rlim_max};
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    try {
        p.Print();
    } catch (const std::exception& e) {
        error = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(error, "Unable to write to " + Pdf().string() +
                         ": the printed document was cut short (the disk may be full)");
    EXPECT_EQ(qeltest::ReadText(Pdf()), before) << "the old file stays whole";
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "no file of the job is left behind";
}

// The paper kept in the settings names a standard size by its key and one
// of the user's by its millimetres; it comes back onto a printer as it was
// kept, and a text that names no paper leaves the printer's own.
TEST_F(PreviewPrinter, TheKeptPaperComesBackAndATextNamingNoneLeavesThePrinters) {
    const QPageSize own(QSizeF(100, 150), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    for (const QPageSize& paper : {QPageSize(QPageSize::A5), QPageSize(QPageSize::Letter), own}) {
        const std::string key = PaperSizeKey(paper);
        SCOPED_TRACE(key);
        const std::optional<QPageSize> back = PaperSizeOfKey(key);
        ASSERT_TRUE(back.has_value());
        EXPECT_TRUE(back->isEquivalentTo(paper));
    }
    EXPECT_EQ(PaperSizeKey(own), "100x150mm");
    EXPECT_TRUE(PaperSizeOfKey("a5").has_value()) << "written by hand";
    for (const char* text : {"", "A55", "Custom", "5x5mm", "100x150", "100 x 150mm", "99999x1mm"})
        EXPECT_FALSE(PaperSizeOfKey(text).has_value()) << text;

    const struct {
        const char* kept;
        int orientation;
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation turned;
    } cases[] = {
        {"A5", poLandscape, QPageSize::A5, QPageLayout::Landscape},
        {"Legal", poPortrait, QPageSize::Legal, QPageLayout::Portrait},
        {"not a paper", poPortrait, QPageSize::B5, QPageLayout::Portrait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        {
            platform::TIniFile ini(PrintIniPath());
            ini.WriteString("printer", "paper_size", c.kept);
            ini.WriteInteger("printer", "orientation", c.orientation);
        }
        QPrinter target(QPrinter::HighResolution);
        target.setPageSize(QPageSize(QPageSize::B5));
        ApplyKeptPaper(target);
        EXPECT_EQ(target.pageLayout().pageSize().id(), c.paper);
        EXPECT_EQ(target.pageLayout().orientation(), c.turned);
    }
}

TEST_F(PreviewPrinter, RegistryValuesOfThePageSetupDialogOverrideTheDesignedOptions) {
    const std::string key = "Software\\Zuv C\\PageSetupForm\\Values";
    registry.WriteString(key, "edtHeader", "From the registry %f");
    registry.WriteString(key, "edtLeftMargin", "1.750");
    registry.WriteBool(key, "rbPageNumTop", true);
    registry.WriteBool(key, "chkFooterLine", true);
    TPreviewPrinter p;
    QWidget owner;
    p.Loaded(&owner);
    const TTextOptions& o = p.TextOptions();
    EXPECT_EQ(o.Header, "From the registry %f");
    EXPECT_DOUBLE_EQ(o.MarginLeft, 1.75);
    EXPECT_EQ(o.PrintPageNumber, pnTop);
    EXPECT_TRUE(o.linefooter);
    EXPECT_EQ(o.PageNumText, "Page %d") << "values not stored keep the designed ones";
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();

    registry.WriteString(key, "edtTopMargin", "one inch");
    TPreviewPrinter q;
    q.Loaded(&owner);
    EXPECT_DOUBLE_EQ(q.TextOptions().MarginLeft, 1.0) << "a bad stored margin takes nothing";
    EXPECT_EQ(q.TextOptions().Header, "");
}
