// The rules of the numeric edit: a single-line field whose text is always a
// fixed-point number with a set count of decimals. Keys edit it as a
// calculator does: a digit overwrites the digit after the caret, the minus
// key toggles the sign from anywhere in the field, the decimal separator
// jumps to the fraction, and Backspace and Delete keep the fraction's
// length. The Qt field forwards its keys, clipboard and focus changes here
// and shows the text, caret and selection this model leaves.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace fnpnumericedit {

// A text that is no number where a value is read.
class EConvertError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

enum class TAlignment { Left, Right, Center };

// Character codes the field tells apart.
constexpr char kCopyChar = 3;  // Ctrl+C
constexpr char kBackspace = 8;
constexpr char kPasteChar = 22;  // Ctrl+V
constexpr char kCutChar = 24;    // Ctrl+X

// The text formatted as the mask "0" or "0.00..." gives it: no exponent,
// exactly decimals fraction digits, halves rounded away from zero on the
// number's 15 significant digits; no sign when the result is zero.
std::string FormatFixed(double value, int decimals, char separator);
// Leading and trailing blanks, a sign, digits with at most one separator, an
// optional exponent; throws EConvertError for anything else.
double ParseNumber(const std::string& text, char separator);

class TFnpNumericEditModel {
 public:
    // separator: the user's decimal separator.
    explicit TFnpNumericEditModel(char separator = '.');

    const std::string& Text() const { return text_; }
    // Text set from outside: taken as it stands, the caret to its start.
    void SetText(const std::string& text);
    // The caret is the selection's start, counted from 0.
    int SelStart() const { return selStart_; }
    int SelLength() const { return selLength_; }
    void SetSelection(int start, int length);
    void SelectAll() { SetSelection(0, Length()); }
    std::string SelectedText() const;
    char Separator() const { return separator_; }

    int Decimals() const { return decimals_; }
    // Kept within 0..9; the text is formatted anew with the new mask.
    void SetDecimals(int decimals);
    const std::string& FormatMask() const { return formatMask_; }
    double MinValue() const { return minValue_; }
    void SetMinValue(double v) { minValue_ = v; }
    double MaxValue() const { return maxValue_; }
    void SetMaxValue(double v) { maxValue_ = v; }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a) { alignment_ = a; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool on) { autoSelect_ = on; }
    const std::string& Version() const { return version_; }
    // The version is fixed; writing it changes nothing.
    void SetVersion(const std::string&) {}

    // The text's value; throws EConvertError when the text is no number.
    double Value() const { return TextValue(); }
    double TextValue() const;
    void SetValue(double v);

    // Raised on leaving the field when its value lies outside the bounds.
    std::function<void()> OnInvalidEntry;
    void InvalidEntry();

    // Focus arrives; a focus that a mouse press inside the field brings
    // leaves the selection to the press.
    void Enter(bool byMouse);
    // Focus leaves: with bounds set (MinValue differs from MaxValue) a value
    // outside them, or a text that is no number, raises OnInvalidEntry. The
    // text stays as it is.
    void Exit();

    // The Delete key; true when the field consumed it (not read-only).
    bool KeyDelete();
    // A typed character, Backspace included; the clipboard codes are left
    // to Copy, Cut and Paste.
    void KeyPress(char c);
    // The selection as text for the clipboard, then removed (kept when
    // read-only).
    std::string Cut();
    // The selection removed, then every character of text typed in turn.
    void Paste(const std::string& text);

    // Removes the character before the caret (Backspace) or after it
    // (Delete) as the number's shape allows.
    void DeleteCharacter(bool backspace);
    // Moves the caret to the selection's end and deletes backwards once per
    // selected character.
    void DeleteSelection();

 private:
    int Length() const { return static_cast<int>(text_.size()); }
    bool Negative() const { return text_.find('-') != std::string::npos; }
    bool IsDigit(char c) const { return c >= '0' && c <= '9'; }
    void ApplyDecimals();
    void ReplaceSelection(char c);

    char separator_;
    std::string text_;
    int selStart_ = 0;
    int selLength_ = 0;
    int decimals_ = 2;
    std::string formatMask_ = "0";
    double minValue_ = 0;
    double maxValue_ = 0;
    TAlignment alignment_ = TAlignment::Right;
    bool readOnly_ = false;
    bool autoSelect_ = true;
    std::string version_ = "1.00.01";
};

}  // namespace fnpnumericedit
