#include "ide/shell/dockform.h"

#include <QCloseEvent>

#include "ide/shell/dockinglib.h"
#include "ide/shell/mydocktree.h"

namespace shell {

TDockForm::TDockForm(QWidget* parent, const QString& name, const QString& caption)
    : QDockWidget(caption, parent),
      TDockFormModel(name.toStdString(), caption.toStdString()),
      title_(new TMyDockTree(this)),
      noTitle_(new QWidget(this)) {
    setObjectName(name);
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    title_->SetCaption(caption);
    noTitle_->setFixedSize(0, 0);
    setTitleBarWidget(title_);
}

TDockForm::~TDockForm() {
    if (docking_ != nullptr) docking_->FormDestroyed(*this);
}

void TDockForm::CreateDocked(TDockingLib& lib) {
    docking_ = &lib;
    lib.Register(*this);
}

void TDockForm::ShowTitleBar(bool show, bool vertical) {
    QWidget* want = show ? static_cast<QWidget*>(title_) : noTitle_;
    setFeatures(vertical && show ? QDockWidget::DockWidgetVerticalTitleBar
                                 : QDockWidget::NoDockWidgetFeatures);
    title_->SetVertical(vertical && show);
    if (titleBarWidget() != want) {
        setTitleBarWidget(want);
        (show ? noTitle_ : static_cast<QWidget*>(title_))->hide();
        want->show();
    }
}

void TDockForm::closeEvent(QCloseEvent* event) {
    // Closing a tool window only hides it, through the framework's rules.
    event->ignore();
    if (docking_ != nullptr) docking_->CloseForm(*this);
}

void TDockForm::changeEvent(QEvent* event) {
    QDockWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange) {
        title_->SetCaption(windowTitle());
        SetCaption(windowTitle().toStdString());
    }
}

}  // namespace shell
