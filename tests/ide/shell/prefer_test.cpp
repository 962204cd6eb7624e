// The File Formats window driven through its own controls, offscreen.
#include "ide/shell/prefer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/ide/shell/shelluitest.h"
#include "tests/support/bigfile.h"
#include "tests/support/tempdir.h"

using namespace shell;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

using shelluitest::argc;
using shelluitest::argv;
using shelluitest::SavePicture;

class FileFormats : public ::testing::Test {
 protected:
    FileFormats() {
        window = std::make_unique<Tpreferences>(
            [this] { return ini.string(); }, nullptr,
            platform::TFileAssociations("qel.desktop", "qel", dir / "data", dir / "config"));
        window->Model().ProgramPath = "/opt/qel/qel";
    }
    QRadioButton* Radio(const char* group, const char* caption) {
        for (auto* b : window->findChild<QGroupBox*>(group)->findChildren<QRadioButton*>())
            if (b->text() == caption) return b;
        ADD_FAILURE() << group << " has no " << caption;
        return nullptr;
    }
    QCheckBox* Box(const char* name) { return window->findChild<QCheckBox*>(name); }
    void Click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    void Show() {
        window->show();
        QApplication::processEvents();
    }

    QApplication qapp{argc, argv};
    qeltest::TempDir dir;
    fs::path ini = dir / "qel.ini";
    qeltest::ScopedEnv dataHome{"XDG_DATA_HOME", (dir / "data").string()};
    platform::ui::TScriptedUi ui;
    std::unique_ptr<Tpreferences> window;
};

TEST_F(FileFormats, TheControlsSetTheOptionsAndOkWritesThem) {
    Show();
    EXPECT_TRUE(Radio("debug_format", "COFF")->isChecked());
    EXPECT_TRUE(Radio("error_format", "Standard")->isChecked());
    EXPECT_FALSE(Box("errors_all")->isEnabled());
    EXPECT_EQ(window->findChild<QComboBox*>("noerrors")->currentText(), "3 Secs");

    Click(Radio("error_format", "Multi-Lines"));
    EXPECT_TRUE(Box("errors_all")->isEnabled());
    EXPECT_TRUE(Box("errors_all")->isChecked() && Box("warnings_all")->isChecked());
    Click(Box("errors_all"));
    EXPECT_EQ(window->Model().get_error_format(), 0x4000);
    Click(Box("warnings_all"));
    EXPECT_TRUE(Box("errors_all")->isChecked() && Box("warnings_all")->isChecked())
        << "with Multi-Lines one check always stays";
    Click(Radio("debug_format", "Expanded .COD"));
    Click(Box("keepscratch"));
    EXPECT_EQ(Box("keepscratch")->text(), "Scratch files");
    window->findChild<QComboBox*>("noerrors")->setCurrentIndex(kStayUpHoldUp);
    window->findChild<QComboBox*>("onerror")->setCurrentIndex(1);
    SavePicture(*window, "file-formats.png");

    window->Pages()->setCurrentIndex(1);
    auto* list = window->findChild<QListWidget*>("lstFileFormats");
    ASSERT_EQ(list->count(), 9);
    EXPECT_EQ(list->item(8)->text(), ".HEX (Target Hex)");
    bool told = false;
    for (auto* label : window->findChildren<QLabel*>())
        told = told || label->text() == "Associate the following file extensions with QEL:";
    EXPECT_TRUE(told);
    list->item(8)->setCheckState(Qt::Checked);
    SavePicture(*window, "file-formats-system.png");

    Click(window->findChild<QPushButton*>("OKBtn"));
    EXPECT_FALSE(window->isVisible());
    const platform::TIniFile file(ini);
    EXPECT_EQ(file.ReadInteger("fileformats", "debug", -1), 3);
    EXPECT_EQ(file.ReadInteger("fileformats", "error", -1), 2);
    EXPECT_TRUE(file.ReadBool("fileformats", "allerrors", false));
    EXPECT_TRUE(file.ReadBool("fileformats", "scratch", false));
    EXPECT_EQ(file.ReadInteger("fileformats", "stayupne", -1), kStayUpHoldUp);
    EXPECT_EQ(window->Model().CompileWindowFlags(), 0xC0);
    EXPECT_NE(ReadText(dir / "config" / "mimeapps.list").find("text/x-qel-target-hex=qel.desktop;"),
              std::string::npos);
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();

    // Shown again, the list reads the desktop's defaults back.
    Show();
    EXPECT_EQ(list->item(8)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    window->hide();
}

// A settings file the user may not write: OK says so naming the file, and
// the window stays open with the choices (none of them, associations
// included, taken); once the file may be written OK takes them.
TEST_F(FileFormats, OkOnAReadOnlySettingsFileStaysOpenWithTheChoices) {
    WriteText(ini, "[fileformats]\r\nforcecoff=0\r\ndebug=1\r\n");
    fs::permissions(ini, fs::perms::owner_write, fs::perm_options::remove);
    Show();
    Click(Radio("debug_format", "Expanded .COD"));
    window->Pages()->setCurrentIndex(1);
    window->findChild<QListWidget*>("lstFileFormats")->item(8)->setCheckState(Qt::Checked);
    Click(window->findChild<QPushButton*>("OKBtn"));
    EXPECT_TRUE(window->isVisible()) << "the window closed on a refused write";
    ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
    EXPECT_EQ(ui.History()[0].text.rfind("Unable to write to " + ini.string(), 0), 0u)
        << ui.HistoryText();
    EXPECT_TRUE(Radio("debug_format", "Expanded .COD")->isChecked());
    EXPECT_EQ(window->findChild<QListWidget*>("lstFileFormats")->item(8)->checkState(),
              Qt::Checked);
    EXPECT_EQ(ReadText(ini), "[fileformats]\r\nforcecoff=0\r\ndebug=1\r\n");
    EXPECT_FALSE(fs::exists(dir / "config" / "mimeapps.list")) << "no association made";

    fs::permissions(ini, fs::perms::owner_write, fs::perm_options::add);
    Click(window->findChild<QPushButton*>("OKBtn"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(platform::TIniFile(ini).ReadInteger("fileformats", "debug", -1), 3);
    EXPECT_NE(ReadText(dir / "config" / "mimeapps.list").find("text/x-qel-target-hex=qel.desktop;"),
              std::string::npos);
}

// A settings file grown past what is read while the window was up: Cancel
// says so naming the file, and the window closes.
TEST_F(FileFormats, CancelOverASettingsFileGrownFarTooLargeSaysSoAndCloses) {
    Show();
    qeltest::MakeSparseFile(ini, platform::TIniFile::kMaxFileBytes + 1);
    Click(window->findChild<QPushButton*>("CancelBtn"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ui.HistoryText(), "Error: " + ini.string() +
                                    " is 4194305 bytes; a settings or project file holds at "
                                    "most 4194304 bytes\n");
}

TEST_F(FileFormats, CancelAndTheCloseBoxThrowChangesAway) {
    Show();
    Click(Radio("debug_format", "None"));
    Click(Box("keeptre"));
    window->Pages()->setCurrentIndex(1);
    window->findChild<QListWidget*>("lstFileFormats")->item(0)->setCheckState(Qt::Checked);
    Click(window->findChild<QPushButton*>("CancelBtn"));
    EXPECT_EQ(window->Model().get_debug_format(), 4);
    EXPECT_TRUE(window->Model().keeptre);
    EXPECT_TRUE(Radio("debug_format", "COFF")->isChecked()) << "the controls show the file again";
    EXPECT_FALSE(fs::exists(ini)) << "nothing written";
    EXPECT_FALSE(fs::exists(dir / "config" / "mimeapps.list")) << "no association made";

    Show();
    Click(Radio("list_format", "Symbolic"));
    window->close();
    EXPECT_EQ(window->Model().get_list_format(), 0);
}

}  // namespace
