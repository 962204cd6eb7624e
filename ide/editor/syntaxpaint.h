// Painting coloured spans of a line (syntaxcoloring.h) on any QPainter: the
// editor's rows on the screen, or a printer's page.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <string_view>

#include "ide/editor/editoroptions.h"
#include "ide/editor/syntaxcoloring.h"

class QPainter;

namespace editor {

// A Windows colour value (0x00BBGGRR) as a QColor: the one place where the
// byte order is turned round.
inline QColor WinColor(TWinColor c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// The Qt font of the editor font: fixed pitch, and a family this system
// lacks ("Fixedsys", the stored default) draws in the system's fixed font.
QFont EditorQFont(const TEditorFont& font);

// Paints the line's spans into rect with the painter's font: one column is
// the width of "H", firstColumn columns are scrolled off to the left, tabs
// are expanded to tabSize. What lies right of the text gets the text
// background.
void PaintSyntaxSpans(QPainter& painter, const QRect& rect, int firstColumn, std::string_view text,
                      int tabSize, const TSyntaxLine& line, const TColorTable& colors);

// Paints one line of a compare view into rect: the background by the line's
// first character ('D' deleted, 'I' inserted, else the text background;
// printing takes the lighter colours), then the text.
void PaintDiffLine(QPainter& painter, const QRect& rect, int firstColumn, std::string_view text,
                   int tabSize, const TColorTable& colors, bool printing);

// The diff colours; printing takes lighter ones.
constexpr TWinColor kDeletedColor = 0x0000FF, kDeletedPrintColor = 0x8080FF;
constexpr TWinColor kInsertedColor = 0x008000, kInsertedPrintColor = 0x00B000;

}  // namespace editor
