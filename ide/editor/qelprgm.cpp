#include "ide/editor/qelprgm.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <exception>

#include "platform/ui.h"

namespace editor {

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

// The rows from the top: the two programmers, then the three debuggers.
constexpr int kRowOrder[kToolEntries] = {kPrgmer, kPrgmer2, kDebugger1, kDebugger2, kDebugger3};
constexpr const char* kRowTitles[kToolEntries] = {"Programmer 1", "Programmer 2", "Debugger 1",
                                                  "Debugger 2", "Debugger 3"};

}  // namespace

Tfqelprgm::Tfqelprgm(std::function<std::string()> iniPath, QWidget* actions, TLaunchSite site,
                     QWidget* parent)
    : QDialog(parent), model_(std::move(iniPath), std::move(site)), actions_(actions) {
    setObjectName(QStringLiteral("fqelprgm"));
    setWindowTitle(QStringLiteral("Device Programmer/Debugger Options"));
    setFixedSize(560, 392);

    auto* nameTitle = new QLabel(QStringLiteral("Name"), this);
    nameTitle->setGeometry(100, 6, 120, 16);
    auto* commandTitle = new QLabel(QStringLiteral("Command line"), this);
    commandTitle->setGeometry(230, 6, 200, 16);
    for (int row = 0; row < kToolEntries; ++row) {
        const int kind = kRowOrder[row];
        const int y = 26 + row * 30 + (row >= 2 ? 12 : 0);
        auto* title = new QLabel(QString::fromLatin1(kRowTitles[row]), this);
        title->setGeometry(8, y + 2, 90, 18);
        auto* name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("name%1").arg(kind));
        name->setGeometry(100, y, 122, 22);
        auto* command = new QLineEdit(this);
        command->setObjectName(QStringLiteral("command%1").arg(kind));
        command->setGeometry(230, y, 322, 22);
        // The edits are the live copy: every change reaches the model.
        connect(name, &QLineEdit::textEdited, this,
                [this, kind](const QString& t) { model_.Entry(kind).name = t.toStdString(); });
        connect(command, &QLineEdit::textEdited, this,
                [this, kind](const QString& t) { model_.Entry(kind).command = t.toStdString(); });
        names_[static_cast<size_t>(kind)] = name;
        commands_[static_cast<size_t>(kind)] = command;
    }
    auto* box = new QGroupBox(QStringLiteral("Command line parameters"), this);
    box->setGeometry(8, 200, 544, 140);
    const char* labels[] = {"%H - Hex file name  ", "%D - Base part number",
                            "%P - Project file name", "%C - Debug file name"};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(QString::fromLatin1(labels[i]), box);
        label->setGeometry(12, 22 + i * 28, 300, 18);
    }
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setGeometry(376, 356, 80, 26);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setGeometry(464, 356, 80, 26);
    connect(ok_, &QPushButton::clicked, this, [this] {
        // A refused write keeps the window open with the entries.
        try {
            model_.Save();
        } catch (const std::exception& e) {
            platform::ui::Ui().MessageBox(e.what(), windowTitle().toStdString(),
                                          platform::ui::TBoxKind::Error);
            return;
        }
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    model_.Load();
    ShowEntries();
    UpdateToolActions();
}

void Tfqelprgm::ShowEntries() {
    for (int kind = 0; kind < kToolEntries; ++kind) {
        names_[static_cast<size_t>(kind)]->setText(Text(model_.Entry(kind).name));
        commands_[static_cast<size_t>(kind)]->setText(Text(model_.Entry(kind).command));
    }
}

void Tfqelprgm::EditProgrammerOptions() {
    if (exec() != QDialog::Accepted) return;
    UpdateToolActions();
}

void Tfqelprgm::UpdateToolActions() {
    if (actions_ == nullptr) return;
    for (const TToolActionState& s : model_.UpdateToolActions()) {
        auto* action = actions_->findChild<QAction*>(Text(s.action));
        if (action == nullptr) continue;
        action->setVisible(s.visible);
        action->setText(Text(s.caption));
        if (s.hint) {
            action->setToolTip(Text(*s.hint));
            action->setStatusTip(Text(*s.hint));
        }
        if (s.image) {
            action->setProperty("imageIndex", *s.image);
            const QStyle* style = QApplication::style();
            action->setIcon(*s.image == kImageMplab ? style->standardIcon(QStyle::SP_ComputerIcon)
                            : *s.image == kImageIcepic ? style->standardIcon(QStyle::SP_DriveHDIcon)
                                                       : QIcon());
        }
    }
}

}  // namespace editor
