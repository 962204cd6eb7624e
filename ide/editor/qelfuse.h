// The "Fuse Review" and "Interrupt Review" dialogs: a device chooser over
// a read-only list of the fuse keywords or interrupt names the chosen
// device accepts, with their descriptions. Each is made when opened and
// goes when closed; the lists come from TFuseReviewModel and
// TInterruptReviewModel (qelfuse_model.h).
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "ide/editor/qelfuse_model.h"

class QPlainTextEdit;

namespace myhtcombou {
class TMyHtComboPic;
}

namespace editor {

class TReviewDialog : public QDialog {
 public:
    // model: filled (Open) already.
    TReviewDialog(TReviewModel& model, const char* caption, const char* listCaption,
                  QWidget* parent);

    myhtcombou::TMyHtComboPic* target() const { return target_; }
    QPlainTextEdit* Memo() const { return memo_; }
    // The selector's change: the memo for the device chosen.
    void targetChange(int index);

 private:
    void ShowModel();

    TReviewModel& model_;
    myhtcombou::TMyHtComboPic* target_;
    QPlainTextEdit* memo_;
};

class Tfqelfuse final : public TReviewDialog {
 public:
    explicit Tfqelfuse(TFuseReviewModel& model, QWidget* parent = nullptr);
};

class Tfqelints final : public TReviewDialog {
 public:
    explicit Tfqelints(TInterruptReviewModel& model, QWidget* parent = nullptr);
};

// Shows the review for the device of projectFile (the project's folder,
// name and ".pjt"; it need not exist), modally. When the device database
// or the data file cannot be read an error box names the file and the
// reason, and no dialog is shown.
void ShowFuseReview(const std::string& projectFile, QWidget* parent = nullptr);
void ShowInterruptReview(const std::string& projectFile, QWidget* parent = nullptr);

}  // namespace editor
