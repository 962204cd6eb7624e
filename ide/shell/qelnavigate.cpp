/*
 * Builds the project tree panel's widgets and keeps them in step with TNavigateModel, which holds
 * the tree, the project list and the commands. The constructor wires each Qt signal to a model
 * call, then registers the window as the model's view, so TreeChanged, ListChanged and
 * CommandsChanged rebuild the widgets from the model's state. nodes_ maps each tree item back to
 * its model node. syncing_ is set during a rebuild, so signals raised by clearing and refilling
 * the widgets are not passed back to the model as user choices.
 */
#include "ide/shell/qelnavigate.h"

#include <QAction>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "ide/shell/qelgetdocdesc.h"
#include "widgets/qtext.h"

namespace shell {

namespace {

using widgets::Q;

// The tool buttons' pictures, by command.
QStyle::StandardPixmap ImageOf(int command) {
    // A command with no picture of its own gets a generic one; for example, tcMoveUp shows the up
    // arrow.
    switch (command) {
        case tcOpen:
            return QStyle::SP_DialogOpenButton;
        case tcAddUnit:
            return QStyle::SP_FileDialogNewFolder;
        case tcRemoveUnit:
            return QStyle::SP_TrashIcon;
        case tcMoveUp:
            return QStyle::SP_ArrowUp;
        case tcMoveDown:
            return QStyle::SP_ArrowDown;
        case tcAddDocumentation:
            return QStyle::SP_FileDialogDetailedView;
        case tcBuildNeeded:
            return QStyle::SP_BrowserReload;
        case tcExpandTree:
            return QStyle::SP_ToolBarVerticalExtensionButton;
        default:
            return QStyle::SP_TitleBarShadeButton;
    }
}

}  // namespace

Tfqelnavigate::Tfqelnavigate(QWidget* owner, TDockingLib& docking, TNavigateHost& host)
    : TDockForm(owner, QStringLiteral("fqelnavigate"), QStringLiteral("Project Tree")),
      model_(host) {
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar_ = new QToolBar(body);
    toolbar_->setObjectName(QStringLiteral("ToolBar1"));
    toolbar_->setIconSize(QSize(16, 16));
    pages_ = new QTabWidget(body);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    // The list and the tree get no parent here; addTab reparents them to pages_.
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("ProjectList"));
    tree_ = new QTreeWidget;
    tree_->setObjectName(QStringLiteral("TreeView1"));
    tree_->setHeaderHidden(true);
    tree_->setFrameShape(QFrame::NoFrame);
    auto* identifiers = new QLabel(QStringLiteral("Symbol Browser not included in this version"));
    identifiers->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    pages_->addTab(list_, QStringLiteral("Projects"));
    pages_->addTab(tree_, QStringLiteral("Files"));
    pages_->addTab(identifiers, QStringLiteral("Identifiers"));
    pages_->setCurrentIndex(kFilesPage);
    layout->addWidget(toolbar_);
    layout->addWidget(pages_, 1);
    setWidget(body);

    treePopup_ = new QMenu(this);
    treePopup_->setObjectName(QStringLiteral("PopupMenuTree"));
    // A negative tag marks where the Separate Link action goes, kept under key -1. Every other
    // item is stored by its tag, so CommandsChanged can show or hide it.
    for (const auto& item : model_.TreePopup()) {
        if (item.tag < 0) {
            // Where the main window's Separate Link goes; not shown itself.
            popupItems_[-1] = treePopup_->addSeparator();
            popupItems_[-1]->setVisible(false);
            continue;
        }
        QAction* a = treePopup_->addAction(Q(item.caption));
        const int tag = item.tag;
        // tag is captured by value, so each action runs its own command.
        connect(a, &QAction::triggered, this, [this, tag] { model_.RunTreeCommand(tag); });
        popupItems_[tag] = a;
    }
    listPopup_ = new QMenu(this);
    listPopup_->setObjectName(QStringLiteral("PopupMenuList"));
    connect(listPopup_->addAction(QStringLiteral("Open")), &QAction::triggered, this,
            [this] { model_.ListOpen(); });
    connect(listPopup_->addAction(QStringLiteral("Remove")), &QAction::triggered, this,
            [this] { model_.ListRemove(); });
    connect(listPopup_->addAction(QStringLiteral("Properties")), &QAction::triggered, this,
            [this] { model_.ListProperties(); });

    // Both views use custom context menus, and a filter on each viewport sees the right press
    // first; both report positions relative to the viewport.
    for (QWidget* w : {static_cast<QWidget*>(list_), static_cast<QWidget*>(tree_)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        static_cast<QAbstractItemView*>(w)->viewport()->installEventFilter(this);
    }
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The model is called before the menu appears, so any change it makes to the items is
        // shown.
        model_.EnableTreeCommand();
        treePopup_->popup(tree_->viewport()->mapToGlobal(at));
    });
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { listPopup_->popup(list_->viewport()->mapToGlobal(at)); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (syncing_) return;
        const auto it = nodes_.find(item);
        // An item not in nodes_ is passed to the model as no selection.
        model_.Select(it == nodes_.end() ? nullptr : it->second);
    });
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // The state is kept on the node, so TreeChanged can restore it after a rebuild.
        if (auto it = nodes_.find(item); it != nodes_.end() && !syncing_)
            it->second->Expanded = true;
    });
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (auto it = nodes_.find(item); it != nodes_.end() && !syncing_)
            it->second->Expanded = false;
    });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // A cleared list reports row -1; while syncing_ is set, that is not a user choice.
        if (!syncing_) model_.SelectProject(row);
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { model_.ListOpen(); });
    connect(pages_, &QTabWidget::currentChanged, this,
            [this](int page) { model_.SetActivePage(page); });

    // The view is set before the load, so any change notice the load raises reaches this window;
    // CommandsChanged then fills the still-empty tool bar.
    model_.SetView(this);
    model_.LoadProjectList();
    CommandsChanged();
    CreateDocked(docking);
}

// Detached first, so the model never calls a window that is being destroyed.
Tfqelnavigate::~Tfqelnavigate() { model_.SetView(nullptr); }

// A reverse lookup that walks every entry of nodes_.
QTreeWidgetItem* Tfqelnavigate::ItemOf(const TTreeNode* node) const {
    for (const auto& [item, n] : nodes_)
        if (n == node) return const_cast<QTreeWidgetItem*>(item);
    return nullptr;
}

void Tfqelnavigate::SetSeparateLinkAction(QAction* action) {
    // separateLink_ is a QPointer, so an action already deleted reads as null and nothing is
    // removed.
    if (separateLink_) treePopup_->removeAction(separateLink_);
    separateLink_ = action;
    if (action == nullptr) return;
    QAction* place = popupItems_[-1];
    // If the popup had no separator slot, place is null, and Qt then appends the action at the
    // end.
    treePopup_->insertAction(place, action);
}

bool Tfqelnavigate::eventFilter(QObject* watched, QEvent* event) {
    // A right-button press on the list or the tree says where the balloon goes.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        model_.RightClickAt(at.x(), at.y());
    }
    // The event is still passed on, so the view handles the press as usual.
    return TDockForm::eventFilter(watched, event);
}

void Tfqelnavigate::AddItems(QTreeWidgetItem* parent, TTreeNode& node) {
    for (auto& child : node.Children) {
        auto* item = new QTreeWidgetItem(parent, QStringList(Q(child->Text)));
        nodes_[item] = child.get();
        AddItems(item, *child);
        // The children are added first, so expanding has items to show; the itemExpanded this
        // raises is ignored because syncing_ is set.
        item->setExpanded(child->Expanded);
    }
}

void Tfqelnavigate::TreeChanged() {
    syncing_ = true;
    // Clearing deletes every item, so nodes_ is cleared too; otherwise its keys would point at
    // freed items.
    tree_->clear();
    nodes_.clear();
    if (const TTreeNode* root = model_.Root()) {
        auto* top = new QTreeWidgetItem(tree_, QStringList(Q(root->Text)));
        nodes_[top] = const_cast<TTreeNode*>(root);
        AddItems(top, *const_cast<TTreeNode*>(root));
        top->setExpanded(root->Expanded);
        if (QTreeWidgetItem* selected = ItemOf(model_.Selected())) tree_->setCurrentItem(selected);
        tree_->scrollToItem(top);
    }
    syncing_ = false;
}

void Tfqelnavigate::ListChanged() {
    syncing_ = true;
    list_->clear();
    for (const auto& entry : model_.ProjectList()) {
        auto* item = new QListWidgetItem(Q(entry.Text), list_);
        item->setToolTip(Q(entry.Data.FileName));
    }
    // The row is set while syncing_ is set, so it is not reported back through currentRowChanged.
    list_->setCurrentRow(model_.SelectedProject());
    syncing_ = false;
}

void Tfqelnavigate::CommandsChanged() {
    const auto& buttons = model_.ToolButtons();
    QList<QAction*> shown = toolbar_->actions();
    // The bar is rebuilt only when the count or a hint differs. With the same buttons and the same
    // hints, only their enabled states change.
    bool same = shown.size() == static_cast<qsizetype>(buttons.size());
    for (size_t i = 0; same && i < buttons.size(); ++i)
        same = shown[static_cast<qsizetype>(i)]->toolTip() == Q(buttons[i].hint);
    if (!same) {
        // A button may be the one whose command got here: it goes later.
        toolbar_->clear();
        for (QAction* a : shown) a->deleteLater();
        for (const auto& b : buttons) {
            QAction* a = toolbar_->addAction(style()->standardIcon(ImageOf(b.image)), Q(b.hint));
            a->setToolTip(Q(b.hint));
            // The button's image number is also the command it runs.
            const int command = b.image;
            connect(a, &QAction::triggered, this,
                    [this, command] { model_.RunTreeCommand(command); });
        }
        shown = toolbar_->actions();
    }
    for (size_t i = 0; i < buttons.size(); ++i)
        shown[static_cast<qsizetype>(i)]->setEnabled(buttons[i].enabled);
    for (const auto& item : model_.TreePopup())
        if (item.tag >= 0) popupItems_[item.tag]->setVisible(item.visible);
}

void Tfqelnavigate::ShowInfoBalloon(const std::string& text, int x, int y) {
    balloon_ = Q(text);
    // The balloon is placed over the current page's viewport when the page is an item view, and
    // over the page itself otherwise (the Identifiers label).
    QWidget* over = pages_->currentWidget();
    if (auto* view = qobject_cast<QAbstractItemView*>(over)) over = view->viewport();
    QString shown = QStringLiteral("<b>Information</b>");
    // Each CRLF-separated line is escaped, so text from the model cannot inject markup into the
    // rich-text tooltip.
    for (const QString& line : balloon_.split(QStringLiteral("\r\n")))
        shown += QStringLiteral("<br>") + line.toHtmlEscaped();
    QToolTip::showText(over->mapToGlobal(QPoint(x, y)), shown, over);
}

void Tfqelnavigate::OpenDocument(const std::string& file) {
    // The file is opened with the desktop's handler for it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(file)));
}

// documentWindow_ is a QPointer, so it is null when none was set or the window is gone.
TDocDescShow Tfqelnavigate::DocumentDialog() { return QtDocumentDialog(documentWindow_); }

}  // namespace shell
