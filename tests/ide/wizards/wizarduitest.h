// What the wizards' window tests share: the application they run in and the
// pictures they leave in screenshots/.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QRadioButton>
#include <QString>
#include <QTabBar>
#include <QTest>
#include <QWidget>

namespace wizardtest {

inline int appArgc = 1;
inline char appName[] = "wizards_ui_test";
inline char* appArgv[] = {appName, nullptr};

// The application of one test.
class TWizardApp {
 public:
    TWizardApp() : app_(appArgc, appArgv) {}

 private:
    QApplication app_;
};

inline void Picture(QWidget& w, const char* name) {
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(w.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/" + name)) << name;
}

template <typename T>
T* Child(QWidget& w, const char* name) {
    T* child = w.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// A check or radio box takes clicks on its box and caption only.
inline void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Item of the radio group named group.
inline QRadioButton* Radio(QWidget& w, const char* group, int item) {
    const auto buttons = Child<QGroupBox>(w, group)->findChildren<QRadioButton*>();
    EXPECT_LT(item, buttons.size()) << group;
    return buttons.value(item);
}

// Selects the tab captioned caption as a click does (the bar may scroll);
// the boxes the page shows now are laid out before they are clicked.
inline void ClickTab(QTabBar* tabs, const char* caption) {
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            return;
        }
    ADD_FAILURE() << "no tab " << caption;
}

// The width of a 1024 x 768 screen.
constexpr int kSmallScreenWidth = 1024;

}  // namespace wizardtest
