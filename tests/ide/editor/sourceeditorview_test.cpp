/*
 * Tests for TSourceEditorView as it paints and handles the mouse over a TOvcTextFileEditorSyntax
 * control. Painting tests grab the viewport into an image and look for given colours inside the
 * pixel rectangles of text columns, gutters or whole rows. Each test gets a fresh fixture: an
 * application object, a control and a view on it, then the test options and a six-line text. The
 * drag tests feed the viewport hand-made drag and mouse events, and they replace the view's
 * ExecDrag with a lambda, so no platform drag loop ever runs.
 */
#include "ide/editor/sourceeditorview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <cmath>
#include <functional>

#include "ide/editor/syntaxpaint.h"
#include "platform/clock.h"

#include "tests/support/hangbound.h"

using namespace editor;

namespace {

// Holds argc and argv as members declared before app, so both are initialised first and outlive
// the QApplication, which keeps a reference to argc.
struct TSourceViewApp {
    int argc = 1;
    char name[32] = "qel_source_editor_view_test";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

// A paint after a command is deferred once; a picture wants the real one.
QImage Shot(TSourceEditorView& view) {
    // Clears the deferral flags on the control and on the view, so the grab paints the current
    // state and not a paint left over from the last command.
    view.Control().PaintDeferred = false;
    view.PaintDeferred = false;
    return view.viewport()->grab().toImage();
}

// Clips rect to the image first, so rectangles that reach past an edge never read outside it; an
// empty intersection finds nothing and returns false.
bool Has(const QImage& image, QRect rect, const std::function<bool(QColor)>& pred) {
    rect = rect.intersected(image.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (pred(image.pixelColor(x, y))) return true;
    return false;
}

bool HasColourIn(const QImage& image, const QRect& rect, QColor colour) {
    return Has(image, rect, [&](QColor c) { return c == colour; });
}

// Lightness runs from 0 to 255, so below 100 counts as glyph ink on the light backgrounds these
// tests use.
bool Dark(QColor c) { return c.lightness() < 100; }

// Columns first..last of a row, as the painter lays them out.
QRect Columns(TSourceEditorView& view, int line, int first, int last) {
    // Columns are 1-based; with cw 8, columns 8..14 start 56 px right of the row's left edge and
    // span 56 px.
    const QRect row = view.LineRect(line);
    const int cw = view.CharWidth();
    return QRect(row.left() + (first - 1) * cw, row.top(), (last - first + 1) * cw, row.height());
}

TEditorOptions TestOptions() {
    // Each colour pair is foreground then background, with red in the low byte. Keywords are
    // 0xFF0000 on 0x00FFFF, which the tests look for as blue text on QColor(0xFF,0xFF,0x00).
    TEditorOptions o;
    o.Font.Name = "Monospace";
    o.Font.Size = 11;
    // A background that no other element uses, so a match proves the comment was painted in its
    // own colour.
    o.Colors[ceComments] = {0x808080, 0xE0E0E0};
    o.Colors[ceKeywords] = {0xFF0000, 0x00FFFF};  // blue on yellow
    o.Colors[cePreprocessors] = {0x008000, 0xFFE0C0};
    // Brace matching leaves the foreground alone and only fills the cell lime.
    o.Colors[ceBraceMatching] = {kNoColor, 0x00FF00};
    return o;
}

}  // namespace

class SourceEditorViewTest : public ::testing::Test {
 protected:
    void SetUp() override {
        ed.SetTokensFile("/nonexistent/tokens.txt");
        // The view is built before the options and the text are applied, so it is already attached
        // to the control when they change.
        view = std::make_unique<TSourceEditorView>(ed);
        view->resize(520, 240);
        ed.ApplyOptions(TestOptions());
        ed.SetText("int x; /* c */ #define\nf(a) { b; }\n\nD gone\nI added\n  same");
    }
    // Declared first, so the QApplication exists before the control and the view and is destroyed
    // after them; the view is declared after the control and so is destroyed before it.
    TSourceViewApp app;
    TOvcTextFileEditorSyntax ed;
    std::unique_ptr<TSourceEditorView> view;
};

TEST_F(SourceEditorViewTest, ARowShowsItsElementsInTheirColours) {
    ASSERT_EQ(ed.EditorType(), SyntaxColoringEditor);
    const QImage image = Shot(*view);
    const QColor yellow(0xFF, 0xFF, 0x00), grey(0xE0, 0xE0, 0xE0), prep(0xC0, 0xE0, 0xFF);
    EXPECT_TRUE(HasColourIn(image, Columns(*view, 1, 1, 3), yellow))
        << "keyword background 0x00FFFF is yellow: red is the low byte";
    EXPECT_TRUE(Has(image, Columns(*view, 1, 1, 3), [](QColor c) {
        return c.blue() > 180 && c.red() < 90 && c.green() < 90;
    })) << "keyword text in blue";
    // Columns 5 and 6 hold "x;", which must keep the plain background.
    EXPECT_FALSE(HasColourIn(image, Columns(*view, 1, 5, 6), yellow)) << "x is no keyword";
    EXPECT_TRUE(HasColourIn(image, Columns(*view, 1, 8, 14), grey)) << "the block comment";
    EXPECT_FALSE(HasColourIn(image, Columns(*view, 1, 8, 14), yellow));
    // "#define" takes columns 16 to 22; its background 0xFFE0C0 reads as QColor(0xC0,0xE0,0xFF).
    EXPECT_TRUE(HasColourIn(image, Columns(*view, 1, 16, 22), prep)) << "#define";
    const QRect after = view->LineRect(1).adjusted(23 * view->CharWidth(), 0, 0, 0);
    EXPECT_TRUE(HasColourIn(image, after, Qt::white)) << "text background right of the text";
    EXPECT_FALSE(HasColourIn(image, after, yellow));
}

// A font whose characters are a fraction of a pixel wider than the columns
// drifted right along a line: a selection to the line's end then covered the
// cell of its last character while the character, drawn white, lay past
// the selection on the white background.
TEST_F(SourceEditorViewTest, ASelectionToTheLineEndShowsTheLastCharacter) {
    TEditorOptions options = TestOptions();
    options.Font.Size = 0;
    // Sizes are tried in this order and the first one whose 'H' advance has a fraction is kept; if
    // none has one, the test is skipped.
    for (int size : {9, 10, 13, 11}) {
        QFont font(QString::fromStdString(options.Font.Name));
        font.setPointSize(size);
        const qreal advance = QFontMetricsF(font).horizontalAdvance('H');
        if (advance != std::floor(advance)) {
            options.Font.Size = size;
            break;
        }
    }
    if (options.Font.Size == 0) GTEST_SKIP() << "no size of the font has a fractional width";
    ed.ApplyOptions(options);
    ed.SetText("abcdefghijklmnopqrstuvwxyz0123456789;\nint count0123456789abcdefghij = 0;");
    view->resize(600, 120);
    // The x of the rightmost pixel of the row that pred picks; -1 for none.
    const auto rightmost = [&](const QImage& image, int line, auto pred) {
        const QRect row = view->LineRect(line);
        for (int x = row.right(); x >= row.left(); --x)
            for (int y = row.top(); y <= row.bottom(); ++y)
                if (pred(image.pixelColor(x, y))) return x;
        return -1;
    };
    const auto light = [](QColor c) { return c.lightness() > 200 && c != QColor(Qt::white); };
    // Navy is the selection background; antialiased pixels of the white glyph count as well.
    const auto onNavy = [&](QColor c) { return light(c) || c == QColor(0, 0, 0x80); };
    ed.ClearSelection();
    const QImage plain = Shot(*view);
    // Indexed by line number 1 or 2; element 0 stays unused.
    int ink[3] = {};
    for (int line : {1, 2}) {
        // The pixel just past the last column: 37 characters at cw 8 put it 296 px right of the
        // row's left edge.
        const int end = view->LineRect(line).left() +
                        static_cast<int>(ed.Line(line).size()) * view->CharWidth();
        ink[line] = rightmost(plain, line, Dark);
        // The rightmost ink has to fall inside the last character's cell, from end - cw up to end.
        EXPECT_GT(ink[line], end - view->CharWidth()) << "line " << line;
        EXPECT_LT(ink[line], end) << "line " << line << ": the text stays within its columns";
    }
    const struct {
        const char* how;
        std::function<void()> select;
        int line;
    } cases[] = {
        {"Home, Shift+End", [&] { ed.SetSelection(1, 1, 1, 38, true); }, 1},
        {"Select All, a line before the last", [&] { ed.SelectAll(); }, 1},
        {"Select All, the last line", [&] { ed.SelectAll(); }, 2},
    };
    for (const auto& c : cases) {
        c.select();
        const QImage image = Shot(*view);
        // The last character in white on the selection, where it stood.
        EXPECT_GE(rightmost(image, c.line, light), ink[c.line] - 1) << c.how;
        EXPECT_GE(rightmost(image, c.line, onNavy), ink[c.line]) << c.how;
    }
}

TEST_F(SourceEditorViewTest, APrintedRowShowsNoSelection) {
    ed.SetSelection(1, 1, 2, 3, true);
    const QColor navy(0, 0, 0x80);
    EXPECT_TRUE(HasColourIn(Shot(*view), view->LineRect(1), navy)) << "selected on the screen";
    QImage page(500, 40, QImage::Format_RGB32);
    page.fill(Qt::gray);
    {
        QPainter p(&page);
        p.setFont(view->font());
        // The sender is a QImage and not the view, so the call draws as it would for printing.
        TDrawLineArgs a;
        a.Sender = &page;  // the print code
        a.Canvas = &p;
        a.Line = 1;
        a.Text = ed.Line(1);
        // One row high at the page's top left, so the first three columns of the page hold "int".
        a.Rect = QRect(0, 0, 500, view->RowHeight());
        view->DrawSyntaxLine(a);
        EXPECT_TRUE(a.Handled);
    }
    EXPECT_FALSE(HasColourIn(page, page.rect(), navy)) << "printing passes no selection";
    EXPECT_TRUE(HasColourIn(page, QRect(0, 0, 3 * view->CharWidth(), 20), QColor(0xFF, 0xFF, 0)))
        << "but keeps the colours";
}

TEST_F(SourceEditorViewTest, DiffRowsAreFilledByTheirFirstCharacter) {
    ed.SetEditorType(DiffFileViewer);
    const QImage screen = Shot(*view);
    EXPECT_TRUE(HasColourIn(screen, view->LineRect(4), QColor(0xFF, 0, 0))) << "D: red";
    EXPECT_TRUE(HasColourIn(screen, view->LineRect(5), QColor(0, 0x80, 0))) << "I: green";
    EXPECT_TRUE(Has(screen, view->LineRect(4), [](QColor c) { return c == Qt::white; }))
        << "white text on the fill";
    EXPECT_FALSE(HasColourIn(screen, view->LineRect(6), QColor(0xFF, 0, 0)));
    QImage page(400, 60, QImage::Format_RGB32);
    page.fill(Qt::gray);
    {
        QPainter p(&page);
        for (int line : {4, 5}) {
            TDrawLineArgs a;
            a.Sender = &page;
            a.Canvas = &p;
            a.Line = line;
            a.Text = ed.Line(line);
            a.Rect = QRect(0, (line - 4) * 30, 400, 30);
            view->DrawDiffLine(a);
            EXPECT_TRUE(a.Handled);
        }
    }
    // Both checks read the far right of the printed D row. Together they show that
    // WinColor(0x8080FF) equals QColor(0xFF,0x80,0x80), so red is the low byte. Printed fills are
    // lighter than the red and green on screen.
    EXPECT_EQ(page.pixelColor(399, 2), WinColor(0x8080FF)) << "printed D";
    EXPECT_EQ(page.pixelColor(399, 2), QColor(0xFF, 0x80, 0x80));
    EXPECT_EQ(page.pixelColor(399, 32), QColor(0x00, 0xB0, 0x00)) << "printed I";
}

TEST_F(SourceEditorViewTest, LineNumbersWidenTheGutterAndTheTextStaysClearOfThem) {
    ed.SetDebug(true);
    // The mark only shows in a debug session, which is why SetDebug comes first.
    view->SetLineMark(1, true);
    const int plainMargin = ed.LeftMargin();
    EXPECT_EQ(plainMargin, 25 + 4);
    EXPECT_EQ(view->GutterWidth(), plainMargin);
    const QImage before = Shot(*view);
    TEditorOptions o = TestOptions();
    o.LineNumbersVisible = true;
    ed.ApplyOptions(o);
    // Room for five digits plus 5 px: with cw 8 that gives 45.
    const int lnw = 5 * view->CharWidth() + 5;
    EXPECT_EQ(ed.LineNumbersWidth(), lnw);
    EXPECT_EQ(ed.LeftMargin(), plainMargin + lnw);
    EXPECT_EQ(view->GutterWidth(), ed.LeftMargin()) << "the text starts after the numbers";
    const QImage after = Shot(*view);
    const QRect row1 = view->LineRect(1);
    // LeftMargin minus lnw minus 4 gives plainMargin - 4, so the number box starts at 25 px
    // whether or not the numbers are shown.
    const int boxX = ed.LeftMargin() - lnw - 4;
    EXPECT_TRUE(Has(after, QRect(boxX + 2, row1.top(), 5 * view->CharWidth(), row1.height()), Dark))
        << "the number of line 1 in its box";
    EXPECT_EQ(after.pixelColor(boxX + 3, row1.top()), view->BtnFace());
    // The row's text sits the same distance right of the gutter as before.
    auto firstInk = [&](const QImage& img, int from) {
        for (int x = from; x < img.width(); ++x)
            if (Has(img, QRect(x, row1.top(), 1, row1.height()), Dark)) return x - from;
        return -1;
    };
    EXPECT_EQ(firstInk(after, ed.LeftMargin()), firstInk(before, plainMargin));
    const QColor red(0xC0, 0, 0);
    // A 5 px wide strip centred on the mark image, which starts 20 px left of the plain margin, is
    // checked at the same x in both images.
    const int markCentre = CCodeFlags::kImageSize / 2;
    EXPECT_TRUE(HasColourIn(
        before, QRect(plainMargin - 20 + markCentre - 2, row1.top(), 5, row1.height()), red));
    EXPECT_TRUE(HasColourIn(
        after, QRect(plainMargin - 20 + markCentre - 2, row1.top(), 5, row1.height()), red))
        << "the marks stay left of the numbers";
}

TEST_F(SourceEditorViewTest, MarksShowOnlyInADebugSession) {
    // The mark and the execution line are set while Debug is off; they are kept but not painted
    // until SetDebug(true).
    view->SetLineMark(1, true);
    view->SetExecutionLine(2);
    const QRect gutter1(0, view->LineRect(1).top(), view->GutterWidth(), view->RowHeight());
    const QRect gutter2(0, view->LineRect(2).top(), view->GutterWidth(), view->RowHeight());
    // The breakpoint mark is dark red and the execution arrow yellow.
    const QColor red(0xC0, 0, 0), arrow(0xFF, 0xFF, 0);
    QImage image = Shot(*view);
    EXPECT_FALSE(HasColourIn(image, gutter1, red)) << "Debug off: no breakpoint mark";
    EXPECT_FALSE(HasColourIn(image, gutter2, arrow)) << "Debug off: no arrow";
    ed.SetDebug(true);
    image = Shot(*view);
    EXPECT_TRUE(HasColourIn(image, gutter1, red));
    EXPECT_TRUE(HasColourIn(image, gutter2, arrow));
    view->ClearLineMarks();
    view->SetExecutionLine(0);
    image = Shot(*view);
    EXPECT_FALSE(HasColourIn(image, gutter1, red));
    EXPECT_FALSE(HasColourIn(image, gutter2, arrow));
}

TEST_F(SourceEditorViewTest, AClickOnABracketHighlightsItFor400Ms) {
    // The virtual clock replaces the platform clock for the scope, so Advance moves time without
    // waiting.
    platform::TVirtualClock clock;
    platform::TScopedClock scoped(clock);
    // Column 2 of "f(a) { b; }" is "(", whose partner ")" sits in column 4.
    const QRect col2 = Columns(*view, 2, 2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(col2.left() + 1, col2.center().y()),
                      view->viewport()->mapToGlobal(QPointF(col2.left() + 1, col2.center().y())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    ASSERT_EQ(ed.CaretPos(), (TTextPos{2, 2}));
    ASSERT_TRUE(ed.BraceActive());
    const QColor lime(0, 0xFF, 0);
    EXPECT_TRUE(HasColourIn(Shot(*view), Columns(*view, 2, 4, 4), lime)) << "the partner \")\"";
    clock.Advance(400);
    // The window's timer fires on its own; wait for it.
    QElapsedTimer waited;
    waited.start();
    // Pumps events until the highlight clears, but for no longer than kHangMs of real time, so a
    // timer that never fires fails the test and does not hang it.
    while (ed.BraceActive() && waited.elapsed() < qeltest::kHangMs)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(ed.BraceActive());
    EXPECT_FALSE(HasColourIn(Shot(*view), view->LineRect(2), lime)) << "gone after 400 ms";
}

TEST_F(SourceEditorViewTest, RightMarginLineAndWheelLines) {
    TEditorOptions o = TestOptions();
    o.RightMarginWidth = 10;
    ed.ApplyOptions(o);
    const int x = ed.RightMarginX();
    // Ten columns right of the text start: with LeftMargin 29 and cw 8, x is 109.
    EXPECT_EQ(x, ed.LeftMargin() + 10 * view->CharWidth());
    const QImage image = Shot(*view);
    // The margin line runs down through the last text row in the button face colour.
    EXPECT_EQ(image.pixelColor(x, view->LineRect(6).bottom()), view->BtnFace());
    EXPECT_EQ(view->WheelLines, QApplication::wheelScrollLines());
    ed.SampleEditor = true;
    // SampleEditor is read when the options are applied, so they are applied again after it is
    // set.
    ed.ApplyOptions(o);
    EXPECT_TRUE(view->IgnoreMouse) << "a sample reacts to the mouse only on its scroll bars";
}

TEST_F(SourceEditorViewTest, Screenshot) {
    TEditorOptions o = TestOptions();
    o.Colors = DefaultColorScheme();
    o.LineNumbersVisible = true;
    ed.ApplyOptions(o);
    ed.SetText(
        "// Blink a LED\n"
        "#include <16F877A.h>\n"
        "#define LED PIN_B0\n"
        "\n"
        "/* Delay in\n"
        "   milliseconds */\n"
        "void wait(int16 ms)\n"
        "{\n"
        "   while (ms--) delay_us(1000);\n"
        "}\n"
        "\n"
        "void main(void)\n"
        "{\n"
        "   char msg[] = \"on /* not a comment */\";\n"
        "   for (;;) {\n"
        "      output_toggle(LED);\n"
        "      wait(500);\n"
        "   }\n"
        "}\n");
    view->resize(640, 420);
    ed.SetDebug(true);
    view->SetLineMark(16, true);
    view->SetExecutionLine(17);
    ed.SetBraceHighlight(true, 15, 13, 18, 4);
    ed.SetSelection(9, 4, 9, 9, true);
    // Grabs the whole widget, gutter included, and not only the viewport.
    const QImage image = view->grab().toImage();
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(image.save(QString(QEL_TEST_SCREENSHOTS) + "/editor.png"));
}

// ---------------------------------------------------------------- text drag and drop

namespace {

QPoint At(TSourceEditorView& view, int line, int col) {
    // A point 1 px inside the cell's left edge, halfway down the row, so the hit test falls on
    // that column.
    const QRect c = Columns(view, line, col, col);
    return QPoint(c.left() + 1, c.center().y());
}

void Mouse(TSourceEditorView& view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    // Press and release report the left button as the one that changed; a move reports none.
    // buttons is the state after the event, so a release passes NoButton.
    QMouseEvent e(type, QPointF(at), view.viewport()->mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &e);
}

// The drag events a drop at `at` sends the view; the action it took.
Qt::DropAction DropOn(TSourceEditorView& view, const QMimeData* data, QPoint at,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Both copy and move are offered, and the view chooses one; a Ctrl press leads the drop tests
    // to expect copy.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, data, Qt::LeftButton, mods);
    QApplication::sendEvent(view.viewport(), &enter);
    if (!enter.isAccepted()) return Qt::IgnoreAction;
    QDragMoveEvent move(at, offered, data, Qt::LeftButton, mods);
    QApplication::sendEvent(view.viewport(), &move);
    if (!move.isAccepted()) {
        // A refused move is followed by a leave event, as with a real drag, so the view drops any
        // state the enter event set up.
        QDragLeaveEvent leave;
        QApplication::sendEvent(view.viewport(), &leave);
        return Qt::IgnoreAction;
    }
    QDropEvent drop(QPointF(at), offered, data, Qt::LeftButton, mods);
    QApplication::sendEvent(view.viewport(), &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

}  // namespace

TEST_F(SourceEditorViewTest, TextDroppedFromElsewhereIsInsertedAndSelected) {
    QMimeData text;
    text.setText(QStringLiteral("XY"));
    // With no modifier a drop from elsewhere is a move: "XY" goes in before "D gone" and is left
    // selected.
    EXPECT_EQ(DropOn(*view, &text, At(*view, 4, 1)), Qt::MoveAction);
    EXPECT_EQ(ed.Line(4), "XYD gone");
    EXPECT_EQ(ed.SelectedText(), "XY");
    // Column 3 of "  same" lies after the two spaces.
    EXPECT_EQ(DropOn(*view, &text, At(*view, 6, 3), Qt::ControlModifier), Qt::CopyAction);
    EXPECT_EQ(ed.Line(6), "  XYsame");

    QMimeData files;  // as a file manager offers them: the paths as text too
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.c"))});
    files.setText(QStringLiteral("/tmp/a.c"));
    EXPECT_EQ(DropOn(*view, &files, At(*view, 1, 1)), Qt::IgnoreAction)
        << "no text on offer: left to the notebook";
    ed.SetEditorType(DiffFileViewer);
    // The same plain text is refused once the control is a diff viewer.
    EXPECT_EQ(DropOn(*view, &text, At(*view, 1, 1)), Qt::IgnoreAction);
}

TEST_F(SourceEditorViewTest, ASelectionDraggedToAnotherEditorMovesThere) {
    TOvcTextFileEditorSyntax other;
    other.SetTokensFile("/nonexistent/tokens.txt");
    other.SetEditorType(SyntaxColoringEditor);
    other.SetText("target");
    TSourceEditorView target(other);
    target.resize(300, 100);
    ed.SetSelection(1, 1, 1, 4, true);  // "int"
    int drags = 0;
    // Runs in place of the platform drag, inside the mouse move that starts it. It drops the data
    // at column 7 of "target", one past its last character, and returns the target's action, which
    // the view then applies to its own text.
    view->ExecDrag = [&](QDrag& drag) {
        ++drags;
        EXPECT_EQ(drag.mimeData()->text(), "int");
        // The flag is set only while the drag runs; it is checked false again after the release.
        EXPECT_TRUE(ed.DragFromHere());
        return DropOn(target, drag.mimeData(), At(target, 1, 7));
    };
    const QPoint press = At(*view, 1, 2);
    Mouse(*view, QEvent::MouseButtonPress, press, Qt::LeftButton);
    EXPECT_TRUE(ed.HasSelection()) << "a press over the selection keeps it";
    // One pixel stays within QApplication::startDragDistance, so no drag starts.
    Mouse(*view, QEvent::MouseMove, press + QPoint(1, 0), Qt::LeftButton);
    EXPECT_EQ(drags, 0) << "within the drag distance nothing starts";
    Mouse(*view, QEvent::MouseMove, press + QPoint(QApplication::startDragDistance() + 2, 0),
          Qt::LeftButton);
    Mouse(*view, QEvent::MouseButtonRelease, press, Qt::NoButton);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(other.Line(1), "targetint");
    EXPECT_EQ(ed.Line(1), " x; /* c */ #define") << "a move takes the text away";
    EXPECT_FALSE(ed.DragFromHere());
}

TEST_F(SourceEditorViewTest, AReleaseOverTheSelectionIsAClickAndACancelledDragToo) {
    ed.SetSelection(2, 1, 2, 5, true);  // "f(a)"
    int drags = 0;
    view->ExecDrag = [&](QDrag&) {
        ++drags;
        return Qt::IgnoreAction;
    };
    // Press and release without a move between them: a click inside the selection clears it and
    // puts the caret at the click.
    Mouse(*view, QEvent::MouseButtonPress, At(*view, 2, 3), Qt::LeftButton);
    Mouse(*view, QEvent::MouseButtonRelease, At(*view, 2, 3), Qt::NoButton);
    EXPECT_EQ(drags, 0);
    EXPECT_FALSE(ed.HasSelection());
    EXPECT_EQ(ed.CaretPos(), (TTextPos{2, 3}));

    ed.SetSelection(2, 1, 2, 5, true);
    const QPoint press = At(*view, 2, 2);
    Mouse(*view, QEvent::MouseButtonPress, press, Qt::LeftButton);
    // Two rows down is far enough to start the drag. The stub returns IgnoreAction, so the text
    // stays as it was and the selection is cleared.
    Mouse(*view, QEvent::MouseMove, press + QPoint(0, 2 * view->RowHeight()), Qt::LeftButton);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(ed.Line(2), "f(a) { b; }") << "a cancelled drag changes nothing";
    EXPECT_FALSE(ed.HasSelection());
    EXPECT_EQ(ed.CaretPos(), (TTextPos{2, 2})) << "the caret goes where the mouse was";
}

TEST(SourceEditorViewLife, TheControlOutlivesItsWindow) {
    TSourceViewApp app;
    TOvcTextFileEditorSyntax ed;
    ed.SetTokensFile("/nonexistent/tokens.txt");
    { TSourceEditorView view(ed); }
    ed.ApplyOptions(TEditorOptions{});  // colours, font, margins: no window to tell
    ed.SetText("f(x)");
    ed.SetCaretPos(1, 2);
    // From column 2, the "(" of "f(x)", the caret moves one column right, and the bracket
    // highlight is then active without any window.
    ed.ProcessCommand(ccRight);
    EXPECT_TRUE(ed.BraceActive());
}
