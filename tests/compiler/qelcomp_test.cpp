/*
 * Exercises the compile status window: its place from the settings file, its modal hold loop, its
 * timed close, its error panel and its close guard, plus the group-button helper. The fixture
 * resets the shared CompileStatusWindow() model and points it at a fresh ini file before building
 * the form, so each form reads its place from that file. Tests that need the modal form queue a
 * timer step before RunCompiler. The step polls every 5 ms until the form is visible and modal,
 * reads or clicks widgets, then ends the hold so RunCompiler returns and the captured values can
 * be checked.
 */
#include "compiler/qelcomp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "compiler/compilertable.h"
#include "platform/clock.h"
#include "tests/support/shelltest.h"
#include "widgets/qelutils_ui.h"

using namespace shell;
using qeltest::ReadText;
using qeltest::WriteText;

namespace {

// QApplication keeps a reference to argc, so argc and argv live at namespace scope and outlive
// every fixture's app.
int argc = 1;
char appName[] = "shell_ui_test";
char* argv[] = {appName, nullptr};

class StatusWindow : public ::testing::Test {
 protected:
    StatusWindow() {
        // CompileStatusWindow() hands back a shared model; assigning a fresh one first drops
        // settings or timer state left by an earlier test.
        CompileStatusWindow() = TCompileStatusModel();
        // The ini is written and registered before the form is made, because the form takes its
        // width of 600 from it at construction.
        WriteText(ini, "[compilestatus]\r\nwidth=600\r\ntop=30\r\nleft=40\r\n");
        CompileStatusWindow().SetSettingsFile(ini);
        form = std::make_unique<Tfqelcomp>();
        source = base.Src("main").string();
        // The source holds a single line, which the hold test later reads back as "Lines: 1".
        WriteText(source + ".c", "int a;\n");
        WriteText(source + ".engine", "");  // the stand-in's script: a clean compile
        request.Compiler = "Calvo";
        // BasePath plus SourceExt name main.c, and errors are sent to main.err beside it.
        request.BasePath = source;
        request.SourceExt = "c";
        request.OutputMode = "hex";
        request.ErrorFileName = source + ".err";
    }
    // The form goes first, then the model's view is cleared so the shared model never points at
    // the destroyed form.
    ~StatusWindow() override {
        form.reset();
        CompileStatusWindow().SetView(nullptr);
    }
    // Looks a widget up by object name and records a non-fatal failure naming it when it is
    // absent.
    template <typename T>
    T* Child(const char* name) {
        auto* w = form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Sends a Space key press straight to the form, which the hold loop treats as a key rather
    // than as the end of the hold.
    void PressKey() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(form.get(), &press);
    }

    // Members are built in declaration order, so the application exists before the install base,
    // the ini path and the form.
    QApplication app{argc, argv};
    shelltest::TInstallBase base;
    std::filesystem::path ini = base.Dir() / "qel.ini";
    std::unique_ptr<Tfqelcomp> form;
    std::string source;
    TCompileRequest request;
    TCompileResult result;
    uint16_t last = 0xFFFF;
};

// With width 600 from the ini, the hide button's left edge is at 600 - 43 = 557 and line1 is 600 -
// 26 = 574 wide; after a resize to 700, line2 is 674 wide, so labels track the width while the
// height stays fixed at 300.
TEST_F(StatusWindow, TakesItsPlaceFromTheSettingsAndKeepsItsHeight) {
    EXPECT_EQ(form->width(), 600);
    EXPECT_EQ(form->minimumHeight(), 300);
    EXPECT_EQ(form->maximumHeight(), 300);
    EXPECT_EQ(form->minimumWidth(), 435);
    EXPECT_EQ(form->maximumWidth(), 1024);
    EXPECT_EQ(Child<QToolButton>("tackin")->geometry().left(), 600 - 43);
    EXPECT_EQ(Child<QToolButton>("tackin")->toolTip(), "Click to hide window ASAP");
    EXPECT_EQ(Child<QToolButton>("SpeedButton1")->toolTip(), "Open ZUV C Help File");
    EXPECT_EQ(Child<QLabel>("line1")->width(), 600 - 26);
    form->show();
    form->resize(700, 300);
    QApplication::processEvents();
    EXPECT_EQ(Child<QLabel>("line2")->width(), 700 - 26);
    // Saving after the resize writes the new width of 700 back into the ini.
    EXPECT_TRUE(CompileStatusWindow().PositionSave());
    CompileStatusWindow().SaveCompileWindowPos();
    EXPECT_NE(ReadText(ini).find("width=700"), std::string::npos);
}

TEST_F(StatusWindow, APlaceOffEveryScreenIsBroughtBackOntoOne) {
    // A hand-edited place, or one saved on a wider monitor than the
    // offscreen one: the window that waits for a key on an error would
    // stand where nobody sees it.
    for (const char* place :
         {"width=600\r\ntop=1000000000\r\nleft=-1000000000", "width=600\r\ntop=-5000\r\nleft=90000",
          "width=1024\r\ntop=30\r\nleft=40"}) {
        SCOPED_TRACE(place);
        WriteText(ini, std::string("[compilestatus]\r\n") + place + "\r\n");
        // Each place needs a fresh model pointed at the rewritten ini before a new form is built
        // from it.
        CompileStatusWindow() = TCompileStatusModel();
        CompileStatusWindow().SetSettingsFile(ini);
        Tfqelcomp moved;
        // The whole frame, title bar included, must lie inside the primary screen's available
        // area.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(area.contains(moved.frameGeometry()))
            << moved.frameGeometry().x() << "," << moved.frameGeometry().y() << " off "
            << area.width() << "x" << area.height();
    }
}

// The step runs three times in the hold: the first two press Space, which keeps the hold going,
// and the third clicks tackin, which ends it, so shownModal ends at 3 and the form is hidden.
TEST_F(StatusWindow, HoldUpIgnoresKeysUntilTheHideButton) {
    request.WindowFlags = 0x80;
    int shownModal = 0;
    QString line2;
    QRect romPanel, ramPanel;
    bool line7Shown = true;
    QFrame::Shadow lineShadow = QFrame::Sunken;
    // Inside the hold loop: a key shows the window again, the button ends it.
    std::function<void()> step = [&] {
        // Until RunCompiler makes the form visible and modal, the step only requeues itself.
        if (!form->isVisible() || !form->isModal()) {
            QTimer::singleShot(5, step);
            return;
        }
        // Panel geometry, line7's visibility, line3's shadow and a screenshot are captured once,
        // on the first modal showing.
        if (++shownModal == 1) {
            romPanel = Child<QWidget>("line4")->geometry();
            ramPanel = Child<QWidget>("line5")->geometry();
            line7Shown = Child<QLabel>("line7")->isVisible();
            lineShadow = Child<QLabel>("line3")->frameShadow();
            QDir().mkpath(QEL_TEST_SCREENSHOTS);
            EXPECT_TRUE(form->grab().save(QString(QEL_TEST_SCREENSHOTS) + "/compile-status.png"));
        }
        line2 = Child<QLabel>("line2")->text();
        if (shownModal < 3)
            PressKey();
        else
            Child<QToolButton>("tackin")->click();
        // No step is queued after the click, so nothing touches the form once the hold has ended.
        if (shownModal < 3) QTimer::singleShot(5, step);
    };
    QTimer::singleShot(5, step);
    RunCompiler(request, result, last);
    EXPECT_EQ(shownModal, 3);
    EXPECT_EQ(line2, "Lines: 1");
    // Every box drawn whole, and no empty box: line 7 said nothing, so the
    // memory bars take its place.
    EXPECT_EQ(lineShadow, QFrame::Plain);
    EXPECT_FALSE(line7Shown);
    EXPECT_EQ(romPanel.top(), 144);
    EXPECT_EQ(ramPanel.top(), 184);
    EXPECT_EQ(form->windowTitle(), "ZUV Calvo C Compiler, Version 1.0 stand-in");
    EXPECT_FALSE(form->isVisible());
}

TEST_F(StatusWindow, TimedCloseRunsOnTheProcessClock) {
    platform::TVirtualClock clock;
    // The virtual clock replaces the process clock for this scope, so advancing it lets the
    // window's timer see 2000 pass without real waiting.
    platform::TScopedClock scoped(clock);
    request.WindowFlags = 0x2A0;
    bool sawModal = false;
    std::function<void()> step = [&] {
        if (form->isVisible() && form->isModal()) {
            sawModal = true;
            clock.Advance(2000);  // Timer1 fires at the next poll
            return;
        }
        QTimer::singleShot(5, step);
    };
    QTimer::singleShot(5, step);
    RunCompiler(request, result, last);
    EXPECT_TRUE(sawModal);
    // After RunCompiler returns, the model's timer must no longer be active.
    EXPECT_FALSE(CompileStatusWindow().TimerActive());
}

TEST_F(StatusWindow, ErrorPanelComesIntoViewAfterAFailedCompile) {
    WriteText(source + ".engine", "error||3|2|5|12|Missing semicolon\n");
    request.WindowFlags = 0x40;
    QRect errorPanel, romPanel;
    QString error1, error2;
    std::function<void()> step = [&] {
        if (!form->isVisible() || !form->isModal()) {
            QTimer::singleShot(5, step);
            return;
        }
        errorPanel = Child<QWidget>("line4e")->geometry();
        romPanel = Child<QWidget>("line4")->geometry();
        error1 = Child<QLabel>("error1")->text();
        error2 = Child<QLabel>("error2")->text();
        form->close();  // the close box ends the hold as the button does
    };
    QTimer::singleShot(5, step);
    RunCompiler(request, result, last);
    EXPECT_EQ(errorPanel.top(), 144) << "line 7 said nothing: the panel takes its place";
    // With the error panel at 144, the ROM panel drops to 344, 200 pixels below where the hold
    // test found it.
    EXPECT_EQ(romPanel.top(), 344);
    EXPECT_EQ(error1, QString::fromStdString(source + ".c,  Line 3"));
    EXPECT_EQ(error2, "Missing semicolon");
}

// A reason longer than a row (a full disk names the file and the reason)
// wraps in the red panel, which holds it whole inside the window.
TEST_F(StatusWindow, ALongReasonIsShownWholeInTheErrorPanel) {
    std::string text;
    // Six "Unable to write wordN " pieces plus the device message make a reason far wider than one
    // row of the label.
    for (int i = 0; i < 6; ++i) text += "Unable to write word" + std::to_string(i) + " ";
    text += "No space left on device";
    WriteText(source + ".engine", "error||3|2|5|12|" + text + "\n");
    request.WindowFlags = 0x40;
    QRect panel, label;
    int needed = 0;
    std::function<void()> step = [&] {
        if (!form->isVisible() || !form->isModal()) {
            QTimer::singleShot(5, step);
            return;
        }
        auto* error2 = Child<QLabel>("error2");
        panel = Child<QWidget>("line4e")->geometry();
        label = error2->geometry();
        // heightForWidth gives the height the wrapped text needs at the label's actual width; the
        // label must be at least that tall, end inside the panel, and the panel must end inside
        // the form.
        needed = error2->heightForWidth(label.width());
        EXPECT_EQ(error2->text(), QString::fromStdString(text));
        EXPECT_TRUE(form->grab().save(QString(QEL_TEST_SCREENSHOTS) + "/compile-long-error.png"));
        form->close();
    };
    QTimer::singleShot(5, step);
    RunCompiler(request, result, last);
    EXPECT_GT(needed, 22) << "the text takes more than one row";
    EXPECT_GE(label.height(), needed);
    EXPECT_LE(label.bottom(), panel.height());
    EXPECT_LE(panel.bottom(), form->height());
}

TEST_F(StatusWindow, CannotBeClosedWhileTheEngineRuns) {
    // Two callbacks keep the engine running long enough for the poll to see CompileRunning() and
    // try a close mid-compile.
    WriteText(source + ".engine", "callback 0 70 one\ncallback 0 71 two\n");
    bool closedDuringCompile = false, visibleAfterClose = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (CompileRunning() && !closedDuringCompile) {
            closedDuringCompile = true;
            form->close();
            visibleAfterClose = form->isVisible();
        }
    });
    // An interval of 0 fires on every pass of the event loop, so the close is tried as soon as the
    // engine is running.
    poll.start(0);
    RunCompiler(request, result, last);
    EXPECT_TRUE(closedDuringCompile);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_EQ(form->windowTitle(), "ZUV Calvo C Compiler, Version 1.0 stand-in");
}

TEST_F(StatusWindow, CheckGroupButtonChecksOnlyTheOneAtItsPosition) {
    QGroupBox group;
    new QLabel("caption", &group);  // a control that is no button counts too
    std::vector<QRadioButton*> buttons;
    for (int i = 0; i < 3; ++i) buttons.push_back(new QRadioButton(&group));
    // Button 0 starts checked, so the first case also shows that checking another button clears
    // it.
    buttons[0]->setChecked(true);
    struct Case {
        int index;
        std::vector<bool> checked;
    } cases[] = {{2, {false, true, false}}, {3, {false, false, true}}, {0, {false, false, false}}};
    for (const auto& c : cases) {
        // Positions count every child of the group, the label included: index 2 checks the second
        // radio button, 3 the third, and 0 lands on the label, leaving all three unchecked.
        CheckGroupButton(&group, c.index);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(buttons[i]->isChecked(), c.checked[i]) << c.index << " " << i;
    }
}

}  // namespace
