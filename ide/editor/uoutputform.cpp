#include "ide/editor/uoutputform.h"

#include <QMenu>
#include <QTabBar>
#include <QVBoxLayout>

#include "common/qelhelp.h"
#include "ide/editor/uerrorlist.h"
#include "ide/editor/ufindresultslist.h"

namespace editor {

TOutputForm::TOutputForm(QWidget* owner, shell::TDockingLib& docking)
    : shell::TDockForm(owner, QStringLiteral("OutputForm"), QStringLiteral("Output")) {
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    errorList_ = new TErrorList(errors_, body);
    findList_ = new TFindResultsList(found_, body);
    tabSet_ = new QTabBar(body);
    tabSet_->setObjectName(QStringLiteral("TabSet1"));
    tabSet_->setShape(QTabBar::RoundedSouth);
    tabSet_->setExpanding(false);
    tabSet_->addTab(QStringLiteral("Compiler"));
    tabSet_->addTab(QStringLiteral("Find"));
    layout->addWidget(errorList_, 1);
    layout->addWidget(findList_, 1);
    layout->addWidget(tabSet_);
    setWidget(body);
    connect(tabSet_, &QTabBar::currentChanged, this, [this](int index) { SelectTab(index); });

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* find = popup_->addAction(QStringLiteral("Find Source Line"));
    find->setObjectName(QStringLiteral("FindSourceLine1"));
    connect(find, &QAction::triggered, this, [this] { FindSourceLine1Click(); });
    QAction* help = popup_->addAction(QStringLiteral("Help on this message"));
    help->setObjectName(QStringLiteral("Helponthismessage1"));
    connect(help, &QAction::triggered, this, [this] { Helponthismessage1Click(); });
    errorList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(errorList_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->popup(errorList_->viewport()->mapToGlobal(at)); });

    CreateDocked(docking);
    SelectTab(0);
}

TOutputForm::~TOutputForm() = default;

void TOutputForm::SetSite(TOutputSite* site) {
    errors_.SetSite(site);
    found_.SetSite(site);
}

void TOutputForm::SelectTab(int index) {
    if (index != 0 && index != 1) return;
    shownTab_ = index;
    errorList_->setVisible(index == 0);
    findList_->setVisible(index == 1);
    if (tabSet_->currentIndex() != index) {
        const QSignalBlocker block(tabSet_);
        tabSet_->setCurrentIndex(index);
    }
}

void TOutputForm::FindSourceLine1Click() {
    if (errors_.Selected() >= 0) errors_.JumpToSource();
}

void TOutputForm::Helponthismessage1Click() {
    const int topic = errors_.HelpTopic();
    if (topic >= 0) qelhelp::ShowMessageHelp(static_cast<uint16_t>(topic));
}

}  // namespace editor
