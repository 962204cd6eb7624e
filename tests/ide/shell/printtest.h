// Printing tests: a PDF printer injected in place of the platform's, the
// settings and registry in a temporary folder, and the PDF read back with
// pdftotext.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QWidget>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ide/shell/formsettings.h"
#include "ide/shell/prevprinter.h"
#include "ide/shell/printfile_model.h"
#include "platform/registrystore.h"
#include "platform/ui.h"
#include "tests/ide/shell/printcheck.h"
#include "tests/support/runprogram.h"
#include "tests/support/tempdir.h"

namespace printtest {

namespace fs = std::filesystem;

// QApplication holds a reference to argc and keeps argv, so both live in static storage that
// outlasts every fixture's application.
inline int argc = 1;
inline char appName[] = "shell_print_test";
inline char* argv[] = {appName, nullptr};

using printcheck::PdfPages;
using printcheck::PdfWords;
using printcheck::TPdfWord;

// Empty lines and lines of spaces only are dropped: "a\n  \nb" gives {"a", "b"}, while a line
// holding only '\r' or a tab is kept.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find_first_not_of(' ') != std::string::npos) out.push_back(line);
    return out;
}

// A page of the component drawn into an image of its own pixel size.
inline QImage Render(const shell::TPreviewPrinter& p, int page) {
    QImage image(p.PageWidth(), p.PageHeight(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    p.DrawPage(painter, page, QRect(0, 0, p.PageWidth(), p.PageHeight()));
    return image;
}

inline void SavePicture(QWidget& w, const char* name) {
    // The folder is created first, since saving the grab fails when the folder does not exist.
    std::filesystem::create_directories(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(w.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/" + name)) << name;
}

class PrintTest : public ::testing::Test {
 protected:
    // Points the shell's printer, settings store and ini path at this fixture's own objects, and
    // the PDF at a Letter page in the temporary folder.
    PrintTest() {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setOutputFileName(QString::fromStdString(Pdf().string()));
        shell::SetPrinter(&printer);
        shell::SetFormSettingsStore(&registry);
        shell::SetPrintIniPath([this] { return (dir / "qel.ini").string(); });
        shell::set_print_lines(0);
    }
    // Clears every hook the constructor set, so no later test reaches this fixture's destroyed
    // printer or registry.
    ~PrintTest() override {
        shell::SetPrinter(nullptr);
        shell::SetFormSettingsStore(nullptr);
        shell::SetPrintIniPath(nullptr);
        shell::set_print_lines(0);
    }
    fs::path Pdf() const { return dir / "out.pdf"; }
    // A file of n lines "lineNNNN text".
    fs::path Source(const std::string& name, int n) const {
        std::string text;
        char buf[32];
        for (int i = 1; i <= n; ++i) {
            // Line i becomes "line0007 text\r\n" for i = 7, with CRLF endings; four digits keep
            // the lines one length up to 9999.
            std::snprintf(buf, sizeof buf, "line%04d text\r\n", i);
            text += buf;
        }
        const fs::path file = dir / "src" / name;
        qeltest::WriteText(file, text);
        return file;
    }

    // Members are built in this order: the application before the printer, and dir before the
    // registry file placed in it.
    QApplication app{argc, argv};
    qeltest::TempDir dir;
    QPrinter printer{QPrinter::ScreenResolution};
    platform::TRegistryStore registry{dir / "registry.ini"};
    platform::ui::TScriptedUi ui;
};

}  // namespace printtest
