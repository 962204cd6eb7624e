// The faces of the watch-evaluating windows, offscreen: the Watches table
// and its dialog, Eval, RTOS Tasks and the Monitor over a session on the
// simulated 16F877A; the watch cell's painting into an image; the hint
// window and the warning dialog. Each writes its picture to screenshots/.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "ide/debugger/qeldbgwatch.h"
#include "ide/debugger/udbgform.h"
#include "ide/debugger/udebugformeval.h"
#include "ide/debugger/udebugformmonitor.h"
#include "ide/debugger/udebugformwatches.h"
#include "ide/debugger/uformedithint.h"
#include "ide/debugger/warningwnd.h"
#include "ide/debugger/zuvtcstringu.h"
#include "ide/shell/dockinglib.h"
#include "tests/ide/debugger/watchsession.h"
#include "tests/support/hangbound.h"

using namespace debugger;
using namespace watchsession;

namespace {

int argc = 1;
char appName[] = "debugger_watchwindows_test";
char* argv[] = {appName, nullptr};

// On the box and its label: a stretched check box has room beside them.
void ClickBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

void SavePicture(QWidget& w, const char* name) {
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(w.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/" + name)) << name;
}

class WatchWindows : public WatchSession {
 protected:
    QApplication app_{argc, argv};
};

// ------------------------------------------------------------------ the cell

// Rows of the image that hold any pixel other than the background, as bands.
int InkBands(const QImage& image, QRgb background) {
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x) ink = image.pixel(x, y) != background;
        if (ink && !inBand) ++bands;
        inBand = ink;
    }
    return bands;
}

int FirstInkColumn(const QImage& image, QRgb background) {
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background) return x;
    return -1;
}

TEST(ZuvTCString, ALongValueBreaksIntoEqualLinesAsWideAsTheCell) {
    QApplication app{argc, argv};
    TZuvTCString cell;
    cell.UseWordBreak = true;
    TZuvCellAttributes at;
    at.Font = QFont(QStringLiteral("Sans"), 9);
    const QString value = QString(QLatin1Char('7')).repeated(300);
    const QFontMetrics fm(at.Font);
    const QStringList pieces = TZuvTCString::WordBreakPieces(value, 146, fm);
    ASSERT_GT(pieces.size(), 2);
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].size(), pieces[0].size()) << "line " << i;
        EXPECT_LE(fm.horizontalAdvance(pieces[i]), 146) << "line " << i;
        EXPECT_GT(fm.horizontalAdvance(pieces[i] + QLatin1Char('7')),
                  146 - fm.horizontalAdvance(QLatin1Char('7')))
            << "line " << i << " is not as wide as the cell";
    }
    EXPECT_EQ(pieces.join(QString()), value);

    // Painted into a cell three lines high: three lines, the rest clipped.
    const int line =
        fm.boundingRect(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789@!+-")).height();
    QImage image(150, 3 * line + 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        cell.PaintCell(p, image.rect(), value, at);
    }
    EXPECT_EQ(InkBands(image, QColor(Qt::white).rgb()), 3);
    image.save(QString(QEL_TEST_SCREENSHOTS) + "/zuvtcstring_wordbreak.png");
}

TEST(ZuvTCString, EmptyPaintsTheBackgroundAndAWideRightAlignedTextStartsLeft) {
    QApplication app{argc, argv};
    TZuvTCString cell;
    TZuvCellAttributes at;
    at.Colour = QColor(0x20, 0x40, 0x60);
    at.Alignment = Qt::AlignRight | Qt::AlignVCenter;
    QImage image(120, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        cell.PaintCell(p, image.rect(), QString(), at);
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), at.Colour.rgb()) << "only the background";

    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    const QRgb bg = at.Colour.rgb();
    auto firstInk = [&](const QString& text) {
        image.fill(Qt::black);
        QPainter p(&image);
        cell.PaintCell(p, image.rect(), text, at);
        p.end();
        return FirstInkColumn(image, bg);
    };
    EXPECT_GT(firstInk(QStringLiteral("12")), 60) << "a short text stays right";
    EXPECT_LE(firstInk(QString(QLatin1Char('W')).repeated(40)), 4) << "its start in view";
    image.save(QString(QEL_TEST_SCREENSHOTS) + "/zuvtcstring_right.png");
}

// ------------------------------------------------------------------ Watches

TEST_F(WatchWindows, TheWatchesTableTypedIntoAndTheDialogsLists) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Poke(kX, {42});
    Poke(kArr, {1, 2, 3});
    TDebugFormWatches w(nullptr, *model_);
    w.Model().Memory = [this] { return memory_.get(); };
    w.resize(420, 220);
    w.show();
    ASSERT_TRUE(w.Started());
    EXPECT_TRUE(w.addbut->isEnabled());

    // Typed into the entry row: watch 1, and a new entry row.
    QTableView* t = w.watchtable;
    t->setCurrentIndex(t->model()->index(0, 1));
    t->edit(t->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (editor == nullptr) editor = t->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);

    QTest::keyClicks(editor, "x");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the table commits from its queue
    ASSERT_EQ(w.WatchCount(), 2);
    EXPECT_EQ(w.Watch(0).Count, "1");
    EXPECT_EQ(t->model()->index(0, 2).data().toString(), "42");
    EXPECT_EQ(t->model()->rowCount(), 2);

    // "Add" opens the dialog with the symbols at the caret; Hex chosen.
    QStringList variables, defines;
    w.ExecDialog = [&](Tfqeldbgwatch& d) {
        for (int i = 0; i < d.variables->count(); ++i) variables << d.variables->itemText(i);
        for (int i = 0; i < d.defines->count(); ++i) defines << d.defines->itemText(i);
        EXPECT_EQ(d.BitBtn1->text(), "Add Watch");
        bool told = false;
        for (auto* label : d.findChildren<QLabel*>())
            told = told || label->text() == "Expression (in a valid C syntax):";
        EXPECT_TRUE(told);
        EXPECT_FALSE(d.formatplaces->isVisible());
        d.variables->setCurrentIndex(5);  // arr
        QTest::mouseClick(d.BitBtn3, Qt::LeftButton);
        d.format[wfHex]->setChecked(true);
        SavePicture(d, "fqeldbgwatch.png");
        return true;
    };
    QTest::mouseClick(w.addbut, Qt::LeftButton);
    EXPECT_EQ(variables.join(","), "x,y,a,b,p1,arr,@TASKINFO1,@TASKINFO2,@TASKINFO3,@CURRENT_TASK");
    EXPECT_EQ(defines.join(","), "#define LIMIT  10");
    ASSERT_EQ(w.WatchCount(), 3);
    EXPECT_EQ(w.Watch(1).Expression, "arr,h");
    EXPECT_EQ(w.Watch(1).Value, "(0x01,0x02,0x03)");

    // "Edit Watch..." reopens it as "arr" with Hex.
    t->setCurrentIndex(t->model()->index(1, 1));
    w.ExecDialog = [&](Tfqeldbgwatch& d) {
        EXPECT_EQ(d.watchstring->text(), "arr");
        EXPECT_TRUE(d.format[wfHex]->isChecked());
        EXPECT_EQ(d.BitBtn1->text(), "Edit Watch");
        d.format[wfBinary]->setChecked(true);
        return true;
    };
    w.EditWatchDialog();
    EXPECT_EQ(w.Watch(1).Expression, "arr,b");
    SavePicture(w, "udebugformwatches.png");

    // The pop-up: the cell commands only over a cell.
    auto visible = [&](const char* name) {
        return w.PopupMenu1->findChild<QAction*>(name)->isVisible();
    };
    emit t->customContextMenuRequested(t->visualRect(t->model()->index(0, 0)).center());
    EXPECT_TRUE(visible("menuEditWatch"));
    w.PopupMenu1->hide();
    emit t->customContextMenuRequested(QPoint(5, t->viewport()->height() - 3));
    EXPECT_FALSE(visible("menuEditWatch"));
    EXPECT_TRUE(visible("menuAddWatch"));
    EXPECT_FALSE(visible("menuAddGroup"));
    w.PopupMenu1->hide();

    w.Stopped();
    EXPECT_EQ(w.WatchCount(), 1);
    EXPECT_FALSE(w.addbut->isEnabled());
}

// ------------------------------------------------------------------ Eval and Tasks

TEST_F(WatchWindows, EvalAndTasksWindows) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Poke(kX, {1});
    Poke(kTask2, {0, 9, 8, 7, 6, 5, 4});
    Poke(kCurrent, {1});
    TDebugFormEval eval(nullptr, *model_);
    eval.Model().Memory = [this] { return memory_.get(); };
    eval.resize(360, 200);
    eval.show();
    ASSERT_TRUE(eval.Started());
    QTest::keyClicks(eval.eexpr, "x = 5");
    ClickBox(eval.esideeffects);
    QTest::mouseClick(eval.evalbut, Qt::LeftButton);
    EXPECT_EQ(eval.evalue->toPlainText(), "5");
    EXPECT_EQ(Peek(kX), 5);
    SavePicture(eval, "udebugformeval.png");

    TDebugFormTasks tasks(nullptr, *model_);
    tasks.Model().Memory = [this] { return memory_.get(); };
    tasks.resize(300, 200);
    tasks.show();
    ASSERT_TRUE(tasks.Started());
    ASSERT_EQ(tasks.taskselection->count(), 3);
    tasks.taskselection->setCurrentIndex(1);
    EXPECT_TRUE(tasks.tasktext->toPlainText().startsWith(
        "Process State:Ready\nLower Minor Cycle Per Run:9\n"))
        << tasks.tasktext->toPlainText().toStdString();
    EXPECT_EQ(tasks.ctaskvlbl->text(), "2");
    SavePicture(tasks, "udebugformtasks.png");
    EXPECT_EQ(Errors(), "");
}

// ------------------------------------------------------------------ Monitor

TEST_F(WatchWindows, TheMonitorShowsTheStreamAndKeepsKeysTypedWhileHalted) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TDebugFormMonitor m(nullptr, *model_);
    m.resize(300, 160);
    m.show();
    ASSERT_TRUE(m.Started());
    for (char c : std::string("Hello\r\n")) MonitorOutput(static_cast<uint8_t>(c));
    EXPECT_EQ(m.Editor()->toPlainText(), "Hello\n");
    // Halted: the keys are the window's own.
    QTest::keyClicks(m.Editor(), "ok");
    EXPECT_TRUE(m.Editor()->toPlainText().endsWith("ok"));
    EXPECT_NE(m.Model().Text().find("ok"), std::string::npos);
    EXPECT_EQ(m.Editor()->palette().color(QPalette::Base), QColor(Qt::black));
    m.SetFontSize(12);
    EXPECT_EQ(m.Editor()->font().pointSize(), 12);
    SavePicture(m, "udebugformmonitor.png");
}

// ------------------------------------------------------------------ in the Debug window

TEST_F(WatchWindows, TheDebugWindowStartsItsWindowsAndHintsAtAHalt) {
    WriteHex(work_ / "proj.hex", "PIC16F877A", Fixture("pic16", "f877a_dbg.hex"));
    ProgramCod().Write(work_ / "proj.cod");
    QMainWindow main;
    main.setGeometry(0, 0, 640, 480);
    main.show();
    shell::TDockingLib lib(main);
    TFormEditHint hint;
    TDbgForm dbg(&main, lib, shell_);
    dbg.Model().Configure().CandidateDlls = [] {
        return std::vector<std::string>{std::string(QEL_TEST_BASE) + "/debuggers/ZUVUSB/zuvusb.so"};
    };
    dbg.EnableDebugger();
    ASSERT_EQ(dbg.Model().State(), dsReady) << ui_.HistoryText();
    EXPECT_EQ(dbg.TasksWindow().Model().Items.size(), 3u) << "started with the session";
    EXPECT_TRUE(dbg.MonitorWindow().Model().Active);
    EXPECT_TRUE(dbg.WatchesWindow().addbut->isEnabled());

    // The mouse comes to rest over a #define in a session file: 300 ms on
    // the hint shows its value.
    const std::string file = (work_ / "main.c").string();
    const std::string line = "  x = LIMIT;";
    dbg.EditorMouseMove(file, 3, 8, line, QPoint(300, 300));
    EXPECT_FALSE(dbg.TimerHintStarting().isActive()) << "the first position is only kept";
    dbg.EditorMouseMove(file, 3, 8, line, QPoint(303, 300));
    EXPECT_TRUE(dbg.TimerHintStarting().isActive());
    EXPECT_EQ(dbg.TimerHintStarting().interval(), 300);
    QTRY_VERIFY_WITH_TIMEOUT(hint.Showing(), qeltest::kHangMs);
    EXPECT_EQ(hint.Text(), "LIMIT=10");
    // Moved away by more than a pixel: the hint goes.
    dbg.EditorMouseMove(file, 3, 1, line, QPoint(320, 300));
    EXPECT_FALSE(hint.Showing());

    // "Monitor Font Size" reaches the Monitor.
    dbg.Model().Configure().OnMonitorFontSize(14);
    EXPECT_EQ(dbg.MonitorWindow().Editor()->font().pointSize(), 14);

    dbg.StopDebugger(true, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!dbg.DriverLoaded(), qeltest::kHangMs);
    EXPECT_FALSE(dbg.WatchesWindow().addbut->isEnabled());
}

// ------------------------------------------------------------------ hint and warnings

TEST(FormEditHint, ShownBesideTheMouseAndClosedByItsTimerUnlessToldToStay) {
    QApplication app{argc, argv};
    TFormEditHint hint;
    EXPECT_EQ(TFormEditHint::Instance(), &hint);
    hint.ShowAt("x\t=5", 100, 100);
    EXPECT_TRUE(hint.Showing());
    EXPECT_EQ(hint.Text(), "x  =5");
    EXPECT_EQ(hint.x(), 100);
    EXPECT_GT(hint.y(), 100);
    EXPECT_EQ(hint.height(), QFontMetrics(hint.font()).height() + 7) << "one line";
    EXPECT_TRUE(hint.CloseTimer().isActive());
    EXPECT_EQ(hint.CloseTimer().interval(), 7000);
    SavePicture(hint, "uformedithint.png");
    hint.CloseTimerTimer();
    EXPECT_FALSE(hint.Showing());

    hint.Timeout = false;
    hint.ShowAt("x=5", 100, 100);
    EXPECT_FALSE(hint.CloseTimer().isActive()) << "stays until the mouse moves";
    hint.close();
    EXPECT_FALSE(hint.Showing()) << "a close request closes the hint";

    // A hint that stays floats above every window: a box of qel's that
    // opens meanwhile takes the focus, and the hint goes rather than cover it.
    QWidget editor;
    editor.show();
    editor.activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), editor.windowHandle(), 2000);
    hint.ShowAt("x=5", 100, 100);
    ASSERT_TRUE(hint.Showing());
    EXPECT_FALSE(hint.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QMessageBox box(QMessageBox::Warning, "Warning", "Reload from disk?", QMessageBox::Yes,
                    &editor);
    box.show();
    box.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(!hint.Showing(), 2000);
}

TEST(WarningDialog, StopAndTheUntickedBox) {
    QApplication app{argc, argv};
    struct Case {
        bool untick;
        const char* button;
        bool continues;
    } cases[] = {{false, "StopButton", false}, {true, "ContinueButton", true}};
    for (const Case& c : cases) {
        Twarningdlg dialog;
        QTimer::singleShot(0, &dialog, [&] {
            EXPECT_EQ(dialog.Memo()->toPlainText(), "Boot block");
            if (c.untick) ClickBox(dialog.ShowWarnings());
            if (!c.untick) SavePicture(dialog, "warningwnd.png");
            QTest::mouseClick(dialog.findChild<QPushButton*>(c.button), Qt::LeftButton);
        });
        const TWarningReply reply = dialog.Execute("ICD Warning", "Boot block");
        EXPECT_EQ(dialog.windowTitle(), "ICD Warning");
        EXPECT_EQ(reply.Continue, c.continues) << c.button;
        EXPECT_EQ(reply.ShowWarnings, !c.untick) << c.button;
    }
}

}  // namespace
