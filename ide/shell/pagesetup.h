// The "Page Setup" dialog of the print-preview component: margins,
// orientation, header, footer and page number. Its values from the registry
// are applied when it is loaded.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "ide/shell/formsettings.h"
#include "ide/shell/prevprinter.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shell {

// A margin text as a number; none when it is not one (blanks around it are
// allowed).
std::optional<double> ParseMargin(const std::string& text);
// A margin shown in the fields: three decimals.
std::string FormatMargin(double value);

// The platform's printer setup for the program's printer (its paper and
// orientation; not the printer's margins, which nothing printed goes by);
// with no printer listed, the pages going into a file, a dialog of the
// paper and orientation alone. The paper and orientation chosen are kept
// in the settings for the next Print File dialog and the next run (a
// failed write is told). True when it was accepted.
bool PrinterSetup(QWidget* parent);

class TPageSetupForm final : public QDialog {
 public:
    TPageSetupForm(TTextOptions& options, TPreviewPrinter& printer, QWidget* parent = nullptr);

    TFormSettings& Settings() { return settings_; }
    // Every control from the options.
    void FillControls();
    // Every option from the controls; false, with nothing taken, when a
    // margin is no number, or the margins leave no room on the page in the
    // orientation chosen (reported when report is set).
    bool TakeControls(bool report = true);
    // "Set &Default" without its question.
    void SetDefaultControls();

    QLineEdit* LeftMargin() const { return left_; }
    QLineEdit* RightMargin() const { return right_; }
    QLineEdit* TopMargin() const { return top_; }
    QLineEdit* BottomMargin() const { return bottom_; }
    QLineEdit* HeaderText() const { return header_; }
    QLineEdit* HeaderMarginEdit() const { return headerMargin_; }
    QLineEdit* FooterText() const { return footer_; }
    QLineEdit* FooterMarginEdit() const { return footerMargin_; }
    QLineEdit* PageNumTextEdit() const { return pageNumText_; }
    QButtonGroup* Orientation() const { return orientation_; }
    QButtonGroup* HeaderAlign() const { return headerAlign_; }
    QButtonGroup* FooterAlign() const { return footerAlign_; }
    QButtonGroup* PageNumPos() const { return pageNumPos_; }
    QButtonGroup* PageNumAlign() const { return pageNumAlign_; }
    QCheckBox* HeaderLine() const { return headerLine_; }
    QCheckBox* FooterLine() const { return footerLine_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* DefaultButton() const { return default_; }

    void accept() override;

 private:
    QGroupBox* MakeTextGroup(const char* title, const char* prefix, QLineEdit*& text,
                             QLineEdit*& margin, const char* marginCaption, QButtonGroup*& align,
                             QCheckBox*& line);
    void ShowShape();

    TTextOptions& options_;
    TPreviewPrinter& printer_;
    TFormSettings settings_;
    QLineEdit *left_, *right_, *top_, *bottom_;
    QLineEdit *header_ = nullptr, *headerMargin_ = nullptr, *footer_ = nullptr,
              *footerMargin_ = nullptr, *pageNumText_ = nullptr;
    QButtonGroup *orientation_, *headerAlign_ = nullptr, *footerAlign_ = nullptr, *pageNumPos_,
                                *pageNumAlign_;
    QCheckBox *headerLine_ = nullptr, *footerLine_ = nullptr;
    QLabel* shape_;
    QPushButton *ok_, *default_;
};

}  // namespace shell
