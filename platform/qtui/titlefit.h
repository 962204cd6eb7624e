// Windows wide enough for their title bars: a narrow dialog has its title
// cut short by the window manager ("Make ...Device").
#pragma once

class QWidget;

namespace platform::ui {

// The width a top-level window needs for its title to show whole: the title
// as the window system shows it (with the application's display name after
// it, when one is set), in a bold face of the application's font (window
// managers draw titles bold and no larger), and room for the title bar's
// icon and buttons.
int TitleBarWidth(const QWidget& window);

// Widens the window so that its title shows whole, never narrower than its
// layout needs. Call it again after the title changes.
void FitTitle(QWidget& window);

}  // namespace platform::ui
