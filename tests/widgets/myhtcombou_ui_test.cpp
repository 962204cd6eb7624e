// The device-name combo and its list-box twin offscreen: the attributes an
// item gets through the control and its event, an item drawn character by
// character (selected on the highlight, each character keeping its colour),
// and the item height. Pictures of both controls go to screenshots/.
#include "widgets/myhtcombou_ui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

namespace {

using namespace myhtcombou;

int argc = 1;
char appName[] = "widgets_combo_test";
char* argv[] = {appName, nullptr};

struct TPixels {
    int highlight = 0, white = 0, green = 0, black = 0;
};

TPixels Count(const QImage& image, TColor highlight) {
    TPixels n;
    const QColor cream = ToQColor(highlight);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == cream) ++n.highlight;
            if (c == Qt::white) ++n.white;
            if (c.green() > c.red() + 60 && c.green() > c.blue() + 60) ++n.green;
            if (c.red() < 60 && c.green() < 60 && c.blue() < 60) ++n.black;
        }
    }
    return n;
}

TEST(DeviceCombo, ItemsAreDrawnPerCharacterAndSelectedOnTheHighlight) {
    QApplication app(argc, argv);
    TMyHtComboPic combo;
    combo.addItems({"PIC16F877", "PIC18LF4520", "dsPIC30F2010", "SX28"});
    EXPECT_EQ(combo.HighLightColor, kPicHighLightColor);
    EXPECT_FALSE(combo.isEditable());
    const TlineAttrib pic16 = combo.LineAttrib(0);
    ASSERT_EQ(pic16.size(), 9u);
    EXPECT_EQ(pic16[0].FontColor, 0x008000u);
    EXPECT_EQ(pic16[6].FontStyle, fsBold);
    EXPECT_EQ(pic16[0].FontName, combo.font().family().toStdString());
    // The owner's event adjusts what the control filled.
    combo.OnGetAttrib = [](TlineAttrib& line, int index) {
        if (index == 3) line[0].FontStyle = fsItalic;
    };
    EXPECT_EQ(combo.LineAttrib(3)[0].FontStyle, fsItalic);
    EXPECT_EQ(combo.LineAttrib(0)[0].FontStyle, 0);

    for (const bool selected : {false, true}) {
        QImage image(160, 16, QImage::Format_RGB32);
        QPainter painter(&image);
        DrawItemLine(painter, image.rect(), "PIC16F877", pic16, selected, combo.HighLightColor,
                     Qt::white);
        painter.end();
        const TPixels n = Count(image, combo.HighLightColor);
        EXPECT_GT(n.green, 0) << selected;
        EXPECT_GT(n.black, 0) << selected;
        if (selected) {
            EXPECT_GT(n.highlight, 0);
            EXPECT_EQ(n.white, 0) << "a selected item lies on the highlight";
        } else {
            EXPECT_EQ(n.highlight, 0);
        }
    }

    // Items take the control's height, then what the measure event says.
    combo.OnMeasureItem = [](int index, int& height) {
        if (index == 1) height = 30;
    };
    const QAbstractItemModel* model = combo.model();
    EXPECT_EQ(combo.itemDelegate()->sizeHint({}, model->index(0, 0)).height(), 16);
    EXPECT_EQ(combo.itemDelegate()->sizeHint({}, model->index(1, 0)).height(), 30);

    TmyListBoxPic list;
    list.addItems({"PIC12F675", "PIC16F877A", "PIC18F452", "dsPIC30F2010", "SX28"});
    list.setCurrentRow(1);
    EXPECT_EQ(list.LineAttrib(0)[0].FontColor, 0xFF00FFu);
    EXPECT_EQ(list.LineAttrib(2)[8].FontStyle, fsBold);

    combo.setCurrentIndex(1);
    combo.resize(180, 26);
    list.resize(180, 100);
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(combo.grab().save(QString(QEL_SCREENSHOT_DIR) + "/myhtcombopic.png"));
    EXPECT_TRUE(list.grab().save(QString(QEL_SCREENSHOT_DIR) + "/myhtlistboxpic.png"));
}

}  // namespace
