#include "ide/shell/dockhosts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QSizeGrip>
#include <QVBoxLayout>

#include "ide/shell/mydocktree.h"

namespace shell {

namespace {
// Owned by the main window, a tool window stays above it as a floating dock
// widget does, and only above it: never above the program's own boxes
// (which a window kept on top of all would cover) or other programs.
constexpr Qt::WindowFlags kToolWindow = Qt::Tool | Qt::FramelessWindowHint;
}  // namespace

TDockHostWindow::TDockHostWindow(QWidget* parent)
    : QWidget(parent, kToolWindow), layout_(new QVBoxLayout(this)), title_(new TMyDockTree(this)) {
    layout_->setContentsMargins(2, 2, 2, 2);
    layout_->setSpacing(1);
    layout_->addWidget(title_);
}

void TDockHostWindow::SetFloatingWindow(bool floating, QWidget* parent) {
    const bool wasVisible = isVisible();
    if (floating && (!isWindow() || parentWidget() != parent))
        setParent(parent, kToolWindow);
    else if (!floating && parentWidget() != parent)
        setParent(parent, Qt::Widget);
    if (wasVisible) show();
}

void TDockHostWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (onClose) onClose();
}

void TDockHostWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (isWindow()) {
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

TTabDockHost::TTabDockHost(QWidget* parent)
    : TDockHostWindow(parent), pages_(new QTabWidget(this)) {
    setObjectName("TabDockHost");
    setWindowTitle("TabDockHost");
    pages_->setObjectName("PageControl1");
    pages_->setDocumentMode(true);
    Layout()->addWidget(pages_, 1);
    auto* grip = new QSizeGrip(this);
    Layout()->addWidget(grip, 0, Qt::AlignRight | Qt::AlignBottom);
}

TConjoinDockHost::TConjoinDockHost(QWidget* parent)
    : TDockHostWindow(parent), area_(new QWidget(this)) {
    setObjectName("ConjoinDockHost");
    setWindowTitle("ConjoinDockHost");
    auto* box = new QHBoxLayout(area_);
    box->setContentsMargins(0, 0, 0, 0);
    Layout()->addWidget(area_, 1);
    auto* grip = new QSizeGrip(this);
    Layout()->addWidget(grip, 0, Qt::AlignRight | Qt::AlignBottom);
}

}  // namespace shell
