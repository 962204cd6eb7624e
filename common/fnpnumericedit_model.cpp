/*
 * Holds the text, caret and selection of a numeric edit box and applies its key rules, so the text
 * stays a number with a fixed count of fraction digits. FormatFixed and ParseNumber convert
 * between double and text with a chosen decimal separator, and SetValue and TextValue use them
 * through the format mask that SetDecimals rebuilds. KeyPress, KeyDelete, Cut and Paste change the
 * text only through DeleteCharacter, ReplaceSelection or the sign toggle, which keep the separator
 * in place and refill deleted fraction digits with zeros. Exit checks the text against the range
 * and reports a failure through OnInvalidEntry.
 */
#include "common/fnpnumericedit_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace fnpnumericedit {

// Rounds half away from zero on fifteen significant digits: 2.675 with 2 decimals gives digits
// "267500…", point 1 and keep 3, and digit '5' rounds "267" up to "268", so the result is "2.68".
std::string FormatFixed(double value, int decimals, char separator) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Fifteen significant digits first, so that a value like 2.675, stored
    // a little below itself, still rounds up as written.
    char buf[64];
    auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string sci(buf, res.ptr);
    const size_t e = sci.find('e');
    std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);
    // The exponent plus one is the count of integer digits, so "e-02" gives -1.
    int point = std::atoi(sci.c_str() + e + 1) + 1;  // digits before the decimal point
    // Small values get zeros in front so the integer part has one digit: 0.05 becomes "00500…"
    // with point 1, and with 1 decimal it rounds to "0.1".
    if (point <= 0) {
        digits.insert(0, static_cast<size_t>(1 - point), '0');
        point = 1;
    }
    const size_t keep = static_cast<size_t>(point + decimals);
    if (keep < digits.size()) {
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            // Carries through trailing nines; when every kept digit was a nine a 1 is prepended
            // and the point moves right: 9.96 with 1 decimal turns "99" into "100", point 2,
            // giving "10.0".
            size_t i = keep;
            while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
            if (i == 0) {
                digits.insert(0, 1, '1');
                ++point;
            } else {
                ++digits[i - 1];
            }
        }
    } else {
        digits.resize(keep, '0');
    }
    std::string whole = digits.substr(0, static_cast<size_t>(point));
    // Strips leading zeros but always keeps the last integer digit, so "00" becomes "0".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    std::string text = whole;
    if (decimals > 0) text += separator + digits.substr(static_cast<size_t>(point));
    // A sign is added only when a non-zero digit remains, so -0.001 with 2 decimals gives "0.00".
    if (value < 0 && digits.find_first_not_of('0') != std::string::npos) text.insert(0, 1, '-');
    return text;
}

// Accepts spaces around the text, an optional sign, digits with at most one separator and an
// optional exponent that has at least one digit; no digit, any other character or an out-of-range
// value throws EConvertError. With ',' the text " +1,5e3 " gives 1500.
double ParseNumber(const std::string& text, char separator) {
    const auto fail = [&]() -> double {
        throw EConvertError("'" + text + "' is not a valid floating point value");
    };
    size_t b = text.find_first_not_of(' ');
    size_t e = text.find_last_not_of(' ');
    if (b == std::string::npos) return fail();
    std::string t = text.substr(b, e - b + 1);
    // from_chars takes no leading plus and always a point.
    size_t i = 0;
    if (t[0] == '+' || t[0] == '-') ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') {
            ++digits;
        } else if (t[i] == separator && !point) {
            point = true;
            // A second separator ends the loop and then fails the exponent check.
            t[i] = '.';
        } else {
            break;
        }
    }
    if (digits == 0) return fail();
    if (i < t.size()) {
        if (t[i] != 'e' && t[i] != 'E') return fail();
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        if (j == t.size()) return fail();
        for (; j < t.size(); ++j)
            if (t[j] < '0' || t[j] > '9') return fail();
    }
    if (t[0] == '+') t.erase(0, 1);
    double v = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return fail();
    return v;
}

// SetValue(0) gives the text a number before ApplyDecimals parses it to reformat with the new
// mask.
TFnpNumericEditModel::TFnpNumericEditModel(char separator) : separator_(separator) {
    SetValue(0);
    ApplyDecimals();
}

void TFnpNumericEditModel::SetText(const std::string& text) {
    text_ = text;
    selStart_ = 0;
    selLength_ = 0;
}

// With text "12.50", SetSelection(3, 10) becomes start 3, length 2.
void TFnpNumericEditModel::SetSelection(int start, int length) {
    selStart_ = std::clamp(start, 0, Length());
    selLength_ = std::clamp(length, 0, Length() - selStart_);
}

std::string TFnpNumericEditModel::SelectedText() const {
    return text_.substr(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_));
}

void TFnpNumericEditModel::SetDecimals(int decimals) {
    decimals_ = std::clamp(decimals, 0, 9);
    ApplyDecimals();
}

// Two decimals give the mask "0.00". Because the current text is parsed, text from SetText that is
// no number makes this throw EConvertError.
void TFnpNumericEditModel::ApplyDecimals() {
    formatMask_ = decimals_ == 0 ? "0" : "0." + std::string(static_cast<size_t>(decimals_), '0');
    SetValue(TextValue());
}

double TFnpNumericEditModel::TextValue() const { return ParseNumber(text_, separator_); }

void TFnpNumericEditModel::SetValue(double v) {
    // The mask in force decides the digits, as the mask was when set.
    const int digits = formatMask_ == "0" ? 0 : static_cast<int>(formatMask_.size()) - 2;
    SetText(FormatFixed(v, digits, separator_));
}

void TFnpNumericEditModel::InvalidEntry() {
    if (OnInvalidEntry) OnInvalidEntry();
}

void TFnpNumericEditModel::Enter(bool byMouse) {
    if (autoSelect_ && !byMouse) SelectAll();
}

void TFnpNumericEditModel::Exit() {
    // Equal bounds switch the range check off.
    if (minValue_ == maxValue_) return;
    bool outside = true;
    try {
        const double v = TextValue();
        outside = v < minValue_ || v > maxValue_;
    } catch (const EConvertError&) {
        // Text set from outside that is no number is no value in range.
    }
    if (outside) InvalidEntry();
}

bool TFnpNumericEditModel::KeyDelete() {
    if (readOnly_) return false;
    if (selLength_ == 0)
        DeleteCharacter(false);
    else
        DeleteSelection();
    return true;
}

void TFnpNumericEditModel::KeyPress(char c) {
    if (readOnly_ || c == kCopyChar || c == kPasteChar || c == kCutChar) return;
    // The separator keeps the caret and only drops the selection.
    if (c == separator_) {
        selLength_ = 0;
    } else if (c == kBackspace && selLength_ > 0) {
        DeleteSelection();
        return;
    } else {
        DeleteSelection();  // also for a character refused below
    }
    const bool negative = Negative();
    const bool allowed =
        c == kBackspace || c == '-' || IsDigit(c) || (c == separator_ && decimals_ > 0);
    if (!allowed) return;
    // Toggles the sign at the front, moving the caret with the text.
    if (c == '-') {
        if (negative) {
            text_.erase(0, 1);
            selStart_ = std::max(selStart_ - 1, 0);
        } else {
            text_.insert(0, 1, '-');
            ++selStart_;
        }
        return;
    }
    const int length = Length();
    // Nothing can be typed after the last fraction digit.
    if (selStart_ == length && c != kBackspace && c != separator_ && decimals_ > 0) return;
    if (c == separator_) {
        // Moves the caret past the separator: in "12.50" with 2 decimals it goes to 3, before the
        // '5'.
        selStart_ = std::max(length - decimals_, 0);
        return;
    }
    if (negative && selStart_ == 0) selStart_ = 1;
    if (c == kBackspace) {
        DeleteCharacter(true);
        return;
    }
    // A digit: a lone leading zero (after the sign) is replaced.
    if (selStart_ <= 2 && length >= 2 && text_[1] == '0' && negative) {
        selStart_ = 1;
        selLength_ = 1;
    } else if (selStart_ <= 1 && length >= 1 && text_[0] == '0') {
        selStart_ = 0;
        selLength_ = 1;
    } else if (decimals_ > 0) {
        // In "12.50", caret 0 or 1 overwrites ("72.50"), caret 2 inserts ("127.50") and caret 3 or
        // 4 overwrites a fraction digit.
        const int separatorAt = length - decimals_;  // the caret just past the separator
        // In the integer part digits overwrite, except right before the
        // separator, where the number grows; in the fraction they overwrite.
        if (selStart_ < separatorAt)
            selLength_ = selStart_ < separatorAt - 1 ? 1 : 0;
        else
            selLength_ = 1;
    }
    ReplaceSelection(c);
}

void TFnpNumericEditModel::ReplaceSelection(char c) {
    const auto start = static_cast<size_t>(selStart_);
    // The count is clamped to the characters left after the caret.
    const auto count = static_cast<size_t>(std::min(selLength_, Length() - selStart_));
    text_.replace(start, count, 1, c);
    selStart_ += 1;
    selLength_ = 0;
}

// The selection is returned even when read-only; only writable text loses it.
std::string TFnpNumericEditModel::Cut() {
    std::string cut = SelectedText();
    if (!readOnly_) DeleteSelection();
    return cut;
}

void TFnpNumericEditModel::Paste(const std::string& text) {
    if (readOnly_) return;
    DeleteSelection();
    // Each character goes through KeyPress, so refused characters are dropped and the same rules
    // apply.
    for (char c : text) KeyPress(c);
}

void TFnpNumericEditModel::DeleteCharacter(bool backspace) {
    const int length = Length();
    // p is the 1-based position of the character removed: before the caret for Backspace, after it
    // for Delete.
    const int p = backspace ? selStart_ : selStart_ + 1;  // position from 1
    selLength_ = 0;
    if (p <= 0 || p > length) return;
    // The separator's position; past the end when there is no fraction.
    const int s = decimals_ > 0 ? length - decimals_ : length + 1;
    const auto at = static_cast<size_t>(p - 1);
    // Backspace at caret 4 of "12.50" gives "12.00" with the caret at 3.
    if (decimals_ > 0 && p > s) {
        // A fraction digit: the fraction keeps its length.
        text_.erase(at, 1);
        text_ += '0';
        selStart_ = p - 1;
    } else if (decimals_ > 0 && p == s) {
        selStart_ = backspace ? s - 1 : s;
    } else if (p == 2 && s == 3 && Negative()) {
        text_ = "-0" + text_.substr(2);
        selStart_ = 1;
    } else if (p == 1 && s == 2) {
        text_ = "0" + text_.substr(1);
        selStart_ = 1;
    } else {
        text_.erase(at, 1);
        selStart_ = p - 1;
    }
}

// Backspaces count times from the end of the selection, so each character follows DeleteCharacter:
// with all of "12.50" selected the result is "0.00", caret 1.
void TFnpNumericEditModel::DeleteSelection() {
    const int count = selLength_;
    selStart_ += selLength_;
    selLength_ = 0;
    for (int i = 0; i < count; ++i) DeleteCharacter(true);
}

}  // namespace fnpnumericedit
