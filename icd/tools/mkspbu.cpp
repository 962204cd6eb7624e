// Draws icd's background picture, spbu.bmp: an ICD pod with its USB lead
// and the ribbon cable to a target board with a 40-pin part on it, on a
// dark blue ground. Shapes only, so no fonts are needed to build it.
//
// usage: mkspbu OUTPUT.bmp
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

constexpr int kWidth = 440;
constexpr int kHeight = 300;

void DrawPod(QPainter& p) {
    // The pod, lit from above, with its two lamps and the USB lead.
    QLinearGradient body(0, 40, 0, 150);
    body.setColorAt(0, QColor(0xF2, 0xF2, 0xEE));
    body.setColorAt(1, QColor(0xB8, 0xBC, 0xC4));
    p.setPen(QPen(QColor(0x30, 0x34, 0x40), 2));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(28, 46, 128, 96), 14, 14);
    p.setBrush(QColor(0x2C, 0x3E, 0x78));
    p.drawRoundedRect(QRectF(44, 62, 96, 26), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0xE0, 0x5A));
    p.drawEllipse(QPointF(56, 116), 6, 6);
    p.setBrush(QColor(0xF0, 0xB0, 0x20));
    p.drawEllipse(QPointF(76, 116), 6, 6);
    QPainterPath lead;
    lead.moveTo(28, 94);
    lead.cubicTo(0, 110, 24, 190, 6, 260);
    p.setPen(QPen(QColor(0x20, 0x20, 0x24), 7, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(lead);
}

void DrawCable(QPainter& p) {
    // Six wires of the programming lead, side by side.
    const QColor wires[] = {QColor(0xC0, 0x20, 0x20), QColor(0x20, 0x20, 0x20),
                            QColor(0xE0, 0xE0, 0xE0), QColor(0x30, 0x80, 0xD0),
                            QColor(0xE0, 0xC0, 0x20), QColor(0x30, 0xA0, 0x40)};
    for (int i = 0; i < 6; ++i) {
        QPainterPath wire;
        const double y = 126 + i * 3;
        wire.moveTo(156, y);
        wire.cubicTo(230, y, 200, 226 + i * 3, 262, 226 + i * 3);
        p.setPen(QPen(wires[i], 3));
        p.drawPath(wire);
    }
}

void DrawBoard(QPainter& p) {
    // The target board and its 40-pin part, pins on both long sides.
    p.setPen(QPen(QColor(0x10, 0x40, 0x20), 2));
    p.setBrush(QColor(0x1E, 0x7A, 0x3C));
    p.drawRoundedRect(QRectF(256, 190, 168, 96), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC8, 0xC8, 0xC8));
    for (int i = 0; i < 20; ++i) {
        const double x = 282 + i * 6.4;
        p.drawRect(QRectF(x, 214, 3, 7));
        p.drawRect(QRectF(x, 253, 3, 7));
    }
    p.setBrush(QColor(0x24, 0x24, 0x28));
    p.drawRoundedRect(QRectF(278, 220, 132, 34), 3, 3);
    p.setBrush(QColor(0x50, 0x50, 0x58));
    p.drawEllipse(QPointF(288, 237), 4, 4);
    p.setBrush(QColor(0xD8, 0xA0, 0x30));
    for (int i = 0; i < 6; ++i) p.drawEllipse(QPointF(266, 226 + i * 3 + 1.5), 2.2, 2.2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkspbu OUTPUT.bmp\n");
        return 2;
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, kWidth, kHeight);
    ground.setColorAt(0, QColor(0x10, 0x2A, 0x5C));
    ground.setColorAt(1, QColor(0x04, 0x0C, 0x24));
    p.fillRect(image.rect(), ground);
    // Faint circuit traces behind everything.
    p.setPen(QPen(QColor(0x30, 0x50, 0x90, 90), 2));
    for (int i = 0; i < 7; ++i) {
        const int y = 20 + i * 40;
        p.drawLine(170, y, 300 + (i % 3) * 30, y);
        p.drawLine(300 + (i % 3) * 30, y, 330 + (i % 3) * 30, y + 20);
        p.drawEllipse(QPointF(330 + (i % 3) * 30, y + 20), 3, 3);
    }
    DrawCable(p);
    DrawPod(p);
    DrawBoard(p);
    p.end();
    if (!image.save(QString::fromLocal8Bit(argv[1]), "BMP")) {
        std::fprintf(stderr, "mkspbu: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
