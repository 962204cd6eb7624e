// What the main window's tests share: the application's arguments, a pause
// that lets queued events run, and a window's picture in screenshots/.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>

namespace shelluitest {

inline int argc = 1;
inline char appName[] = "shell_ide_ui_test";
inline char* argv[] = {appName, nullptr};

inline void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

inline void SavePicture(QWidget& w, const char* name) {
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(w.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/" + name)) << name;
}

}  // namespace shelluitest
