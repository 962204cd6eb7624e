// Drop-downs and spin boxes that stand in the rows of a scrolling sheet (a
// property inspector, a table of options, a scrolled frame of choices): the
// mouse wheel turned over one scrolls the sheet, as it does over the rest of
// it, and never changes the control's value or takes the focus to it. The
// user changes the value by opening the drop-down or with the keyboard.
#pragma once

class QWidget;

namespace widgets {

// Gives the wheel over control to the nearest scrolling area it stands in;
// outside one the wheel goes on to the control's parent.
void LeaveWheelToSheet(QWidget& control);

}  // namespace widgets
