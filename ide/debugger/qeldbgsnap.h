// The snapshot dialog ("Snapshot of debugger state"), made once at start-up:
// what a snapshot holds, where it goes and when it is taken by itself, with
// snapshot profiles and a comment for the snapshot file. "Now" writes the
// snapshot through OnNow and closes it with qrYes. The choices are the
// model's (qeldbgsnap_model.h); the comment dialog is Tfqelnotes.
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ide/debugger/qeldbgsnap_model.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace debugger {

// "Comments": a memo with OK, Cancel and "Clear"; made for one use.
class Tfqelnotes final : public QDialog {
 public:
    explicit Tfqelnotes(QWidget* parent = nullptr);
    QPlainTextEdit* Memo() const { return memo_; }
    QPushButton* ClearButton() const { return clear_; }
    std::vector<std::string> Lines() const;
    // What OK does with the lines before the dialog closes; what it throws
    // is told and keeps the dialog open with the lines typed.
    std::function<void(const std::vector<std::string>&)> OnOk;
    void accept() override;

 private:
    QPlainTextEdit* memo_;
    QPushButton* clear_;
};

class Tfqeldbgsnap final : public QDialog {
 public:
    explicit Tfqeldbgsnap(QWidget* parent = nullptr);

    TfqeldbgsnapModel& Model() { return model_; }
    // The controls by their names ("status", "whenstep", "ramstart" ...).
    QCheckBox* Check(const char* name) const;
    QLineEdit* Field(const char* name) const;
    QButtonGroup* Where() const { return where_; }
    QListWidget* ProfileList() const { return profilelist_; }
    QPushButton* Button(const char* name) const;

    // What "Now" does before the dialog closes with qrYes: false (a
    // snapshot that was not made, and told) keeps it open with its choices.
    std::function<bool()> OnNow;

    // The controls from the model, and the list of profiles.
    void ShowModel();
    void ListProfiles();
    // "Load" and "Save" of the profile group; "..."; "Append comment".
    void LoadProfileClick();
    void SaveProfileClick();
    void BrowseClick();
    void CommentClick();

 private:
    void Visibility();
    // Loads a profile into the controls; one that cannot be read is told.
    void ReadProfile(const std::string& fileName);

    TfqeldbgsnapModel model_;
    QButtonGroup* where_;
    std::map<std::string, QCheckBox*> checks_;
    std::map<std::string, QLineEdit*> fields_;
    std::map<std::string, QPushButton*> buttons_;
    QListWidget* profilelist_;
    bool showing_ = false;
};

}  // namespace debugger
