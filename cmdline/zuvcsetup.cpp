#include "cmdline/zuvcsetup.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace zuvc {

Tfzuvcsetup::Tfzuvcsetup(TSetupPlaces places, const std::vector<std::string>& installedCompilers,
                         QWidget* parent)
    : QDialog(parent), model_(std::move(places), installedCompilers) {
    setObjectName(QStringLiteral("fzuvcsetup"));
    setWindowTitle(QStringLiteral("ZUVC Installation"));
    setFixedSize(263, 294);
    listBox_ = new QListWidget(this);
    listBox_->setObjectName(QStringLiteral("ListBox"));
    listBox_->setGeometry(8, 8, 247, 240);
    // A line naming a path is wider than the list: it scrolls sideways
    // rather than losing the path or the reason at its end.
    listBox_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("BitBtn1"));
    ok_->setGeometry(92, 258, 80, 26);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    model_.OnLine = [this](const std::string& line) {
        auto* item = new QListWidgetItem(QString::fromStdString(line), listBox_);
        item->setToolTip(item->text());
        item->setSizeHint(QSize(listBox_->fontMetrics().horizontalAdvance(item->text()) + 8, 13));
    };
    // The setup runs at the first idle moment after creation.
    QTimer::singleShot(0, this, [this] { SetupIdle(); });
}

void Tfzuvcsetup::SetupIdle() {
    if (done_) return;
    done_ = true;
    show();
    model_.SetupIdle();
    // Shown again modally: OK ends the program.
    hide();
    exec();
    QCoreApplication::quit();
}

}  // namespace zuvc
