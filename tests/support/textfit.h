// Whether a text shows whole: its width in the font its control draws it
// with against the room the control gives it.
#pragma once

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

namespace qeltest {

// The width a title bar needs for the title as the window system shows it:
// the text in a bold face of the application's font (window managers draw
// titles bold and no larger), and 100 px for the icon and three buttons
// beside it (openbox draws them in about 90).
inline int TitleRoom(const QString& shownTitle) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(shownTitle) + 100;
}

// What an item view leaves either side of a cell's text.
inline int CellMargins(const QWidget& view) {
    return 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
}

}  // namespace qeltest
