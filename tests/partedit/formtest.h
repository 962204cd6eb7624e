// What the editor forms' offscreen tests share: the application, pictures
// in screenshots/, driving a modal form once it shows, and typing into
// table cells through their editors.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/hangbound.h"

namespace partedittest {

class App {
 public:
    App() : app_(argc_, argv_) {}

 private:
    int argc_ = 1;
    char name_[18] = "partedit_ui_test";
    char* argv_[2] = {name_, nullptr};
    QApplication app_;
};

inline void Picture(QWidget& w, const std::string& name) {
    std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
    const std::string file = std::string(QEL_SCREENSHOT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(w.grab().save(QString::fromStdString(file))) << file;
}

// Runs action once the dialog shows; a dialog that never shows, or stays
// open, is taken for a hang: rejected, and the test fails.
inline void WhenShown(QDialog* w, std::function<void()> action) {
    auto* timer = new QTimer(w);
    const auto deadline = std::chrono::steady_clock::now() + qeltest::kHang;
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action();
            QTimer::singleShot(qeltest::kHangMs, w, [w] {
                if (w->isVisible()) {
                    ADD_FAILURE() << "form still open: a hang";
                    w->reject();
                }
            });
        } else if (std::chrono::steady_clock::now() > deadline) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "form never shown: a hang";
        }
    });
    timer->start(5);
}

template <typename T>
T* Child(QWidget& w, const char* name) {
    auto* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

inline QString Cell(QTableView* table, int row, int column) {
    return table->model()->index(row, column).data().toString();
}

// Types text into a cell of a table through its editor and commits it.
inline void TypeIntoCell(QTableView* table, int row, int column, const QString& text) {
    QModelIndex index = table->model()->index(row, column);
    table->setCurrentIndex(index);
    table->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(index));
    ASSERT_NE(editor, nullptr) << "no editor opened";
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

}  // namespace partedittest
