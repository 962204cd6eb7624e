#include "icd/prdtst.h"
#include "widgets/qtext.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace icd {

namespace {

using widgets::Q;

QPushButton* Button(QWidget* parent, const char* caption, const char* name) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TprdTst::TprdTst(QWidget* parent) : QDialog(parent) {
    setObjectName("prdTst");
    setWindowTitle("Production Test");
    // A dialog border without border icons: Done ends it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* rows = new QVBoxLayout(this);

    auto* note = new QLabel("Make sure th ICD is connected to the PC and a test fixture", this);
    note->setObjectName("Label1");
    rows->addWidget(note);

    auto* top = new QGridLayout;
    auto* test = Button(this, "Test", "testbutton");
    test->setDefault(true);
    top->addWidget(test, 0, 0);
    top->addWidget(new QLabel("Current ICD Type:", this), 0, 1);
    model_ = new QLabel(this);
    model_->setObjectName("Label4");
    QPalette red = model_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    model_->setPalette(red);
    top->addWidget(model_, 0, 2);
    top->addWidget(new QLabel("Revision Number", this), 1, 0);
    spin_ = new QSpinBox(this);
    spin_->setObjectName("SpinEdit1");
    spin_->setRange(0, 31);
    top->addWidget(spin_, 1, 1);
    auto* buttons = new QHBoxLayout;
    auto* get = Button(this, "Get", "getbutton");
    auto* set = Button(this, "Set", "setbutton");
    buttons->addWidget(get);
    buttons->addWidget(set);
    top->addLayout(buttons, 1, 2);
    rows->addLayout(top);

    auto* group = new QGroupBox("Test Results", this);
    auto* groupRows = new QVBoxLayout(group);
    memo_ = new QPlainTextEdit(group);
    memo_->setObjectName("Memo1");
    memo_->setReadOnly(true);
    memo_->setMinimumSize(360, 120);
    groupRows->addWidget(memo_);
    rows->addWidget(group);

    auto* done = Button(this, "Done", "donebutton");
    auto* doneRow = new QHBoxLayout;
    doneRow->addStretch();
    doneRow->addWidget(done);
    rows->addLayout(doneRow);

    connect(test, &QPushButton::clicked, this, [this] { TestClick(); });
    connect(get, &QPushButton::clicked, this, [this] { GetClick(); });
    connect(set, &QPushButton::clicked, this, [this] { SetClick(); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(spin_, &QSpinBox::valueChanged, this, [this](int v) { SetRevisionNumber(v); });
    ViewChanged();
}

void TprdTst::ViewChanged() {
    {
        const QSignalBlocker block(spin_);
        spin_->setValue(RevisionNumber());
    }
    model_->setText(Q(ModelName()));
    QStringList lines;
    for (const auto& l : Results()) lines << Q(l);
    memo_->setPlainText(lines.join('\n'));
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->setEnabled(ControlsEnabled());
    // The run is long: the box shows each change as it comes.
    if (!ControlsEnabled()) repaint();
}

void TprdTst::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TprdTst::closeEvent(QCloseEvent* event) {
    if (ControlsEnabled())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void TprdTst::reject() {
    if (ControlsEnabled()) QDialog::reject();
}

}  // namespace icd
