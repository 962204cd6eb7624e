// The caption bar (grabber) of a docked window: a strip of grabber size along
// the top of the window, or along its left edge in a site aligned to the top
// or bottom, filled with the caption colours, with the caption and a close
// button. The bar is also where a drag of the window starts.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

class QPainter;

namespace shell {

constexpr int kGrabberSize = 12;

// Fills rect in stripes 2 pixels wide from left to right (horizontal), or 2
// pixels high from the bottom upwards (vertical), each stripe coloured
// start + (end - start) * u, rounded, with u growing from the starting edge.
void FillGradient(QPainter& painter, const QRect& rect, const QColor& start, const QColor& end,
                  bool vertical);

class TMyDockTree : public QWidget {
 public:
    explicit TMyDockTree(QWidget* parent = nullptr);

    // Read once, like the system setting it stands for; no such setting here.
    static bool GradientCaptions();
    static int GrabberSize() { return kGrabberSize; }

    // Paints the grabber of a control with this caption docked in rect; the
    // grabber runs down the left edge when the site is aligned to the top or
    // bottom, else along the top.
    static void PaintDockFrame(QPainter& painter, const QString& caption, const QRect& rect,
                               bool siteTopOrBottom, const QPalette& palette);
    // Where the close button lies in a grabber painted in rect.
    static QRect CloseButtonRect(const QRect& rect, bool siteTopOrBottom);

    void SetCaption(const QString& caption);
    const QString& Caption() const { return caption_; }
    void SetVertical(bool vertical);
    bool Vertical() const { return vertical_; }

    // What the bar does: closing, and a drag in screen coordinates.
    std::function<void()> onClose;
    std::function<void(QPoint)> onDragStart, onDragMove, onDragEnd;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

 private:
    QString caption_;
    bool vertical_ = false;
    QPoint pressAt_;
    bool pressed_ = false;
    bool dragging_ = false;
};

}  // namespace shell
