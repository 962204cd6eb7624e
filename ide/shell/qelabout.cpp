#include "ide/shell/qelabout.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "common/qelutils.h"
#include "platform/userdirs.h"

namespace shell {

Tfqelabout::Tfqelabout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fqelabout"));
    setWindowTitle(QStringLiteral("About"));
    std::string version = "???";
    FileVersionText(platform::ExecutablePath(), version);
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    for (const QString& text :
         {QStringLiteral("ZUV C"), QStringLiteral("IDE"), QString::fromStdString(version)}) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace shell
