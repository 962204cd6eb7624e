// The mouse-over evaluation: the expression under the mouse, where the hint
// goes, and the debug window's timer and evaluation at a halt.
#include "ide/debugger/uformedithint_model.h"

#include "tests/ide/debugger/watchsession.h"

using namespace debugger;
using namespace watchsession;

namespace {

TEST(MouseOverCut, TheExpressionUnderTheMouse) {
    struct Case {
        const char* line;
        int col;
        const char* expr;
    } cases[] = {
        {"  y = (a + b) * 2;", 7, "(a + b)"},      // on "(": to its ")"
        {"  y = (a + b) * 2;", 13, "(a + b)"},     // on ")": back to its "("
        {"f((a), (b + c))", 2, "((a), (b + c))"},  // nesting counted
        {"f((a), (b + c)", 2, ""},                 // no matching ")"
        {"x = a[i];", 6, "a[i]"},                  // "[": the whole a[i]
        {"x = a[i];", 8, "a[i]"},                  // "]"
        {"x = a[i];", 5, "a"},                     // the name alone
        {"x = a[i];", 7, "i"},                     // the index alone
        {"x = a [i];", 7, "a[i]"},                 // blanks before "[" dropped
        {"s.in.k = 1;", 1, "s"},
        {"s.in.k = 1;", 3, "s.in"},  // the middle member: the first two
        {"s.in.k = 1;", 6, "s.in.k"},
        {"s . in", 6, "s.in"},  // blanks around the point
        {"m[1][2] = 0;", 7, "m[1][2]"},
        {"p->x", 4, "x"},     // no arrows
        {"x = 12;", 5, ""},   // a number
        {"x = 1a;", 6, ""},   // a word that begins with a digit
        {"x = [1];", 7, ""},  // index groups with no name
        {"a = .b;", 6, ""},   // a chain that begins with "."
        {"  x;", 1, ""},      // a blank
        {"  x;", 9, ""},      // beyond the line's end
        {"#define LIMIT 10", 3, "#define"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutExpression(c.line, c.col), c.expr) << c.line << " at " << c.col;
    // Only the first 255 characters of a line are looked at.
    EXPECT_EQ(CutExpression(std::string(255, ' ') + "x", 256), "");
}

TEST(MouseOverHint, PlacedBesideTheMouseAndMovedUpNearTheBottom) {
    const auto oneLine = [](int) { return 1; };
    struct Case {
        const char* what;
        int x, y, textWidth;
        std::function<int(int)> lines;
        THintPlace place;
    } cases[] = {
        {"beside the mouse, one line below", 100, 100, 50, oneLine, {100, 116, 54, 23}},
        {"flipped at the right edge", 990, 100, 50, oneLine, {936, 116, 54, 23}},
        {"a long text cut to half the screen less 30", 40, 100, 600, oneLine, {40, 116, 482, 23}},
        {"near the bottom: up in 20s and 5 aside", 100, 740, 50, oneLine, {105, 736, 54, 23}},
        {"flipped near the bottom: 5 to the left", 990, 740, 50, oneLine, {931, 736, 54, 23}},
        {"a wide text is cut to half the screen and wraps",
         10,
         100,
         2000,
         [](int w) { return w == 482 ? 4 : 0; },
         {10, 116, 482, 71}},
        {"at the top and too tall: cut", 10, 0, 50, [](int) { return 100; }, {10, 16, 54, 732}},
    };
    for (const Case& c : cases) {
        const THintPlace p = PlaceHint(1024, 768, c.x, c.y, c.textWidth, 16, c.lines);
        EXPECT_EQ(std::vector<int>({p.Left, p.Top, p.Width, p.Height}),
                  std::vector<int>({c.place.Left, c.place.Top, c.place.Width, c.place.Height}))
            << c.what;
    }
}

struct THintRecorder final : THintView {
    std::vector<std::string> events;
    void CloseHint() override { events.push_back("close"); }
    void RestartStartingTimer() override { events.push_back("timer"); }
    void StopStartingTimer() override { events.push_back("stop"); }
    void ShowHint(const std::string& text, int x, int y, bool timeout) override {
        events.push_back(text + " at " + std::to_string(x) + "," + std::to_string(y) +
                         (timeout ? "" : " stays"));
    }
};

using MouseOver = WatchSession;

TEST_F(MouseOver, TheValueAtAHaltInTheRadixChosen) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Poke(kX, {5});
    Poke(kY, {2});
    Poke(kArr, {1, 2, 3});
    Poke(kP1, {4, 0});
    THintRecorder view;
    TMouseOverModel m(*model_, view);
    m.Memory = [this] { return memory_.get(); };
    const std::string file = (work_ / "main.c").string();
    const std::string line = "  x = arr[y] + p1.a;";
    auto hover = [&](int col, int x, int y) {
        view.events.clear();
        m.EditorMouseMove(file, 3, col, line, x, y);
        m.TimerHintStartingTimer();
        return view.events;
    };
    EXPECT_EQ(hover(3, 100, 200), (std::vector<std::string>{"stop", "x=5 at 100,200"}));
    // A move of one pixel keeps the hint; more closes it and starts again.
    EXPECT_EQ(hover(12, 101, 201), (std::vector<std::string>{"stop", "arr[y]=3 at 101,201"}));
    EXPECT_EQ(hover(19, 150, 201),
              (std::vector<std::string>{"close", "timer", "stop", "p1.a=4 at 150,201"}));
    model_->Configure().MouseOverRadix = mrBinary;
    EXPECT_EQ(hover(3, 150, 201), (std::vector<std::string>{"stop", "x,b=00000101 at 150,201"}));
    model_->Configure().MouseOverRadix = mrHexadecimal;
    model_->Configure().TimeoutMouseOver = false;
    EXPECT_EQ(hover(3, 150, 201), (std::vector<std::string>{"stop", "x,h=0x05 at 150,201 stays"}));
    model_->Configure().MouseOverRadix = mrDefault;

    // Nothing over a number, an unknown name, a file outside the session,
    // or while the target runs.
    EXPECT_EQ(hover(15, 150, 201), std::vector<std::string>{"stop"}) << "over a blank";
    view.events.clear();
    m.EditorMouseMove(file, 3, 3, "  zz = 12;", 150, 201);
    m.TimerHintStartingTimer();
    EXPECT_EQ(view.events, std::vector<std::string>{"stop"}) << "an unknown name";
    view.events.clear();
    m.EditorMouseMove((work_ / "other.c").string(), 3, 3, line, 150, 201);
    m.TimerHintStartingTimer();
    EXPECT_EQ(view.events, std::vector<std::string>{"stop"}) << "not a session file";
    model_->SetState(dsRunning);
    EXPECT_EQ(hover(3, 150, 201), std::vector<std::string>{"stop"}) << "running";
    model_->SetState(dsReady);

    // "Mouse over eval" off: a bound driver's session ignores the mouse.
    model_->Configure().MouseOverEval = false;
    view.events.clear();
    m.EditorMouseMove(file, 3, 3, line, 400, 400);
    EXPECT_TRUE(view.events.empty());
}

}  // namespace
