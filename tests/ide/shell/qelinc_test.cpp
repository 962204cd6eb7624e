// The Include Files window driven through its real controls.
#include "ide/shell/qelinc.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/ide/shell/shelluitest.h"
#include "tests/support/bigfile.h"
#include "tests/support/tempdir.h"

using namespace shell;
namespace fs = std::filesystem;

namespace {

using shelluitest::argc;
using shelluitest::argv;
using shelluitest::Settle;

// Collects each row's text in display order so the widget can be compared with a vector of
// strings.
std::vector<std::string> Shown(const QListWidget& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item(i)->text().toStdString());
    return out;
}

// Each test gets its own QApplication and temporary folder; the QApplication must exist before any
// widget is built.
class IncludeFilesWindow : public ::testing::Test {
 protected:
    QApplication qapp{argc, argv};
    qeltest::TempDir dir;
};

// The window is built straight from a model and driven with mouse and key events; the Button
// indexes follow the window's order, as the inline comments name them: 2 Move Dn, 3 Delete, 4 Add,
// 5 the "..." browse, 6 Save.
TEST_F(IncludeFilesWindow, ItsButtonsEditTheListAndSaveClosesIt) {
    TQelIncModel model;
    model.caption = "Assign new list to current project";
    model.ticked = true;
    model.SetList("/opt/pic/devices/;/opt/pic/drivers/;");
    Tfqelinc form(model);
    form.show();
    Settle();
    EXPECT_EQ(form.windowTitle(), "Include Files");
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form.Box()->text(), "Assign new list to current project");
    EXPECT_TRUE(form.Box()->isChecked());
    QListWidget* list = form.ListBox();
    EXPECT_EQ(Shown(*list), (std::vector<std::string>{"/opt/pic/devices/", "/opt/pic/drivers/"}));

    // Clicking the first row selects it, so Move Dn acts on the devices folder.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    QTest::mouseClick(form.Button(2), Qt::LeftButton);  // Move Dn
    EXPECT_EQ(Shown(*list), (std::vector<std::string>{"/opt/pic/drivers/", "/opt/pic/devices/"}));
    EXPECT_EQ(list->currentRow(), 1) << "the moved line stays selected";
    QTest::mouseClick(form.Button(2), Qt::LeftButton);
    EXPECT_EQ(list->currentRow(), 1) << "Move Dn on the last line";

    QTest::mouseClick(form.Button(4), Qt::LeftButton);  // Add, with an empty edit
    EXPECT_EQ(list->count(), 2);
    QTest::keyClicks(form.NewName(), "/home/me/inc/");
    QTest::mouseClick(form.Button(4), Qt::LeftButton);
    EXPECT_EQ(Shown(*list).back(), "/home/me/inc/");

    // "..." puts the folder chosen in "Select a Folder" into the edit.
    const QString chosen = QString::fromStdString(dir.Path().string());
    QString caption;
    // OnModal hands the modal QFileDialog that Button(5) opens to this handler, which records its
    // title, points it at the temporary folder and accepts it.
    shelltest::OnModal<QFileDialog>([&](QFileDialog& d) {
        caption = d.windowTitle();
        d.setDirectory(chosen);
        QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
    });
    QTest::mouseClick(form.Button(5), Qt::LeftButton);
    EXPECT_EQ(caption, "Select a Folder");
    EXPECT_EQ(form.NewName()->text(), chosen);

    // At this point the rows are drivers, devices and /home/me/inc/. Deleting row 0 leaves devices
    // and /home/me/inc/, and the Box click unticks it. The chosen folder is still in the edit but
    // was never added, so Save stores "/opt/pic/devices/;/home/me/inc/;".
    list->setCurrentRow(0);
    QTest::mouseClick(form.Button(3), Qt::LeftButton);  // Delete
    QTest::mouseClick(form.Box(), Qt::LeftButton);
    // mkpath creates the screenshot folder if it is absent, so the save below can succeed.
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(form.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/include-files.png"));
    QTest::mouseClick(form.Button(6), Qt::LeftButton);  // Save
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(model.List(), "/opt/pic/devices/;/home/me/inc/;");
    EXPECT_FALSE(model.ticked);
}

// QtIncludeDialog(nullptr) supplies the real window as the callback. The handler deletes a row and
// toggles the box, then close() ends the window without Save, so edit_include_list returns false
// and list and ticked keep their passed-in values.
TEST_F(IncludeFilesWindow, ClosingItWithItsCloseBoxKeepsTheList) {
    std::string list = "/a/;/b/;";
    bool ticked = false;
    shelltest::OnModal<Tfqelinc>([](Tfqelinc& form) {
        form.ListBox()->setCurrentRow(0);
        QTest::mouseClick(form.Button(3), Qt::LeftButton);
        QTest::mouseClick(form.Box(), Qt::LeftButton);
        form.close();
    });
    EXPECT_FALSE(edit_include_list(list, "Make this list the default for new projects", ticked,
                                   QtIncludeDialog(nullptr)));
    EXPECT_EQ(list, "/a/;/b/;");
    EXPECT_FALSE(ticked);
}

// A project file the user may not write: Save says so naming the file and
// the window stays open with the list typed; closed, the file keeps its list.
// One that cannot be read is said before any window shows.
TEST_F(IncludeFilesWindow, SaveOnAReadOnlyProjectKeepsTheWindowOpenWithTheList) {
    platform::ui::TScriptedUi ui;
    const fs::path pjt = dir / "p.pjt";
    const std::string text = "[Directories]\r\nInclude=/a/;\r\n";
    qeltest::WriteText(pjt, text);
    // Only the owner's write bit is removed here.
    fs::permissions(pjt, fs::perms::owner_write, fs::perm_options::remove);
    bool stayed = false;
    std::vector<std::string> shown;
    shelltest::OnModal<Tfqelinc>([&](Tfqelinc& form) {
        QTest::keyClicks(form.NewName(), "/c/");
        QTest::mouseClick(form.Button(4), Qt::LeftButton);  // Add
        QTest::mouseClick(form.Button(6), Qt::LeftButton);  // Save
        // These are sampled inside the handler, before close(), to show that the window stayed
        // open with its rows after the refused write.
        stayed = form.isVisible();
        shown = Shown(*form.ListBox());
        form.close();
    });
    std::string list;
    bool ticked = false;
    EXPECT_FALSE(edit_include_dirs(pjt.string(), "x", ticked, list, QtIncludeDialog(nullptr)));
    EXPECT_TRUE(stayed) << "the window closed on a refused write";
    EXPECT_EQ(shown, (std::vector<std::string>{"/a/", "/c/"}));
    ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
    // rfind from position 0 succeeds only when the message begins with this text.
    EXPECT_EQ(ui.History()[0].text.rfind("Unable to write to " + pjt.string(), 0), 0u)
        << ui.HistoryText();
    // After closing, list holds what the file still has, not the "/c/" added in the window.
    EXPECT_EQ(list, "/a/;");
    EXPECT_EQ(qeltest::ReadText(pjt), text);

    const fs::path big = dir / "big.pjt";
    // A sparse file one byte over TIniFile::kMaxFileBytes is refused when it is read, so the
    // callback must never run and the error gives both sizes.
    qeltest::MakeSparseFile(big, platform::TIniFile::kMaxFileBytes + 1);
    ui.ClearHistory();
    bool shownAgain = false;
    EXPECT_FALSE(edit_include_dirs(big.string(), "x", ticked, list, [&](TQelIncModel&) {
        shownAgain = true;
        return true;
    }));
    EXPECT_FALSE(shownAgain);
    EXPECT_EQ(ui.HistoryText(), "Error: " + big.string() +
                                    " is 4194305 bytes; a settings or project file holds at most "
                                    "4194304 bytes\n");
}

}  // namespace
