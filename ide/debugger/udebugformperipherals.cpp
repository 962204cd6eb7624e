/*
 * Shows the peripheral model in a dock window: a combo box of the device's groups above a
 * read-only text of the chosen group. Started rebuilds the groups from the session's device. Each
 * refresh or change of group recomputes the text from the RAM window set by SetRamWindow. The
 * filling_ flag keeps index changes made by code from selecting a group and refreshing.
 */
#include "ide/debugger/udebugformperipherals.h"

#include <QComboBox>
#include <QFont>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ide/debugger/udebugwindowlinks.h"

namespace debugger {

TDebugFormPeripherals::TDebugFormPeripherals(QWidget* parent, TDbgFormModel& session)
    : TDebugDockForm(parent, QStringLiteral("TDebugFormPeripherals"),
                     QStringLiteral("Peripherals")),
      session_(session),
      prselection_(new QComboBox),
      periphtext_(new QPlainTextEdit) {
    auto* contents = new QWidget;
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    prselection_->setObjectName(QStringLiteral("prselection"));
    layout->addWidget(prselection_);
    periphtext_->setObjectName(QStringLiteral("periphtext"));
    periphtext_->setReadOnly(true);
    periphtext_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Lucida Console"), 8);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    periphtext_->setFont(font);
    layout->addWidget(periphtext_, 1);
    setWidget(contents);
    connect(prselection_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) prselectionChange();
    });
}

void TDebugFormPeripherals::FillList() {
    // Clearing and refilling the combo fires currentIndexChanged several times; this guard keeps
    // those signals from reaching the model.
    filling_ = true;
    prselection_->clear();
    for (const auto& c : model_.GroupCaptions) prselection_->addItem(QString::fromStdString(c));
    prselection_->setCurrentIndex(model_.Selected);
    filling_ = false;
}

bool TDebugFormPeripherals::Started() {
    model_.Started(session_.Device);
    FillList();
    return TDebugDockForm::Started();
}

void TDebugFormPeripherals::prselectionChange() {
    model_.Select(prselection_->currentIndex());
    RefreshData();
}

void TDebugFormPeripherals::RefreshData() {
    // Without a RAM window the previous text stays.
    if (ram_ == nullptr) return;
    model_.Refresh(*ram_);
    QStringList lines;
    for (const auto& l : model_.Text) lines << QString::fromStdString(l);
    periphtext_->setPlainText(lines.join(QLatin1Char('\n')));
}

bool TDebugFormPeripherals::LoadSettings(const platform::TIniFile& ini) {
    model_.LoadSettings(ini);
    filling_ = true;
    // Shows the restored group without refreshing; its text follows at the next RefreshData.
    prselection_->setCurrentIndex(model_.Selected);
    filling_ = false;
    return true;
}

bool TDebugFormPeripherals::SaveSettings(platform::TIniFile& ini) {
    model_.SaveSettings(ini);
    return true;
}

}  // namespace debugger
