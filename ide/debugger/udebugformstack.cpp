#include "ide/debugger/udebugformstack.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QVBoxLayout>

namespace debugger {

TDebugFormStack::TDebugFormStack(QWidget* parent, TDbgFormModel& session)
    : TDebugDockForm(parent, QStringLiteral("TDebugFormStack"), QStringLiteral("Stack")),
      model_(session),
      stacklist_(new QListWidget) {
    auto* contents = new QWidget;
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(0, 0, 0, 0);
    stacklist_->setObjectName(QStringLiteral("stacklist"));
    stacklist_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(stacklist_);
    setWidget(contents);
    connect(stacklist_, &QListWidget::itemDoubleClicked, this, [this] { stacklistDblClick(); });
}

void TDebugFormStack::RefreshData() {
    stacklist_->clear();
    model_.RefreshData(ram_);
    const QFontMetrics metrics(stacklist_->font());
    int widest = 0;
    for (const auto& item : model_.Items) {
        const QString text = QString::fromStdString(item);
        stacklist_->addItem(text);
        widest = std::max(widest, metrics.horizontalAdvance(text + QLatin1Char(' ')));
    }
    // The widest line decides how far the list scrolls sideways.
    stacklist_->setProperty("scrollWidth", widest);
}

void TDebugFormStack::stacklistDblClick() { model_.GotoItemSource(stacklist_->currentRow()); }

}  // namespace debugger
