// What a print job put on paper, read back from its PDF with pdftotext and
// held against what the Print File dialog laid out (and its preview shows):
// pages, the header at its margins, every numbered line on its page at the
// left margin and its row, in the font's size.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTimer>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ide/shell/printfile.h"
#include "tests/support/hangbound.h"
#include "tests/support/runprogram.h"

namespace printcheck {

namespace fs = std::filesystem;

struct TPrintAnswer {
    fs::path pdf;
    int copies = 1;
    std::function<void(QPrintDialog&)> before;
    bool* shown = nullptr;
};

// Polled: the dialog comes once the document is laid out.
inline void AnswerPrintDialog(const std::shared_ptr<TPrintAnswer>& a, int tries) {
    QTimer::singleShot(tries == 0 ? 0 : 10, [a, tries] {
        auto* dialog = dynamic_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            if (tries < qeltest::kHangMs / 10) AnswerPrintDialog(a, tries + 1);
            return;
        }
        if (a->shown != nullptr) *a->shown = true;
        dialog->findChild<QLineEdit*>("filename")->setText(QString::fromStdString(a->pdf.string()));
        dialog->findChild<QSpinBox*>("copies")->setValue(a->copies);
        if (a->before) a->before(*dialog);
        dialog->accept();
    });
}

// Answers the next print dialog (the platform's, which a print into a file
// always shows): prints into pdf, copies times, once before has had its
// say (it may change the paper). The dialog is taken as its OK button
// would take it, without the question Qt asks there before it replaces a
// file. *shown tells whether it came.
inline void AcceptPrintDialog(const fs::path& pdf, int copies = 1,
                              std::function<void(QPrintDialog&)> before = {},
                              bool* shown = nullptr) {
    if (shown != nullptr) *shown = false;
    AnswerPrintDialog(std::make_shared<TPrintAnswer>(TPrintAnswer{pdf, copies, before, shown}), 0);
}

// The text of each page of a PDF, as pdftotext -layout gives it.
inline std::vector<std::string> PdfPages(const fs::path& pdf) {
    const qeltest::TRun run = qeltest::RunProgram({"pdftotext", "-layout", pdf.string(), "-"},
                                                  pdf.parent_path(), std::chrono::seconds(60));
    EXPECT_EQ(run.exitCode, 0) << "pdftotext failed on " << pdf << ": " << run.err;
    std::vector<std::string> pages;
    std::string page;
    for (char c : run.out) {
        if (c == '\f') {
            pages.push_back(page);
            page.clear();
        } else {
            page += c;
        }
    }
    if (!page.empty() && page.find_first_not_of(" \n") != std::string::npos) pages.push_back(page);
    return pages;
}

// A word of a PDF page and its box (points from the page's top left), as
// pdftotext -bbox gives it.
struct TPdfWord {
    int page = 0;  // from 1
    double x = 0, y = 0, xMax = 0, yMax = 0;
    std::string text;
};

struct TPdfText {
    std::vector<std::pair<double, double>> pageSizes;  // width, height in points
    std::vector<TPdfWord> words;
};

inline TPdfText ReadPdf(const fs::path& pdf) {
    const qeltest::TRun run = qeltest::RunProgram({"pdftotext", "-bbox", pdf.string(), "-"},
                                                  pdf.parent_path(), std::chrono::seconds(60));
    EXPECT_EQ(run.exitCode, 0) << "pdftotext failed on " << pdf << ": " << run.err;
    TPdfText out;
    const auto attribute = [](const std::string& tag, const std::string& name) {
        const size_t at = tag.find(" " + name + "=\"");
        return at == std::string::npos ? 0.0 : std::stod(tag.substr(at + name.size() + 3));
    };
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        if (const size_t page = line.find("<page "); page != std::string::npos) {
            out.pageSizes.emplace_back(attribute(line.substr(page), "width"),
                                       attribute(line.substr(page), "height"));
            continue;
        }
        const size_t open = line.find("<word ");
        if (open == std::string::npos) continue;
        const size_t textStart = line.find('>', open);
        const size_t textEnd = line.find("</word>", textStart);
        if (textStart == std::string::npos || textEnd == std::string::npos) continue;
        const std::string tag = line.substr(open, textStart - open);
        out.words.push_back({static_cast<int>(out.pageSizes.size()), attribute(tag, "xMin"),
                             attribute(tag, "yMin"), attribute(tag, "xMax"), attribute(tag, "yMax"),
                             line.substr(textStart + 1, textEnd - textStart - 1)});
    }
    return out;
}

inline std::vector<TPdfWord> PdfWords(const fs::path& pdf) { return ReadPdf(pdf).words; }

// The layout of a Print File document in inches, as its preview shows it.
struct TLaidOut {
    int pages = 0;
    double left = 0, textTop = 0, lineHeight = 0;  // of the body lines
    int linesPerPage = 0;
    int firstLine = 1;                     // of the source, printed first
    int numbered = 0;                      // the words lineOf numbers, when known
    double headerLeft = 0, headerTop = 0;  // a left-aligned header
    double points = 10;                    // the body's font size
    bool landscape = false;
    bool pageNumbers = false;  // "Page n of m" on each page
};

inline TLaidOut LaidOut(shell::TFPrintFile& form) {
    shell::TPreviewPrinter& p = form.The_printer();
    const double res = p.VertRes();
    TLaidOut l;
    l.pages = p.PageCount();
    l.left = form.LeftPx / res;
    l.textTop = form.TextTop / res;
    l.lineHeight = form.LineHeight / res;
    l.linesPerPage = form.LinesPerPage;
    l.headerLeft = p.TextOptions().MarginLeft;
    l.headerTop = p.TextOptions().HeaderMargin;
    l.points = form.PrintedFontSize();
    l.landscape = p.Orientation == shell::poLandscape;
    return l;
}

// The number of the source line a word begins (from 1), or 0 for a word
// that begins none: the "lineNNNN" words of the test sources.
inline int NumberedLine(const std::string& word) {
    if (word.size() != 8 || word.compare(0, 4, "line") != 0) return 0;
    for (size_t i = 4; i < 8; ++i)
        if (!std::isdigit(static_cast<unsigned char>(word[i]))) return 0;
    return std::stoi(word.substr(4));
}

// Holds a PDF against its layout: paper of paper's size (turned for
// landscape), one page for each of the preview's, on each the header at its
// margins, every word that lineOf numbers (a source line it begins) on its
// page, in its row and at the left margin (or columnOf characters right of
// it), the words in the font's size, all of them on the paper and none over
// a numbered line but its own. Lengths in points, to within tol.
inline void ExpectPrintedAsLaidOut(
    const fs::path& pdf, const TLaidOut& l, QPageSize::PageSizeId paper,
    const std::function<int(const std::string&)>& lineOf = NumberedLine,
    const std::function<int(const std::string&)>& columnOf = {}, double tol = 2.5) {
    const TPdfText text = ReadPdf(pdf);
    ASSERT_EQ(static_cast<int>(text.pageSizes.size()), l.pages) << "pages of " << pdf;
    QSizeF paperPoints = QPageSize(paper).size(QPageSize::Point);
    if (l.landscape) paperPoints.transpose();
    for (const auto& [w, h] : text.pageSizes) {
        EXPECT_NEAR(w, paperPoints.width(), 1.0) << "paper of " << pdf;
        EXPECT_NEAR(h, paperPoints.height(), 1.0) << "paper of " << pdf;
    }
    // A few misplaced words tell enough; the rest are counted.
    int misplaced = 0;
    const auto expect = [&](bool ok, const TPdfWord& w, const std::string& what) {
        if (ok || ++misplaced > 3) return;
        ADD_FAILURE() << "\"" << w.text << "\" on page " << w.page << " at " << w.x << ", " << w.y
                      << " to " << w.xMax << ", " << w.yMax << " pt: " << what << " (" << pdf
                      << ")";
    };
    std::map<int, const TPdfWord*> lines;
    for (const TPdfWord& w : text.words)
        if (const int n = lineOf(w.text); n > 0) lines.emplace(n, &w);
    ASSERT_FALSE(lines.empty()) << "no numbered line in " << pdf;
    if (l.numbered > 0) {
        EXPECT_EQ(static_cast<int>(lines.size()), l.numbered) << "lines on paper";
    }
    for (const auto& [n, w] : lines) {
        const int row = (n - l.firstLine) % l.linesPerPage;
        const double y = (l.textTop + row * l.lineHeight) * 72;
        expect(w->page == (n - l.firstLine) / l.linesPerPage + 1, *w,
               "line " + std::to_string(n) + " belongs on page " +
                   std::to_string((n - l.firstLine) / l.linesPerPage + 1));
        // A word further in the line stands its column's fixed-pitch
        // characters (as wide as its own) right of the margin.
        const int column = columnOf ? columnOf(w->text) : 0;
        const double x = l.left * 72 + column * (w->xMax - w->x) / w->text.size();
        expect(std::abs(w->x - x) <= tol, *w,
               "column " + std::to_string(column) + " is at " + std::to_string(x));
        expect(std::abs(w->y - y) <= tol, *w, "its row is at " + std::to_string(y));
    }
    for (const TPdfWord& w : text.words) {
        // A word's box is the font's height, a little more than its size.
        const double height = w.yMax - w.y;
        expect(height >= l.points * 0.9 && height <= l.points * 1.6, w,
               "not in " + std::to_string(l.points) + " points");
        expect(w.x >= -0.5 && w.y >= -0.5 && w.xMax <= paperPoints.width() + 1.0 &&
                   w.yMax <= paperPoints.height() + 0.5,
               w, "off the paper");
        // Nothing prints over a line of the text: a word stands in the
        // line's row or clear of it (the header, the footer, the page
        // number).
        for (const auto& [n, line] : lines) {
            if (line->page != w.page || std::abs(line->y - w.y) <= 0.5) continue;
            expect(w.yMax <= line->y + 0.5 || w.y >= line->yMax - 0.5, w,
                   "over line " + std::to_string(n));
        }
    }
    for (int page = 1; page <= l.pages; ++page) {
        const TPdfWord* top = nullptr;
        for (const TPdfWord& w : text.words)
            if (w.page == page && (top == nullptr || w.y < top->y - 0.5 ||
                                   (std::abs(w.y - top->y) <= 0.5 && w.x < top->x)))
                top = &w;
        ASSERT_NE(top, nullptr) << "page " << page << " of " << pdf << " is blank";
        expect(std::abs(top->y - l.headerTop * 72) <= tol &&
                   std::abs(top->x - l.headerLeft * 72) <= tol,
               *top,
               "the header belongs at " + std::to_string(l.headerLeft * 72) + ", " +
                   std::to_string(l.headerTop * 72));
    }
    if (l.pageNumbers) {
        for (int page = 1; page <= l.pages; ++page) {
            // The words of the row "Page" stands in, from it on.
            std::map<double, std::string> row;
            const TPdfWord* label = nullptr;
            for (const TPdfWord& w : text.words)
                if (w.page == page && w.text == "Page") label = &w;
            ASSERT_NE(label, nullptr) << "no page number on page " << page << " of " << pdf;
            for (const TPdfWord& w : text.words)
                if (w.page == page && std::abs(w.y - label->y) <= 0.5 && w.x >= label->x)
                    row.emplace(w.x, w.text);
            std::string number;
            for (const auto& [x, word] : row) number += (number.empty() ? "" : " ") + word;
            EXPECT_EQ(number, "Page " + std::to_string(page) + " of " + std::to_string(l.pages))
                << pdf;
        }
    }
    EXPECT_EQ(misplaced, 0) << "words misplaced in " << pdf;
}

}  // namespace printcheck
