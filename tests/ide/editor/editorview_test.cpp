/*
 * Tests a TEditorView that paints a TEditorBase row by row, with each row going through the
 * OnDrawLine hook before the base drawing. They also cover typing, the mouse and the wheel,
 * CCodeFlags breakpoint marks and their shared images, and the hex mode of TFileViewer. Each test
 * builds its own QApplication through TApp. The fixture attaches an in-memory clipboard to the
 * editor, so anything copied can be read back as a string. Painted results are checked by grabbing
 * the viewport and scanning rectangles for a colour or for dark pixels, never by comparing whole
 * images.
 */
#include "ide/editor/editorview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "ide/editor/codeflags.h"
#include "ide/editor/fileviewer.h"

using namespace editor;

namespace {

// One application per test, as each test may run in a process of its own.
struct TApp {
    int argc = 1;
    char name[24] = "qel_editor_view_test";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

// Holds the clipboard text in a plain string, so a test can read what Ctrl+C copied without the
// system clipboard.
class TTestClipboard : public TEditorClipboard {
 public:
    std::string GetText() override { return text; }
    void SetText(const std::string& t) override { text = t; }
    std::string text;
};

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, QString text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
}

// Sends a left-button event at a viewport point, with its global position mapped from that point.
void Click(QWidget* viewport, QPoint at, QEvent::Type type = QEvent::MouseButtonPress) {
    QMouseEvent e(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &e);
}

// Scans the rectangle inclusively and reports any pixel with lightness under 100, which is enough
// to show that text was drawn.
bool HasDark(const QImage& image, const QRect& rect) {
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y).lightness() < 100) return true;
    return false;
}

// Reports whether any pixel in the rectangle has exactly this colour.
bool HasColour(const QImage& image, const QRect& rect, QColor colour) {
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

}  // namespace

class EditorViewTest : public ::testing::Test {
 protected:
    void SetUp() override {
        editor.SetText("int a;\n\tb = 2;\nreturn c;\n");
        view = std::make_unique<TEditorView>(editor);
        view->resize(400, 200);
        view->SetGutterWidth(24);
        view->SetGutterColor(QColor(10, 20, 30));
        editor.SetClipboard(&clipboard);
    }
    TApp app;
    TEditorBase editor;
    TTestClipboard clipboard;
    std::unique_ptr<TEditorView> view;
};

TEST_F(EditorViewTest, RowsGoThroughTheHookAndTheBaseDrawsTheRest) {
    std::vector<int> hooked;
    view->OnDrawLine = [&](TDrawLineArgs& a) {
        hooked.push_back(a.Line);
        EXPECT_EQ(a.Sender, view.get());
        if (a.Line == 2) {
            a.Canvas->fillRect(a.Rect, QColor(255, 0, 255));
            a.Handled = true;
        }
    };
    editor.SetSelection(3, 1, 3, 4, true);
    const QImage image = view->viewport()->grab().toImage();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), hooked);
    const QRect row1 = view->LineRect(1), row2 = view->LineRect(2), row3 = view->LineRect(3);
    EXPECT_TRUE(HasColour(image, row2, QColor(255, 0, 255))) << "the hook drew line 2";
    EXPECT_FALSE(HasColour(image, row1, QColor(255, 0, 255)));
    EXPECT_TRUE(HasDark(image, row1)) << "the base drew the text of line 1";
    EXPECT_TRUE(HasColour(image, row3, view->Colors().SelBackground)) << "selection of line 3";
    EXPECT_TRUE(HasColour(image, QRect(0, row1.top(), 24, row1.height()), QColor(10, 20, 30)))
        << "the gutter has its colour";
}

TEST_F(EditorViewTest, TheSameHookPaintsOntoAnotherPainterForPrinting) {
    int calls = 0;
    view->OnDrawLine = [&](TDrawLineArgs& a) {
        ++calls;
        a.Canvas->fillRect(a.Rect, a.Sender == view.get() ? Qt::red : Qt::blue);
        a.Handled = true;
    };
    QImage page(300, 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    TDrawLineArgs a;
    // The hook tells painters apart by Sender, so it paints blue here and red in the view.
    a.Sender = &page;  // the print code, not the control
    a.Canvas = &painter;
    a.Line = 1;
    a.Text = editor.Line(1);
    a.Rect = QRect(10, 10, 200, 20);
    view->OnDrawLine(a);
    TDrawLineArgs plain = a;
    plain.Rect = QRect(10, 40, 200, 20);
    // DrawLineBase is static and draws the plain text without the hook, with explicit colours.
    TEditorView::DrawLineBase(plain, TEditorColors{}, 8);
    painter.end();
    // Only the explicit call counts, because the view itself was never painted.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(page.pixelColor(20, 20), QColor(Qt::blue));
    EXPECT_TRUE(HasDark(page, QRect(10, 40, 200, 20))) << "base text drawn";
}

TEST_F(EditorViewTest, DeferredPaintWaitsAndBookmarksShowInTheGutter) {
    int rows = 0;
    view->OnDrawLine = [&](TDrawLineArgs&) { ++rows; };
    // One paint is skipped while PaintDeferred is set; that paint clears the flag, so the next
    // grab draws.
    view->PaintDeferred = true;
    view->viewport()->grab();
    EXPECT_EQ(rows, 0) << "a deferred paint draws nothing";
    EXPECT_FALSE(view->PaintDeferred);
    editor.SetCaretPos(2, 1);
    // Sets bookmark 4 on the caret's line, 2, which the next grab draws in the gutter.
    editor.SetMarker(4);
    const QImage image = view->viewport()->grab().toImage();
    EXPECT_GT(rows, 0);
    const QRect row2 = view->LineRect(2);
    EXPECT_TRUE(HasColour(image, QRect(1, row2.top(), 11, row2.height()), QColor(0, 128, 128)))
        << "bookmark 4 in the gutter of line 2";
    EXPECT_FALSE(HasColour(image, QRect(1, view->LineRect(1).top(), 11, row2.height()),
                           QColor(0, 128, 128)));
}

TEST_F(EditorViewTest, ASampleViewIgnoresTheMouse) {
    view->IgnoreMouse = true;
    editor.SetCaretPos(1, 1);
    Click(view->viewport(), view->LineRect(3).center());
    EXPECT_EQ(editor.CaretPos(), (TTextPos{1, 1}));
}

TEST_F(EditorViewTest, KeysTypeAndMoveThroughTheTables) {
    editor.SetCaretPos(1, 4);
    Key(view.get(), Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(editor.Line(1), "intx a;");
    Key(view.get(), Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(editor.Line(1).substr(0, 5), "intx ");
    // Two undos remove the tab and then the x. The caret returns to column 4, so Shift+End selects
    // " a;".
    Key(view.get(), Qt::Key_Z, Qt::ControlModifier);
    Key(view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.Line(1), "int a;");
    Key(view.get(), Qt::Key_End, Qt::ShiftModifier);
    Key(view.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text, " a;");
    Key(view.get(), Qt::Key_Down);
    EXPECT_EQ(editor.CaretPos().Line, 2);
    // Ctrl+Shift+3, which carries the text "#", sets bookmark 3.
    Key(view.get(), Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier, "#");
    int line, col;
    EXPECT_TRUE(editor.GetMarker(3, line, col));
}

TEST_F(EditorViewTest, MouseAndWheelMoveCaretAndTopLine) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line\n";
    editor.SetText(text);
    const QRect row3 = view->LineRect(3);
    // x is the 24-pixel gutter plus two character widths, so the click lands in column 3.
    Click(view->viewport(), QPoint(24 + 2 * view->CharWidth(), row3.center().y()));
    EXPECT_EQ(editor.CaretPos(), (TTextPos{3, 3}));
    int doubleLine = 0;
    view->OnDoubleClick = [&](QMouseEvent*, int line, int) {
        doubleLine = line;
        return true;
    };
    Click(view->viewport(), row3.center(), QEvent::MouseButtonDblClick);
    EXPECT_EQ(doubleLine, 3);
    // A -240 wheel delta is two 120-unit steps down, which moved six lines here: the top line goes
    // from 1 to 7.
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_EQ(editor.TopLine(), 7);
    EXPECT_EQ(view->verticalScrollBar()->value(), 6);
    view->verticalScrollBar()->setValue(99);
    EXPECT_EQ(editor.TopLine(), 100);
}

TEST(CodeFlags, MarksStaySortedAndToggle) {
    TApp app;
    CCodeFlags flags;
    // Add and SetMark keep the lines sorted with no duplicates, so marking 20 twice leaves one
    // entry.
    flags.Add(30);
    flags.Add(10);
    flags.SetMark(20, true);
    flags.SetMark(20, true);
    EXPECT_EQ(flags.Lines(), (std::vector<int>{10, 20, 30}));
    // Toggle returns whether the line was marked before the toggle.
    EXPECT_FALSE(flags.Toggle(5));
    EXPECT_TRUE(flags.IsMarked(5));
    EXPECT_TRUE(flags.Toggle(5));
    EXPECT_FALSE(flags.IsMarked(5));
    flags.SetMark(10, false);
    EXPECT_EQ(flags.Lines(), (std::vector<int>{20, 30}));
    flags.SetExecutionLine(7);
    EXPECT_EQ(flags.ExecutionLine(), 7);
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    flags.DrawBreakpoint(p, 0, 0);
    flags.DrawArrow(p, 20, 0);
    p.end();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white)) << "lime is transparent";
    EXPECT_NE(image.pixelColor(7, 7), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(25, 7), QColor(Qt::white));
}

// SharedImageUsers counts the live CCodeFlags objects that share one set of images; the images go
// when the count reaches 0.
TEST(CodeFlags, TheLastEditorFreesTheSharedImages) {
    TApp app;
    EXPECT_EQ(CCodeFlags::SharedImageUsers(), 0);
    auto a = std::make_unique<CCodeFlags>();
    {
        CCodeFlags b;
        EXPECT_EQ(CCodeFlags::SharedImageUsers(), 2);
    }
    EXPECT_EQ(CCodeFlags::SharedImageUsers(), 1);
    a.reset();
    EXPECT_EQ(CCodeFlags::SharedImageUsers(), 0);
}

TEST(FileViewer, ShowsHexRowsPaintsAndCopies) {
    TApp app;
    TFileViewer viewer;
    viewer.resize(600, 200);
    TTestClipboard clipboard;
    viewer.SetClipboard(&clipboard);
    // In text mode "\r\n" splits the data into two lines. Hex mode puts all 14 bytes on one row:
    // the offset, the bytes in groups of 8, padding, then the text, with each non-printing byte
    // shown as a dot.
    std::string data = "Hello\r\nWorld\x01\x80";
    viewer.Model().SetData(data);
    EXPECT_EQ(viewer.Model().LineCount(), 2);
    EXPECT_EQ(viewer.Model().Line(2), "World\x01\x80");
    viewer.Model().SetHexMode(true);
    EXPECT_EQ(viewer.Model().LineCount(), 1);
    EXPECT_EQ(viewer.Model().Line(1), "00000000  48 65 6C 6C 6F 0D 0A 57  6F 72 6C 64 01 80" +
                                          std::string(8, ' ') + "Hello..World..");
    // Ctrl+A selects the single hex row and Ctrl+C copies exactly that row.
    Key(&viewer, Qt::Key_A, Qt::ControlModifier);
    Key(&viewer, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text, viewer.Model().Line(1));
    const QImage image = viewer.viewport()->grab().toImage();
    EXPECT_TRUE(
        HasColour(image, QRect(0, 0, 200, viewer.RowHeight()), viewer.Colors().SelBackground));
}
