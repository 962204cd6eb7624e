// The mouse-over evaluation without a display: which expression lies under
// the mouse in a source line, where the hint goes on the screen, and the
// debug window's side of it (the 300 ms start after the mouse rests, the
// evaluation at the halt position, the hint's text).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace debugger {

class TDbgFormModel;
class IWatchMemory;

// The C expression around 1-based column col of line: a parenthesised
// group when col is on a parenthesis, else the chain of names, members and
// index groups that ends at the mouse. Empty when there is none.
std::string CutExpression(std::string_view line, int col);

// The word of letters, digits and underscores around 1-based column col
// (with a "#" directly before it), its first and last columns; empty when
// none or, without allowDigitStart, when it begins with a digit.
std::string IdentifierAt(std::string_view line, int col, bool allowDigitStart, int& finish,
                         int& start);

struct THintPlace {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The hint's place: screen size, mouse position, the width of the text
// followed by "H" and the line height in the hint's font, and the number of
// lines the text takes at a given width.
THintPlace PlaceHint(int screenW, int screenH, int x, int y, int textWidth, int lineHeight,
                     const std::function<int(int width)>& linesAt);

// The hint window as the debug window drives it.
class THintView {
 public:
    virtual ~THintView() = default;
    virtual void CloseHint() = 0;
    // The 300 ms starting timer: (re)started or switched off.
    virtual void RestartStartingTimer() = 0;
    virtual void StopStartingTimer() = 0;
    virtual void ShowHint(const std::string& text, int x, int y, bool timeout) = 0;
};

class TMouseOverModel {
 public:
    TMouseOverModel(TDbgFormModel& session, THintView& view);

    std::function<IWatchMemory*()> Memory;

    // A mouse move over an editor page: its file, the line and column under
    // the mouse with that line's text, and the mouse's screen position.
    void EditorMouseMove(const std::string& file, int line, int col, std::string lineText, int x,
                         int y);
    // The 300 ms timer's event.
    void TimerHintStartingTimer();
    // At a halt only: the value of expr, or false.
    bool EvaluateExpression(const std::string& expr, std::string& value);

 private:
    TDbgFormModel& session_;
    THintView& view_;
    int x_ = -1, y_ = -1;
    std::string file_, text_;
    int col_ = 0;
};

}  // namespace debugger
