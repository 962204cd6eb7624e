#include "icd/splitfwwnd.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace icd {

Tsplitfwwnd::Tsplitfwwnd(QWidget* parent) : QDialog(parent) {
    setObjectName("splitfwwnd");
    setWindowTitle("Firmware Message");
    auto* layout = new QVBoxLayout(this);
    QString text;
    for (int i = 0; i < kSplitFwNoticeLines; ++i)
        text += QString::fromLatin1(kSplitFwNotice[i]) + (i + 1 < kSplitFwNoticeLines ? "\n" : "");
    auto* label = new QLabel(text, this);
    label->setObjectName("noticetext");
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout->addWidget(label);
    showOnStartup_ = new QCheckBox("Show this message on start up", this);
    showOnStartup_->setObjectName("showonstartup");
    showOnStartup_->setChecked(true);
    layout->addWidget(showOnStartup_);
    auto* goOn = new QPushButton("Continue", this);
    goOn->setObjectName("continuebutton");
    goOn->setDefault(true);
    layout->addWidget(goOn, 0, Qt::AlignHCenter);
    // A fixed size: the text is the whole window.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    timer_.setSingleShot(true);
    timer_.setInterval(TSplitFwModel::kReadingTimeMs);
    connect(&timer_, &QTimer::timeout, this, [this] { model_.TimerElapsed(); });
    connect(showOnStartup_, &QCheckBox::toggled, this, [this](bool checked) {
        model_.ShowOnStartupChanged(checked);
        if (!model_.TimerRunning()) timer_.stop();
    });
    connect(goOn, &QPushButton::clicked, this, [this] { TryClose(); });
    StartTimer();
}

void Tsplitfwwnd::StartTimer() {
    model_.StartTimer();
    timer_.start();
}

bool Tsplitfwwnd::ShowIfNeeded() {
    if (!TSplitFwModel::NoticeNeeded()) return false;
    StartTimer();
    exec();
    TSplitFwModel::StoreChoice(showOnStartup_->isChecked());
    return true;
}

void Tsplitfwwnd::TryClose() {
    if (!model_.CloseRequested()) {
        timer_.stop();
        return;
    }
    accept();
}

void Tsplitfwwnd::closeEvent(QCloseEvent* event) {
    if (model_.CloseRequested()) {
        event->accept();
        QDialog::closeEvent(event);
    } else {
        timer_.stop();
        event->ignore();
    }
}

void Tsplitfwwnd::reject() {
    if (model_.CloseRequested())
        QDialog::reject();
    else
        timer_.stop();
}

}  // namespace icd
