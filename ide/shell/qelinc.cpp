/*
 * Builds the Include Files window over a TQelIncModel it does not own. The list, edit and check
 * box write into the model as they change, and each button runs one model operation and then
 * redraws the list from the model, so the model alone holds the state. While the window lives, the
 * model's ChooseFolder opens a folder dialog over it; the destructor clears that hook. Save closes
 * the window only when OnSave is absent or returns true.
 */
#include "ide/shell/qelinc.h"
#include "widgets/qtext.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace shell {

namespace {

using widgets::Q;

}  // namespace

Tfqelinc::Tfqelinc(TQelIncModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      model_(model),
      list_(new QListWidget(this)),
      newname_(new QLineEdit(this)),
      cbox_(new QCheckBox(Q(model.caption), this)) {
    setObjectName(QStringLiteral("fqelinc"));
    setWindowTitle(QStringLiteral("Include Files"));
    auto* label = new QLabel(QStringLiteral("Include File Search Order:"), this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    list_->setObjectName(QStringLiteral("ListBox"));
    newname_->setObjectName(QStringLiteral("newname"));
    cbox_->setObjectName(QStringLiteral("cbox"));
    cbox_->setChecked(model.ticked);

    const char* captions[] = {"Move Up", "Move Dn", "Delete", "Add", "...", "Save"};
    QPushButton* buttons[6];
    for (int i = 0; i < 6; ++i) {
        buttons[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        buttons[i]->setObjectName(QStringLiteral("BitBtn%1").arg(i + 1));
        buttons[i]->setAutoDefault(false);
    }
    // The "..." button sits narrow beside the new-name edit.
    buttons[4]->setMaximumWidth(40);
    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0, 1, 3);
    grid->addWidget(list_, 1, 0, 5, 2);
    for (int i = 0; i < 4; ++i) grid->addWidget(buttons[i], 1 + i, 2);
    grid->addWidget(newname_, 6, 0);
    grid->addWidget(buttons[4], 6, 1);
    grid->addWidget(cbox_, 7, 0, 1, 2);
    grid->addWidget(buttons[5], 7, 2);

    model_.ChooseFolder = [this]() -> std::optional<std::string> {
        // The folder dialog starts at the folder typed in the edit, or at the home folder when the
        // edit is empty.
        const QString start = newname_->text().isEmpty() ? QDir::homePath() : newname_->text();
        const QString folder =
            QFileDialog::getExistingDirectory(this, QStringLiteral("Select a Folder"), start);
        // Cancelling gives an empty string, which becomes no value, so Browse leaves newname as it
        // was.
        if (folder.isEmpty()) return std::nullopt;
        return folder.toStdString();
    };
    connect(list_, &QListWidget::currentRowChanged, this,
            [this](int row) { model_.selected = row; });
    connect(newname_, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_.newname = text.toStdString(); });
    connect(cbox_, &QCheckBox::toggled, this, [this](bool on) { model_.ticked = on; });
    connect(buttons[0], &QPushButton::clicked, this, [this] { Run(&TQelIncModel::MoveUp); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { Run(&TQelIncModel::MoveDn); });
    connect(buttons[2], &QPushButton::clicked, this, [this] { Run(&TQelIncModel::Delete); });
    connect(buttons[3], &QPushButton::clicked, this, [this] { Run(&TQelIncModel::Add); });
    // Browse writes the choice into the model, and setting the edit's text copies it back through
    // textChanged.
    connect(buttons[4], &QPushButton::clicked, this, [this] {
        model_.Browse();
        newname_->setText(Q(model_.newname));
    });
    connect(buttons[5], &QPushButton::clicked, this, [this] {
        // A false OnSave keeps the window open with its lines, so the user can change them or
        // close it another way.
        if (!model_.OnSave || model_.OnSave()) accept();
    });
    ShowLines();
}

Tfqelinc::~Tfqelinc() {
    // The folder dialog belongs to this window.
    model_.ChooseFolder = nullptr;
}

// Finds a button by its object name, BitBtn1 to BitBtn6; any other number gives null.
QPushButton* Tfqelinc::Button(int number) const {
    return findChild<QPushButton*>(QStringLiteral("BitBtn%1").arg(number));
}

void Tfqelinc::ShowLines() {
    // clear() would emit currentRowChanged(-1) and reset model_.selected before setCurrentRow read
    // it; blocking the signals keeps the model's selection.
    const QSignalBlocker block(list_);
    list_->clear();
    for (const auto& line : model_.lines) list_->addItem(Q(line));
    // Reselects the model's row, for example after Move Up has lowered selected by one; -1 leaves
    // no row current.
    list_->setCurrentRow(model_.selected);
}

void Tfqelinc::Run(void (TQelIncModel::*operation)()) {
    (model_.*operation)();
    ShowLines();
}

TQelIncShow QtIncludeDialog(QWidget* parent) {
    // A fresh window on the stack for each call, shown modally. A deleted parent leaves a null
    // QPointer, and the window is then made without a parent.
    return [parent = QPointer<QWidget>(parent)](TQelIncModel& model) {
        Tfqelinc form(model, parent);
        return form.exec() == QDialog::Accepted;
    };
}

}  // namespace shell
