// What the wizards' window tests share: the application they run in and the
// pictures they leave in screenshots/.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QString>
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

}  // namespace wizardtest
