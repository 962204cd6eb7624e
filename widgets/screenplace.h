// Where a window may stand: a stored place is brought back onto a screen,
// so a window saved on a monitor that has gone, or pushed past an edge,
// still shows its title bar where the user can reach it.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace widgets {

// frame moved (not resized, unless it is larger than the screen) so that it
// lies within the available area of the screen it overlaps most, else of
// the primary screen. A frame already wholly on a screen comes back as it
// is. Without screens (or an empty frame) it comes back unchanged.
QRect PlaceOnScreen(const QRect& frame);

// Puts the frame of the top-level window (title bar and border included)
// at place, brought onto a screen: where FramePlace read it when it was
// saved. A window whose native window is made but not yet framed by the
// window manager has its client area put at the point by the window
// system; it is moved again once its frame is known.
void PlaceFrame(QWidget& window, QPoint place);

// Keeps the top-level window, each time it is shown at a place of its own,
// where it was put until the window system has exposed it. A window
// manager that frames a window as it maps it may report it at another place
// (openbox, on a busy machine, reports the screen's origin) though it
// stands where it was put, and no later report corrects that: the window
// would keep, and be saved at, a place it never had. The first such report
// of a showing puts it back, which has the window manager confirm the
// place. Once exposed, moves are the user's.
void HoldPlaceWhileMapping(QWidget& window);

// Where the frame of the top-level window stands, for saving.
QPoint FramePlace(const QWidget& window);

}  // namespace widgets
