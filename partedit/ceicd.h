// "ICD Information": edits an ICD style record, the debugger image the ICD
// places in a target chip of that style and what the debugger reserves there.
// Created once and reused for every style.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "partedit/ceicd_model.h"

class QAbstractTableModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRegularExpressionValidator;
class QTableView;
class QWidget;

namespace partedit {

class Tfceicd final : public QDialog {
 public:
    explicit Tfceicd(QWidget* parent = nullptr);
    ~Tfceicd() override;

    // Shows the style named name ("@ICD" + letter + description) modally and
    // saves it on OK. resultName is the style's name without "@" after the
    // edit, the unchanged one when cancelled. True when the record was saved.
    bool EditIcdRecord(const std::string& name, std::string& resultName);

    TIcdEditModel& Model() { return model_; }

 private:
    void Fill();
    void ShowNumbers();
    void ShowLoad();
    // "Load from HEX file", "+", "-" and a click on "Size:".
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Label2Click();
    // The read-algorithm row (from 1) "+" and "-" work on.
    int CurrentRow() const;
    void EndTableEdits();
    void Ok();

    TIcdEditModel model_;
    QLineEdit* icdName_ = nullptr;
    QRegularExpressionValidator* nameRule_ = nullptr;
    QLineEdit* start_ = nullptr;
    QLineEdit* size_ = nullptr;
    QLabel* startUnit_ = nullptr;
    QLabel* sizeUnit_ = nullptr;
    QLabel* lastLoad_ = nullptr;
    QLabel* bytesLoaded_ = nullptr;
    QLineEdit* romStart_ = nullptr;
    QLineEdit* romEnd_ = nullptr;
    QWidget* ramTablePlace_ = nullptr;
    QWidget* ramRangePlace_ = nullptr;
    QLineEdit* ramStart_ = nullptr;
    QLineEdit* ramEnd_ = nullptr;
    QTableView* ramTable_ = nullptr;
    QTableView* readTable_ = nullptr;
    std::unique_ptr<QAbstractTableModel> ramModel_, readModel_;
    QLineEdit* w_ = nullptr;
    QListWidget* chips_ = nullptr;
    QLineEdit* forced_ = nullptr;
    QLabel* changed_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace partedit
