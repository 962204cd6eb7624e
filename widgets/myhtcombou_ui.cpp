/*
 * Draws the owner-drawn combo and list box in Qt. Colours are converted between TColor, with red
 * in the low byte, green next and blue third, and QColor. DrawItemLine paints an item character by
 * character with per-character fonts and colours taken from LineAttrib, which runs GetAttrib and
 * then OnGetAttrib. THtItemDelegate uses this for the rows of the popup or list, and
 * TMyHtComboBase for the closed box's current item. A set OnDrawItem replaces the drawing in both
 * places.
 */
#include "widgets/myhtcombou_ui.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace myhtcombou {

TpicDefaults PicDefaultsOf(const QWidget& control) {
    const QFont& font = control.font();
    // A font with no point size (pixel-sized) counts as 8 points; sizes above 255 are clamped to
    // fit the 8-bit field.
    const int points = font.pointSize() > 0 ? font.pointSize() : 8;
    return PicDefaults(font.family().toStdString(), static_cast<uint8_t>(std::min(points, 255)),
                       FromQColor(control.palette().color(QPalette::Highlight)));
}

// Example: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
QColor ToQColor(TColor color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

TColor FromQColor(const QColor& color) {
    return static_cast<TColor>(color.red()) | static_cast<TColor>(color.green()) << 8 |
           static_cast<TColor>(color.blue()) << 16;
}

void DrawItemLine(QPainter& painter, const QRect& rect, const QString& text,
                  const TlineAttrib& line, bool selected, TColor highLight,
                  const QColor& background) {
    painter.save();
    painter.fillRect(rect, selected ? ToQColor(highLight) : background);
    int x = rect.left() + 2;
    // Stops at the shorter of the text and the attributes, so characters without attributes are
    // not drawn.
    for (qsizetype i = 0; i < text.size() && i < static_cast<qsizetype>(line.size()); ++i) {
        const TCharAttrib& a = line[static_cast<size_t>(i)];
        QFont font(QString::fromStdString(a.FontName));
        font.setPointSize(a.FontSize > 0 ? a.FontSize : 8);
        font.setBold((a.FontStyle & fsBold) != 0);
        font.setItalic((a.FontStyle & fsItalic) != 0);
        font.setUnderline((a.FontStyle & fsUnderline) != 0);
        font.setStrikeOut((a.FontStyle & fsStrikeOut) != 0);
        const QFontMetrics metrics(font);
        const QString ch = text.mid(i, 1);
        const int width = metrics.horizontalAdvance(ch);
        // The cell is at least as tall as the item and is clipped to the item rectangle, so no
        // character background spills outside it.
        const QRect cell(x, rect.top(), width, std::max(metrics.height(), rect.height()));
        painter.fillRect(cell.intersected(rect),
                         ToQColor(selected ? a.SelectedBackgroundColor : a.BackgroundColor));
        painter.setFont(font);
        painter.setPen(ToQColor(selected ? a.SelectedFontColor : a.FontColor));
        // The baseline sits at the top plus the font's ascent.
        painter.drawText(QPoint(x, rect.top() + metrics.ascent()), ch);
        x += width;
    }
    painter.restore();
}

TlineAttrib THtItemSource::LineAttrib(int index) {
    // The attribute line is sized to the text length; an empty or out-of-range item gives an empty
    // line.
    TlineAttrib line(static_cast<size_t>(std::max<qsizetype>(ItemText(index).size(), 0)));
    GetAttrib(line, index);
    if (OnGetAttrib) OnGetAttrib(line, index);
    return line;
}

void THtItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const int row = index.row();
    // A negative row never counts as selected.
    const bool selected = (option.state & QStyle::State_Selected) != 0 && row >= 0;
    if (source_.OnDrawItem) {
        source_.OnDrawItem(*painter, row, option.rect, selected);
        return;
    }
    DrawItemLine(*painter, option.rect, source_.ItemText(row), source_.LineAttrib(row), selected,
                 source_.HighLightColor, option.palette.color(QPalette::Base));
}

QSize THtItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // Starts from ItemHeight, which OnMeasureItem may change. The width is the default hint plus
    // 4.
    int height = source_.ItemHeight;
    if (source_.OnMeasureItem) source_.OnMeasureItem(index.row(), height);
    return {QStyledItemDelegate::sizeHint(option, index).width() + 4, height};
}

TMyHtComboBase::TMyHtComboBase(QWidget* parent) : QComboBox(parent) {
    HighLightColor = FromQColor(palette().color(QPalette::Highlight));
    setEditable(false);
    // The delegate is parented to the control, so it is deleted with the control; its item source
    // is the control itself.
    setItemDelegate(new THtItemDelegate(*this, this));
}

void TMyHtComboBase::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // With text and icon cleared, the style draws only the frame and arrow; the item is then drawn
    // into the edit field.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const int row = currentIndex();
    if (row < 0) return;
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (OnDrawItem) {
        // In the closed box, having focus is what counts as selected.
        OnDrawItem(painter, row, field, hasFocus());
        return;
    }
    DrawItemLine(painter, field, ItemText(row), LineAttrib(row), hasFocus(), HighLightColor,
                 palette().color(QPalette::Base));
}

TmyHtListBoxBase::TmyHtListBoxBase(QWidget* parent) : QListWidget(parent) {
    HighLightColor = FromQColor(palette().color(QPalette::Highlight));
    setItemDelegate(new THtItemDelegate(*this, this));
}

QString TmyHtListBoxBase::ItemText(int index) const {
    const QListWidgetItem* it = item(index);
    // An index with no item gives an empty string.
    return it != nullptr ? it->text() : QString();
}

}  // namespace myhtcombou
