#include "ide/debugger/udebugformbreaks.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace debugger {

TDebugFormBreaks::TDebugFormBreaks(QWidget* parent, TDbgFormModel& session, TDebugShell& shell)
    : TDebugDockForm(parent, QStringLiteral("DebugFormBreaks"), QStringLiteral("Breaks")),
      breaks_(session, shell),
      list_(new QListWidget),
      add_(new QToolButton),
      delete_(new QToolButton) {
    auto* contents = new QWidget;
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(new QLabel(QStringLiteral("Break Points:")));
    add_->setObjectName(QStringLiteral("addbut"));
    add_->setToolTip(QStringLiteral("Add"));
    add_->setText(QStringLiteral("+"));
    delete_->setObjectName(QStringLiteral("subbut"));
    delete_->setToolTip(QStringLiteral("Delete"));
    delete_->setText(QStringLiteral("-"));
    row->addWidget(add_);
    row->addWidget(delete_);
    row->addStretch(1);
    layout->addWidget(bar);
    list_->setObjectName(QStringLiteral("breaklistbox"));
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(list_, 1);
    setWidget(contents);

    breaks_.TextWidth = [this](const std::string& text) {
        return list_->fontMetrics().horizontalAdvance(QString::fromStdString(text));
    };
    breaks_.Changed = [this] { ShowList(); };
    connect(add_, &QToolButton::clicked, this, [this] { breaks_.AddAtCaret(); });
    connect(delete_, &QToolButton::clicked, this,
            [this] { breaks_.RemoveSelected(list_->currentRow()); });
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this] { breaks_.ShowBreakpoint(list_->currentRow()); });
    ShowList();
}

TDebugFormBreaks::~TDebugFormBreaks() {
    breaks_.Changed = nullptr;
    breaks_.TextWidth = nullptr;
}

void TDebugFormBreaks::ShowList() {
    const int selected = list_->currentRow();
    list_->clear();
    for (int i = 0; i < breaks_.Count(); ++i)
        list_->addItem(QString::fromStdString(breaks_.Label(i)));
    if (selected >= 0 && selected < list_->count()) list_->setCurrentRow(selected);
    add_->setEnabled(breaks_.ButtonsEnabled());
    delete_->setEnabled(breaks_.ButtonsEnabled());
}

bool TDebugFormBreaks::Started() {
    const bool ok = breaks_.Started() && TDebugDockForm::Started();
    ShowList();
    return ok;
}

void TDebugFormBreaks::Stopped() {
    breaks_.Stopped();
    TDebugDockForm::Stopped();
}

bool TDebugFormBreaks::LoadSettings(const platform::TIniFile& ini) {
    breaks_.LoadSettings(ini);
    return true;
}

bool TDebugFormBreaks::SaveSettings(platform::TIniFile& ini) {
    breaks_.SaveSettings(ini);
    return true;
}

}  // namespace debugger
