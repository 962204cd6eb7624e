// The text cell of the Watches table: a string cell that can break a long
// text (a large structure's value) into as many lines as the cell's height
// allows, at any character, and draws with a raised or lowered effect.
#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QStyledItemDelegate>

class QFontMetrics;
class QPainter;

namespace debugger {

enum class TTextStyle { Flat, Raised, Lowered };

// What the table gives one cell to paint.
struct TZuvCellAttributes {
    QColor Colour = Qt::white;
    QFont Font;
    QColor FontColour = Qt::black;
    QColor Highlight = Qt::white;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    TTextStyle Style = TTextStyle::Flat;
    bool Visible = true;
};

class TZuvTCString : public QStyledItemDelegate {
 public:
    explicit TZuvTCString(QObject* parent = nullptr);

    bool UseWordWrap = false;
    // Cuts the text into pieces by characters, as many lines as fit.
    bool UseWordBreak = false;
    int Margin = 4;
    int MaxLength = 255;

    // Paints text into rect as the cell does.
    void PaintCell(QPainter& painter, const QRect& rect, const QString& text,
                   const TZuvCellAttributes& attributes) const;
    // The pieces UseWordBreak draws, one a line, for a rectangle width.
    static QStringList WordBreakPieces(const QString& text, int width, const QFontMetrics& fm);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
};

}  // namespace debugger
