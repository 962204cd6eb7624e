// The File Formats window: the compiler output options on the "Compiler"
// page and the file associations on the "System" page, over the options
// model (prefer_model.h). Made hidden at start-up and shown modally by the
// main window's "&File Formats" command; the compile reads the model.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "ide/shell/prefer_model.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace shell {

class Tpreferences final : public QDialog {
 public:
    // Reads the settings of the qel.ini that iniPath gives.
    explicit Tpreferences(std::function<std::string()> iniPath, QWidget* parent = nullptr,
                          platform::TFileAssociations associations =
                              platform::TFileAssociations("qel.desktop", "qel"));

    TPreferencesModel& Model() { return model_; }
    QTabWidget* Pages() const { return pages_; }

    // OK and Cancel (Escape and the close box cancel too).
    void accept() override;
    void reject() override;

 protected:
    void showEvent(QShowEvent* event) override;

 private:
    QButtonGroup* RadioGroup(QWidget* parent, const char* name, const char* caption,
                             std::initializer_list<const char*> items, int& value);
    // The controls show the model.
    void ShowModel();
    void ErrorOptionChange();

    TPreferencesModel model_;
    QTabWidget* pages_;
    QButtonGroup* debugFormat_;
    QButtonGroup* objectFormat_;
    QButtonGroup* listFormat_;
    QButtonGroup* errorFormat_;
    QCheckBox* errorsAll_;
    QCheckBox* warningsAll_;
    QCheckBox* keeptre_;
    QCheckBox* keepsta_;
    QCheckBox* keepscratch_;
    QComboBox* noerrors_;
    QComboBox* onerror_;
    QListWidget* fileFormats_;
    bool showing_ = false;
};

}  // namespace shell
