// The find dialog, made once at start-up: "Find" in the current page, or
// "Find in files" over the project's files, a folder or the include
// folders. Its rules are the find model's (qelfif_model.h); the dialog shows
// its choices and hands it the buttons.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "ide/editor/qelfif_model.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace editor {

class Tfqelfif final : public QDialog {
 public:
    // iniPath names the qel.ini the history is read from.
    Tfqelfif(TFindHost& host, const std::function<std::string()>& iniPath,
             QWidget* parent = nullptr);

    // The texts searched for, in list order (qel.ini [findhistory]).
    const std::vector<std::string>& SearchTexts() const { return model_.History(); }
    TFindModel& Model() { return model_; }

    // Modal, in single-page mode with the text to search for.
    void ShowFindDialog(const std::string& text);
    // Modal, in find-in-files mode with an empty text.
    void ShowFindInFiles();
    // Find All of the word over the project's files, without showing.
    void FindAllInProject(const std::string& word);

    QComboBox* TextBox() const { return text_; }
    QCheckBox* IgnoreCase() const { return ignoreCase_; }
    QRadioButton* SearchIn(int index) const { return searchIn_[index]; }
    QRadioButton* Direction(int index) const { return direction_[index]; }
    QPushButton* FindButton() const { return findBtn_; }
    QPushButton* FindAllButton() const { return findAllBtn_; }
    QLineEdit* FolderEdit() const { return folder_; }
    QPushButton* FolderButton() const { return dirBtn_; }
    QCheckBox* Subfolders() const { return subfolders_; }

 protected:
    void showEvent(QShowEvent* event) override;

 private:
    void FindBtnClick();
    void FindAllBtnClick();
    void searchinClick();
    void dirbutClick();
    // The controls' choices go to the model, and the history back.
    void TakeChoices();
    void ShowHistory();

    TFindModel model_;
    QComboBox* text_;
    QCheckBox* ignoreCase_;
    QGroupBox* searchGroup_;
    QRadioButton* searchIn_[3];
    QGroupBox* directionGroup_;
    QRadioButton* direction_[3];
    QPushButton* findBtn_;
    QPushButton* findAllBtn_;
    QGroupBox* folderGroup_ = nullptr;
    QLineEdit* folder_;
    QPushButton* dirBtn_;
    QCheckBox* subfolders_;
};

}  // namespace editor
