#include "cmdline/zuvcchips.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "cmdline/zuvcchips_model.h"
#include "cmdline/zuvcmain_model.h"

namespace zuvc {

namespace {

// Draws a line's Tab-separated columns at fixed tab stops, as the tabbed
// list box did.
class TTabbedDelegate final : public QStyledItemDelegate {
 public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString text = o.text;
        o.text.clear();
        QStyledItemDelegate::paint(painter, o, index);
        const int stop = o.fontMetrics.horizontalAdvance(QStringLiteral("PIC18F4585XX"));
        int x = o.rect.left() + 2;
        painter->save();
        painter->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                         : QPalette::Text));
        for (const QString& part : text.split(QLatin1Char('\t'))) {
            painter->drawText(QRect(x, o.rect.top(), stop, o.rect.height()),
                              Qt::AlignVCenter | Qt::AlignLeft, part);
            x += stop;
        }
        painter->restore();
    }
};

}  // namespace

Tfzuvcchips::Tfzuvcchips(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("List of all chips"));
    resize(202, 329);
    auto* layout = new QVBoxLayout(this);
    listbox_ = new QListWidget(this);
    listbox_->setObjectName(QStringLiteral("listbox"));
    listbox_->setItemDelegate(new TTabbedDelegate(listbox_));
    layout->addWidget(listbox_, 1);
    layout->addWidget(new QLabel(QStringLiteral("Double click on device to view .h file"), this));
    connect(listbox_, &QListWidget::itemDoubleClicked, this, [this] { listboxDblClick(); });
    FormCreate();
}

void Tfzuvcchips::FormCreate() {
    listbox_->clear();
    for (const auto& line : ChipListLines()) listbox_->addItem(QString::fromStdString(line));
}

void Tfzuvcchips::listboxDblClick() {
    const QListWidgetItem* item = listbox_->currentItem();
    if (item == nullptr) return;
    const std::string path = ChipHeaderPath(item->text().toStdString());
    if (!path.empty() && Launcher() != nullptr) Launcher()->Launch("notepad", path);
}

}  // namespace zuvc
