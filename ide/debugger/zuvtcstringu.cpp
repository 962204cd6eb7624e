/*
 * Paints and edits the text cells of a Qt item view. paint gathers colours, font and alignment
 * from the model and the style option into TZuvCellAttributes and hands them to PaintCell.
 * PaintCell fills the background and draws the text in one of three ways: on a single line,
 * word-wrapped, or cut into character pieces by WordBreakPieces. A style other than Flat draws the
 * text twice, first offset in the highlight colour. createEditor caps line-edit editors at
 * MaxLength characters.
 */
#include "ide/debugger/zuvtcstringu.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>

namespace debugger {

namespace {

// The line height of a piece: a text with ascenders and descenders.
const QString kLineSample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789@!+-");

// Reduces an alignment to one horizontal flag. Left wins over right, and anything else, justify or
// no flag included, centres.
Qt::Alignment Horizontal(Qt::Alignment a) {
    if (a & Qt::AlignLeft) return Qt::AlignLeft;
    if (a & Qt::AlignRight) return Qt::AlignRight;
    return Qt::AlignHCenter;
}

}  // namespace

TZuvTCString::TZuvTCString(QObject* parent) : QStyledItemDelegate(parent) {}

QStringList TZuvTCString::WordBreakPieces(const QString& text, int width, const QFontMetrics& fm) {
    QStringList pieces;
    QString rest = text;
    while (!rest.isEmpty()) {
        // The width of "A" gives a first guess of characters per line; it is at least 1 so a zero
        // advance cannot divide by zero.
        const int a = std::max(1, fm.horizontalAdvance(QStringLiteral("A")));
        // Example: a width of 100 with a 7-pixel "A" starts at 14 characters.
        qsizetype chars = std::max(1, width / a);
        // Grows the piece while one more character still measures narrower than the width.
        while (chars + 1 < rest.size() && fm.horizontalAdvance(rest.left(chars + 1)) < width)
            ++chars;
        while (chars >= 2 && fm.horizontalAdvance(rest.left(chars - 1)) > width) --chars;
        // The first guess can exceed what is left; clamping makes the last piece the whole
        // remainder.
        chars = std::min(chars, rest.size());
        pieces << rest.left(chars);
        rest.remove(0, chars);
    }
    return pieces;
}

void TZuvTCString::PaintCell(QPainter& painter, const QRect& rect, const QString& text,
                             const TZuvCellAttributes& at) const {
    // The save and restore around this method keep the clip, font and pen changes from leaking
    // into the caller's painter.
    painter.save();
    painter.fillRect(rect, at.Colour);
    // A hidden or empty cell still gets its background filled.
    if (!at.Visible || text.isEmpty()) {
        painter.restore();
        return;
    }
    painter.setClipRect(rect);
    painter.setFont(at.Font);
    // The margin is split evenly over all four sides; with 4, the text area is inset 2 pixels each
    // way.
    const int half = Margin / 2;
    QRect area = rect.adjusted(half, half, -half, -half);
    int flags = 0;
    if (UseWordWrap || UseWordBreak) {
        // Both multi-line modes start at the top; only the horizontal part of the cell's alignment
        // is kept.
        flags = static_cast<int>(Horizontal(at.Alignment)) | Qt::AlignTop;
        if (UseWordWrap) flags |= Qt::TextWrapAnywhere | Qt::TextWordWrap;
    } else {
        Qt::Alignment h = Horizontal(at.Alignment);
        // A text wider than the cell keeps its start in view.
        if (QFontMetrics(at.Font).horizontalAdvance(text) > area.width()) h = Qt::AlignLeft;
        // On a single line, the vertical alignment follows the cell and defaults to centre.
        const Qt::Alignment v = (at.Alignment & Qt::AlignTop)      ? Qt::AlignTop
                                : (at.Alignment & Qt::AlignBottom) ? Qt::AlignBottom
                                                                   : Qt::AlignVCenter;
        flags = static_cast<int>(h | v) | Qt::TextSingleLine;
    }
    auto draw = [&](const QRect& r, const QString& s) {
        if (at.Style != TTextStyle::Flat) {
            // Raised draws the highlight copy one pixel up-left, Lowered one pixel down-right; the
            // real text is drawn last, on top of it.
            const int d = at.Style == TTextStyle::Raised ? -1 : 1;
            painter.setPen(at.Highlight);
            painter.drawText(r.translated(d, d), flags, s);
        }
        painter.setPen(at.FontColour);
        painter.drawText(r, flags, s);
    };
    if (UseWordBreak) {
        const QFontMetrics fm(at.Font);
        // Every piece uses one line height, measured from the sample rather than from the piece,
        // so the lines stay evenly spaced.
        const int lineHeight = fm.boundingRect(kLineSample).height();
        QRect r = area;
        for (const QString& piece : WordBreakPieces(text, area.width(), fm)) {
            // Pieces that would start below the cell are dropped; the clip cuts off a last piece
            // that is only partly visible.
            if (r.top() > rect.bottom()) break;
            draw(r, piece);
            r.setTop(r.top() + lineHeight);
            // Each following piece gets the area from its own line down to the bottom of the cell.
            r.setBottom(rect.bottom());
        }
    } else {
        draw(area, text);
    }
    painter.restore();
}

void TZuvTCString::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    TZuvCellAttributes at;
    const QVariant background = index.data(Qt::BackgroundRole);
    at.Colour =
        background.isValid() ? background.value<QColor>() : option.palette.color(QPalette::Base);
    // Selection overrides both the model's background and the palette base.
    if (option.state & QStyle::State_Selected)
        at.Colour = option.palette.color(QPalette::Highlight);
    at.Font = option.font;
    const QVariant foreground = index.data(Qt::ForegroundRole);
    at.FontColour =
        foreground.isValid() ? foreground.value<QColor>() : option.palette.color(QPalette::Text);
    if (option.state & QStyle::State_Selected)
        at.FontColour = option.palette.color(QPalette::HighlightedText);
    // Style and Visible keep their defaults, so paint itself always draws flat and visible text.
    at.Highlight = option.palette.color(QPalette::Light);
    const QVariant align = index.data(Qt::TextAlignmentRole);
    // Without an alignment from the model, the default of left and vertical centre applies.
    if (align.isValid()) at.Alignment = Qt::Alignment(align.toInt());
    PaintCell(*painter, option.rect, index.data(Qt::DisplayRole).toString(), at);
}

QWidget* TZuvTCString::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Only line-edit editors are limited; other editor types pass through unchanged.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(MaxLength);
    return editor;
}

}  // namespace debugger
