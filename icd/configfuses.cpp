#include "icd/configfuses.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "icd/configfuses_model.h"

namespace icd {

Tconfigfuses::Tconfigfuses(QWidget* parent) : QDialog(parent) {
    setObjectName("configfuses");
    setWindowTitle("Configuration Fuses");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* rawLabel = new QLabel("Raw Data (Hex)", this);
    layout->addWidget(rawLabel);
    memo1_ = new QPlainTextEdit(this);
    memo1_->setObjectName("Memo1");
    memo1_->setReadOnly(true);
    memo1_->setMaximumHeight(memo1_->fontMetrics().lineSpacing() * 4 + 12);
    rawLabel->setBuddy(memo1_);
    layout->addWidget(memo1_);
    auto* fuseLabel = new QLabel("Fuses", this);
    layout->addWidget(fuseLabel);
    memo2_ = new QPlainTextEdit(this);
    memo2_->setObjectName("Memo2");
    memo2_->setReadOnly(true);
    memo2_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo2_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fuseLabel->setBuddy(memo2_);
    layout->addWidget(memo2_);
    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("Button1");
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    resize(260, 300);
}

void Tconfigfuses::Fill(const std::string& raw, const std::string& fuses) {
    QStringList words, names;
    for (const auto& l : ConfigWordLines(raw)) words << QString::fromStdString(l);
    for (const auto& l : FuseNameLines(fuses)) names << QString::fromStdString(l);
    memo1_->setPlainText(words.join('\n'));
    memo2_->setPlainText(names.join('\n'));
}

void Tconfigfuses::ShowFuses(const std::string& raw, const std::string& fuses) {
    Fill(raw, fuses);
    exec();
}

}  // namespace icd
