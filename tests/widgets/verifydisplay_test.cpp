// The "Verification Results" window offscreen: its lists, tabs and fuse
// colours from a report, and a real report of the USB driver library
// verifying a chip on the simulated ICD against differing gputils files.
// Each case leaves a picture of the window in screenshots/.
#include "widgets/verifydisplay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <functional>

#include "abi/zuvicd.h"
#include "platform/dynamiclibrary.h"
#include "tests/support/hangbound.h"
#include "tests/support/icdtest.h"
#include "tests/support/tempdir.h"

using icd::TVerificationDisplay;
namespace fs = std::filesystem;

namespace {

// QApplication keeps references to these for its whole life, so they live at namespace scope.
int argc = 1;
char appName[] = "icd_ui_test";
char* argv[] = {appName, nullptr};

// One report row as Fill reads it: address, actual and expected, each followed by a tab, then
// CRLF. Line("0002", "FF", "45") gives "0002\tFF\t45\t\r\n".
std::string Line(const std::string& a, const std::string& actual, const std::string& expected) {
    return a + "\t" + actual + "\t" + expected + "\t\r\n";
}

// The USB driver library with the USB-serial stand-in and its simulated ICD,
// bound as a host binds it.
class TDriver {
 public:
    TDriver() : lib_(std::string(QEL_TEST_BASE) + "/debuggers/ZUVUSB/zuvusb.so") {}

    // Connects and writes the chip from file; false with the driver's text.
    bool ConnectAndDownload(const std::string& file, std::string& error) {
        DBG_SET_DIRECTORY_();
        const std::string iniFile = (dir_ / "qel.ini").string();
        qeltest::WriteText(iniFile, "[VED-IDO]\nPORT=Umbo40\nBAUD_RATE=115200\n");
        uint8_t debug = 0;
        // The && stops at the first failing call, so the download runs only after a connection,
        // and error holds the text of the call that failed.
        return Result(DBG_ESTABLISH_COMMUNICATION_(Short(iniFile).data(), err_, 255), error) &&
               Result(DBG_DOWNLOAD_TO_TARGET_(Short(file).data(), &debug, nullptr, err_, 255),
                      error);
    }
    // The report of a verify against file, fetched as the hosts do.
    bool Verify(const std::string& file, std::string& report, std::string& error) {
        if (!Result(DBG_VERIFY_HEX_FILE_(Short(file).data(), nullptr, err_, 255), error))
            return false;
        // The results are fetched in two calls. The first, with no buffer, only reports the size;
        // the second fills a buffer of that size.
        uint32_t size = 0;
        TShortString msg = {};
        if (!DBG_GET_VERIFICATION_RESULTS_(nullptr, 0, &size, msg)) return false;
        std::vector<char> text(std::max<uint32_t>(size, 1));
        if (size && !DBG_GET_VERIFICATION_RESULTS_(text.data(), int32_t(size), &size, msg))
            return false;
        // A size of 0 means nothing differed, and the report is empty; otherwise the report is
        // read up to its first NUL.
        report = size ? std::string(text.data()) : "";
        return true;
    }
    ~TDriver() { DBG_DISCONNECT_(err_, 255); }

 private:
    // Converts to the driver's length-prefixed form: byte 0 holds the length, the text follows,
    // and the rest of the ZUVICD_SHORT_STRING_SIZE buffer stays zero. For example, "ab" becomes
    // {2, 'a', 'b', 0, ...}.
    static std::vector<uint8_t> Short(const std::string& s) {
        std::vector<uint8_t> buf(ZUVICD_SHORT_STRING_SIZE);
        buf[0] = uint8_t(s.size());
        std::memcpy(buf.data() + 1, s.data(), s.size());
        return buf;
    }
    // A zero result means failure, and the driver's message then sits in err_ in the same
    // length-prefixed form, so err_[0] gives how many bytes to copy from err_ + 1.
    bool Result(uint8_t ok, std::string& error) {
        if (!ok) error.assign(reinterpret_cast<const char*>(err_ + 1), err_[0]);
        return ok != 0;
    }

    // Members are built in declaration order. The environment variables are set and the temporary
    // directory made before lib_ loads the library, and the bound functions are looked up only
    // once lib_ holds it.
    qeltest::ScopedEnv library_{"QEL_FTD2XX",
                                std::string(QEL_TEST_BASE) + "/standins/libftd2xx.so"};
    qeltest::ScopedEnv noState_{"QEL_SIMICD_STATE", ""};
    qeltest::ScopedEnv target_{"QEL_SIMICD_TARGET", "PIC16F877A"};
    qeltest::ScopedEnv description_{"QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40"};
    qeltest::TempDir dir_;
    platform::TDynamicLibrary lib_;
    TShortString err_ = {};
// Declares a member named with a trailing underscore, typed as a pointer to the exported function
// and looked up in lib_ by name; BIND(DBG_DISCONNECT) gives DBG_DISCONNECT_.
#define BIND(name) decltype(&name) name##_ = lib_.Function<decltype(&name)>(#name)
    BIND(DBG_SET_DIRECTORY);
    BIND(DBG_ESTABLISH_COMMUNICATION);
    BIND(DBG_DOWNLOAD_TO_TARGET);
    BIND(DBG_VERIFY_HEX_FILE);
    BIND(DBG_GET_VERIFICATION_RESULTS);
    BIND(DBG_DISCONNECT);
#undef BIND
};

class VerificationWindow : public ::testing::Test {
 protected:
    template <typename T>
    T* Child(const char* name) {
        auto* w = form_.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTabWidget* Tabs() { return Child<QTabWidget>("resulttabs"); }
    std::string Text(QTableWidget* list, int row, int column) {
        auto* item = list->item(row, column);
        return item ? item->text().toStdString() : "<none>";
    }
    // The tabs shown, and the current one, by caption.
    std::string TabState() {
        // Hidden tabs are left out and the current one is starred, e.g. "*[Program Memory
        // Results][Data Memory Results]".
        std::string s;
        for (int i = 0; i < Tabs()->count(); ++i) {
            if (!Tabs()->isTabVisible(i)) continue;
            s += Tabs()->currentIndex() == i ? "*" : "";
            s += "[" + Tabs()->tabText(i).toStdString() + "]";
        }
        return s;
    }
    void Screenshot(const std::string& name, const std::function<void()>& arrange = {}) {
        fs::create_directories(QEL_SCREENSHOT_DIR);
        form_.show();
        // Events are processed after showing so the layout is settled before arrange scrolls or
        // switches tabs, and again after arrange so its change is painted before the grab.
        QApplication::processEvents();
        if (arrange) {
            arrange();
            QApplication::processEvents();
        }
        const std::string file = std::string(QEL_SCREENSHOT_DIR) + "/" + name + ".png";
        EXPECT_TRUE(form_.grab().save(QString::fromStdString(file))) << file;
        form_.hide();
    }

    // app_ is declared before form_, so the QApplication exists before the window is built and
    // outlives it.
    QApplication app_{argc, argv};
    TVerificationDisplay form_;
};

}  // namespace

TEST_F(VerificationWindow, ListsColumnsAndTheMarkerRow) {
    EXPECT_EQ(form_.windowTitle(), "Verification Results");
    std::string report;
    // These are 250 mismatches with addresses 0000 to 00F9; the trailing blank lines end the
    // report with empty data and fuse sections.
    for (int i = 0; i < 250; ++i)
        report += Line(QString::asprintf("%04X", i).toStdString(), "3FFF", "2810");
    ASSERT_TRUE(form_.Fill(report + "\r\n\r\n"));
    EXPECT_EQ(TabState(), "*[Program Memory Results]") << "empty sections have no tab";

    auto* list = Child<QTableWidget>("proglist");
    // The list stops at 200 rows: 199 mismatches (addresses 0000 to 00C6, 198 being C6 in hex) and
    // a marker row.
    ASSERT_EQ(list->rowCount(), 200);
    const char* captions[] = {"Address", "Actual", "Expected"};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(list->horizontalHeaderItem(c)->text().toStdString(), captions[c]);
        EXPECT_EQ(list->columnWidth(c), 60);
    }
    EXPECT_EQ(Text(list, 0, 0), "0000");
    EXPECT_EQ(Text(list, 198, 0), "00C6");
    EXPECT_TRUE(list->item(0, 1)->textAlignment() & Qt::AlignRight);
    EXPECT_EQ(Text(list, 199, 0), "****");
    EXPECT_EQ(Text(list, 199, 3), "Additional verification errors not shown");
    // The marker's text lies in a fourth column sized to that text plus 20 pixels, while the three
    // mismatch columns stay 60 wide.
    EXPECT_EQ(
        list->columnWidth(3),
        list->fontMetrics().horizontalAdvance("Additional verification errors not shown") + 20)
        << "the marker's column opens to its text";
    EXPECT_TRUE(list->showGrid());
    Screenshot("verification_program_limit", [list] { list->scrollToBottom(); });

    // A report of data mismatches alone opens on the data tab.
    ASSERT_TRUE(form_.Fill("\r\n" + Line("0002", "FF", "45") + "\r\n"));
    // A second Fill replaces the first: the program list is emptied and its marker column closes
    // to 0. A blank first section leaves only the data tab, which becomes current.
    EXPECT_EQ(TabState(), "*[Data Memory Results]");
    EXPECT_EQ(Child<QTableWidget>("proglist")->rowCount(), 0);
    EXPECT_EQ(Child<QTableWidget>("proglist")->columnWidth(3), 0);
    EXPECT_EQ(Text(Child<QTableWidget>("datalist"), 0, 2), "45");
}

TEST_F(VerificationWindow, FuseRowsAreRedWhereTheNamesDiffer) {
    // Two blank lines leave the program and data sections empty. The fuse section holds two byte
    // rows, then two tab-separated name lines: the chip's names A, B, D and the file's A, C.
    ASSERT_TRUE(form_.Fill("\r\n\r\n" + Line("300000", "0F", "0E") + Line("300001", "22", "22") +
                           "A\tB\tD\r\nA\tC\r\n"));
    EXPECT_EQ(TabState(), "*[Configuration Fuses]");
    EXPECT_EQ(Child<QLineEdit>("actualfuses")->text().toStdString(), "0F 22 ");
    EXPECT_EQ(Child<QLineEdit>("expectedfuses")->text().toStdString(), "0E 22 ");
    EXPECT_TRUE(Child<QLineEdit>("actualfuses")->isReadOnly());

    auto* list = Child<QTableWidget>("fuselist");
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->horizontalHeaderItem(0)->text().toStdString(), "Actual");
    EXPECT_EQ(list->horizontalHeaderItem(1)->text().toStdString(), "Expected");
    EXPECT_EQ(list->columnWidth(0), 128);
    // Names that agree are black and names that differ are red. Row D, with no expected name,
    // keeps the default foreground, so its colour is read from the item itself and its brush style
    // is checked after the loop.
    const struct {
        const char* actual;
        const char* expected;
        QColor colour;
    } rows[] = {
        {"A", "A", Qt::black},
        {"B", "C", Qt::red},
        {"D", "", list->item(2, 0)->foreground().color()},  // painted normally
    };
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(Text(list, r, 0), rows[r].actual);
        EXPECT_EQ(Text(list, r, 1), rows[r].expected);
        EXPECT_EQ(list->item(r, 0)->foreground().color(), rows[r].colour) << "row " << r;
        EXPECT_EQ(list->item(r, 1)->foreground().color(), rows[r].colour) << "row " << r;
    }
    EXPECT_EQ(list->item(2, 0)->foreground().style(), Qt::NoBrush);
    Screenshot("verification_fuses");
}

TEST_F(VerificationWindow, ShowResultsIsModalAndAnEmptyReportOpensNothing) {
    int shown = 0;
    // Every 10 ms the timer accepts the form if it is showing and counts each time it found it
    // open. ShowResults returning only after that shows it runs its own modal loop.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (form_.isVisible()) {
            ++shown;
            form_.accept();
        }
    });
    closer.start(10);
    // The end of the modal loop, should the window never close (a hang).
    QTimer::singleShot(qeltest::kHangMs, &form_, [&] { form_.reject(); });
    EXPECT_FALSE(form_.ShowResults(""));
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(form_.ShowResults(Line("0001", "00", "01")));
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(form_.isVisible());
}

TEST_F(VerificationWindow, ARealDriverReportOpensOnTheRightTab) {
    TDriver driver;
    std::string error, report;
    // The chip is written from f877a.hex, and each later Verify compares a fixture file against
    // what it holds.
    ASSERT_TRUE(driver.ConnectAndDownload(icdtest::Pic16Fixture("f877a.hex"), error)) << error;

    // One program word, one data byte and the oscillator fuse differ.
    ASSERT_TRUE(driver.Verify(icdtest::Fixture("differ.hex"), report, error)) << error;
    ASSERT_TRUE(form_.Fill(report)) << "a differing file gives a report";
    EXPECT_EQ(TabState(), "*[Program Memory Results][Data Memory Results][Configuration Fuses]")
        << report;
    auto* program = Child<QTableWidget>("proglist");
    ASSERT_EQ(program->rowCount(), 1) << report;
    EXPECT_EQ(Text(program, 0, 0) + " " + Text(program, 0, 1) + " " + Text(program, 0, 2),
              "0010 3055 3066")
        << "address, the chip's word, the file's word";
    auto* data = Child<QTableWidget>("datalist");
    ASSERT_EQ(data->rowCount(), 1) << report;
    EXPECT_EQ(Text(data, 0, 0) + " " + Text(data, 0, 1) + " " + Text(data, 0, 2), "0005 4D 58");
    auto* fuses = Child<QTableWidget>("fuselist");
    ASSERT_GE(fuses->rowCount(), 2) << report;
    // The first fuse row pairs the chip's oscillator name with the file's, HS against XT, in red;
    // the second agrees and is black.
    EXPECT_EQ(Text(fuses, 0, 0) + " " + Text(fuses, 0, 1), "HS XT");
    EXPECT_EQ(fuses->item(0, 0)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(fuses->item(1, 0)->foreground().color(), QColor(Qt::black));
    // The part reads its unimplemented bits 12, 5 and 4 as 1; the file's
    // word is shown with them as the part reads them, so only the
    // oscillator bits differ.
    EXPECT_EQ(Child<QLineEdit>("actualfuses")->text().toStdString(), "72 3F ");
    EXPECT_EQ(Child<QLineEdit>("expectedfuses")->text().toStdString(), "71 3F ");
    Screenshot("verification_driver_report");
    Screenshot("verification_driver_fuses", [this] { Tabs()->setCurrentIndex(icd::vsFuses); });

    // Data EEPROM alone.
    ASSERT_TRUE(driver.Verify(icdtest::Fixture("eeprom.hex"), report, error)) << error;
    ASSERT_TRUE(form_.Fill(report));
    EXPECT_EQ(TabState(), "*[Data Memory Results]") << report;
    EXPECT_EQ(Child<QTableWidget>("datalist")->rowCount(), 2) << report;
    Screenshot("verification_driver_data");

    ASSERT_TRUE(driver.Verify(icdtest::Pic16Fixture("f877a.hex"), report, error)) << error;
    // Verifying against the file the chip was written from yields a size of 0, and so an empty
    // report.
    EXPECT_EQ(report, "") << "the chip holds the file it was written from";
}
