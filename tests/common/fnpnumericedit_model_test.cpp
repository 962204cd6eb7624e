/*
 * Checks the numeric edit model only through its public calls: its defaults and the limits on
 * decimals, a table of single keystrokes, the separator given to the constructor, read-only mode,
 * paste and cut, the bounds check on leaving, selection on focus, and how values are formatted and
 * parsed. Each key case and each bounds case builds its own model and sets it up in a fixed order:
 * decimals, then text, then selection, then the key. The model reformats its text whenever the
 * decimals change, so that order matters.
 */
#include "common/fnpnumericedit_model.h"

#include <gtest/gtest.h>

using fnpnumericedit::EConvertError;
using fnpnumericedit::kBackspace;
using fnpnumericedit::TFnpNumericEditModel;

namespace {

// Stands for the Delete key in the key table.
constexpr char kDel = 127;

// One keystroke: the text with its decimals, the caret and selection length before the key, and
// the text and caret expected after it. Every case expects the selection to be empty afterwards.
struct TKeyCase {
    const char* text;
    int decimals;
    int caret;
    int selLength;
    char key;
    const char* want;
    int wantCaret;
};

// Names the key in failure messages, because Backspace and Delete do not print.
std::string KeyName(char key) {
    if (key == kBackspace) return "Backspace";
    if (key == kDel) return "Delete";
    return std::string("'") + key + "'";
}

}  // namespace

// SetDecimals rewrites the current text under the new mask. Values above 9 become 9 and values
// below 0 become 0. SetVersion leaves the reported version as it was.
TEST(NumericEdit, NewFieldShowsZeroWithTwoDecimalsAndDecimalsStayWithinNine) {
    TFnpNumericEditModel edit;
    EXPECT_EQ(edit.Text(), "0.00");
    EXPECT_EQ(edit.FormatMask(), "0.00");
    EXPECT_EQ(edit.Version(), "1.00.01");
    EXPECT_EQ(edit.Alignment(), fnpnumericedit::TAlignment::Right);
    edit.SetDecimals(0);
    EXPECT_EQ(edit.Text(), "0");
    EXPECT_EQ(edit.FormatMask(), "0");
    edit.SetDecimals(3);
    EXPECT_EQ(edit.Text(), "0.000");
    edit.SetDecimals(12);
    EXPECT_EQ(edit.Decimals(), 9);
    EXPECT_EQ(edit.Text(), "0.000000000");
    edit.SetDecimals(-1);
    EXPECT_EQ(edit.Decimals(), 0);
    edit.SetVersion("2.0");
    EXPECT_EQ(edit.Version(), "1.00.01");
}

// Every key on a text with caret and selection, as the field's rules place
// and keep the digits.
TEST(NumericEdit, KeysEditTheNumberInPlace) {
    // Trace of the third row: in "12.34" the caret at 2 sits just before the separator, so '5'
    // makes the integer part longer, giving "125.34" with the caret at 3. At caret 3 the same key
    // would overwrite the first fraction digit instead.
    const TKeyCase cases[] = {
        // Digits overwrite in the integer part, grow it before the separator
        // and overwrite in the fraction; nothing goes after the last digit.
        {"12.34", 2, 0, 0, '5', "52.34", 1},
        {"12.34", 2, 1, 0, '5', "15.34", 2},
        {"12.34", 2, 2, 0, '5', "125.34", 3},
        {"12.34", 2, 3, 0, '9', "12.94", 4},
        {"12.34", 2, 4, 0, '9', "12.39", 5},
        {"12.34", 2, 5, 0, '1', "12.34", 5},
        {"0.00", 2, 0, 0, '7', "7.00", 1},
        {"0.00", 2, 1, 0, '7', "7.00", 1},
        {"-0.00", 2, 0, 0, '7', "-7.00", 2},
        {"-0.00", 2, 2, 0, '7', "-7.00", 2},
        {"-12.34", 2, 0, 0, '5', "-52.34", 2},
        // Without decimals digits go in at the caret, after the lone zero
        // rules.
        {"12", 0, 1, 0, '5', "152", 2},
        {"12", 0, 2, 0, '5', "125", 3},
        {"0", 0, 0, 0, '5', "5", 1},
        {"-0", 0, 0, 0, '3', "-3", 2},
        // The sign toggles from anywhere; other characters are refused.
        {"12.34", 2, 2, 0, '-', "-12.34", 3},
        {"-12.34", 2, 3, 0, '-', "12.34", 2},
        {"-12.34", 2, 0, 0, '-', "12.34", 0},
        {"12.34", 2, 1, 0, 'a', "12.34", 1},
        {"12.34", 2, 1, 0, ' ', "12.34", 1},
        // The separator jumps to the fraction; without decimals it is refused.
        {"12.34", 2, 0, 0, '.', "12.34", 3},
        {"12.34", 2, 0, 2, '.', "12.34", 3},
        {"12", 0, 0, 0, '.', "12", 0},
        // Backspace and Delete keep the fraction's length and the separator.
        {"12.34", 2, 4, 0, kBackspace, "12.40", 3},
        {"12.34", 2, 3, 0, kDel, "12.40", 3},
        {"12.34", 2, 3, 0, kBackspace, "12.34", 2},
        {"12.34", 2, 2, 0, kDel, "12.34", 3},
        {"12.34", 2, 1, 0, kBackspace, "2.34", 0},
        {"123.00", 2, 1, 0, kDel, "13.00", 1},
        {"5.00", 2, 1, 0, kBackspace, "0.00", 1},
        {"-5.00", 2, 2, 0, kBackspace, "-0.00", 1},
        {"-12.34", 2, 1, 0, kBackspace, "12.34", 0},
        {"7", 0, 1, 0, kBackspace, "0", 1},
        {"-7", 0, 2, 0, kBackspace, "-0", 1},
        {"-7", 0, 1, 0, kDel, "-0", 1},
        {"12.34", 2, 0, 0, kBackspace, "12.34", 0},
        {"12.34", 2, 5, 0, kDel, "12.34", 5},
        // A selection goes first, digit by digit from its end; Backspace and
        // Delete remove only it, a refused character too.
        {"12.34", 2, 1, 1, kBackspace, "1.34", 1},
        {"12.34", 2, 1, 1, kDel, "1.34", 1},
        {"12.34", 2, 0, 5, kBackspace, "0.00", 1},
        {"12.34", 2, 0, 2, '7', "7.34", 1},
        {"12.34", 2, 3, 2, 'x', "12.00", 3},
        {"12.34", 2, 0, 5, '-', "-0.00", 2},
    };
    // Decimals come before the text because changing decimals later would reformat the case's text
    // and change what the key acts on.
    for (const auto& c : cases) {
        TFnpNumericEditModel edit;
        edit.SetDecimals(c.decimals);
        edit.SetText(c.text);
        edit.SetSelection(c.caret, c.selLength);
        // Delete goes through KeyDelete, which returns whether the edit was handled; the read-only
        // test expects false. Backspace and every other key go through KeyPress.
        if (c.key == kDel)
            EXPECT_TRUE(edit.KeyDelete());
        else
            edit.KeyPress(c.key);
        const std::string where = std::string(c.text) + " (" + std::to_string(c.decimals) +
                                  " decimals) caret " + std::to_string(c.caret) + " selection " +
                                  std::to_string(c.selLength) + ", " + KeyName(c.key);
        EXPECT_EQ(edit.Text(), c.want) << where;
        EXPECT_EQ(edit.SelStart(), c.wantCaret) << where;
        EXPECT_EQ(edit.SelLength(), 0) << where;
    }
}

// A model built with ',' shows and reads its numbers with ','. In this model '.' is refused like
// any other character, so the caret stays at 0. Value throws EConvertError on text that uses '.'.
TEST(NumericEdit, TheUsersSeparatorIsTheOneThatCounts) {
    TFnpNumericEditModel edit(',');
    EXPECT_EQ(edit.Text(), "0,00");
    edit.SetText("12,34");
    edit.KeyPress(',');
    EXPECT_EQ(edit.SelStart(), 3);
    edit.SetSelection(0, 0);
    edit.KeyPress('.');
    EXPECT_EQ(edit.Text(), "12,34");
    EXPECT_EQ(edit.SelStart(), 0);
    EXPECT_DOUBLE_EQ(edit.Value(), 12.34);
    edit.SetValue(-0.5);
    EXPECT_EQ(edit.Text(), "-0,50");
    edit.SetText("1.5");
    EXPECT_THROW(edit.Value(), EConvertError);
}

// Cut still returns the selected "12" while the field is read-only, but neither Cut nor any other
// call changes the text.
TEST(NumericEdit, ReadOnlyFieldIgnoresEveryEdit) {
    TFnpNumericEditModel edit;
    edit.SetText("12.34");
    edit.SetReadOnly(true);
    edit.SetSelection(0, 2);
    edit.KeyPress('5');
    EXPECT_FALSE(edit.KeyDelete());
    edit.Paste("9");
    EXPECT_EQ(edit.Cut(), "12");
    EXPECT_EQ(edit.Text(), "12.34");
}

// "1a2" pasted gives the same result as typing it: 'a' is refused and the text becomes "12.00".
// After that, "-3.5" pasted over the whole text toggles the sign, types 3, jumps the separator and
// types 5, giving "-3.50". Cutting "12" from "12.34" leaves a lone zero in the integer part.
TEST(NumericEdit, PasteTypesEachCharacterAndCutRemovesTheSelection) {
    TFnpNumericEditModel typed, pasted;
    for (char c : std::string("1a2")) typed.KeyPress(c);
    pasted.Paste("1a2");
    EXPECT_EQ(pasted.Text(), typed.Text());
    EXPECT_EQ(pasted.Text(), "12.00");
    EXPECT_EQ(pasted.SelStart(), typed.SelStart());

    // A pasted selection goes first.
    pasted.SetSelection(0, 5);
    pasted.Paste("-3.5");
    EXPECT_EQ(pasted.Text(), "-3.50");

    TFnpNumericEditModel cut;
    cut.SetText("12.34");
    cut.SetSelection(0, 2);
    EXPECT_EQ(cut.Cut(), "12");
    EXPECT_EQ(cut.Text(), "0.34");
}

// Exit calls OnInvalidEntry once when the text falls outside the minimum and maximum, and "abc"
// counts as outside. When the two bounds are equal, whether both are 0 or both are 5, there is no
// check at all, even for text that is not a number.
TEST(NumericEdit, LeavingOutsideTheBoundsRaisesInvalidEntry) {
    struct Case {
        const char* text;
        double min, max;
        bool raised;
    };
    const Case cases[] = {
        {"0.50", 1, 100, true},    {"100.01", 1, 100, true}, {"1.00", 1, 100, false},
        {"100.00", 1, 100, false}, {"0.50", 0, 0, false},    {"abc", 1, 100, true},
        {"abc", 5, 5, false},
    };
    for (const auto& c : cases) {
        TFnpNumericEditModel edit;
        int raised = 0;
        edit.OnInvalidEntry = [&] { ++raised; };
        edit.SetMinValue(c.min);
        edit.SetMaxValue(c.max);
        edit.SetText(c.text);
        edit.Exit();
        EXPECT_EQ(raised, c.raised ? 1 : 0) << c.text << " in " << c.min << ".." << c.max;
        EXPECT_EQ(edit.Text(), c.text) << "leaving never changes the text";
    }
}

// Enter(true) stands for focus brought by a mouse press and leaves the selection empty.
// Enter(false) selects the whole text unless AutoSelect is off.
TEST(NumericEdit, FocusSelectsAllUnlessAMousePressBringsIt) {
    TFnpNumericEditModel edit;
    edit.SetText("12.34");
    edit.Enter(true);
    EXPECT_EQ(edit.SelLength(), 0);
    edit.Enter(false);
    EXPECT_EQ(edit.SelectedText(), "12.34");
    edit.SetAutoSelect(false);
    edit.SetSelection(1, 0);
    edit.Enter(false);
    EXPECT_EQ(edit.SelLength(), 0);
}

// 2.675 has no exact double and its stored value lies a little below the half. The case expects
// "2.68" anyway, because rounding works on fifteen significant digits. -0.001 rounds to zero and
// is shown without a minus sign.
TEST(NumericEdit, ValuesAreFormattedAndReadAsNumbers) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Halves round away from zero on the value's fifteen digits, as typed.
    const Case cases[] = {
        {12.345, 2, "12.35"}, {2.675, 2, "2.68"},          {9.995, 2, "10.00"},
        {-2.25, 1, "-2.3"},   {1234.5, 0, "1235"},         {-0.001, 2, "0.00"},
        {0.05, 1, "0.1"},     {123456789, 0, "123456789"}, {1e-20, 3, "0.000"},
    };
    for (const auto& c : cases) {
        TFnpNumericEditModel edit;
        edit.SetDecimals(c.decimals);
        edit.SetValue(c.value);
        EXPECT_EQ(edit.Text(), c.text) << c.value << " with " << c.decimals << " decimals";
    }
    TFnpNumericEditModel edit;
    // Value accepts spaces around the number, a plus sign, an exponent and a trailing separator.
    // It rejects an empty string, a lone sign or separator, hex, and any trailing garbage.
    for (const char* text : {" 12.5 ", "-3", "+4.25", "1e3", "7."}) {
        edit.SetText(text);
        EXPECT_NO_THROW(edit.Value()) << text;
    }
    edit.SetText("1e3");
    EXPECT_DOUBLE_EQ(edit.Value(), 1000);
    for (const char* text : {"", "-", ".", "1.2.3", "12a", "1e", "0x10", "--1"}) {
        edit.SetText(text);
        EXPECT_THROW(edit.Value(), EConvertError) << '"' << text << '"';
    }
    // A new mask formats the value the text holds.
    edit.SetText("2.675");
    // The text "2.675" is read as a number and then formatted again under the two-decimal mask.
    edit.SetDecimals(2);
    EXPECT_EQ(edit.Text(), "2.68");
}
