// Where a window may stand: a stored place is brought back onto a screen,
// so a window saved on a monitor that has gone, or pushed past an edge,
// still shows its title bar where the user can reach it; a stored size
// larger than the screen is cut to it.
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
// at place, brought onto a screen, and cuts its size (that of its client
// area) so that the frame fits that screen, as far as the window can be so
// small: where FramePlace read it when it was saved. A window not yet
// framed by the window manager is moved and fitted again once its frame is
// known; one maximised, full-screen or minimised by then keeps the place
// and size it is restored to for the moment it is restored. From then on
// the window's normal place is kept (KeepNormalPlace), place and its size
// until it is shown in its normal state.
void PlaceFrame(QWidget& window, QPoint place);

// Cuts the size of a top-level window that its parent or the window manager
// places (a dialog of a designed size) so that its frame fits the available
// area of the screen it will show on: its parent's, else its own; shown, it
// is fitted again, and brought whole onto the screen, once its frame is known.
void FitToScreen(QWidget& window);

// Has every top-level window of the program that grows past the edge of the
// screen it stood whole on (a dialog whose page needs more room than the one
// shown before, a tool window given a larger page, a main window given a
// taller toolbar) put whole onto that screen again, its size cut to it as far
// as the window can be so small. A window the user left partly off the
// screen stays where it is; a maximised, full-screen or minimised window is
// the window manager's, and menus and tool tips place themselves. Once per
// program, after its application object is made.
void KeepGrowingWindowsOnScreen();

// Keeps the top-level window, each time it is shown at a place of its own,
// where it was put until the window system has exposed it. A window
// manager that frames a window as it maps it may report it at another place
// (openbox, on a busy machine, reports the screen's origin) though it
// stands where it was put, and no later report corrects that: the window
// would keep, and be saved at, a place it never had. The first such report
// of a showing puts it back, which has the window manager confirm the
// place. Once exposed, moves are the user's.
void HoldPlaceWhileMapping(QWidget& window);

// Where the frame of the top-level window stands, for saving: as the
// window manager has framed it, else where the window system has it. A
// window maximised, full-screen or minimised gives the place of its normal
// state (NormalPlace), where restoring it puts it.
QPoint FramePlace(const QWidget& window);

// Keeps, from now on, where the top-level window stands whenever it is
// shown in its normal state (neither maximised, full-screen nor minimised):
// its frame's place (as FramePlace) and its client area's size. place
// stands for it until then: the place a window shown maximised is restored
// to, as PlaceFrame was given it.
void KeepNormalPlace(QWidget& window, QRect place);
// The place KeepNormalPlace keeps for the window (a maximised window's is
// the one it had before, where restoring it puts it); without one, where its
// frame stands now, with its client area's size.
QRect NormalPlace(const QWidget& window);
// The client area's geometry (as QWidget::geometry gives it) the window
// has in its normal state, as KeepNormalPlace keeps it; without that, its
// geometry now.
QRect NormalGeometry(const QWidget& window);

}  // namespace widgets
