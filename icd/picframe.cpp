#include "icd/picframe.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "icd/xmessagebox.h"
#include "platform/ui.h"

namespace icd {

namespace {

// An error a button's operation passes on: the program's error box.
template <typename Fn>
void Guarded(Fn fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        platform::ui::Ui().MessageBox(e.what(), kApplicationTitle, platform::ui::TBoxKind::Error);
    }
}

}  // namespace

TPicI::TPicI(TAdvancedCtrlModel& window, const TFamilyRow& row, QWidget* parent)
    : QFrame(parent), TPicInterfaceModel(window, row) {
    setObjectName(QString(row.Label).toLower());
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(row.Label, this);
    label->setObjectName("Label1");
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout->addWidget(label);

    auto group = [&](const char* title, const char* name) {
        auto* g = new QGroupBox(title, this);
        g->setObjectName(name);
        g->setLayout(new QVBoxLayout);
        layout->addWidget(g);
        return g;
    };
    auto button = [&](TPicButton b, const char* caption, const char* name, QGroupBox* g,
                      auto click) {
        auto* p = new QPushButton(caption, g);
        p->setObjectName(name);
        p->setAutoDefault(false);
        g->layout()->addWidget(p);
        buttons_[b] = p;
        connect(p, &QPushButton::clicked, this,
                [this, click] { Guarded([&] { (this->*click)(); }); });
    };
    QGroupBox* mclr = group("MCLR", "MCLRGroup");
    button(pbVpp, "Vpp", "vpp", mclr, &TPicI::VppClick);
    button(pbVdd, "Vdd", "vdd", mclr, &TPicI::VddClick);
    button(pbVss, "Vss", "vss", mclr, &TPicI::VssClick);
    button(pbSquareWave, "Square Wave", "squarewave", mclr, &TPicI::SquareWaveClick);
    QGroupBox* pins = group("B6,B7", "PinGroup");
    button(pbSingleShot, "Single Shot", "singleshot", pins, &TPicI::SingleShotClick);
    button(pbContinuous, "Continuous", "continuous", pins, &TPicI::ContinuousClick);
    QGroupBox* vdd = group("Vdd", "VddGroup");
    button(pbReadVdd, "Read Vdd", "readvdd", vdd, &TPicI::ReadVddClick);
    layout->addStretch();
}

TThreadSinks TPicI::Sinks() {
    // Posted to the frame: a call left over when it goes is dropped with it.
    return {
        [this](const std::string& text) {
            QMetaObject::invokeMethod(
                this, [this, text] { Window().ShowOperationResult(text); }, Qt::QueuedConnection);
        },
        [this](const std::string& text) {
            QMetaObject::invokeMethod(
                this, [text] { IcdMessageBox(text, "ICD Error", imbOK); }, Qt::QueuedConnection);
        }};
}

void TPicI::WaitForThread(TSignalThread& thread) {
    if (!thread.Finished()) {
        QEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (thread.Finished()) loop.quit();
        });
        poll.start(5);
        loop.exec();
    }
    thread.WaitFor();
    // Its last texts are shown before the window is enabled again.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TPicI::ButtonsChanged() {
    if (StopButton() != pbNone) buttons_[StopButton()]->setEnabled(true);
}

}  // namespace icd
