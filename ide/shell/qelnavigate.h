// The project tree panel: a dockable window with a tool bar over three pages,
// "Projects" (the project list), "Files" (the current project's tree) and
// "Identifiers". Every rule is the model's (qelnavigate_model.h); the window
// shows its state, hands it the user's clicks and shows the balloon.
#pragma once

#include <QPointer>
#include <map>

#include "ide/shell/dockform.h"
#include "ide/shell/qelnavigate_model.h"

class QAction;
class QListWidget;
class QMenu;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace shell {

class Tfqelgetdocdesc;

class Tfqelnavigate final : public TDockForm, private TNavigateView {
 public:
    Tfqelnavigate(QWidget* owner, TDockingLib& docking, TNavigateHost& host);
    ~Tfqelnavigate() override;

    TNavigateModel& Model() { return model_; }
    QToolBar* ToolBar() const { return toolbar_; }
    QTabWidget* Pages() const { return pages_; }
    QListWidget* ProjectList() const { return list_; }
    QTreeWidget* Tree() const { return tree_; }
    QMenu* TreePopup() const { return treePopup_; }
    QMenu* ListPopup() const { return listPopup_; }
    QTreeWidgetItem* ItemOf(const TTreeNode* node) const;
    // The text of the balloon shown last.
    const QString& BalloonText() const { return balloon_; }

    // The window Add Documentation asks; none: one of its own.
    void SetDocumentWindow(Tfqelgetdocdesc* window) { documentWindow_ = window; }
    // The main window's Separate Link command, an item of the tree's popup.
    void SetSeparateLinkAction(QAction* action);

 protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

 private:
    // TNavigateView
    void TreeChanged() override;
    void ListChanged() override;
    void CommandsChanged() override;
    void ShowInfoBalloon(const std::string& text, int x, int y) override;
    void OpenDocument(const std::string& file) override;
    TDocDescShow DocumentDialog() override;

    void AddItems(QTreeWidgetItem* parent, TTreeNode& node);

    TNavigateModel model_;
    QToolBar* toolbar_;
    QTabWidget* pages_;
    QListWidget* list_;
    QTreeWidget* tree_;
    QMenu* treePopup_;
    QMenu* listPopup_;
    std::map<const QTreeWidgetItem*, TTreeNode*> nodes_;
    std::map<int, QAction*> popupItems_;
    QPointer<QAction> separateLink_;
    QPointer<Tfqelgetdocdesc> documentWindow_;
    QString balloon_;
    bool syncing_ = false;
};

}  // namespace shell
