// The mouse-over hint window of the debugger, made once at start-up: a
// frameless tool tip that never takes the focus, one read-only memo, and a
// 7 s close timer; it goes when the focus leaves the window it was shown
// over. Where it goes is PlaceHint's business.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <QWindow>

class QPlainTextEdit;

namespace debugger {

class TFormEditHint final : public QFrame {
 public:
    explicit TFormEditHint(QWidget* parent = nullptr);
    ~TFormEditHint() override;

    // The one instance of the run; nullptr before it is made.
    static TFormEditHint* Instance();

    // Whether the hint closes by itself after 7 s.
    bool Timeout = true;
    void ShowAt(const QString& text, int x, int y);
    // The close timer's event and every close request: the hint goes.
    void CloseTimerTimer();
    bool Showing() const { return isVisible(); }
    QString Text() const;
    QTimer& CloseTimer() { return closeTimer_; }

 protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

 private:
    QPlainTextEdit* memo_;
    QTimer closeTimer_;
    // The window that had the focus when the hint was shown.
    QPointer<QWindow> shownOver_;
};

}  // namespace debugger
