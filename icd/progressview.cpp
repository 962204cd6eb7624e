#include "icd/progressview.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace icd {

Tprogressview::Tprogressview(QWidget* parent) : QDialog(parent) {
    setObjectName("progressview");
    setWindowTitle("Download");
    // Owned by icd's main window, it stays above that window only: kept
    // above all, it would cover icd's own boxes and other programs.
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel("Percentage Done:", this);
    caption->setObjectName("Label1");
    row->addWidget(caption);
    percent_ = new QLabel(this);
    percent_->setObjectName("percentlabel");
    percent_->setMinimumWidth(percent_->fontMetrics().horizontalAdvance("100%") + 4);
    row->addWidget(percent_);
    row->addStretch();
    layout->addLayout(row);
    bar_ = new QProgressBar(this);
    bar_->setObjectName("ProgressBar1");
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    bar_->setMinimumWidth(300);
    layout->addWidget(bar_);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancelbutton");
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
}

void Tprogressview::ViewChanged() {
    setWindowTitle(QString::fromLocal8Bit(Caption().data(), qsizetype(Caption().size())));
    cancel_->setEnabled(CancelEnabled());
    percent_->setText(QString::fromStdString(PercentText()));
    bar_->setValue(std::min(Position(), bar_->maximum()));
}

void Tprogressview::ShowView() { show(); }

void Tprogressview::HideView() { hide(); }

void Tprogressview::ProcessMessages() { QCoreApplication::processEvents(); }

void Tprogressview::closeEvent(QCloseEvent* event) {
    if (CanClose())
        event->accept();
    else
        event->ignore();
}

// Escape closes nothing while the download runs.
void Tprogressview::reject() {
    if (CanClose()) QDialog::reject();
}

}  // namespace icd
