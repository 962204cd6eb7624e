// The preview window and Go to Page Number, offscreen.
#include "ide/shell/prevform.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "tests/ide/shell/printtest.h"

using namespace shell;
using namespace printtest;

class Preview : public PrintTest {
 protected:
    Preview() {
        component.previewCaption = "Print Preview";
        component.BeginDoc();
        for (int i = 1; i <= 3; ++i) {
            if (i > 1) component.NewPage();
            component.Canvas().TextOut(100, 100, "sheet " + std::to_string(i));
            component.Canvas().Painter().fillRect(QRect(0, 0, 40, 40), Qt::black);
        }
        component.EndDoc();
    }
    QToolButton* Button(TPreviewForm& f, const char* name) {
        auto* b = f.findChild<QToolButton*>(name);
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    void Choose(TPreviewForm& f, const char* caption) {
        const int i = f.ZoomList()->findText(caption);
        ASSERT_GE(i, 0) << caption;
        f.ZoomList()->setCurrentIndex(i);
        emit f.ZoomList()->activated(i);
    }
    TPreviewPrinter component;
};

TEST_F(Preview, OpensOnTheFirstPageFitToPageWithNavigationByPage) {
    TPreviewForm form(component);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), "Print Preview");
    EXPECT_EQ(form.ZoomList()->currentText(), "Fit To Page");
    EXPECT_TRUE(Button(form, "btnFitToPage")->isChecked());
    EXPECT_EQ(form.PageLabel()->text(), "Page 1 of 3");
    EXPECT_FALSE(Button(form, "btnPrev")->isEnabled());
    EXPECT_FALSE(Button(form, "btnFirstPage")->isEnabled());
    EXPECT_TRUE(Button(form, "btnNext")->isEnabled());
    EXPECT_TRUE(Button(form, "btnGoPage")->isEnabled());
    EXPECT_EQ(form.FirstPanel()->height(), form.ScrollArea()->viewport()->height() - 20);
    SavePicture(form, "preview.png");

    QTest::mouseClick(Button(form, "btnLastPage"), Qt::LeftButton);
    EXPECT_EQ(form.PageLabel()->text(), "Page 3 of 3");
    EXPECT_FALSE(Button(form, "btnNext")->isEnabled());
    EXPECT_FALSE(Button(form, "btnLastPage")->isEnabled());
    QTest::mouseClick(Button(form, "btnPrev"), Qt::LeftButton);
    EXPECT_EQ(form.PageIndex(), 1);

    QTimer::singleShot(0, [] {
        auto* go = dynamic_cast<TGoPageForm*>(QApplication::activeModalWidget());
        ASSERT_NE(go, nullptr) << "Go to Page Number is not shown";
        EXPECT_EQ(go->windowTitle(), "Go to Page Number");
        EXPECT_EQ(go->Number()->value(), 2);
        EXPECT_EQ(go->Number()->maximum(), 3);
        go->Number()->setValue(1);
        go->accept();
    });
    QTest::mouseClick(Button(form, "btnGoPage"), Qt::LeftButton);
    EXPECT_EQ(form.PageIndex(), 0);
}

TEST_F(Preview, PercentZoomsShowRealSizesAndLeaveTwoPageMode) {
    TPreviewForm form(component);
    form.show();
    QApplication::processEvents();
    QTest::mouseClick(Button(form, "btnTwoPages"), Qt::LeftButton);
    EXPECT_TRUE(form.Zoom().TwoPages());
    EXPECT_TRUE(form.SecondPanel()->isVisible());
    EXPECT_EQ(form.SecondPanel()->x(), form.FirstPanel()->x() + form.FirstPanel()->width() + 20);
    EXPECT_LE(form.SecondPanel()->geometry().right(), form.ScrollArea()->viewport()->width())
        << "both pages fit, the second not cut";
    SavePicture(form, "preview-two-pages.png");

    Choose(form, "100%");
    EXPECT_FALSE(form.Zoom().TwoPages()) << "100% returns to one page";
    EXPECT_FALSE(form.SecondPanel()->isVisible());
    const int dpi = form.logicalDpiY();
    EXPECT_EQ(form.FirstPanel()->width(), std::lround(dpi * 8.5));
    EXPECT_EQ(form.ZoomLabel()->text(), "100%");

    Choose(form, "400%");
    EXPECT_EQ(form.FirstPanel()->width(), std::lround(dpi * 8.5 * 4));
    EXPECT_EQ(form.FirstPanel()->height(), dpi * 11 * 4);
    EXPECT_FALSE(Button(form, "btnFitToPage")->isChecked());

    QTest::mouseClick(Button(form, "btnFitToWidth"), Qt::LeftButton);
    EXPECT_EQ(form.ZoomList()->currentText(), "Fit To Width");
    EXPECT_EQ(form.FirstPanel()->width(), form.ScrollArea()->viewport()->width() - 20);
}

TEST_F(Preview, ZoomToolClicksScaleByOneAndAHalfAndGridDrawsInchLines) {
    TPreviewForm form(component);
    form.show();
    QApplication::processEvents();
    Choose(form, "100%");
    const int width = form.FirstPanel()->width();
    QTest::mouseClick(form.FirstPanel(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(form.ZoomList()->currentText(), "Custom");
    EXPECT_NEAR(form.FirstPanel()->width(), width * 1.5, 1);
    QTest::mouseClick(form.FirstPanel(), Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_NEAR(form.FirstPanel()->width(), width, 1);

    QTest::mouseClick(Button(form, "btnGrid"), Qt::LeftButton);
    EXPECT_TRUE(form.GridShown());
    const QImage picture = form.FirstPanel()->grab().toImage();
    const int inch = form.logicalDpiX();
    EXPECT_EQ(picture.pixelColor(inch, 300), QColor(0xC0, 0xC0, 0xC0)) << "no grid line at an inch";
    EXPECT_EQ(picture.pixelColor(inch + 5, 300), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::black)) << "the page's picture is drawn";
    int ink = 0;
    for (int x = 100; x < 160; ++x)
        for (int y = 100; y < 116; ++y) ink += picture.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_GT(ink, 10) << "the page's text is drawn";
}

TEST_F(Preview, TheHandToolPansTheOtherWay) {
    TPreviewForm form(component);
    form.show();
    QApplication::processEvents();
    Choose(form, "400%");
    QTest::mouseClick(Button(form, "btnHandTool"), Qt::LeftButton);
    EXPECT_TRUE(form.HandTool());
    QScrollBar* v = form.ScrollArea()->verticalScrollBar();
    v->setValue(500);
    QWidget* panel = form.FirstPanel();
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(100, 300));
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 200), panel->mapToGlobal(QPointF(100, 200)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(100, 200));
    EXPECT_EQ(v->value(), 600) << "dragging up by 100 scrolls down by 100";
}
