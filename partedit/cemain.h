// "Device Table Editor", partedit's main window: the records of one kind in
// a picture list box, and the commands that edit, delete, copy and select
// them (cemain_model.h). It owns the record editors and the selection tool,
// made once in that order and reused.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "partedit/cemain_model.h"

class QRadioButton;

namespace myhtcombou {
class TmyListBoxPic;
}

namespace partedit {

class Tedit_device;
class TFceeditdsp;
class Tfceemem;
class Tfceicd;
class Tfcesel;

class Treviewdev final : public QWidget, private TRecordEditors {
 public:
    // firstParam: the program's first parameter, "" without one.
    explicit Treviewdev(const std::string& firstParam);
    ~Treviewdev() override;

    TReviewDevModel& Model() { return model_; }
    Tfcesel& SelectionTool() { return *fcesel_; }

    void list_modeClick(int mode);
    void BitBtn1Click();  // Select
    void BitBtn2Click();  // Edit, and a double click on the list
    void BitBtn3Click();  // Delete
    void BitBtn4Click();  // Copy
    void BitBtn5Click();  // Close

    // Called once the window has closed.
    std::function<void()> OnClosed;

 protected:
    void closeEvent(QCloseEvent* event) override;

 private:
    void EditDevice(const std::string& name, std::string& resultName) override;
    void EditDspDevice(const std::string& name, std::string& resultName) override;
    void EditIcdRecord(const std::string& name, std::string& resultName) override;
    void EditMemoryDevice(const std::string& name, std::string& resultName) override;
    void IcdStyleNamesChanged(const std::vector<std::string>& names) override;
    // Shows the model's list, mode and selection.
    void ShowList();

    TReviewDevModel model_;
    myhtcombou::TmyListBoxPic* listbox1_ = nullptr;
    std::array<QRadioButton*, 3> listMode_{};
    std::unique_ptr<Tedit_device> editDevice_;
    std::unique_ptr<Tfcesel> fcesel_;
    std::unique_ptr<Tfceicd> fceicd_;
    std::unique_ptr<Tfceemem> fceemem_;
    std::unique_ptr<TFceeditdsp> fceeditdsp_;
};

}  // namespace partedit
