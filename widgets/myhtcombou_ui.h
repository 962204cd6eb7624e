// The device-name combo and its list-box twins: owner-drawn controls that
// draw each item character by character with the attributes of
// myhtcombou.h. The PIC flavours colour device names by family.
#pragma once

#include <QComboBox>
#include <QEvent>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <functional>

#include "common/myhtcombou.h"

namespace myhtcombou {

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
// The PIC scheme from a control's font, with the system highlight colour.
TpicDefaults PicDefaultsOf(const QWidget& control);

// Draws one item: the rectangle filled (with highLight when selected), then
// each character from the left + 2 with its own font, size, style and its
// normal or selected colours.
void DrawItemLine(QPainter& painter, const QRect& rect, const QString& text,
                  const TlineAttrib& line, bool selected, TColor highLight,
                  const QColor& background);

// What the item delegate asks of the control it draws for.
class THtItemSource {
 public:
    virtual ~THtItemSource() = default;
    // The attributes of item index: as long as its text, filled by
    // GetAttrib and then the OnGetAttrib event.
    TlineAttrib LineAttrib(int index);
    virtual QString ItemText(int index) const = 0;
    // Fills the attributes of item index.
    virtual void GetAttrib(TlineAttrib& line, int index) = 0;

    TColor HighLightColor = 0;
    TonGetAttrib OnGetAttrib;
    // When set, draws the item in place of the control's own drawing.
    std::function<void(QPainter& painter, int index, const QRect& rect, bool selected)> OnDrawItem;
    // Adjusts the height of an item after the control's item height.
    std::function<void(int index, int& height)> OnMeasureItem;
    int ItemHeight = 16;
};

class THtItemDelegate final : public QStyledItemDelegate {
 public:
    THtItemDelegate(THtItemSource& source, QObject* parent)
        : QStyledItemDelegate(parent), source_(source) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
    THtItemSource& source_;
};

// The owner-drawn combo box: auto-complete by typing, items of variable
// height, the selected item on HighLightColor; the closed box draws its
// current item the same way.
class TMyHtComboBase : public QComboBox, public THtItemSource {
 public:
    explicit TMyHtComboBase(QWidget* parent = nullptr);
    QString ItemText(int index) const override { return itemText(index); }

 protected:
    void paintEvent(QPaintEvent* event) override;
};

class TMycolorComboBox : public TMyHtComboBase {
 public:
    using TMyHtComboBase::TMyHtComboBase;
};

// The list-box twins: the same drawing as an owner-drawn list box.
class TmyHtListBoxBase : public QListWidget, public THtItemSource {
 public:
    explicit TmyHtListBoxBase(QWidget* parent = nullptr);
    QString ItemText(int index) const override;
};

class TmyHtListBox : public TmyHtListBoxBase {
 public:
    using TmyHtListBoxBase::TmyHtListBoxBase;
};

// The PIC flavour of a control: device names coloured by family, the
// scheme set up from the control's font again whenever that changes.
template <typename Control>
class TPicNameControl : public Control {
 public:
    explicit TPicNameControl(QWidget* parent = nullptr) : Control(parent) {
        this->HighLightColor = kPicHighLightColor;
        Loaded();
    }
    void Loaded() { scheme_ = PicDefaultsOf(*this); }
    void GetAttrib(TlineAttrib& line, int index) override {
        GetPicNameAttributes(this->ItemText(index).toStdString(), line, scheme_,
                             this->font().family().toStdString(), this->HighLightColor);
    }
    const TpicDefaults& Scheme() const { return scheme_; }

 protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange) Loaded();
        Control::changeEvent(event);
    }

 private:
    TpicDefaults scheme_;
};

class TMyHtComboPic final : public TPicNameControl<TMycolorComboBox> {
 public:
    using TPicNameControl::TPicNameControl;
};

class TmyListBoxPic final : public TPicNameControl<TmyHtListBox> {
 public:
    using TPicNameControl::TPicNameControl;
};

}  // namespace myhtcombou
