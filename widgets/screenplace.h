// Where a window may stand: a stored place is brought back onto a screen,
// so a window saved on a monitor that has gone, or pushed past an edge,
// still shows its title bar where the user can reach it.
#pragma once

#include <QRect>

namespace widgets {

// frame moved (not resized, unless it is larger than the screen) so that it
// lies within the available area of the screen it overlaps most, else of
// the primary screen. A frame already wholly on a screen comes back as it
// is. Without screens (or an empty frame) it comes back unchanged.
QRect PlaceOnScreen(const QRect& frame);

}  // namespace widgets
