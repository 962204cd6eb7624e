// Support of icd's window tests offscreen: one application for the test
// program, pictures into screenshots/, and actions on a window once it is
// shown, each with its own deadline.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include "tests/support/hangbound.h"

namespace icdtest {

// An application for one test (the window tests of this program each make
// their own, one at a time).
class TApp {
 public:
    // The display name the program sets, which the window system puts
    // after every title.
    TApp() : app_(argc_, argv_) { QGuiApplication::setApplicationDisplayName(kDisplayName); }
    static constexpr const char* kDisplayName = "ICD Interface Program";

 private:
    int argc_ = 1;
    char name_[12] = "icd_ui_test";
    char* argv_[2] = {name_, nullptr};
    QApplication app_;
};

inline void Picture(QWidget& w, const std::string& name) {
    std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
    const std::string file = std::string(QEL_SCREENSHOT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(w.grab().save(QString::fromStdString(file))) << file;
}

// Runs action once w is visible (polled every 5 ms). Never shown (a hang)
// the test fails, and a dialog w is rejected so no modal loop stays open.
inline void WhenShown(QWidget* w, std::function<void()> action, const char* what = "window") {
    auto* timer = new QTimer(w);
    const auto deadline = std::chrono::steady_clock::now() + qeltest::kHang;
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action();
        } else if (std::chrono::steady_clock::now() > deadline) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << what << " was never shown: a hang";
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        }
    });
    timer->start(5);
}

// A modal loop of w that nothing ends (a hang) is ended, and the test fails.
inline void Deadline(QDialog* w, const char* what = "window") {
    QTimer::singleShot(qeltest::kHangMs, w, [=] {
        if (w->isVisible()) {
            ADD_FAILURE() << what << " still open: a hang";
            w->done(QDialog::Rejected);
        }
    });
}

// Answers the next file dialog with file (polled every 5 ms), or cancels it
// when file is empty; inspect sees the dialog first. The name goes into the
// dialog's name field itself: selectFile leaves a field that has the focus
// alone, and which window has it depends on what the tests before left
// active. A dialog that does not take the answer is asked again; with no
// dialog, or one that stays open, until a hang, the test fails and the
// dialog is cancelled, so no modal loop is left waiting.
inline void AnswerFileDialog(const std::string& file,
                             std::function<void(QFileDialog&)> inspect = {}) {
    // Owned by the application: nothing else outlives the dialog's loop.
    auto* timer = new QTimer(QCoreApplication::instance());
    const auto deadline = std::chrono::steady_clock::now() + qeltest::kHang;
    auto inspected = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        const bool late = std::chrono::steady_clock::now() > deadline;
        if (dialog == nullptr && !late) return;
        if (dialog == nullptr || late) {
            timer->stop();
            timer->deleteLater();
            if (dialog == nullptr) {
                ADD_FAILURE() << "no file dialog: a hang";
            } else {
                ADD_FAILURE() << "the file dialog did not take " << file << ": a hang";
                dialog->reject();
            }
            return;
        }
        if (inspect && !*inspected) inspect(*dialog);
        *inspected = true;
        if (file.empty()) {
            dialog->reject();
        } else {
            const QString name = QString::fromStdString(file);
            dialog->selectFile(name);
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) edit->setText(name);
            // As its Open or Save button does (its own accept checks the name).
            static_cast<QDialog*>(dialog)->accept();
        }
        if (dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
    });
    timer->start(5);
}

}  // namespace icdtest
