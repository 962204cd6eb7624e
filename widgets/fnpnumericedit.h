// The numeric edit field: a QLineEdit whose keys, clipboard, context menu
// and focus changes go through the numeric edit's rules, so that its text
// always holds a number with the set count of decimals. Width 73 and right
// aligned at first, showing 0.00.
#pragma once

#include <QLineEdit>
#include <functional>

#include "common/fnpnumericedit_model.h"

namespace fnpnumericedit {

class TFnpNumericEdit : public QLineEdit {
 public:
    explicit TFnpNumericEdit(QWidget* parent = nullptr);

    // Throws EConvertError when the text is no number.
    double Value();
    void SetValue(double v);
    int Decimals() const { return model_.Decimals(); }
    void SetDecimals(int decimals);
    const std::string& FormatMask() const { return model_.FormatMask(); }
    double MinValue() const { return model_.MinValue(); }
    void SetMinValue(double v) { model_.SetMinValue(v); }
    double MaxValue() const { return model_.MaxValue(); }
    void SetMaxValue(double v) { model_.SetMaxValue(v); }
    TAlignment Alignment() const { return model_.Alignment(); }
    void SetAlignment(TAlignment a);
    bool AutoSelect() const { return model_.AutoSelect(); }
    void SetAutoSelect(bool on) { model_.SetAutoSelect(on); }
    const std::string& Version() const { return model_.Version(); }

    // Called with the field when focus leaves it outside MinValue..MaxValue.
    std::function<void(TFnpNumericEdit&)> OnInvalidEntry;

    // The clipboard commands of the keys and the context menu.
    void CutToClipboard();
    void PasteFromClipboard();

 protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

 private:
    // The field's text, caret and selection into the model, and back.
    void Pull();
    void Push();
    char ToModelChar(QChar c) const;

    TFnpNumericEditModel model_;
    QChar separator_;
};

}  // namespace fnpnumericedit
