/*
 * Builds the Documentation Description window: a title edit, three exclusive Open With buttons
 * with ids 0 to 2, and a program edit with a Browse button. Run loads a TDocDescModel into the
 * widgets, shows the window modally and copies the widgets back on OK. shown_ is a private copy of
 * the model that only decides whether the program row is visible. QtDocumentDialog wraps Run as
 * the TDocDescShow callable that the model layer calls.
 */
#include "ide/shell/qelgetdocdesc.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace shell {

Tfqelgetdocdesc::Tfqelgetdocdesc(QWidget* parent)
    : QDialog(parent),
      desc_(new QLineEdit(this)),
      openwith_(new QButtonGroup(this)),
      exename_(new QLineEdit(this)),
      browse_(new QPushButton(QStringLiteral("Browse"), this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("fqelgetdocdesc"));
    setWindowTitle(QStringLiteral("Documentation Description"));
    desc_->setObjectName(QStringLiteral("Desc"));
    exename_->setObjectName(QStringLiteral("exename"));
    browse_->setObjectName(QStringLiteral("Button1"));
    // Only OK is the default, so Enter in an edit accepts the window rather than pressing Browse.
    browse_->setAutoDefault(false);
    ok_->setDefault(true);

    auto* group = new QGroupBox(QStringLiteral("Open With"), this);
    group->setObjectName(QStringLiteral("openwith"));
    auto* column = new QVBoxLayout(group);
    const char* items[] = {"IDE (text file)", "System default", "Specify Program"};
    // The button ids equal the model's kOpenInIde, kOpenWithDefault and kOpenWithProgram, so
    // checkedId() can be stored directly.
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(QString::fromUtf8(items[i]), group);
        openwith_->addButton(item, i);
        column->addWidget(item);
    }
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Title:"), this), 0, 0);
    grid->addWidget(desc_, 0, 1, 1, 2);
    grid->addWidget(group, 1, 0, 1, 3);
    grid->addWidget(exename_, 2, 0, 1, 2);
    grid->addWidget(browse_, 2, 2);
    grid->addWidget(ok_, 3, 2);
    desc_->setMinimumWidth(260);

    // Clicking an Open With button updates shown_ at once, so the program edit and Browse show or
    // hide as the user picks; only id 2 shows them.
    connect(openwith_, &QButtonGroup::idClicked, this, [this](int id) {
        shown_.openwith = id;
        ShowProgram();
    });
    // "Browse" has no action of its own.
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

QRadioButton* Tfqelgetdocdesc::OpenWith(int index) const {
    return static_cast<QRadioButton*>(openwith_->button(index));
}

void Tfqelgetdocdesc::ShowProgram() {
    exename_->setVisible(shown_.ProgramShown());
    browse_->setVisible(shown_.ProgramShown());
}

bool Tfqelgetdocdesc::Run(TDocDescModel& model) {
    // shown_ takes the incoming values first so ShowProgram sees the right choice before the
    // window appears.
    shown_ = model;
    desc_->setText(QString::fromStdString(model.title));
    exename_->setText(QString::fromStdString(model.exename));
    // An openwith with no matching button checks nothing here, and the previous check in the
    // exclusive group stays.
    if (QAbstractButton* item = openwith_->button(model.openwith)) item->setChecked(true);
    ShowProgram();
    if (exec() != QDialog::Accepted) return false;
    model.title = desc_->text().toStdString();
    model.openwith = openwith_->checkedId();
    model.exename = exename_->text().toStdString();
    return true;
}

TDocDescShow QtDocumentDialog(Tfqelgetdocdesc* window) {
    // The QPointer turns null once the given window is deleted; the callable then shows a
    // temporary window of its own instead of using a dangling pointer.
    return [window = QPointer<Tfqelgetdocdesc>(window)](TDocDescModel& model) {
        if (window) return window->Run(model);
        Tfqelgetdocdesc own;
        return own.Run(model);
    };
}

}  // namespace shell
