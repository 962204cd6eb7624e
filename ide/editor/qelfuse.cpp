/*
 * Builds the two review dialogs on one base. TReviewDialog puts a device combo over a read-only,
 * unwrapped memo, and the two subclasses only set captions and object names. The dialog reads no
 * files: it mirrors a TReviewModel that ShowReview has already opened, with model.devices in the
 * combo and model.memo in the memo. A choice in the combo goes to targetChange, which writes the
 * index into the model, lets the model rebuild its memo, then redraws everything from the model.
 */
#include "ide/editor/qelfuse.h"

#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include "common/pc_chipr.h"
#include "platform/ui.h"
#include "widgets/myhtcombou_ui.h"

namespace editor {

namespace {

QFont BoldPixels(const QFont& base, int pixels) {
    QFont font = base;
    font.setBold(true);
    font.setPixelSize(pixels);
    return font;
}

void ErrorBox(const std::exception& e, const char* caption) {
    platform::ui::Ui().MessageBox(e.what(), caption, platform::ui::TBoxKind::Error);
}

// The model is opened before any window exists. An exception from Open ends here with an error box
// titled caption, and no dialog is shown. The model lives on this stack frame and the dialog keeps
// a reference to it, so it outlives the modal exec.
template <typename Model, typename Dialog>
void ShowReview(const std::string& projectFile, const char* caption, QWidget* parent) {
    Model model;
    try {
        model.Open(projectFile);
    } catch (const std::exception& e) {
        ErrorBox(e, caption);
        return;
    }
    Dialog dialog(model, parent);
    dialog.exec();
}

}  // namespace

TReviewDialog::TReviewDialog(TReviewModel& model, const char* caption, const char* listCaption,
                             QWidget* parent)
    : QDialog(parent), model_(model) {
    setWindowTitle(QString::fromUtf8(caption));
    setFixedSize(567, 356);
    const QFont heading = BoldPixels(font(), 16);
    auto* deviceLabel = new QLabel(QStringLiteral("Device:"), this);
    deviceLabel->setFont(heading);
    target_ = new myhtcombou::TMyHtComboPic(this);
    target_->setObjectName(QStringLiteral("target"));
    target_->ItemHeight = 16;
    target_->HighLightColor = myhtcombou::kPicHighLightColor;
    auto* listLabel = new QLabel(QString::fromUtf8(listCaption), this);
    listLabel->setFont(heading);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo"));
    memo_->setReadOnly(true);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setFont(BoldPixels(font(), 13));
    // Names of up to six characters take two Tabs and longer ones one, so
    // the first stop lies just past six capitals.
    const QFontMetrics metrics(memo_->font());
    memo_->setTabStopDistance(metrics.horizontalAdvance(QStringLiteral("NOPUTS")) +
                              metrics.horizontalAdvance(QLatin1Char(' ')));

    auto* layout = new QGridLayout(this);
    layout->addWidget(deviceLabel, 0, 0);
    layout->addWidget(target_, 0, 1);
    layout->setColumnStretch(2, 1);
    layout->addWidget(listLabel, 1, 0, 1, 3);
    layout->addWidget(memo_, 2, 0, 1, 3);

    // Items are added before the signal is connected, so filling the empty combo cannot call
    // targetChange while the model is being shown for the first time.
    for (const auto& device : model_.devices) target_->addItem(QString::fromStdString(device));
    connect(target_, &QComboBox::currentIndexChanged, this, [this](int i) { targetChange(i); });
    ShowModel();
}

void TReviewDialog::targetChange(int index) {
    // The model may change this index, for example an out-of-range one falls back to the second
    // device. ShowModel therefore re-reads model_.itemIndex rather than trusting index.
    model_.itemIndex = index;
    try {
        model_.targetChange();
    } catch (const std::exception& e) {
        // The model clears its memo before Fill can throw, so the memo is redrawn before the box
        // appears and never keeps the previous device's list under the error.
        ShowModel();
        ErrorBox(e, windowTitle().toUtf8().constData());
        return;
    }
    ShowModel();
}

void TReviewDialog::ShowModel() {
    {
        // Blocked so that setting the index does not emit currentIndexChanged and re-enter
        // targetChange. An itemIndex of -1 leaves the combo with no selection.
        const QSignalBlocker block(target_);
        target_->setCurrentIndex(model_.itemIndex);
    }
    QString text;
    // Every line gets a newline, the last one too.
    for (const auto& line : model_.memo) text += QString::fromStdString(line) + QLatin1Char('\n');
    memo_->setPlainText(text);
}

Tfqelfuse::Tfqelfuse(TFuseReviewModel& model, QWidget* parent)
    : TReviewDialog(model, "Fuse Review", "Valid  #FUSE keywords:", parent) {
    setObjectName(QStringLiteral("fqelfuse"));
}

Tfqelints::Tfqelints(TInterruptReviewModel& model, QWidget* parent)
    : TReviewDialog(model, "Interrupt Review", "Valid  #INT_ keywords:", parent) {
    setObjectName(QStringLiteral("fqelints"));
}

void ShowFuseReview(const std::string& projectFile, QWidget* parent) {
    // The model type and dialog type are paired here; each dialog's constructor accepts only its
    // own model.
    ShowReview<TFuseReviewModel, Tfqelfuse>(projectFile, "Fuse Review", parent);
}

void ShowInterruptReview(const std::string& projectFile, QWidget* parent) {
    ShowReview<TInterruptReviewModel, Tfqelints>(projectFile, "Interrupt Review", parent);
}

}  // namespace editor
