// The base of every dockable tool window: a QDockWidget whose caption bar is
// our own grabber (TMyDockTree) and whose place the docking library decides.
// Qt's own moving and floating are off: a drag starts only from our bar and
// its drop goes to the layout model.
#pragma once

#include <QDockWidget>

#include "ide/shell/dockinglib_model.h"

namespace shell {

class TDockingLib;
class TMyDockTree;

class TDockForm : public QDockWidget, public TDockFormModel {
 public:
    // The ordinary window: not dockable by the framework until CreateDocked.
    TDockForm(QWidget* parent, const QString& name, const QString& caption);
    ~TDockForm() override;

    // Makes the window dockable through lib: its own dock site, the close,
    // dock-over and show handlers installed, StandardDocking off, no OnDockShow.
    void CreateDocked(TDockingLib& lib);
    TDockingLib* Docking() const { return docking_; }

    TMyDockTree* TitleBar() const { return title_; }
    // Shows our bar (vertical in the bottom panel) or none (on a page).
    void ShowTitleBar(bool show, bool vertical);

 protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

 private:
    TDockingLib* docking_ = nullptr;
    TMyDockTree* title_;
    QWidget* noTitle_;
};

}  // namespace shell
