#include "icd/commdiagwnd.h"
#include "widgets/qtext.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace icd {

namespace {

using widgets::Q;

}  // namespace

Tcommdiagwnd::Tcommdiagwnd(QWidget* parent) : QDialog(parent) {
    setObjectName("commdiagwnd");
    setWindowTitle("ICD Serial Tests");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto* rows = new QVBoxLayout(this);

    auto* portRow = new QHBoxLayout;
    portRow->addWidget(new QLabel("Port Number", this));
    spin_ = new QSpinBox(this);
    spin_->setObjectName("SpinEdit1");
    spin_->setRange(1, 99);
    portRow->addWidget(spin_);
    portRow->addStretch();
    rows->addLayout(portRow);

    auto* tests = new QGroupBox("Tests", this);
    auto* testRow = new QHBoxLayout(tests);
    auto add = [&](const char* caption, const char* name, void (TCommDiagModel::*click)()) {
        auto* b = new QToolButton(tests);
        b->setText(caption);
        b->setObjectName(name);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(80);
        testRow->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, click] { (this->*click)(); });
    };
    add("Port", "portbutton", &TCommDiagModel::PortClick);
    add("Reset", "resetbutton", &TCommDiagModel::ResetClick);
    add("Baud Rate", "baudbutton", &TCommDiagModel::BaudRateClick);
    testRow->addStretch();
    rows->addWidget(tests);

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("Memo1");
    memo_->setReadOnly(true);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setMinimumSize(380, 160);
    rows->addWidget(memo_);

    auto* save = new QPushButton("Save Results", this);
    save->setObjectName("savebutton");
    save->setAutoDefault(false);
    auto* saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(save);
    rows->addLayout(saveRow);

    connect(spin_, &QSpinBox::valueChanged, this, [this](int v) { SetPortNumber(v); });
    connect(save, &QPushButton::clicked, this, [this] { SaveResultsClick(); });
    ViewChanged();
}

void Tcommdiagwnd::ViewChanged() {
    {
        const QSignalBlocker block(spin_);
        spin_->setValue(PortNumber());
    }
    QStringList lines;
    for (const auto& l : Results()) lines << Q(l);
    if (memo_->toPlainText() != lines.join('\n')) memo_->setPlainText(lines.join('\n'));
    QPalette palette = memo_->palette();
    palette.setColor(QPalette::Text, Flashing() ? Qt::red : Qt::black);
    memo_->setPalette(palette);
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != memo_) w->setEnabled(!Busy());
}

void Tcommdiagwnd::Pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Tcommdiagwnd::ProcessMessages() { QCoreApplication::processEvents(); }

bool Tcommdiagwnd::ChooseSaveFile(std::filesystem::path& file) {
    QFileDialog dialog(this, "Save Results");
    dialog.setObjectName("SaveDialog1");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("txt");
    dialog.setNameFilter("Text files (*.txt)");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    file = dialog.selectedFiles().first().toStdString();
    return true;
}

void Tcommdiagwnd::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once the window is on the screen, so its first results can flash.
    if (!event->spontaneous())
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) FormShow();
        });
}

void Tcommdiagwnd::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) FormHide();
}

void Tcommdiagwnd::closeEvent(QCloseEvent* event) {
    if (CanClose())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void Tcommdiagwnd::reject() {
    if (CanClose()) QDialog::reject();
}

}  // namespace icd
