// The "Format Source Code" window: the formatter's options as check boxes;
// OK formats the active page's file (source_model.h) and closes. The main
// window makes a new one for each Format File command and shows it without
// waiting; it goes when it closes.
#pragma once

#include <QDialog>

#include "ide/editor/source_model.h"

class QCheckBox;

namespace editor {

class Tfsource final : public QDialog {
 public:
    explicit Tfsource(TSourceFormatSite& site, QWidget* parent = nullptr);

    // The options as ticked; "Braces" counts only while it is enabled.
    TSourceFormatOptions Options() const;

    void accept() override;

 private:
    TSourceFormatSite& site_;
    QCheckBox* chkUpperCase_;
    QCheckBox* chkBlankLines_;
    QCheckBox* chkSplit_;
    QCheckBox* chkTrailBrace_;
    QCheckBox* chkInParentheses_;
    QCheckBox* chkOutOfParentheses_;
    QCheckBox* chkComma_;
    QCheckBox* chkSemicolon_;
    QCheckBox* chkOperators_;
    QCheckBox* chkAndOr_;
    QCheckBox* chkBraces_;
};

}  // namespace editor
