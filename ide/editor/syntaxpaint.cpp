/*
 * Paints coloured spans and compare lines on any QPainter. Both row painters save the painter's
 * state, take the cell width from LockCellWidth, clip to the row, fill the row background and draw
 * text at a column position shifted left by firstColumn, then restore the state. Columns go
 * through ExpandTabs and DisplayColumn, so tabs take their expanded width. EditorQFont builds the
 * fixed-pitch font the cell width rests on.
 */
#include "ide/editor/syntaxpaint.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <algorithm>

#include "ide/editor/editorview.h"

namespace editor {

QFont EditorQFont(const TEditorFont& f) {
    QFont font(QString::fromStdString(f.Name));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Sizes of zero or below become 1 point.
    font.setPointSize(std::max(1, f.Size));
    // A family this system lacks must not fall back to a proportional font.
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(std::max(1, f.Size));
    }
    // Style comes after any fallback, so the system font gets it too.
    font.setItalic(f.Italic);
    font.setBold(f.Bold);
    font.setUnderline(f.Underline);
    return font;
}

void PaintSyntaxSpans(QPainter& p, const QRect& rect, int firstColumn, std::string_view text,
                      int tabSize, const TSyntaxLine& line, const TColorTable& colors) {
    p.save();
    const int cw = LockCellWidth(p);
    const int baseline = rect.top() + p.fontMetrics().ascent();
    const std::string shown = ExpandTabs(text, tabSize);
    const int shownLen = static_cast<int>(shown.size());
    const int len = static_cast<int>(text.size());
    // The x of display column 0: with left 40, cell width 8 and firstColumn 4, x0 is 8 and display
    // column 4 lands at 40.
    const int x0 = rect.left() - firstColumn * cw;
    p.setClipRect(rect);
    // The whole row takes the text background first, so the part right of the last span keeps it.
    p.fillRect(rect, WinColor(colors[ceFont].Bg));
    for (const TSyntaxSpan& s : line.Spans) {
        const TColorPair& pair = colors[s.Element];
        const int from = DisplayColumn(text, s.First, tabSize);
        const int left = x0 + from * cw;
        // A span to the row end fills to the rect's right edge, never to a negative width.
        const int right = s.Last >= kToRowEnd ? std::max(rect.right() + 1, left)
                                              : x0 + DisplayColumn(text, s.Last + 1, tabSize) * cw;
        if (right > left)
            p.fillRect(QRect(left, rect.top(), right - left, rect.height()), WinColor(pair.Bg));
        // From and to are offsets into the expanded text; a span reaching the text's end draws up
        // to the end of that text.
        const int to =
            s.Last >= len ? shownLen : std::min(shownLen, DisplayColumn(text, s.Last + 1, tabSize));
        if (to > from) {
            p.setPen(WinColor(pair.Fg));
            p.drawText(left, baseline, QString::fromLatin1(shown.data() + from, to - from));
        }
    }
    p.restore();
}

void PaintDiffLine(QPainter& p, const QRect& rect, int firstColumn, std::string_view text,
                   int tabSize, const TColorTable& colors, bool printing) {
    const char first = text.empty() ? '\0' : text[0];
    QColor fill = WinColor(colors[ceFont].Bg), pen = WinColor(colors[ceFont].Fg);
    // Only 'D' and 'I' as the very first character count; an empty line takes the text colours.
    if (first == 'D' || first == 'I') {
        fill = WinColor(first == 'D' ? (printing ? kDeletedPrintColor : kDeletedColor)
                                     : (printing ? kInsertedPrintColor : kInsertedColor));
        pen = Qt::white;
    }
    const std::string shown = ExpandTabs(text, tabSize);
    p.save();
    const int cw = LockCellWidth(p);
    p.setClipRect(rect);
    p.fillRect(rect, fill);
    p.setPen(pen);
    p.drawText(rect.left() - firstColumn * cw, rect.top() + p.fontMetrics().ascent(),
               QString::fromLatin1(shown.data(), static_cast<int>(shown.size())));
    p.restore();
}

}  // namespace editor
