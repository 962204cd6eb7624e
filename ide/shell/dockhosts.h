// The floating hosts that a drop builds: TTabDockHost, a stay-on-top tool
// window with a page per docked window (PageControl1), and TConjoinDockHost,
// one with the windows side by side. Both wear our caption bar; their
// contents and places come from the layout model through TDockingLib.
#pragma once

#include <QTabWidget>
#include <QWidget>
#include <functional>

class QSplitter;
class QVBoxLayout;

namespace shell {

class TMyDockTree;

class TDockHostWindow : public QWidget {
 public:
    explicit TDockHostWindow(QWidget* parent);
    TMyDockTree* TitleBar() const { return title_; }
    // Called for the window's close box and for a close of the window itself.
    std::function<void()> onClose;
    // A floating host is a tool window of its own; one inside another host
    // is an ordinary child.
    void SetFloatingWindow(bool floating, QWidget* parent);

 protected:
    void closeEvent(QCloseEvent* event) override;
    // A frameless tool window draws its own thin border.
    void paintEvent(QPaintEvent* event) override;
    QVBoxLayout* Layout() const { return layout_; }

 private:
    QVBoxLayout* layout_;
    TMyDockTree* title_;
};

class TTabDockHost : public TDockHostWindow {
 public:
    explicit TTabDockHost(QWidget* parent);
    QTabWidget* PageControl1() const { return pages_; }

 private:
    QTabWidget* pages_;
};

class TConjoinDockHost : public TDockHostWindow {
 public:
    explicit TConjoinDockHost(QWidget* parent);
    // The area the nested splitters of the arrangement fill.
    QWidget* Area() const { return area_; }

 private:
    QWidget* area_;
};

}  // namespace shell
