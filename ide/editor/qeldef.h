// The Global Defines window, made once at start-up and shown modally: the
// nine identifier and value pairs, "Enabled", and Load, Save, Clear and OK.
// Its rules are the defines model's (qeldef_model.h).
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "ide/editor/qeldef_model.h"

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace editor {

class Tfqeldef final : public QDialog {
 public:
    // iniPath names qel.ini; projectDir the folder the file choosers start in.
    Tfqeldef(std::function<std::string()> iniPath, std::function<std::string()> projectDir,
             QWidget* parent = nullptr);

    // The defines handed to the compiler; empty while they are switched off.
    std::string GlobalDefinesText() const { return model_.GlobalDefinesText(); }
    const TDefinesModel& Model() const { return model_; }

    QCheckBox* EnabledBox() const { return enabled_; }
    QTableWidget* Grid() const { return grid_; }
    QPushButton* LoadButton() const { return load_; }
    QPushButton* SaveButton() const { return save_; }
    QPushButton* ClearButton() const { return clear_; }
    QPushButton* OkButton() const { return ok_; }

 private:
    void BitBtn1Click();  // Load
    void BitBtn2Click();  // Save
    void BitBtn3Click();  // Clear
    void BitBtn4Click();  // OK
    void ShowRows();

    TDefinesModel model_;
    std::function<std::string()> iniPath_;
    std::function<std::string()> projectDir_;
    QCheckBox* enabled_;
    QTableWidget* grid_;
    QPushButton* load_;
    QPushButton* save_;
    QPushButton* clear_;
    QPushButton* ok_;
    bool showing_ = false;
};

}  // namespace editor
