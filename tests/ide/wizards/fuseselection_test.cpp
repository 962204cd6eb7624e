// The fuse frame offscreen on the fixture devices: its check boxes and
// lists, defaults, clicks and a rebuild for another device.
#include "ide/wizards/fuseselection.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include "tests/ide/wizards/fusefixture.h"
#include "tests/ide/wizards/wizarduitest.h"
#include "tests/support/hangbound.h"
#include "tests/support/wheel.h"

using fuseselection::TOtherFusesFrame;

TEST(FuseFrameWindow, ControlsShowTheChoicesAndClicksChangeThem) {
    wizardtest::TWizardApp app;
    wizardtest::TFuseFixture fx;
    TOtherFusesFrame frame;
    std::vector<uint16_t> firstWords;
    frame.BuildControls(fx.pic16Record, fx.names);
    frame.SelectDefaults(fx.pic16Record, fx.names);
    frame.Model().OnConfigChange = [&](const auto& words) { firstWords.push_back(words[0]); };
    frame.resize(340, frame.minimumHeight());
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, qeltest::kHangMs));

    auto boxes = frame.findChildren<QCheckBox*>();
    auto lists = frame.findChildren<QComboBox*>();
    ASSERT_EQ(boxes.size(), 6);
    ASSERT_EQ(lists.size(), 2);
    auto* put = qobject_cast<QCheckBox*>(frame.Control(1));
    auto* osc = qobject_cast<QComboBox*>(frame.Control(0));
    ASSERT_TRUE(put && osc);
    EXPECT_EQ(put->text(), "Power up timer");
    EXPECT_EQ(put->geometry().top(), 50);
    EXPECT_FALSE(put->isChecked());
    EXPECT_EQ(osc->currentText(), "Resistor") << "the erased-state oscillator";
    EXPECT_TRUE(qobject_cast<QCheckBox*>(frame.Control(5))->isChecked()) << "BROWNOUT";

    QTest::mouseClick(put, Qt::LeftButton, {}, QPoint(6, put->height() / 2));
    EXPECT_TRUE(put->isChecked());
    EXPECT_EQ(frame.FuseList(false), "RC, PUT, BROWNOUT, BORV21");
    osc->setFocus();
    QTest::keyClick(osc, Qt::Key_Up);
    EXPECT_EQ(frame.FuseList(false), "HS, PUT, BROWNOUT, BORV21");
    ASSERT_EQ(firstWords.size(), 2u);
    EXPECT_EQ(firstWords.back(), 0x3FF6);
    // The wheel over a list changes no fuse: in the wizard it scrolls the frame.
    qeltest::TurnWheel(*osc, 120);
    EXPECT_EQ(frame.FuseList(false), "HS, PUT, BROWNOUT, BORV21");

    wizardtest::Picture(frame, "fuses.png");

    frame.SelectFuse("NOPUT");
    EXPECT_FALSE(put->isChecked());
    frame.BuildControls(fx.pic18Record, fx.names);
    EXPECT_EQ(frame.findChildren<QCheckBox*>().size(), 4);
    EXPECT_EQ(frame.findChildren<QComboBox*>().size(), 1);
    EXPECT_TRUE(frame.Control(1)->isVisible()) << "controls of a rebuild show at once";
}
