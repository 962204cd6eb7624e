// TDockingLib on a QMainWindow: the three panels are the window's left,
// bottom and right dock areas; in a panel a tab host is a group of tabbed
// docks and a side drop a split; floating tab and conjoin hosts are our own
// tool windows. Every decision is the layout model's (dockinglib_model.h):
// this class shows its state, reads back what the user moved or resized,
// and runs drags from our caption bars, drawing the drop outline.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <map>
#include <string_view>
#include <vector>

#include "ide/shell/dockinglib_model.h"

class QMainWindow;
class QRubberBand;
class QTabBar;
class QTabWidget;
class QDockWidget;

namespace platform {
class TIniFile;
}

namespace shell {

class TDockForm;
class TDockHostWindow;
class TTabDockHost;
class TConjoinDockHost;

class TDockingLib : public QObject, public TDockingObserver {
 public:
    explicit TDockingLib(QMainWindow& mainForm);
    ~TDockingLib() override;

    TDockingLibModel& Model() { return model_; }
    QMainWindow& MainForm() { return main_; }
    TDockPanelModel& LeftPanel() { return model_.LeftPanel(); }
    TDockPanelModel& BottomPanel() { return model_.BottomPanel(); }
    TDockPanelModel& RightPanel() { return model_.RightPanel(); }

    void Register(TDockForm& form);
    void FormDestroyed(TDockForm& form);

    void ShowPanel(TDockPanelModel& panel, bool show, TDockForm* form = nullptr);
    void ShowDockForm(TDockForm& form);
    bool IsDockFormVisible(TDockForm& form);
    void CloseForm(TDockForm& form);
    void SaveDockForm(platform::TIniFile& ini, TDockForm& form, std::string_view section);
    bool LoadDockForm(const platform::TIniFile& ini, TDockForm& form, std::string_view section);
    void SavePanels(platform::TIniFile& ini, std::string_view section);
    void LoadPanels(const platform::TIniFile& ini, std::string_view section);

    // A window's own site (the Debug window's pages) shown by its tab widget.
    void SetCustomSiteWidget(TDockSiteModel& site, QTabWidget* pages);

    // A drag in screen coordinates; the title bars call these.
    void BeginDrag(TDockClientModel& client, QPoint global);
    void DragMove(QPoint global);
    void DragDrop(QPoint global);
    bool Dragging() const { return dragged_ != nullptr; }
    QRubberBand* Outline() const { return outline_; }

    TTabDockHost* TabHostWindow(const TTabDockHostModel& host) const;
    TConjoinDockHost* ConjoinHostWindow(const TConjoinDockHostModel& host) const;
    TDockForm* QtForm(const TDockClientModel* client) const;
    // Panel rectangles in the main window's coordinates.
    QRect PanelRect(const TDockPanelModel& panel) const;

    // Reads places and sizes from the screen into the model.
    void CaptureGeometry();
    // Shows the model's state.
    void Sync();
    // The main window has closed: the floating windows go with it (their
    // places are saved) and none shows again, so the program can end.
    void HideFloatingWindows();

    bool eventFilter(QObject* watched, QEvent* event) override;

    void LayoutChanged() override;
    void MessagePosted() override;
    void HostFreed(const void* host) override;

 private:
    enum class PlaceKind { None, Floating, Panel, Page, Split };
    struct TPlace {
        PlaceKind kind = PlaceKind::None;
        const void* container = nullptr;
        bool operator==(const TPlace&) const = default;
    };
    struct TDropTarget {
        enum Kind { None, Form, Pages, Conjoin, Panel } kind = None;
        TDockFormModel* form = nullptr;
        TDockSiteModel* pages = nullptr;
        TConjoinDockHostModel* conjoin = nullptr;
        TDockPanelModel* panel = nullptr;
        TDockClientModel* near = nullptr;
        TDockSide side = TDockSide::None;
        QPoint local;
        QRect outline;  // screen
    };

    TPlace PlaceOf(const TDockForm& form) const;
    void Detach(TDockForm& form);
    void RebuildPanel(TDockPanelModel& panel);
    void SyncHosts();
    void SyncPages(QTabWidget* pages, const TDockSiteModel& site);
    void RebuildConjoin(TConjoinDockHostModel& host, TConjoinDockHost& window);
    void ApplyPanelSize(TDockPanelModel& panel, bool force);
    void WireTitleBar(TDockHostWindow& window, TDockClientModel* client, const void* host);
    void ApplyGeometry(QWidget& widget, const void* key, const TDockRect& rect);
    // Shows or hides a host or floating window; see the definition for why
    // showing may wait.
    void ShowWindow(QWidget& widget, bool visible);
    TDropTarget FindTarget(QPoint global);
    QRect DockRegion() const;
    std::vector<QDockWidget*> AreaDocks(const TDockPanelModel& panel) const;
    std::string PanelSignature(const TDockPanelModel& panel) const;
    std::string ConjoinSignature(const TConjoinDockHostModel& host) const;

    QMainWindow& main_;
    TDockingLibModel model_;
    std::vector<TDockForm*> forms_;
    std::map<const TDockForm*, TPlace> places_;
    std::map<const void*, QPointer<TDockHostWindow>> hosts_;
    std::map<const TDockSiteModel*, QPointer<QTabWidget>> customPages_;
    std::map<const void*, TDockRect> applied_;
    std::map<const TDockPanelModel*, std::string> panelShapes_;
    std::map<const TDockPanelModel*, std::vector<QDockWidget*>> panelDocks_;
    std::map<const TDockPanelModel*, int> panelApplied_;
    std::map<const TDockPanelModel*, std::string> panelShares_;
    std::map<const void*, std::string> conjoinShapes_;
    bool syncing_ = false;
    bool mainClosed_ = false;
    bool resync_ = false;
    bool deliverQueued_ = false;

    TDockClientModel* dragged_ = nullptr;
    // A page pulled out of a floating tab host by its tab.
    QPointer<QTabBar> tabPressed_;
    QPoint tabPressAt_;
    TDockClientModel* tabPage_ = nullptr;
    QPoint grabOffset_;
    QRubberBand* outline_ = nullptr;
};

}  // namespace shell
