/*
 * Builds the Manual Project Create dialog over a TQelMnewModel and fills the main file box and the
 * device combo box from it. Take copies the edits back into the model before the browse button and
 * Create act on them, and after browsing the box shows the model's new main file. Create closes
 * the dialog only when the model has no Create handler or that handler returns true.
 * QtManualProjectDialog returns a function that makes a fresh dialog for each call and runs it
 * modally.
 */
#include "ide/shell/qelmnew.h"
#include "widgets/qtext.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace shell {

namespace {

using widgets::Q;

}  // namespace

Tfqelmnew::Tfqelmnew(qelmnew::TQelMnewModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      model_(model),
      mainfile_(new QLineEdit(Q(model.mainfile), this)),
      target_(new QComboBox(this)) {
    setObjectName(QStringLiteral("fqelmnew"));
    setWindowTitle(QStringLiteral("Manual Project Create"));
    mainfile_->setObjectName(QStringLiteral("mainfile"));
    target_->setObjectName(QStringLiteral("target"));
    target_->setEditable(true);
    // Typed text is never added to the list; Take matches it to a device instead.
    target_->setInsertPolicy(QComboBox::NoInsert);
    for (const auto& name : model.devices) target_->addItem(Q(name));
    target_->setCurrentIndex(model.target);
    // A negative target selects no entry and clears the text.
    if (model.target < 0) target_->setEditText({});

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        // Only Create is the default, so Enter presses Create whichever button has focus.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* browse = button("Button1", "...");
    QPushButton* includes = button("BitBtn3", "Review/Edit Include File Dirs");
    QPushButton* create = button("BitBtn1", "Create");
    QPushButton* cancel = button("BitBtn2", "Cancel");
    create->setDefault(true);
    browse->setMaximumWidth(40);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Main File:"), this), 0, 0, 1, 2);
    grid->addWidget(mainfile_, 1, 0);
    grid->addWidget(browse, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Target Device:"), this), 2, 0, 1, 2);
    grid->addWidget(target_, 3, 0);
    grid->addWidget(includes, 4, 0, 1, 2);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(create);
    row->addWidget(cancel);
    grid->addLayout(row, 5, 0, 1, 2);
    mainfile_->setMinimumWidth(320);

    connect(browse, &QPushButton::clicked, this, [this] {
        // The model must see the current texts before its browse handler runs.
        Take();
        model_.Button1Click();
        mainfile_->setText(Q(model_.mainfile));
    });
    connect(includes, &QPushButton::clicked, this, [this] { model_.BitBtn3Click(); });
    connect(create, &QPushButton::clicked, this, [this] {
        Take();
        // An empty Create handler counts as success.
        if (!model_.Create || model_.Create()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QPushButton* Tfqelmnew::Button(const char* name) const {
    return findChild<QPushButton*>(QString::fromUtf8(name));
}

void Tfqelmnew::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // With no primary screen, the dialog stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

void Tfqelmnew::Take() {
    model_.mainfile = mainfile_->text().toStdString();
    const std::string typed = target_->currentText().toStdString();
    model_.target = model_.DeviceIndex(typed);
    // The typed text is kept only when it matches no device, so it is empty whenever target holds
    // an index.
    model_.typedDevice = model_.target < 0 ? typed : std::string();
}

qelmnew::TQelMnewShow QtManualProjectDialog(QWidget* parent) {
    // A QPointer becomes null if its parent is deleted in the meantime, and the dialog is then
    // made without a parent.
    return [parent = QPointer<QWidget>(parent)](qelmnew::TQelMnewModel& model) {
        Tfqelmnew form(model, parent);
        return form.exec() == QDialog::Accepted;
    };
}

}  // namespace shell
