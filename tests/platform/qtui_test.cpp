/*
 * Tests the Qt user-interface layer: message boxes, file choosers, name queries, the shared pump,
 * and who owns the settings files Qt writes when run as root. Each test builds its own
 * QApplication from a one-entry argv. Before calling a blocking TQtUi method, it queues a
 * zero-delay single-shot timer. The timer fires inside the dialog's modal loop, finds the active
 * modal widget, inspects it and answers or closes it so the call returns. The root-only tests fork
 * a child so the settings Qt writes on teardown are on disk before the parent checks their owner.
 */
#include "platform/qtui/qtui.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <filesystem>

#include "platform/pump/qelpump.h"
#include "tests/support/otheruser.h"
#include "tests/support/tempdir.h"
#include "tests/support/textfit.h"

namespace {

// Presses the button with the given role on the box that is shown next;
// NoButton closes the box without any of its buttons.
void PressWhenShown(QMessageBox::StandardButton which, QStringList* buttonsSeen) {
    // A zero-delay timer runs on the next pass of the event loop, which is the one the next modal
    // box opens. So this must be called before the box is shown, not after.
    QTimer::singleShot(0, [which, buttonsSeen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Mnemonic ampersands are stripped so "&Yes" is compared as "Yes".
        for (auto* b : box->buttons()) buttonsSeen->append(b->text().remove('&'));
        // done(0) ends the box with a code that belongs to none of its buttons, which the last
        // case expects to map to qrOther.
        if (which == QMessageBox::NoButton)
            box->done(0);
        else
            box->button(which)->click();
    });
}

TEST(QtUi, QueryBoxShowsTheFlagsButtonsAndMapsTheAnswer) {
    int argc = 1;
    char name[] = "qtui_test";
    char* argv[] = {name, nullptr};
    // Qt keeps a reference to argc, so it lives in a local for as long as app.
    QApplication app(argc, argv);
    using namespace platform::ui;
    TQtUi ui;
    struct Case {
        int flags;
        QMessageBox::StandardButton press;
        int answer;
        int buttons;
        // Button order varies with the platform style, so the seen names are sorted before
        // comparing. Zero flags, or Cancel alone, still give a single OK button.
        const char* names;  // in sorted order
    } cases[] = {
        {mbYes | mbNo, QMessageBox::Yes, qrYes, 2, "No,Yes"},
        {mbYes | mbNo, QMessageBox::No, qrNo, 2, "No,Yes"},
        {mbYes | mbNo | mbCancel, QMessageBox::Cancel, qrCancel, 3, "Cancel,No,Yes"},
        {mbYes | mbNo | mbCancel, QMessageBox::Yes, qrYes, 3, "Cancel,No,Yes"},
        {mbOK | mbCancel, QMessageBox::Ok, qrOK, 2, "Cancel,OK"},
        {mbOK | mbCancel, QMessageBox::Cancel, qrCancel, 2, "Cancel,OK"},
        {0, QMessageBox::Ok, qrOK, 1, "OK"},
        {mbCancel, QMessageBox::Ok, qrOK, 1, "OK"},
        {mbRetry | mbCancel, QMessageBox::Retry, qrOK, 2, "Cancel,Retry"},
        {mbRetry | mbCancel, QMessageBox::Cancel, qrCancel, 2, "Cancel,Retry"},
        {mbYes | mbNo, QMessageBox::NoButton, qrOther, 2, "No,Yes"},
    };
    // Each case queues its own press before its QueryBox call, since a timer fires only once.
    for (const auto& c : cases) {
        QStringList seen;
        PressWhenShown(c.press, &seen);
        EXPECT_EQ(ui.QueryBox("text", "caption", c.flags, TBoxKind::Question), c.answer)
            << "flags " << c.flags;
        // The count is taken from the unsorted list, so a repeated button would show here too.
        EXPECT_EQ(seen.size(), c.buttons) << seen.join(",").toStdString();
        seen.sort();
        EXPECT_EQ(seen.join(",").toStdString(), c.names) << "flags " << c.flags;
    }

    // The pump registration reaches the shared pump library.
    RegisterQtMessagePump();
    // ran becomes true only if qel_pump_run processes Qt's timer events through the registered
    // pump.
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    qel_pump_run();
    EXPECT_TRUE(ran);
    // The pump registration is reset before app goes out of scope.
    qel_pump_register(nullptr);
}

// Pipe-separated name/pattern pairs become Qt filters. ";" or "," between patterns become spaces
// and "*.*" becomes "*". A trailing name without patterns is dropped, and an empty filter gives no
// entries.
TEST(QtUi, NameFiltersOfTheSettingsFilesFilterForm) {
    using platform::ui::QtNameFilters;
    const struct {
        const char* filter;
        const char* expected;
    } cases[] = {
        {"Source Code|*.c;*.h|All files|*.*", "Source Code (*.c *.h)/All files (*)"},
        {"Source files|*.c,*.h", "Source files (*.c *.h)"},
        {"Text|*.txt|Dangling", "Text (*.txt)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtNameFilters(c.filter).join('/').toStdString(), c.expected) << c.filter;
}

TEST(QtUi, FileChooserStartsOnItsFilterAndAnswersTheFileAndFilterChosen) {
    int argc = 1;
    char name[] = "qtui_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const QString dir = QDir::tempPath();
    platform::ui::TQtUi ui;
    platform::ui::TFileDialog d;
    d.Filter = "Source Code|*.c;*.h|Text files|*.txt|All files|*.*";
    // FilterIndex counts from 1, so 2 selects "Text files", as checked below.
    d.FilterIndex = 2;
    d.InitialDir = dir.toStdString();
    QString shownFilter;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownFilter = box->selectedNameFilter();
        box->selectNameFilter(QStringLiteral("All files (*)"));
        box->selectFile(dir + QStringLiteral("/chosen.c"));
        // A direct invoke runs accept at once from inside the timer, ending the chooser as
        // accepted with the selected file.
        QMetaObject::invokeMethod(box, "accept", Qt::DirectConnection);
    });
    ASSERT_TRUE(ui.SaveFileDialog(d));
    EXPECT_EQ(shownFilter.toStdString(), "Text files (*.txt)");
    EXPECT_EQ(d.FileName, (dir + QStringLiteral("/chosen.c")).toStdString());
    // Choosing the third filter, "All files", is reported back as index 3.
    EXPECT_EQ(d.FilterIndex, 3);

    // Closing the chooser counts as cancelling it, and FilterIndex keeps its earlier value.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(ui.OpenFileDialog(d)) << "closing the chooser cancels it";
    EXPECT_EQ(d.FilterIndex, 3);
}

// A file chooser closing writes Qt's own settings file; under sudo -E in the
// user's ~/.config it is his afterwards, as the files our tools make there
// are: one of root's there is his programs' trouble.
TEST(QtUi, QtsSettingsFileAChooserWritesInTheUsersHomeIsHis) {
    // Only root can chown files to another user, so the owner checks need it.
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of another user";
    qeltest::TempDir dir;
    const std::filesystem::path config = dir.Path() / "home" / ".config";
    std::filesystem::create_directories(config);
    qeltest::GiveToOtherUser(dir.Path() / "home");
    qeltest::ScopedEnv home("HOME", (dir.Path() / "home").string());
    qeltest::ScopedEnv configHome("XDG_CONFIG_HOME", config.string());
    // Qt keeps the folder it found first; an earlier test in this process
    // may have made it look.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(config.string()));
    struct stat st {};
    // What Qt writes there as the program ends (the colour chooser's
    // colours) is his too.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            int argc = 1;
            char name[] = "qtui_test";
            char* argv[] = {name, nullptr};
            QApplication app(argc, argv);
            platform::ui::TQtUi ui;
            QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
                .setValue(QStringLiteral("Qt/customColors"), 1);
        }
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A non-zero exit or a signal means the child failed before its settings were written.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(::stat((config / "QtProject.conf").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, qeltest::kOtherId) << "at the end";
    // The file is removed so the second half sees the chooser's own write, not the child's.
    std::filesystem::remove(config / "QtProject.conf");

    int argc = 1;
    char name[] = "qtui_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    platform::ui::TQtUi ui;
    platform::ui::TFileDialog d;
    d.InitialDir = dir.Path().string();
    // Closing the chooser cancels it, but Qt still writes its settings file (checked below).
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(ui.OpenFileDialog(d));
    ASSERT_EQ(::stat((config / "QtProject.conf").c_str(), &st), 0) << "Qt wrote its settings";
    EXPECT_EQ(st.st_uid, qeltest::kOtherId);
    EXPECT_EQ(st.st_gid, qeltest::kOtherId);
}

// In a home without ~/.config, Qt makes the folder as it writes its file at
// the end: the folder is his as well, so that his own programs can make
// theirs in it.
TEST(QtUi, TheConfigFolderQtMakesInTheUsersHomeIsHis) {
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of another user";
    qeltest::TempDir dir;
    // Only the home is made here; .config is left for Qt to create.
    const std::filesystem::path home = dir.Path() / "home", config = home / ".config";
    std::filesystem::create_directories(home);
    qeltest::GiveToOtherUser(home);
    qeltest::ScopedEnv homeEnv("HOME", home.string());
    qeltest::ScopedEnv configHome("XDG_CONFIG_HOME", config.string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(config.string()));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            int argc = 1;
            char name[] = "qtui_test";
            char* argv[] = {name, nullptr};
            QApplication app(argc, argv);
            platform::ui::TQtUi ui;
            QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
                .setValue(QStringLiteral("Qt/customColors"), 1);
        }
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The folder Qt created and the file inside it must both belong to the other user, owner and
    // group alike.
    for (const auto& made : {config, config / "QtProject.conf"}) {
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_uid, qeltest::kOtherId) << made;
        EXPECT_EQ(st.st_gid, qeltest::kOtherId) << made;
    }
}

// The narrow boxes show their whole titles: the questions for a name, and a
// short message in a program that puts its display name after every title.
TEST(QtUi, NarrowBoxesAreWideEnoughForTheirWholeTitles) {
    int argc = 1;
    char name[] = "qtui_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    platform::ui::TQtUi ui;
    // Grabs of each box are saved as PNGs in this folder.
    std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
    const auto picture = [](QWidget* w, const std::string& file) {
        const std::string path = std::string(QEL_SCREENSHOT_DIR) + "/" + file + ".png";
        EXPECT_TRUE(w->grab().save(QString::fromStdString(path))) << path;
    };
    struct Case {
        const char* caption;
        const char* prompt;
        const char* picture;
    } cases[] = {
        {"Make New Device", "New Device Name:", "inputquery_make_new_device"},
        {"Enter filename", "Enter file to compile: ", "inputquery_enter_filename"},
        {"Goto Line", "New line number:", "inputquery_goto_line"},
    };
    for (const Case& c : cases) {
        int width = 0;
        std::string typedIn;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // The width is read while the box is shown and compared with TitleRoom after the call
            // returns.
            width = box->width();
            picture(box, c.picture);
            auto* edit = box->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            edit->setText("PIC16F877X");
            QMetaObject::invokeMethod(box, "accept", Qt::DirectConnection);
        });
        // Accepting replaces "old" with the typed text, so the check below proves the value was
        // written back.
        std::string value = "old";
        EXPECT_TRUE(ui.InputQuery(c.caption, c.prompt, value)) << c.caption;
        EXPECT_EQ(value, "PIC16F877X") << c.caption;
        EXPECT_GE(width, qeltest::TitleRoom(c.caption)) << c.caption;
    }
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    std::string kept = "kept";
    // Here the box is closed instead of accepted, so InputQuery returns false and the value must
    // stay "kept".
    EXPECT_FALSE(ui.InputQuery("Make New Device", "New Device Name:", kept));
    EXPECT_EQ(kept, "kept") << "a cancelled question leaves the value";

    // With a display name set, the title becomes the caption, an em dash, then the name. The box
    // must be wide enough for all of it.
    QGuiApplication::setApplicationDisplayName("ICD Interface Program");
    int width = 0;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        width = box->width();
        picture(box, "messagebox_icd_title");
        box->close();
    });
    ui.MessageBox("Done", "ICD", platform::ui::TBoxKind::Information);
    // The expected room is for the caption "ICD" followed by the em dash and the display name,
    // which is the full title the box shows.
    EXPECT_GE(width, qeltest::TitleRoom("ICD \u2014 ICD Interface Program"));
}

}  // namespace
