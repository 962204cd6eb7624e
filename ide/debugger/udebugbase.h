// The base of the dockable debug windows (RAM, ROM, Watches and the others):
// a dockable tool window that follows the debug session (Started enables
// every control in it, Stopped disables them), keeps its settings in the
// project file or a debug profile, reads the target again when it comes into
// view while the target is halted, and has a home of its own among the Debug
// window's pages.
//
// The refresh is deferred: being shown only posts DebugRefreshMessage, and
// the read happens from the event loop once the docking has settled, and
// only if the target is still halted and a driver still bound then.
#pragma once

#include <QPointer>

#include "ide/debugger/udbgform_model.h"
#include "ide/shell/dockform.h"

namespace platform {
class TIniFile;
}

namespace shell {
class TDockingLib;
class TDockSiteModel;
}  // namespace shell

namespace debugger {

// The refresh request a debug window posts to itself, as a QEvent type (in
// the range Qt leaves to programs).
constexpr int DebugRefreshMessage = 0xA00;
// The tag of the Debug window's page control; a debug window docked there is
// saved as a "custom" dock host with this tag.
constexpr int kDebugPagesTag = 500;

// All a debug window asks of the debug session.
class IDebugSession {
 public:
    virtual ~IDebugSession() = default;
    // The target is halted (states Ready and Updating): only then do the
    // windows read it.
    virtual bool IsHalted() const = 0;
    // A driver library is bound.
    virtual bool DriverLoaded() const = 0;
};

class TDebugDockForm : public shell::TDockForm, public TDebugWindow {
 public:
    // The ordinary window; the debugger makes its windows with CreateDocked.
    TDebugDockForm(QWidget* parent, const QString& name, const QString& caption);

    // Dockable through lib; its home is debugWindow's page control (the site
    // of debugWindow's own with tag kDebugPagesTag). Every shown notification
    // posts a refresh.
    void CreateDocked(IDebugSession& session, shell::TDockForm& debugWindow,
                      shell::TDockingLib& lib);

    // Posts DebugRefreshMessage while the target is halted. One request
    // waits at a time: the notifications of one manoeuvre (shown, then its
    // page made active) read the target once.
    void PostRefresh();
    bool RefreshPending() const { return refreshPosted_; }

    // In the Debug window's page control: brings the Debug window into view
    // wherever it is docked, shows this window on the active page; true.
    // Anywhere else false, so that the docking library shows it.
    bool ShowInHost() override;
    // Tag kDebugPagesTag: back into the Debug window's page control with the
    // saved visibility; true. Other tags false.
    bool RestoreCustomDock(int top, int left, int height, int width, int tag,
                           bool visible) override;
    // Every control of the window, depth first, then the window's contents.
    void EnableControls(bool enable);
    // In the Debug window's pages: the Debug window and this one visible;
    // elsewhere the docking library's judgement.
    bool IsShowing() const;
    // Whether the window sits in the Debug window's page control.
    bool InDebugPages() const;

    // The session's calls, in the order every debug window is asked.
    void RefreshData() override;
    // Enables the window and every control in it; false stops the start.
    bool Started() override;
    // Disables the window and every control in it.
    void Stopped() override;
    // The window's own sections of a project file or debug profile.
    bool LoadSettings(const platform::TIniFile& ini) override;
    bool SaveSettings(platform::TIniFile& ini) override;
    // Showing, and the active page where it sits on a page control: only
    // then does the session's refresh reach it.
    bool ShowingForRefresh() const override;
    // Outside the Debug window's pages it hosts windows of its own.
    bool OwnDockSite() const override { return dockSite; }
    // An error report enables the window itself; its controls keep their state.
    void EnableWindow() override { setEnabled(true); }

 protected:
    // The window procedure: a refresh request reads the target only while a
    // driver is bound and the target halted; anything else passes on.
    bool event(QEvent* event) override;

 private:
    shell::TDockSiteModel* DebugPages() const;

    IDebugSession* session_ = nullptr;
    QPointer<shell::TDockForm> debugWindow_;
    bool refreshPosted_ = false;
};

}  // namespace debugger
