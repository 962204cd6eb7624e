#include "ide/wizards/qelpopup.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace wizards {

Tfqelpopup::Tfqelpopup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fqelpopup"));
    setWindowTitle(QStringLiteral("Code"));
    resize(528, 361);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo"));
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = memo_->font();
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    font.setBold(true);
    memo_->setFont(font);
    QPalette palette = memo_->palette();
    palette.setColor(QPalette::Base, QColor(0x00, 0xFF, 0xFF));  // aqua
    palette.setColor(QPalette::Text, Qt::black);
    memo_->setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo_);
}

void show_code_popup(const std::string& text, QWidget* parent) {
    Tfqelpopup popup(parent);
    popup.Memo()->setPlainText(QString::fromStdString(text));
    popup.exec();
}

}  // namespace wizards
