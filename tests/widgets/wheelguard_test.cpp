// The wheel over a drop-down or spin box in a scrolling sheet, offscreen:
// the sheet scrolls and the control keeps its value and does not take the
// focus, in a scrolled frame and in the rows of a tree; the keyboard still
// changes the value. The picture of each sheet goes to screenshots/.
#include "widgets/wheelguard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "tests/support/hangbound.h"
#include "tests/support/wheel.h"

namespace {

int argc = 1;
char appName[] = "widgets_wheel_test";
char* argv[] = {appName, nullptr};

QComboBox* MakeCombo() {
    auto* combo = new QComboBox;
    combo->addItems({"Normal", "62x Style", "Other"});
    return combo;
}

QSpinBox* MakeSpin() {
    auto* spin = new QSpinBox;
    spin->setRange(0, 255);
    spin->setValue(8);
    return spin;
}

int ValueOf(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentIndex();
    return qobject_cast<QSpinBox*>(w)->value();
}

// A sheet of 60 rows whose row 5 holds control; returns the sheet.
using TSheetMaker = std::function<QAbstractScrollArea*(QWidget& window, QWidget* control)>;

QAbstractScrollArea* ScrolledFrame(QWidget& window, QWidget* control) {
    auto* scroll = new QScrollArea(&window);
    auto* frame = new QWidget;
    auto* rows = new QVBoxLayout(frame);
    for (int i = 0; i < 60; ++i) {
        if (i == 5) {
            rows->addWidget(control);
            continue;
        }
        auto* other = MakeCombo();
        widgets::LeaveWheelToSheet(*other);
        rows->addWidget(other);
    }
    scroll->setWidget(frame);
    scroll->setWidgetResizable(true);
    return scroll;
}

QAbstractScrollArea* TreeRows(QWidget& window, QWidget* control) {
    auto* tree = new QTreeWidget(&window);
    tree->setColumnCount(2);
    for (int i = 0; i < 60; ++i) {
        auto* row = new QTreeWidgetItem(tree, {QStringLiteral("Row %1").arg(i)});
        if (i == 5) tree->setItemWidget(row, 1, control);
    }
    return tree;
}

TEST(WheelOverASheet, ScrollsTheSheetAndLeavesTheValue) {
    QApplication app(argc, argv);
    struct Case {
        const char* what;
        TSheetMaker sheet;
        std::function<QWidget*()> control;
    } cases[] = {
        {"a drop-down in a scrolled frame", ScrolledFrame, MakeCombo},
        {"a spin box in a scrolled frame", ScrolledFrame, MakeSpin},
        {"a drop-down in a tree's row", TreeRows, MakeCombo},
        {"a spin box in a tree's row", TreeRows, MakeSpin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(300, 200);
        auto* layout = new QVBoxLayout(&window);
        QWidget* control = c.control();
        widgets::LeaveWheelToSheet(*control);
        QAbstractScrollArea* sheet = c.sheet(window, control);
        layout->addWidget(sheet);
        auto* elsewhere = new QSpinBox(&window);
        layout->addWidget(elsewhere);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qeltest::kHangMs));
        elsewhere->setFocus();
        const int value = ValueOf(control);
        ASSERT_GT(sheet->verticalScrollBar()->maximum(), 0) << "the sheet must scroll";
        qeltest::TurnWheel(*control, -120);
        EXPECT_EQ(ValueOf(control), value) << "the wheel changed the value";
        EXPECT_GT(sheet->verticalScrollBar()->value(), 0) << "the sheet did not scroll";
        EXPECT_FALSE(control->hasFocus());
        EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus);
        // The keyboard still works it.
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Down);
        EXPECT_NE(ValueOf(control), value) << "the keyboard no longer changes it";
        QDir().mkpath(QEL_SCREENSHOT_DIR);
        window.grab().save(QString(QEL_SCREENSHOT_DIR) + "/wheel_over_sheet.png");
    }
}

// Outside any sheet the control keeps its value too; the wheel is left to
// its parents.
TEST(WheelOverASheet, AGuardedControlOutsideASheetKeepsItsValue) {
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QComboBox* combo = MakeCombo();
    layout->addWidget(combo);
    widgets::LeaveWheelToSheet(*combo);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qeltest::kHangMs));
    qeltest::TurnWheel(*combo, -120);
    EXPECT_EQ(combo->currentIndex(), 0);
}

}  // namespace
