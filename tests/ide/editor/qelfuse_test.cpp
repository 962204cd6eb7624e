// The Fuse Review and Interrupt Review offscreen: opened for a project's
// device through their entry points, another device picked in the
// selector, and the error box in place of a dialog when a data file is
// missing. Each writes its picture to screenshots/.
#include "ide/editor/qelfuse.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/ui.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/ide/wizards/picwizardfixture.h"
#include "tests/support/bigfile.h"
#include "widgets/myhtcombou_ui.h"

namespace {

using namespace editor;
namespace fs = std::filesystem;

int argc = 1;
char appName[] = "editor_reviews_ui_test";
char* argv[] = {appName, nullptr};

class ReviewDialog : public ::testing::Test {
 protected:
    QApplication app{argc, argv};
    wizardtest::TPicWizardBase base;
    platform::ui::TScriptedUi ui;

    void SetUp() override {
        fs::copy_file(fs::path(QEL_TEST_BASE) / "zorvu" / "ints.txt", base.Compiler() / "ints.txt",
                      fs::copy_options::overwrite_existing);
        qeltest::WriteText(Pjt(), "[PROJECT]\r\nProcessor=0x877A\r\n");
    }
    std::string Pjt() const { return (base.Work() / "blinky.pjt").string(); }
};

void SavePicture(QWidget& w, const char* name) {
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(w.grab().save((QString(QEL_TEST_SCREENSHOTS) + "/") + name)) << name;
}

// Opens a review through show, checks it came up for the project's device,
// picks the next device with the keyboard and hands the dialog to check.
template <typename Dialog>
void PickNextDevice(const std::function<void()>& show, const char* title, const char* picture,
                    const std::function<void(Dialog&, const QString&)>& check) {
    bool shown = false;
    shelltest::OnModal<Dialog>([&](Dialog& d) {
        shown = true;
        EXPECT_EQ(d.windowTitle(), title);
        EXPECT_EQ(d.size(), QSize(567, 356));
        EXPECT_EQ(d.target()->currentText(), "PIC16F877A");
        EXPECT_TRUE(d.Memo()->isReadOnly());
        const QString before = d.Memo()->toPlainText();
        EXPECT_FALSE(before.isEmpty());
        SavePicture(d, picture);
        d.target()->setFocus();
        QTest::keyClick(d.target(), Qt::Key_Down);
        EXPECT_NE(d.target()->currentText(), "PIC16F877A");
        check(d, before);
        d.close();
    });
    show();
    EXPECT_TRUE(shown);
}

TEST_F(ReviewDialog, FuseReviewFollowsTheDevicePicked) {
    PickNextDevice<Tfqelfuse>(
        [this] { ShowFuseReview(Pjt()); }, "Fuse Review", "fuse.png",
        [](Tfqelfuse& d, const QString& before) {
            EXPECT_TRUE(before.startsWith("LP\t\tLow power crystal oscillator\n"))
                << before.toStdString();
            EXPECT_TRUE(before.contains("\nNOWDT\t\tNo watch dog timer\n"));
            const QString after = d.Memo()->toPlainText();
            EXPECT_NE(after, before) << "the memo is replaced, not added to";
            EXPECT_FALSE(after.startsWith(before));
        });
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(ReviewDialog, InterruptReviewFollowsTheDevicePicked) {
    PickNextDevice<Tfqelints>(
        [this] { ShowInterruptReview(Pjt()); }, "Interrupt Review", "ints.png",
        [](Tfqelints& d, const QString& before) {
            EXPECT_TRUE(before.startsWith("RTCC\t\t")) << before.toStdString();
            EXPECT_NE(d.Memo()->toPlainText(), before);
        });
}

// Opened again after the project's processor changed, a review shows that
// device and its own fuses: nothing of the last opening stays.
TEST_F(ReviewDialog, EachOpeningShowsTheProjectsProcessorAsItIsThen) {
    QString last;
    for (const auto& row : {std::pair{"0x877A", "PIC16F877A"}, {"0x6F84", "PIC16F84A"}}) {
        const char* const id = row.first;
        const char* const device = row.second;
        SCOPED_TRACE(device);
        qeltest::WriteText(Pjt(), std::string("[PROJECT]\r\nProcessor=") + id + "\r\n");
        bool shown = false;
        shelltest::OnModal<Tfqelfuse>([&](Tfqelfuse& d) {
            shown = true;
            EXPECT_EQ(d.target()->currentText(), device);
            const QString memo = d.Memo()->toPlainText();
            EXPECT_FALSE(memo.isEmpty());
            EXPECT_NE(memo, last);
            last = memo;
            d.close();
        });
        ShowFuseReview(Pjt());
        EXPECT_TRUE(shown);
    }
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// A data file missing, or far larger than such a list can be (refused before
// a byte of it is read): an error box that names it, and no dialog.
TEST_F(ReviewDialog, AMissingOrHugeDataFileGivesAnErrorBoxAndNoDialog) {
    const fs::path fuses = base.Compiler() / "fuses.txt", ints = base.Compiler() / "ints.txt";
    const std::string huge = " is " + std::to_string(qeltest::kHugeFileBytes) +
                             " bytes; a fuse or interrupt description file holds at most "
                             "1048576 bytes";
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string fusesText, intsText;
    } cases[] = {
        {"missing", [](const fs::path& f) { fs::remove(f); },
         "Cannot read " + fuses.string() + ": No such file or directory",
         "Cannot read " + ints.string() + ": No such file or directory"},
        {"huge", [](const fs::path& f) { qeltest::MakeSparseFile(f); }, fuses.string() + huge,
         ints.string() + huge},
    };
    for (const auto& c : cases) {
        c.make(fuses);
        c.make(ints);
        ui.ClearHistory();
        ShowFuseReview(Pjt());
        ShowInterruptReview(Pjt());
        ASSERT_EQ(ui.History().size(), 2u) << c.what << ": " << ui.HistoryText();
        EXPECT_EQ(ui.History()[0].caption, "Fuse Review");
        EXPECT_EQ(ui.History()[0].text, c.fusesText);
        EXPECT_EQ(ui.History()[1].caption, "Interrupt Review");
        EXPECT_EQ(ui.History()[1].text, c.intsText);
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, qeltest::kRefusalPeakBytes)
        << "a huge file was taken into memory";
}

}  // namespace
