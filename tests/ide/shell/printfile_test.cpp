// The Print File dialog: documents laid out and printed to PDF through an
// injected printer, read back with pdftotext; its three entries driven
// through the modal dialog.
#include "ide/shell/printfile.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <map>

#include "ide/editor/editorsyntaxoptions.h"
#include "ide/editor/fileviewer_model.h"
#include "ide/editor/sourceeditor.h"
#include "ide/editor/syntaxpaint.h"
#include "ide/shell/pagesetup.h"
#include "ide/shell/prevform.h"
#include "platform/inifile.h"
#include "tests/ide/shell/printtest.h"

using namespace shell;
using namespace printtest;
using printcheck::ExpectPrintedAsLaidOut;
using printcheck::LaidOut;
using printcheck::TLaidOut;

namespace {

// A fixed instant, injected as the form's Now, so the date and time in headers come out the same
// on every run. The tests build the expected stamp from this same instant through FormatPrintDate
// and FormatPrintTime.
std::chrono::system_clock::time_point Fixed() {
    return std::chrono::system_clock::from_time_t(1'780'000'000);
}

// Whether pattern (a regular expression) is found in text.
bool Matches(const std::string& text, const std::string& pattern) {
    // A fresh QRegularExpression is built on each call. Callers anchor their own patterns with ^
    // and $, and they escape file paths with QRegularExpression::escape, because a path's dots and
    // separators would otherwise act as pattern syntax.
    return QRegularExpression(QString::fromStdString(pattern))
        .match(QString::fromStdString(text))
        .hasMatch();
}

bool Has(const std::string& text, const std::string& part) {
    // A plain substring search with no pattern syntax, so file names and line texts need no
    // escaping.
    return text.find(part) != std::string::npos;
}

// Runs f once the next modal dialog is up.
template <typename F>
void WhenModal(F f) {
    // singleShot(0) posts f to the event loop, so it runs only once the caller has entered the
    // dialog's modal loop. The caller must therefore start the entry that shows the dialog right
    // after arming this. A failed ASSERT_NE returns only from the lambda, so f is skipped when the
    // top modal widget is not a TFPrintFile. f is copied in, and anything it captures by reference
    // must outlive the modal run.
    QTimer::singleShot(0, [f] {
        QWidget* w = QApplication::activeModalWidget();
        auto* dialog = dynamic_cast<TFPrintFile*>(w);
        ASSERT_NE(dialog, nullptr) << "the Print File dialog is not shown";
        f(*dialog);
    });
}

}  // namespace

// Built on PrintTest, whose helpers are used throughout: Source makes numbered source files, Pdf
// and PdfPages give the output file and its per-page text, and ui records the message boxes shown.
class PrintFile : public PrintTest {
 protected:
    // Lays out and prints the form's document; the text of each page.
    std::vector<std::string> PrintPdf(TFPrintFile& form) {
        // EXPECT rather than ASSERT: a refused layout is reported, and the print and read-back
        // still run.
        EXPECT_TRUE(form.LayOutDocument());
        // Printing goes through the form's own printer. PdfPages then reads the output back as one
        // string per page, so page counts and line texts can be checked.
        form.The_printer().Print();
        return PdfPages(Pdf());
    }
    // Now and TabSize are set before LoadFile, and PrepareShow comes last, so the controls it sets
    // up see the loaded file. Title is the full path, which is what the default header is expected
    // to begin with.
    std::unique_ptr<TFPrintFile> FileForm(const fs::path& file) {
        auto form = std::make_unique<TFPrintFile>();
        form->Now = Fixed;
        form->TabSize = 4;
        form->LoadFile(file.string());
        form->Title = file.string();
        form->PrepareShow();
        return form;
    }
    // The printer a user gets, printing to pdf on paper: the program's own
    // (no printer is listed here), or one made as the program makes its own
    // standing for a printer the platform lists.
    QPrinter& UsersPrinter(QPageSize::PageSizeId paper, const fs::path& pdf, bool listed) {
        // Any printer made by an earlier call is dropped first. When listed is false, SetPrinter
        // gets nullptr and Printer() yields the program's own printer; otherwise it yields the new
        // high-resolution QPrinter. Either way, the printer is then set to write a PDF to pdf on
        // the given paper.
        listed_.reset();
        QPrinter* p = nullptr;
        if (listed) {
            listed_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p = listed_.get();
        }
        SetPrinter(p);
        QPrinter& user = Printer();
        user.setOutputFormat(QPrinter::PdfFormat);
        user.setOutputFileName(QString::fromStdString(pdf.string()));
        user.setPageSize(QPageSize(paper));
        return user;
    }
    // Owns the printer made for the listed case. SetPrinter only gets its raw pointer, so the
    // printer must stay alive here until the next UsersPrinter call or until the fixture goes.
    std::unique_ptr<QPrinter> listed_;
};

TEST_F(PrintFile, DefaultPagesHaveThePathDateAndTimeHeaderWithALineAndPageNOfMTopRight) {
    set_print_lines(31);
    const fs::path file = Source("sample.c", 31);
    auto form = FileForm(file);
    EXPECT_EQ(form->windowTitle(), "Print File");
    // With no editor selection, Print Selected is off. The colours box is shown only for a compare
    // view. The margins start at the defaults: 1 inch at the sides and 0.5 inch at the top.
    EXPECT_FALSE(form->chkPrintSelected->isEnabled());
    EXPECT_TRUE(form->chkSyntaxPrint->isEnabled());
    EXPECT_TRUE(form->chkPrintColors->isHidden());
    EXPECT_DOUBLE_EQ(form->editLeftMargin->value(), 1.0);
    EXPECT_DOUBLE_EQ(form->editTopMargin->value(), 0.5);
    const auto pages = PrintPdf(*form);
    ASSERT_EQ(pages.size(), 2u);
    // Built from the same instant the form was given, so the header must carry exactly this text.
    const std::string stamp = FormatPrintDate(Fixed()) + " " + FormatPrintTime(Fixed());
    for (int i = 0; i < 2; ++i) {
        const auto lines = Lines(pages[static_cast<size_t>(i)]);
        ASSERT_GE(lines.size(), 2u);
        // The header is the escaped path, spaces, the date and time, spaces, and "Page i of 2" at
        // the very end of the line.
        const std::string header =
            "^" + QRegularExpression::escape(QString::fromStdString(file.string())).toStdString() +
            " +" + stamp + " +Page " + std::to_string(i + 1) + " of 2$";
        EXPECT_TRUE(Matches(lines[0], header)) << "header of page " << i + 1 << ": " << lines[0];
    }
    const auto first = Lines(pages[0]);
    EXPECT_TRUE(Has(first[1], "line0001 text"));
    EXPECT_TRUE(Has(first.back(), "line0030 text")) << "no footer under the last line";
    EXPECT_EQ(first.size(), 31u);
    EXPECT_TRUE(Has(Lines(pages[1])[1], "line0031 text"));

    TPreviewPrinter& p = form->The_printer();
    // HorzRes is in pixels per inch, so the 1-inch left margin is exactly one inch of pixels and
    // the 0.5-inch top margin half of that.
    const int inch = p.HorzRes();
    const QImage page = Render(p, 0);
    EXPECT_EQ(form->LeftPx, inch);
    EXPECT_EQ(form->TopPx, inch / 2);
    EXPECT_EQ(form->TextTop, form->TopPx + form->LineHeight + 37);
    // Probes sit mid-width, 12 pixels above the first text row and 12 above the bottom edge. Ink
    // above the text shows the rule under the header; white above the bottom shows there is no
    // rule over a footer.
    EXPECT_EQ(page.pixelColor((form->LeftPx + form->RightPx) / 2, form->TextTop - 12),
              QColor(Qt::black))
        << "the line under the header";
    EXPECT_EQ(page.pixelColor((form->LeftPx + form->RightPx) / 2, form->BottomPx - 12),
              QColor(Qt::white))
        << "no line above the footer";
}

TEST_F(PrintFile, AHeaderTooLongForItsLineGivesWayToThePageNumber) {
    // Deep folders make the default header run into the page number at the
    // top right: its path is shortened from the left instead.
    const std::string deep = "src/" + std::string(70, 'd') + "/" + std::string(70, 'e');
    // Two folders of 70 letters each make a path far longer than the header line.
    const fs::path file = Source(deep + "/sample.c", 3);
    auto form = FileForm(file);
    const auto pages = PrintPdf(*form);
    ASSERT_EQ(pages.size(), 1u);
    const std::string stamp = FormatPrintDate(Fixed()) + " " + FormatPrintTime(Fixed());
    const std::string head = Lines(pages[0])[0];
    // The path keeps its tail after a leading "...", and e* lets the cut fall anywhere inside the
    // long e folder.
    EXPECT_TRUE(Matches(head, "^\\.\\.\\.e*/sample\\.c +" + stamp + " +Page 1 of 1$")) << head;

    // On A5 the folders all go, and then the time and date give way to the
    // file name, which stays whole.
    UsersPrinter(QPageSize::A5, Pdf(), false);
    // A three-line file named lines200.c: only its name has to survive in the header. The optional
    // group lets a shortened date or time stand between the name and the page number.
    auto narrow = FileForm(Source(deep + "/lines200.c", 3));
    const std::string a5 = Lines(PrintPdf(*narrow)[0])[0];
    EXPECT_TRUE(Matches(a5, "^\\.\\.\\.lines200\\.c( .*)? +Page 1 of 1$")) << a5;

    // On A6 with an inch each side the name and the page number still fit
    // the line: the name stays, and the number ends at the right margin,
    // clear of it.
    UsersPrinter(QPageSize::A6, Pdf(), false);
    auto a6 = FileForm(Source(deep + "/lines200.c", 200));
    // Two 1-inch margins on A6 leave a narrow line. In PDF points that is 72 from each side, which
    // gives the bounds checked below.
    a6->editLeftMargin->setValue(1.0);
    a6->editRightMargin->setValue(1.0);
    const std::string head6 = Lines(PrintPdf(*a6)[0])[0];
    EXPECT_TRUE(Matches(head6, "^\\.\\.\\.lines200\\.c( .*)? +Page 1 of [0-9]+$")) << head6;
    const printcheck::TPdfText pdf = printcheck::ReadPdf(Pdf());
    ASSERT_FALSE(pdf.pageSizes.empty());
    const double width = pdf.pageSizes[0].first;
    std::vector<printcheck::TPdfWord> line;
    // The first page-1 word found fixes the row. Later page-1 words within 2 points of its
    // baseline join it, collecting the header line in reading order.
    for (const auto& w : pdf.words)
        if (w.page == 1 && (line.empty() || std::abs(w.y - line.front().y) < 2)) line.push_back(w);
    ASSERT_GE(line.size(), 5u) << "the name and the four words of the page number";
    const auto page = std::find_if(line.begin(), line.end(),
                                   [](const printcheck::TPdfWord& w) { return w.text == "Page"; });
    ASSERT_NE(page, line.end()) << head6;
    ASSERT_NE(page, line.begin());
    // The page is width points wide, so the right margin's edge lies at width - 72, with 2 points
    // of slack for glyph bounds.
    EXPECT_NEAR(line.back().xMax, width - 72, 2) << "the number ends at the right margin";
    EXPECT_GT(page->x, std::prev(page)->xMax) << "the number is clear of the name";
    EXPECT_GE(line.front().x, 72 - 1) << "nothing left of the left margin";
}

TEST_F(PrintFile, PagesFollowTheLinesPerPage) {
    // Lines past the bottom of a letter page at 96 dpi (an override is
    // taken whatever the margins) run off it, so the texts are checked at
    // 20 and 25 a page.
    struct Case {
        // override_ is the PRINTLINES value, lines the file length, pages the page count expected,
        // and perPage the LinesPerPage the form must derive. text marks the cases whose page texts
        // are checked.
        int override_, lines, pages, perPage;
        bool text;
    } cases[] = {{61, 120, 2, 60, false}, {61, 121, 3, 60, false}, {60, 118, 2, 59, false},
                 {60, 119, 3, 59, false}, {21, 40, 2, 20, true},   {21, 41, 3, 20, true},
                 {26, 51, 3, 25, true}};
    for (const Case& c : cases) {
        set_print_lines(c.override_);
        auto form = FileForm(Source("lines.c", c.lines));
        const auto pages = PrintPdf(*form);
        EXPECT_EQ(form->LinesPerPage, c.perPage) << "PRINTLINES=" << c.override_;
        ASSERT_EQ(static_cast<int>(pages.size()), c.pages) << c.lines << " lines";
        if (!c.text) continue;
        char last[32];
        // The trailing space matches the gap before " text". Page 1 must end at line perPage, and
        // the next number must start page 2.
        std::snprintf(last, sizeof last, "line%04d ", c.perPage);
        char next[32];
        std::snprintf(next, sizeof next, "line%04d ", c.perPage + 1);
        EXPECT_TRUE(Has(pages[0], last)) << "page 1 ends with " << last;
        EXPECT_FALSE(Has(pages[0], next));
        EXPECT_TRUE(Has(pages[1], next));
    }
}

TEST_F(PrintFile, StoredNumbersOutsideWhatTheControlsOfferPrintWithTheDefaults) {
    // A hand-edited qel.ini: every margin and every item of [printer]
    // damaged alike. A 4-line file still prints on one page, with the
    // defaults' page number at the top right; a margin in range is taken.
    struct Case {
        const char* margin;
        const char* item;
        // left is expected for the left and right fields, top for the top and bottom fields, and
        // other for the header and footer margins.
        double left, top, other;  // what the fields and text options hold
    } cases[] = {
        {"nan", "-1", 1.0, 0.5, 0.5},  {"inf", "3", 1.0, 0.5, 0.5},
        {"-inf", "7", 1.0, 0.5, 0.5},  {"1e300", "x", 1.0, 0.5, 0.5},
        {"99.5", "-1", 1.0, 0.5, 0.5}, {"-0.25", "3", 1.0, 0.5, 0.5},
        {"1,5", "1e2", 1.0, 0.5, 0.5}, {"0.75", "3", 0.75, 0.75, 0.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.margin) + " / " + c.item);
        // CRLF line ends, as a file saved on Windows would have.
        std::string text = "[printer]\r\n";
        for (const char* key : {"margin_left", "margin_right", "margin_top", "margin_bottom",
                                "margin_header", "margin_footer"})
            text += std::string(key) + "=" + c.margin + "\r\n";
        for (const char* key : {"pagenum_style", "pagenum_align", "header_align", "footer_align"})
            text += std::string(key) + "=" + c.item + "\r\n";
        // Written before FileForm, so the form reads this [printer] section as it is prepared.
        qeltest::WriteText(dir / "qel.ini", text);
        auto form = FileForm(Source("four.c", 4));
        EXPECT_DOUBLE_EQ(form->editLeftMargin->value(), c.left);
        EXPECT_DOUBLE_EQ(form->editRightMargin->value(), c.left);
        EXPECT_DOUBLE_EQ(form->editTopMargin->value(), c.top);
        EXPECT_DOUBLE_EQ(form->editBottomMargin->value(), c.top);
        const TTextOptions& o = form->The_printer().TextOptions();
        EXPECT_DOUBLE_EQ(o.HeaderMargin, c.other);
        EXPECT_DOUBLE_EQ(o.FooterMargin, c.other);
        // The defaults: page number at the top right, header and footer at the left.
        EXPECT_EQ(o.PrintPageNumber, pnTop);
        EXPECT_EQ(o.PageNumAlign, taRightJustify);
        EXPECT_EQ(o.HeaderAlign, taLeftJustify);
        EXPECT_EQ(o.FooterAlign, taLeftJustify);
        const auto pages = PrintPdf(*form);
        ASSERT_EQ(pages.size(), 1u);
        const auto lines = Lines(pages[0]);
        // The header with its page number plus the four text lines; a fifth text row or a footer
        // would make more.
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_TRUE(Matches(lines[0], "Page 1 of 1$")) << lines[0];
        for (int i = 1; i <= 4; ++i)
            EXPECT_TRUE(Has(lines[static_cast<size_t>(i)], "line000" + std::to_string(i)));
    }
}

TEST_F(PrintFile, NoLineFitsStillPrintsALineAPage) {
    // By the N - 1 rule, PRINTLINES 1 leaves no row for text. LinesPerPage is kept at 1, so three
    // lines still print, one to a page.
    set_print_lines(1);
    auto form = FileForm(Source("tiny.c", 3));
    const auto pages = PrintPdf(*form);
    EXPECT_EQ(form->LinesPerPage, 1);
    EXPECT_EQ(pages.size(), 3u);
}

TEST_F(PrintFile, LineNumbersOfA1500LineFileArePaddedToFourDigits) {
    auto form = FileForm(Source("long.c", 1500));
    // 1500 lines need four digits, so each number is right-aligned in a four-wide field before its
    // colon.
    form->chkPrintLineNumber->setChecked(true);
    const auto pages = PrintPdf(*form);
    // The pages read back must be as many as the form counted when it laid the file out.
    ASSERT_EQ(static_cast<int>(pages.size()), form->PageCount);
    const auto lines = Lines(pages[0]);
    ASSERT_GE(lines.size(), 12u);
    EXPECT_TRUE(Matches(lines[1], "^ *1 +: +line0001 text$")) << lines[1];
    EXPECT_TRUE(Matches(lines[11], "^ *11 +: +line0011 text$")) << lines[11];
    const auto end = Lines(pages.back());
    EXPECT_TRUE(Matches(end.back(), "^ *1500: +line1500 text$")) << end.back();
}

TEST_F(PrintFile, ASelectionFromLine10Column1ToLine20Column1PrintsLines10To19) {
    editor::TOvcTextFileEditorSyntax ed;
    ed.SetEditorType(editor::SyntaxColoringEditor);
    std::string text;
    // Texts run line101 to line130, all the same length, so searching for one never finds it
    // inside another.
    for (int i = 1; i <= 30; ++i) text += "line" + std::to_string(100 + i) + "\r\n";
    ed.SetText(text);
    ed.SetSelection(10, 1, 20, 1, true);
    TFPrintFile form;
    form.Editor = &ed;
    form.Title = "selection.c";
    form.PrepareShow();
    EXPECT_TRUE(form.chkPrintSelected->isEnabled());
    // A selection in the editor makes Print Selected both available and chosen.
    EXPECT_TRUE(form.chkPrintSelected->isChecked());
    const auto pages = PrintPdf(form);
    ASSERT_EQ(pages.size(), 1u);
    for (int i = 1; i <= 30; ++i)
        EXPECT_EQ(Has(pages[0], "line" + std::to_string(100 + i)), i >= 10 && i <= 19)
            << "line " << i;
}

TEST_F(PrintFile, AProjectRestartsPageNumbersPerFileWithoutATrailingEmptyPage) {
    // 20 lines a page, so each 30-line file takes two pages: four in all.
    set_print_lines(21);
    const std::vector<std::string> files = {Source("a.c", 30).string(), Source("b.c", 30).string()};
    // The header of the file name alone leaves room for the page number.
    platform::TIniFile(dir / "qel.ini").WriteString("printer", "header_string", "%f");
    TFPrintFile form;
    form.Now = Fixed;
    // Setting ProjectFiles instead of Editor or a loaded file turns the form into the project
    // print, with its own title.
    form.ProjectFiles = &files;
    form.PrepareShow();
    EXPECT_EQ(form.windowTitle(), "Print Project");
    const auto pages = PrintPdf(form);
    ASSERT_EQ(pages.size(), 4u) << "the page started after the last file is dropped";
    const char* owners[] = {"a.c", "a.c", "b.c", "b.c"};
    for (size_t i = 0; i < 4; ++i) {
        const std::string head = Lines(pages[i])[0];
        // Numbering restarts for each file, so the pages read "Page 1 of 2" and "Page 2 of 2"
        // twice, each under its own file's name.
        EXPECT_TRUE(Matches(head, std::string("^ *") + owners[i] + " +Page " +
                                      std::to_string(i % 2 + 1) + " of 2$"))
            << head;
    }
}

TEST_F(PrintFile, FitToPageShrinksALongLineDownToFourPointsAndClipsIt) {
    const fs::path shortFile = Source("short.c", 5);
    auto plain = FileForm(shortFile);
    plain->chkFitToPage->setChecked(true);
    PrintPdf(*plain);
    // Fit to page only shrinks: lines that already fit keep the 10-point size.
    EXPECT_EQ(plain->PrintedFontSize(), 10) << "short lines keep 10 points";

    const fs::path wide = dir / "src" / "wide.c";
    // A comment of 120 letters is too wide at 10 points, but it fits at some size above the
    // 4-point floor.
    qeltest::WriteText(wide, "int a;\r\n/* " + std::string(120, 'w') + " */\r\n");
    auto fitted = FileForm(wide);
    fitted->chkFitToPage->setChecked(true);
    PrintPdf(*fitted);
    EXPECT_LT(fitted->PrintedFontSize(), 10);
    EXPECT_GT(fitted->PrintedFontSize(), 4);

    const fs::path huge = dir / "src" / "huge.c";
    // 2000 letters cannot fit even at 4 points, so the font stops there and the line is cut at the
    // right margin.
    qeltest::WriteText(huge, "int a;\r\n" + std::string(2000, 'W') + "\r\n");
    auto clipped = FileForm(huge);
    clipped->chkFitToPage->setChecked(true);
    const auto pages = PrintPdf(*clipped);
    EXPECT_EQ(clipped->PrintedFontSize(), 4) << "the font stops at 4 points";
    const QImage page = Render(clipped->The_printer(), 0);
    // The middle of the second text row, where the long line is printed.
    const int row = clipped->TextTop + clipped->LineHeight + clipped->LineHeight / 2;
    bool inked = false;
    for (int x = clipped->LeftPx; x < clipped->RightPx; ++x)
        inked = inked || page.pixelColor(x, row) != QColor(Qt::white);
    EXPECT_TRUE(inked) << "the long line is printed";
    // Two pixels of slack past the right edge; everything further right must be white, or the line
    // ran past the margin.
    for (int x = clipped->RightPx + 2; x < page.width(); ++x)
        ASSERT_EQ(page.pixelColor(x, row), QColor(Qt::white)) << "ink right of the margin at " << x;
}

TEST_F(PrintFile, AViewerPrintsItsLinesUnderItsWholePathAndTheDateOnce) {
    editor::TFileViewerModel viewer;
    const fs::path file = Source("listing.lst", 12);
    viewer.LoadFromFile(file);
    viewer.SetSelection(3, 1, 5, 2);
    WhenModal([this](TFPrintFile& form) {
        EXPECT_FALSE(form.chkSyntaxPrint->isEnabled()) << "a viewer has no syntax print";
        EXPECT_TRUE(form.chkPrintSelected->isChecked());
        form.chkPrintSelected->setChecked(false);
        // Arranged before Ok, so the print dialog that Ok brings up is answered with the PDF file.
        printcheck::AcceptPrintDialog(Pdf());
        QTest::mouseClick(form.btnOk, Qt::LeftButton);
    });
    // Runs the dialog modally; the WhenModal callback above drives it from inside that loop.
    print_viewer(viewer);
    const auto pages = PdfPages(Pdf());
    ASSERT_EQ(pages.size(), 1u);
    const std::string head = Lines(pages[0])[0];
    // This form has the real clock, so the date and time are matched by shape rather than by
    // value: two-digit day, month name, two-digit year, hours:minutes and am or pm.
    const std::string when = "[0-9]{2}-[A-Za-z]+-[0-9]{2} [0-9]{2}:[0-9]{2} [ap]m";
    const std::string path =
        QRegularExpression::escape(QString::fromStdString(file.string())).toStdString();
    EXPECT_TRUE(Matches(head, "^" + path + " +" + when + " +Page 1 of 1$")) << head;
    EXPECT_TRUE(Has(pages[0], "line0012 text"));
    const platform::TIniFile ini(dir / "qel.ini");
    // Confirms that Ok stored the [printer] section, including the header string the viewer
    // printed with.
    EXPECT_EQ(ini.ReadString("printer", "header_string", ""), "%p%f    %d %t")
        << "Ok writes the [printer] keys";
}

TEST_F(PrintFile, PrintSourceFileLoadsTheFileAndCancelOnlyKeepsTheChoices) {
    const fs::path file = Source("entry.c", 3);
    WhenModal([](TFPrintFile& form) {
        // Given only a path, the entry loads the file into an editor that the form owns.
        EXPECT_TRUE(form.OwnsEditor());
        EXPECT_TRUE(form.chkSyntaxPrint->isEnabled());
        form.chkPrintLineNumber->setChecked(true);
        // Saves a picture of the dialog as it stands before Cancel is pressed.
        SavePicture(form, "printfile.png");
        QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    });
    PrintSourceFile(file.string(), "", 0, nullptr);
    // Cancel prints nothing, yet it keeps the choices under [Print]. The [printer] section is left
    // for Ok to write.
    EXPECT_FALSE(fs::exists(Pdf())) << "Cancel prints nothing";
    platform::TIniFile ini(dir / "qel.ini");
    EXPECT_TRUE(ini.ReadBool("Print", "PrintLineNumber", false)) << "[Print] is written on Cancel";
    EXPECT_FALSE(ini.SectionExists("printer")) << "[printer] is written by Ok only";

    WhenModal([this](TFPrintFile& form) {
        // The line-number choice that Cancel kept is offered again.
        EXPECT_TRUE(form.chkPrintLineNumber->isChecked()) << "the choice comes back";
        form.editLeftMargin->setValue(1.5);
        printcheck::AcceptPrintDialog(Pdf());
        QTest::mouseClick(form.btnOk, Qt::LeftButton);
    });
    // The title given replaces the path in the header, and the kept line-number choice numbers the
    // lines.
    PrintSourceFile(file.string(), "My Title", 0, nullptr);
    const auto pages = PdfPages(Pdf());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Has(Lines(pages[0])[0], "My Title"));
    EXPECT_TRUE(Matches(Lines(pages[0])[1], ("^ *1: +line0001 text")));
    EXPECT_EQ(platform::TIniFile(dir / "qel.ini").ReadString("printer", "margin_left", ""), "1.5");

    // No WhenModal is armed for this call. The missing file is reported through ui, as the one
    // message naming it.
    PrintSourceFile((dir / "missing.c").string(), "", 0, nullptr);
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_TRUE(Has(ui.History()[0].text, "missing.c")) << ui.HistoryText();
}

TEST_F(PrintFile, ProjectEntryPrintsEveryFile) {
    const std::vector<std::string> files = {Source("one.c", 2).string(),
                                            Source("two.c", 2).string()};
    WhenModal([this](TFPrintFile& form) {
        EXPECT_EQ(form.windowTitle(), "Print Project");
        printcheck::AcceptPrintDialog(Pdf());
        QTest::mouseClick(form.btnOk, Qt::LeftButton);
    });
    // Two-line files make one page each. Each page's header names its own file.
    print_project_files(files, 3);
    const auto pages = PdfPages(Pdf());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(Has(Lines(pages[0])[0], "one.c"));
    EXPECT_TRUE(Has(Lines(pages[1])[0], "two.c"));
}

TEST_F(PrintFile, ACompareViewPrintsInItsLighterColours) {
    editor::TOvcTextFileEditorSyntax ed;
    ed.SetEditorType(editor::DiffFileViewer);
    ed.SetText("  same line\r\nD deleted line\r\nI inserted line\r\n");
    TFPrintFile form;
    form.Editor = &ed;
    form.Title = "compare";
    form.PrepareShow();
    // A DiffFileViewer editor gives the compare title and shows the colours box. Syntax print is
    // turned off for it.
    EXPECT_EQ(form.windowTitle(), "Print Comparing File");
    EXPECT_FALSE(form.chkPrintColors->isHidden());
    EXPECT_TRUE(form.chkPrintColors->isEnabled());
    EXPECT_FALSE(form.chkSyntaxPrint->isEnabled());
    form.chkPrintColors->setChecked(true);
    const auto pages = PrintPdf(form);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Has(pages[0], "D deleted line"));
    const QImage page = Render(form.The_printer(), 0);
    auto rowColour = [&](int line) {
        // Samples 3 pixels in from the right margin at the middle of a row. Short lines leave that
        // spot as the row's background, so it shows the row's colour.
        return page.pixelColor(form.RightPx - 3,
                               form.TextTop + (line - 1) * form.LineHeight + form.LineHeight / 2);
    };
    EXPECT_EQ(rowColour(1), QColor(Qt::white));
    EXPECT_EQ(rowColour(2), editor::WinColor(editor::kDeletedPrintColor));
    EXPECT_EQ(rowColour(3), editor::WinColor(editor::kInsertedPrintColor));
}

TEST_F(PrintFile, SyntaxPrintOnADarkSchemeUsesTheDefaultColoursAndRestoresTheUsers) {
    editor::TFrmEditorProperties props;
    editor::TEditorOptions options;
    // A dark scheme: white text on black, with keywords in a cyan foreground.
    options.Colors[editor::ceFont] = {0xFFFFFF, 0x000000};
    options.Colors[editor::ceKeywords] = {0x00FFFF, editor::kNoColor};
    props.SetOptions(options);
    // Makes the form print with these properties. They are local, so the pointer is cleared right
    // after printing.
    SetPrintEditorProperties(&props);
    editor::TOvcTextFileEditorSyntax ed;
    ed.SetEditorType(editor::SyntaxColoringEditor);
    editor::TColorTable dark;
    props.GetColorTable(dark);
    ed.SetColors(dark);
    ed.SetText("int x;\r\n/* note */\r\n");
    std::vector<bool> locks;
    // Records each lock and unlock of screen updates around the print.
    ed.OnLockUpdates = [&](bool lock) {
        locks.push_back(lock);
        EXPECT_EQ(ed.Colors()[editor::ceFont].Bg, lock ? 0x000000u : 0x000000u);
    };
    TFPrintFile form;
    form.Editor = &ed;
    form.Title = "dark.c";
    form.PrepareShow();
    form.chkSyntaxPrint->setChecked(true);
    const auto pages = PrintPdf(form);
    // Cleared before the ASSERTs below, so an early return cannot leave the global pointing at
    // props once it goes out of scope.
    SetPrintEditorProperties(nullptr);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Has(pages[0], "int x;"));
    // The scheme is switched for printing inside one lock. Afterwards the editor and the
    // properties hold the user's colours again.
    EXPECT_EQ(locks, (std::vector<bool>{true, false})) << "screen updates locked and let go";
    EXPECT_EQ(ed.Colors(), dark) << "the editor has the user's colours again";
    EXPECT_EQ(props.Options().Colors, options.Colors) << "the scheme is restored";
    const QImage page = Render(form.The_printer(), 0);
    const int y = form.TextTop + form.LineHeight / 2;
    // The dark background is not printed: the row's empty end is white.
    EXPECT_EQ(page.pixelColor(form.RightPx - 3, y), QColor(Qt::white))
        << "the printout is coloured for white paper";
    bool keyword = false;
    const QColor blue = editor::WinColor(editor::DefaultColorScheme()[editor::ceKeywords].Fg);
    // Searches the first 60 pixels of the first row, 3 pixels up and down, for the Default
    // scheme's keyword colour. That colour is where "int" must be drawn.
    for (int x = form.LeftPx; x < form.LeftPx + 60 && !keyword; ++x)
        for (int dy = -3; dy <= 3 && !keyword; ++dy) keyword = page.pixelColor(x, y + dy) == blue;
    EXPECT_TRUE(keyword) << "\"int\" in the Default scheme's keyword colour";
}

TEST_F(PrintFile, PrintColoursAreUndoneWhenPrintingFails) {
    editor::TFrmEditorProperties props;
    editor::TEditorOptions options;
    // A non-white background, so the constructor must switch the colours for printing.
    options.Colors[editor::ceFont] = {0xC0C0C0, 0x400000};
    props.SetOptions(options);
    editor::TOvcTextFileEditorSyntax ed;
    editor::TColorTable users;
    props.GetColorTable(users);
    ed.SetColors(users);
    std::vector<bool> locks;
    ed.OnLockUpdates = [&](bool lock) { locks.push_back(lock); };
    // The TPrintColors object is destroyed while the exception unwinds. Its destructor must put
    // the user's colours back and release the lock, as the checks below confirm.
    EXPECT_THROW(
        {
            TPrintColors colours(props, &ed, true);
            EXPECT_EQ(ed.Colors()[editor::ceFont].Bg, 0xFFFFFFu) << "printing on white paper";
            throw std::runtime_error("the printer went away");
        },
        std::runtime_error);
    EXPECT_EQ(ed.Colors(), users);
    EXPECT_EQ(props.Options().Colors, options.Colors);
    EXPECT_EQ(locks, (std::vector<bool>{true, false}));

    locks.clear();
    // With a white background already, printing needs no colour change.
    options.Colors[editor::ceFont] = {0x000000, 0xFFFFFF};
    props.SetOptions(options);
    { TPrintColors colours(props, &ed, true); }
    EXPECT_TRUE(locks.empty()) << "a white background needs neither the switch nor the lock";
}

TEST_F(PrintFile, PreviewShowsTheLaidOutPagesOfEveryFileUnderItsCaption) {
    // 20 lines a page: p1's 25 lines take two pages and p2's 10 take one.
    set_print_lines(21);
    const std::vector<std::string> files = {Source("p1.c", 25).string(),
                                            Source("p2.c", 10).string()};
    QString label, caption;
    WhenModal([&](TFPrintFile& form) {
        // Posted from inside the print dialog's loop, so it runs once Preview has opened the
        // preview's own modal loop. It records the preview and closes it.
        QTimer::singleShot(0, [&] {
            auto* preview = dynamic_cast<TPreviewForm*>(QApplication::activeModalWidget());
            ASSERT_NE(preview, nullptr) << "no preview window";
            caption = preview->windowTitle();
            SavePicture(*preview, "preview-source.png");
            label = preview->PageLabel()->text();
            preview->accept();
        });
        QTest::mouseClick(form.btnPreview, Qt::LeftButton);
        // The preview titles the printer's job with the form's title.
        EXPECT_EQ(form.The_printer().Title, form.Title);
        QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    });
    print_project_files(files, 3);
    EXPECT_EQ(caption, "Print Preview");
    // The preview opens at the first page of the first file, numbered against that file's two
    // pages.
    EXPECT_EQ(label, "Page 1 of 2") << "as printed on p1.c's first page";
    EXPECT_FALSE(fs::exists(Pdf())) << "a preview prints nothing by itself";
}

TEST_F(PrintFile, TheUsersPaperHoldsThePagesThePreviewShowsWhole) {
    // The program's own printer with none listed prints into a PDF file, on
    // the paper Printer Setup chose, upright and turned, with the dialog's
    // margins as the defaults have them and as none at all; and a listed
    // printer on A4. (Other papers are laid out alike: see the component's
    // tests.) The print dialog knows the job by the source's name. Each page holds its header, its
    // lines in their rows and its page number, all on the paper, none over another.
    struct Margins {
        const char* name;
        double left, top, right, bottom;
    };
    const Margins normal{"normal", 1, 0.5, 1, 0.5}, none{"none", 0, 0, 0, 0};
    struct Case {
        QPageSize::PageSizeId paper;
        TPrinterOrientation orientation;
        Margins margins;
        bool listed;
    };
    std::vector<Case> cases;
    // Three papers, two orientations and two sets of margins: 12 cases on the program's own
    // printer. The two listed cases after them make 14.
    for (const auto paper : {QPageSize::A4, QPageSize::A5, QPageSize::Letter})
        for (const auto orientation : {poPortrait, poLandscape})
            for (const Margins& m : {normal, none}) cases.push_back({paper, orientation, m, false});
    cases.push_back({QPageSize::A4, poPortrait, normal, true});
    cases.push_back({QPageSize::A4, poLandscape, none, true});
    const fs::path file = Source("long.c", 197);
    for (const Case& c : cases) {
        const std::string name = QPageSize(c.paper).key().toStdString() +
                                 (c.orientation == poLandscape ? "-landscape-" : "-portrait-") +
                                 c.margins.name + (c.listed ? "-listed" : "");
        SCOPED_TRACE(name);
        const fs::path pdf = dir / (name + ".pdf");
        const QPrinter& user = UsersPrinter(c.paper, pdf, c.listed);
        // The unlisted cases depend on the machine listing no printer at all.
        ASSERT_FALSE(!c.listed && PrinterInstalled()) << "this machine lists a printer";
        auto form = FileForm(file);
        form->The_printer().Orientation = c.orientation;
        form->editLeftMargin->setValue(c.margins.left);
        form->editTopMargin->setValue(c.margins.top);
        form->editRightMargin->setValue(c.margins.right);
        form->editBottomMargin->setValue(c.margins.bottom);
        bool asked = false;
        // The job goes by the file's name, of which the dialog of a listed
        // printer makes the PDF file it offers: no folder of the source's
        // after a folder of its own.
        QString docName;
        printcheck::AcceptPrintDialog(
            pdf, 1, [&](QPrintDialog& dialog) { docName = dialog.printer()->docName(); }, &asked);
        form->btnOk->click();
        EXPECT_TRUE(asked) << "a file is asked for";
        ASSERT_EQ(form->result(), QDialog::Accepted) << ui.HistoryText();
        EXPECT_EQ(docName.toStdString(), "long.c");
        // The program's own printer lays pages out at 96 dpi; a listed printer uses its own
        // resolution.
        EXPECT_EQ(form->The_printer().HorzRes(), c.listed ? user.resolution() : 96);
        TLaidOut laid = LaidOut(*form);
        // 197 numbered lines, with page numbers, are what ExpectPrintedAsLaidOut checks against
        // the PDF.
        laid.numbered = 197;
        laid.pageNumbers = true;
        ExpectPrintedAsLaidOut(pdf, laid, c.paper);
    }
}

TEST_F(PrintFile, ThePreviewsPrintDialogPrintsWhatThePreviewShows) {
    const fs::path pdf = dir / "from-preview.pdf";
    UsersPrinter(QPageSize::A4, pdf, false);
    auto form = FileForm(Source("preview.c", 70));
    TLaidOut shown;
    QString dialogShown;
    // Runs inside the preview's modal loop. The layout is taken there, so the PDF is compared with
    // exactly what the preview shows.
    QTimer::singleShot(0, [&] {
        auto* preview = dynamic_cast<TPreviewForm*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr) << "no preview window";
        shown = LaidOut(*form);
        // Posted before the preview's Print is clicked, so it runs inside the print dialog's loop
        // that the click opens.
        QTimer::singleShot(0, [&] {
            // The platform's print dialog, printing to the file it was given.
            auto* dialog = dynamic_cast<QPrintDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "no print dialog";
            dialogShown = dialog->windowTitle();
            SavePicture(*dialog, "preview-print-dialog.png");
            dialog->accept();
        });
        preview->findChild<QToolButton*>("btnPrint")->click();
        preview->accept();
    });
    // Returns once the preview has been closed and the print from it is done.
    form->btnPreview->click();
    EXPECT_FALSE(dialogShown.isEmpty());
    shown.numbered = 70;
    ExpectPrintedAsLaidOut(pdf, shown, QPageSize::A4);
}

TEST_F(PrintFile, ASelectionAHexPageAndAProjectPrintWhereThePreviewHasThem) {
    // A selection's lines start at the text top of the first page.
    editor::TOvcTextFileEditorSyntax ed;
    ed.SetEditorType(editor::SyntaxColoringEditor);
    std::string text;
    for (int i = 1; i <= 120; ++i) text += "line" + std::to_string(1000 + i) + " x\r\n";
    ed.SetText(text);
    ed.SetSelection(20, 1, 110, 3, true);
    const fs::path selected = dir / "selection.pdf";
    UsersPrinter(QPageSize::Letter, selected, false);
    TFPrintFile form;
    form.Editor = &ed;
    form.Title = "selection.c";
    form.PrepareShow();
    ASSERT_TRUE(form.chkPrintSelected->isChecked());
    printcheck::AcceptPrintDialog(selected);
    form.btnOk->click();
    const auto firstPrinted = [](const std::string& word) {
        const int n = printcheck::NumberedLine(word);
        // Texts are line1001 onward, so a word's number minus 1000 is its line. Anything else maps
        // to 0.
        return n > 1000 ? n - 1000 : 0;
    };
    TLaidOut laid = LaidOut(form);
    laid.firstLine = 20;
    laid.numbered = 91;
    ExpectPrintedAsLaidOut(selected, laid, QPageSize::Letter, firstPrinted);
    EXPECT_EQ(form.The_printer().PageCount(),
              (110 - 20 + 1 + form.LinesPerPage - 1) / form.LinesPerPage);

    // A hex page: rows of 16 bytes, each led by its offset.
    editor::TFileViewerModel viewer;
    viewer.LoadFromFile(Source("bytes.bin", 90));
    // In hex mode, each row shows 16 bytes led by its offset.
    viewer.SetHexMode(true);
    const fs::path hex = dir / "hex.pdf";
    UsersPrinter(QPageSize::A4, hex, false);
    TFPrintFile hexForm;
    hexForm.Viewer = &viewer;
    hexForm.Title = "bytes.bin";
    hexForm.PrepareShow();
    printcheck::AcceptPrintDialog(hex);
    hexForm.btnOk->click();
    const auto row = [](const std::string& word) {
        // Only an eight-digit uppercase hex word counts as an offset. Offset 00000010 is byte 16,
        // and 16 / 16 + 1 gives row 2.
        if (word.size() != 8 || word.find_first_not_of("0123456789ABCDEF") != std::string::npos)
            return 0;
        return static_cast<int>(std::stoul(word, nullptr, 16) / 16) + 1;
    };
    ASSERT_GT(hexForm.The_printer().PageCount(), 1);
    TLaidOut hexLaid = LaidOut(hexForm);
    hexLaid.numbered = viewer.LineCount();
    ExpectPrintedAsLaidOut(hex, hexLaid, QPageSize::A4, row);

    // Print All Files of a project, through its entry.
    const std::vector<std::string> files = {Source("unit.c", 75).string()};
    const fs::path project = dir / "project.pdf";
    UsersPrinter(QPageSize::Letter, project, false);
    TLaidOut projectLaid;
    // The layout is taken inside the callback, while the dialog is still alive, and right after
    // its Ok has printed.
    WhenModal([&](TFPrintFile& dialog) {
        printcheck::AcceptPrintDialog(project);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
        projectLaid = LaidOut(dialog);
    });
    print_project_files(files, 4);
    projectLaid.numbered = 75;
    ExpectPrintedAsLaidOut(project, projectLaid, QPageSize::Letter);
}

TEST_F(PrintFile, MarginsThatLeaveNoRoomOnThePageAreRefusedAndNotKept) {
    // Each margin is in range; together they leave no room on the letter
    // page (8.5 x 11 inches), or no room for a line under the header.
    struct Case {
        double left, top, right, bottom;
        const char* message;
    } cases[] = {
        {1, 60, 1, 30,
         "The top and bottom margins (60 and 30 inches) leave no room on a page of 8.5 x 11 "
         "inches."},
        {5, 0.5, 3.5, 0.5,
         "The left and right margins (5 and 3.5 inches) leave no room on a page of 8.5 x 11 "
         "inches."},
        {1, 5.3, 1, 5.3,
         "The top and bottom margins (5.3 and 5.3 inches) leave no room for a line on a page of "
         "8.5 x 11 inches."},
    };
    const fs::path file = Source("four.c", 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto form = FileForm(file);
        form->editLeftMargin->setValue(c.left);
        form->editTopMargin->setValue(c.top);
        form->editRightMargin->setValue(c.right);
        form->editBottomMargin->setValue(c.bottom);
        bool previewed = false;
        // If a preview opened, this would close it. previewed must stay false.
        QTimer::singleShot(0, [&] {
            if (auto* preview = dynamic_cast<TPreviewForm*>(QApplication::activeModalWidget())) {
                previewed = true;
                preview->accept();
            }
        });
        form->btnPreview->click();
        // Preview and Ok each refuse with the same message, which makes the two boxes checked
        // below.
        form->btnOk->click();
        // Runs the pending singleShot now, while no preview is up, so it cannot fire into a later
        // case.
        QApplication::processEvents();
        EXPECT_FALSE(previewed);
        ASSERT_EQ(ui.History().size(), 2u) << ui.HistoryText();
        for (const auto& box : ui.History()) {
            EXPECT_EQ(box.text, c.message);
            EXPECT_EQ(box.kind, platform::ui::TBoxKind::Error);
        }
        EXPECT_NE(form->result(), QDialog::Accepted) << "the dialog stays to mend the margins";
        EXPECT_FALSE(fs::exists(Pdf())) << "nothing is printed";
        EXPECT_FALSE(platform::TIniFile(dir / "qel.ini").SectionExists("printer")) << "nor kept";
        // Each case counts its own two messages.
        ui.ClearHistory();
    }
    // On A4 paper of a listed printer the report names that page.
    UsersPrinter(QPageSize::A4, Pdf(), true);
    auto form = FileForm(file);
    form->editTopMargin->setValue(60);
    form->editBottomMargin->setValue(30);
    EXPECT_FALSE(form->LayOutDocument());
    ASSERT_EQ(ui.History().size(), 1u);
    // A listed printer on A4 is named by its own size, 8.27 x 11.69 inches.
    EXPECT_EQ(ui.History()[0].text,
              "The top and bottom margins (60 and 30 inches) leave no room on a page of 8.27 x "
              "11.69 inches.");
    // A refused layout leaves the printer with no pages.
    EXPECT_EQ(form->The_printer().PageCount(), 0);
}

TEST_F(PrintFile, StoredMarginsThatLeaveNoRoomReadAsTheDefaults) {
    // Margins stored for a larger page (or by hand): each in range, but too
    // wide or high together; the others are kept.
    struct Case {
        const char* stored;
        double left, right, top, bottom, header, footer;
    } cases[] = {
        {"margin_left=2\nmargin_right=3\nmargin_top=60\nmargin_bottom=30\n", 2, 3, 0.5, 0.5, 0.5,
         0.5},
        {"margin_left=5\nmargin_right=4\nmargin_top=0.75\nmargin_bottom=1\n", 1, 1, 0.75, 1, 0.5,
         0.5},
        {"margin_header=50\nmargin_footer=11\n", 1, 1, 0.5, 0.5, 0.5, 0.5},
        {"margin_header=0.25\nmargin_footer=0.25\n", 1, 1, 0.5, 0.5, 0.25, 0.25},
    };
    const fs::path file = Source("four.c", 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        qeltest::WriteText(dir / "qel.ini", std::string("[printer]\n") + c.stored);
        auto form = FileForm(file);
        EXPECT_DOUBLE_EQ(form->editLeftMargin->value(), c.left);
        EXPECT_DOUBLE_EQ(form->editRightMargin->value(), c.right);
        EXPECT_DOUBLE_EQ(form->editTopMargin->value(), c.top);
        EXPECT_DOUBLE_EQ(form->editBottomMargin->value(), c.bottom);
        EXPECT_DOUBLE_EQ(form->The_printer().TextOptions().HeaderMargin, c.header);
        EXPECT_DOUBLE_EQ(form->The_printer().TextOptions().FooterMargin, c.footer);
        const auto pages = PrintPdf(*form);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(Matches(Lines(pages[0])[0], "Page 1 of 1$")) << pages[0];
        // Defaults used in place of stored margins raise no message.
        EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
    }
}

TEST_F(PrintFile, OkAsksWhereToPrintEachTimeAndReplacesNoFileUnasked) {
    // The program's own printer as qel starts: none listed, no file chosen.
    SetPrinter(nullptr);
    ASSERT_FALSE(PrinterInstalled()) << "this machine lists a printer";
    // With no output file set, the first Ok must ask where to print.
    Printer().setOutputFileName(QString());
    Printer().setPageSize(QPageSize(QPageSize::A4));
    const fs::path pdf = dir / "first.pdf";
    auto first = FileForm(Source("first.c", 70));
    bool asked = false;
    // Answers the print dialog with pdf and notes that it was shown.
    printcheck::AcceptPrintDialog(pdf, 1, {}, &asked);
    first->btnOk->click();
    EXPECT_TRUE(asked) << "the first print asks where to";
    EXPECT_EQ(first->result(), QDialog::Accepted);
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
    TLaidOut laid = LaidOut(*first);
    laid.numbered = 70;
    ExpectPrintedAsLaidOut(pdf, laid, QPageSize::A4);

    // The next print offers that file; the dialog's own Print button asks
    // before it replaces it. No keeps it, and the Print File dialog stays.
    const std::string kept = qeltest::ReadText(pdf);
    // No comes first, so the file is still the first print when it is compared. Yes then replaces
    // it.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        auto next = FileForm(Source("second.c", 3));
        QString offered, question;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<QPrintDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "no print dialog";
            offered = dialog->findChild<QLineEdit*>("filename")->text();
            // Three copies of the one page are asked for; with Yes they land in the one file.
            dialog->findChild<QSpinBox*>("copies")->setValue(3);
            // Posted before the dialog's Ok is clicked, so it answers the question box that click
            // opens.
            QTimer::singleShot(0, [&] {
                auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr) << "no question before the file is replaced";
                question = box->text();
                box->button(answer)->click();
            });
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            // After No, the print dialog stays open. Rejecting it lets btnOk->click return.
            if (dialog->isVisible()) dialog->reject();
        });
        next->btnOk->click();
        EXPECT_EQ(offered.toStdString(), pdf.string());
        EXPECT_TRUE(question.contains(QStringLiteral("already exists"))) << question.toStdString();
        if (answer == QMessageBox::No) {
            EXPECT_EQ(qeltest::ReadText(pdf), kept) << "the file is kept";
            // No means nothing is printed, and the Print File dialog is not accepted.
            EXPECT_NE(next->result(), QDialog::Accepted) << "nothing printed: Print File stays";
            continue;
        }
        EXPECT_EQ(next->result(), QDialog::Accepted);
        const auto pages = PdfPages(pdf);
        ASSERT_EQ(pages.size(), 3u) << "three copies in the one file";
        for (const auto& page : pages) EXPECT_TRUE(Has(page, "line0003 text")) << page;
    }
}

TEST_F(PrintFile, HeaderTextAndFooterNeverPrintOverEachOtherNorOffThePaper) {
    // On the letter page, 8.5 x 11 inches; margins in inches.
    struct Case {
        const char* what;
        double top, bottom, header, footer;
        const char* footerText;
        // Where the page number goes, pnTop or pnBottom. footerLine draws a rule over the footer.
        // refused is the message expected, or nullptr when the pages must print.
        TPrintPageNumber number;
        bool footerLine;
        const char* refused;
    } cases[] = {
        {"top margin 0", 0, 0.5, 0.5, 0.5, "", pnTop, false, nullptr},
        {"bottom margin 0 over a footer with its line", 0.5, 0, 0.5, 0.5, "end of %f", pnBottom,
         true, nullptr},
        {"footer and page number share the bottom line", 0.5, 0, 0.5, 0.3, "end of %f", pnBottom,
         false, nullptr},
        {"header far down the page", 0, 0, 3, 0.5, "end of %f", pnTop, false, nullptr},
        {"footer margin 0", 0.5, 0.5, 0.5, 0, "end of %f", pnTop, false,
         "The footer margin (0 inches) puts the footer off a page of 8.5 x 11 inches."},
        {"page number at the bottom edge", 0.5, 0.5, 0.5, 0.05, "", pnBottom, false,
         "The footer margin (0.05 inches) puts the footer off a page of 8.5 x 11 inches."},
        {"header over the footer", 0.5, 0.5, 10.6, 0.5, "end of %f", pnTop, false,
         "The header and footer margins (10.6 and 0.5 inches) put the header and the footer "
         "over each other on a page of 8.5 x 11 inches."},
        {"no line between them", 0.5, 0.5, 5, 5.5, "end of %f", pnTop, false,
         "The margins (top 0.5, bottom 0.5, header 5 and footer 5.5 inches) leave no room for a "
         "line between the header and the footer on a page of 8.5 x 11 inches."},
    };
    const fs::path file = Source("bands.c", 130);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.ClearHistory();
        auto form = FileForm(file);
        form->editTopMargin->setValue(c.top);
        form->editBottomMargin->setValue(c.bottom);
        // The header and footer settings are set straight in the printer's text options, not
        // through the dialog's fields.
        TTextOptions& o = form->The_printer().TextOptions();
        o.HeaderMargin = c.header;
        o.FooterMargin = c.footer;
        o.Footer = c.footerText;
        o.PrintPageNumber = c.number;
        o.linefooter = c.footerLine;
        if (c.refused != nullptr) {
            EXPECT_FALSE(form->LayOutDocument());
            ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
            EXPECT_EQ(ui.History()[0].text, c.refused);
            EXPECT_EQ(form->The_printer().PageCount(), 0);
            continue;
        }
        const auto pages = PrintPdf(*form);
        EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
        TLaidOut laid = LaidOut(*form);
        laid.numbered = 130;
        laid.pageNumbers = true;
        // Every band and text line must land on the paper, and none may overlap another.
        ExpectPrintedAsLaidOut(Pdf(), laid, QPageSize::Letter);
        if (*c.footerText == '\0') continue;
        for (const auto& page : pages)
            EXPECT_TRUE(Matches(Lines(page).back(), "^ *end of bands\\.c")) << page;
    }
}

TEST_F(PrintFile, PageSetupsMarginsAndTheTurnedPaperComeBackAtTheNextPrint) {
    UsersPrinter(QPageSize::A4, Pdf(), false);
    const std::string file = Source("again.c", 80).string();
    // Se&tup: a left margin of 0.5 inch, the header a quarter inch from the
    // top, and landscape; then Ok.
    WhenModal([this](TFPrintFile& form) {
        // Runs inside the Page Setup loop that btnSetup opens. It sets a 0.5-inch left margin, a
        // 0.25-inch header margin and landscape, then accepts.
        QTimer::singleShot(0, [] {
            auto* setup = dynamic_cast<TPageSetupForm*>(QApplication::activeModalWidget());
            ASSERT_NE(setup, nullptr) << "no Page Setup";
            setup->LeftMargin()->setText("0.5");
            setup->HeaderMarginEdit()->setText("0.25");
            setup->Orientation()->button(poLandscape)->click();
            QTest::mouseClick(setup->OkButton(), Qt::LeftButton);
        });
        QTest::mouseClick(form.btnSetup, Qt::LeftButton);
        printcheck::AcceptPrintDialog(dir / "first.pdf");
        QTest::mouseClick(form.btnOk, Qt::LeftButton);
    });
    // The dialog is driven from WhenModal and prints to first.pdf with the new setup.
    PrintSourceFile(file, "", 4, nullptr);
    // The next Ctrl+P prints the same: header and text at 36 points from
    // the left, on turned paper.
    TLaidOut laid;
    double left = 0;
    WhenModal([&](TFPrintFile& form) {
        left = form.editLeftMargin->value();
        printcheck::AcceptPrintDialog(dir / "second.pdf");
        QTest::mouseClick(form.btnOk, Qt::LeftButton);
        // Taken after Ok has printed, so it holds the layout this second print used.
        laid = LaidOut(form);
    });
    PrintSourceFile(file, "", 4, nullptr);
    EXPECT_DOUBLE_EQ(left, 0.5);
    EXPECT_TRUE(laid.landscape);
    EXPECT_DOUBLE_EQ(laid.left, 0.5);
    // The header lines up with the text at the 0.5-inch left margin.
    EXPECT_DOUBLE_EQ(laid.headerLeft, 0.5);
    EXPECT_DOUBLE_EQ(laid.headerTop, 0.25);
    laid.numbered = 80;
    ExpectPrintedAsLaidOut(dir / "second.pdf", laid, QPageSize::A4);

    // Printer Setup turns the paper upright for the next print.
    QTimer::singleShot(0, [] {
        auto* setup = dynamic_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(setup, nullptr) << "no Printer Setup";
        // Turns the paper upright in Printer Setup; the next Print File dialog must show portrait.
        setup->findChild<QAbstractButton*>("portrait")->click();
        setup->accept();
    });
    EXPECT_TRUE(PrinterSetup(nullptr));
    WhenModal([&](TFPrintFile& form) {
        EXPECT_EQ(form.The_printer().Orientation, poPortrait);
        QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    });
    PrintSourceFile(file, "", 4, nullptr);
    // None of the three runs raised a message.
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(PrintFile, SettingsThatCannotBeWrittenAreToldAndThePrintIsDone) {
    // A file where the settings' folder should be: no one may write there.
    qeltest::WriteText(dir / "blocked", "a file, not a folder");
    // A path under a plain file can never be created or written, so every settings write fails.
    SetPrintIniPath([this] { return (dir / "blocked" / "qel.ini").string(); });
    {
        auto form = FileForm(Source("kept.c", 5));
        printcheck::AcceptPrintDialog(Pdf());
        form->btnOk->click();
        // A failed write is reported, but the print still goes through.
        EXPECT_EQ(form->result(), QDialog::Accepted);
        EXPECT_EQ(PdfPages(Pdf()).size(), 1u);
    }
    // Accepts Printer Setup unchanged, which still writes the orientation.
    QTimer::singleShot(0, [] {
        if (auto* setup = dynamic_cast<QDialog*>(QApplication::activeModalWidget()))
            setup->accept();
    });
    EXPECT_TRUE(PrinterSetup(nullptr));
    ASSERT_EQ(ui.History().size(), 3u)
        << "[printer] on Ok, [Print] as the dialog goes, the orientation of Printer Setup\n"
        << ui.HistoryText();
    for (const auto& box : ui.History()) {
        // Each failure names the file that could not be written and is shown as an error.
        EXPECT_TRUE(Has(box.text, (dir / "blocked" / "qel.ini").string())) << box.text;
        EXPECT_EQ(box.kind, platform::ui::TBoxKind::Error);
    }
}

TEST_F(PrintFile, EachAltKeyOfThePrintingWindowsReachesOneControl) {
    // The letters after '&' in the captions each window shows.
    const auto clashes = [](QWidget& window) {
        std::map<QChar, QStringList> keys;
        for (QWidget* w : window.findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&window)) continue;
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                text = b->text();
            else if (auto* l = qobject_cast<QLabel*>(w))
                text = l->text();
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                text = g->title();
            // An ampersand followed by any other character marks a key; "&&" is a literal
            // ampersand and is skipped. Keys are lowercased, so "&P" and "&p" clash.
            const int at = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
            if (at >= 0) keys[text[at + 1].toLower()] << text;
        }
        // Lists the captions that share a key, or returns an empty string when all keys are
        // distinct.
        std::string out;
        for (const auto& [key, captions] : keys)
            if (captions.size() > 1)
                out += captions.join(QStringLiteral(", ")).toStdString() + "; ";
        return out;
    };
    auto plain = FileForm(Source("keys.c", 3));
    editor::TOvcTextFileEditorSyntax diff;
    diff.SetEditorType(editor::DiffFileViewer);
    diff.SetText("D gone\r\n");
    TFPrintFile compare;
    compare.Editor = &diff;
    compare.PrepareShow();
    // Laid out first, so the preview is built on pages.
    plain->LayOutDocument();
    TPreviewForm preview(plain->The_printer());
    TGoPageForm go(3, 1);
    TPageSetupForm setup(plain->The_printer().TextOptions(), plain->The_printer());
    const std::pair<const char*, QWidget*> windows[] = {{"Print File", plain.get()},
                                                        {"Print Comparing File", &compare},
                                                        {"Print Preview", &preview},
                                                        {"Go to Page Number", &go},
                                                        {"Page Setup", &setup}};
    for (const auto& [name, window] : windows)
        EXPECT_EQ(clashes(*window), "") << name << ": keys that reach more than one control";
}

namespace {

// A message handler is a plain function pointer and cannot capture, so the messages are kept here.
// They are cleared before each use.
std::vector<std::string> qtMessages;

void KeepQtMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    qtMessages.push_back(text.toStdString());
}

}  // namespace

// With no printer listed, Printer Setup offers what takes effect on the
// pages printed into a file, the paper and its orientation, and no printer
// margins nothing goes by; Qt's page setup, which says it cannot serve such
// a printer, is not opened. The paper chosen is the next print's.
TEST_F(PrintFile, PrinterSetupWithNoPrinterListedOffersThePaperAndItsOrientation) {
    UsersPrinter(QPageSize::A4, Pdf(), false);
    std::vector<std::string> shown;
    QTimer::singleShot(0, [&] {
        auto* setup = dynamic_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(setup, nullptr) << "no Printer Setup";
        SavePicture(*setup, "printer-setup.png");
        EXPECT_EQ(setup->windowTitle(), "Printer Setup");
        // Lists what is visible: the titles of group boxes, and "a number field" for each spin box
        // that takes decimals, as a margin field would.
        for (QWidget* w : setup->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(setup)) continue;
            if (auto* group = qobject_cast<QGroupBox*>(w))
                shown.push_back(group->title().toStdString());
            if (qobject_cast<QDoubleSpinBox*>(w) != nullptr) shown.push_back("a number field");
        }
        auto* paper = setup->findChild<QComboBox*>("pageSizeCombo");
        ASSERT_NE(paper, nullptr);
        EXPECT_EQ(paper->currentText(), QPageSize::name(QPageSize::A4)) << "the printer's paper";
        // A5 turned on its side; the next print must use it.
        paper->setCurrentIndex(paper->findText(QPageSize::name(QPageSize::A5)));
        setup->findChild<QAbstractButton*>("landscape")->click();
        setup->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    qtMessages.clear();
    // The handler is installed only for the Printer Setup call, and the previous one is put back
    // straight after.
    const QtMessageHandler previous = qInstallMessageHandler(KeepQtMessage);
    const bool accepted = PrinterSetup(nullptr);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(shown, (std::vector<std::string>{"Paper", "Orientation"}));
    for (const std::string& message : qtMessages)
        EXPECT_EQ(message.find("QPageSetupDialog"), std::string::npos) << message;
    auto form = FileForm(Source("a5.c", 20));
    EXPECT_EQ(form->The_printer().Orientation, poLandscape);
    PrintPdf(*form);
    const auto pdf = printcheck::ReadPdf(Pdf());
    ASSERT_EQ(pdf.pageSizes.size(), 1u);
    // 210 mm at 72 points to 25.4 mm is about 595.3 points, and 148 mm about 419.5.
    EXPECT_NEAR(pdf.pageSizes[0].first, 595.3, 1.0) << "A5 turned: 210 mm wide";
    EXPECT_NEAR(pdf.pageSizes[0].second, 419.5, 1.0) << "and 148 mm high";
}

TEST_F(PrintFile, PaperChosenInThePrintDialogGetsThePagesLaidOutForIt) {
    // Laid out on upright A4; the preview's print dialog turns it to A5.
    const fs::path pdf = dir / "a5.pdf";
    UsersPrinter(QPageSize::A4, pdf, false);
    auto form = FileForm(Source("turned.c", 120));
    int before = 0, after = 0;
    QString label;
    TLaidOut shown;
    QTimer::singleShot(0, [&] {
        auto* preview = dynamic_cast<TPreviewForm*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr) << "no preview window";
        // The page count laid out for upright A4, before the print dialog changes the paper.
        before = form->The_printer().PageCount();
        printcheck::AcceptPrintDialog(pdf, 1, [](QPrintDialog&) {
            // Changing the printer's paper in the print dialog makes the pages be laid out again
            // for A5 landscape before printing.
            Printer().setPageSize(QPageSize(QPageSize::A5));
            Printer().setPageOrientation(QPageLayout::Landscape);
        });
        preview->findChild<QToolButton*>("btnPrint")->click();
        after = form->The_printer().PageCount();
        label = preview->PageLabel()->text();
        shown = LaidOut(*form);
        preview->accept();
    });
    form->btnPreview->click();
    // A5 turned on its side holds fewer lines a page, so 120 lines need more pages than on A4.
    EXPECT_GT(after, before) << "a smaller page holds fewer lines";
    EXPECT_EQ(label.toStdString(), "Page 1 of " + std::to_string(after)) << "the preview follows";
    EXPECT_EQ(form->The_printer().Orientation, poLandscape);
    shown.numbered = 120;
    ExpectPrintedAsLaidOut(pdf, shown, QPageSize::A5);
}
