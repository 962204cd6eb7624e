// The Watches window without its face: the list of watch expressions with
// the entry row last, their values evaluated at the last halt through the
// RAM window's reader, and the list kept in the project file; and the watch
// dialog's logic (symbol lists, format suffixes).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {
class TIniFile;
}

namespace debugger {

class TDbgFormModel;
class IWatchMemory;

// Longest expression and count text kept.
constexpr size_t kWatchTextMax = 255;

// One table row.
struct TWatchElement {
    std::string Count;  // empty on the entry row
    std::string Expression;
    std::string Value;
};

class TDebugFormWatchesModel {
 public:
    explicit TDebugFormWatchesModel(TDbgFormModel& session);

    // The RAM window's reader; none until it exists.
    std::function<IWatchMemory*()> Memory;
    // The table shows the list again.
    std::function<void()> OnChanged;

    // Elements in table order; the last is the entry row.
    const std::vector<TWatchElement>& Elements() const { return elements_; }
    int WatchCount() const { return static_cast<int>(elements_.size()); }
    const TWatchElement& Watch(int index) const { return elements_.at(size_t(index)); }
    // Heading row plus one per element, at least 2.
    int RowLimit() const;

    void RefreshValues();
    void AddWatch(const std::string& text);
    void DeleteWatch(int index);
    void DeleteAll();
    // The user changed a cell of element index (column 0 Count, 1
    // Expression); then the entry row becomes a watch once it holds one.
    void SetCell(int index, int column, const std::string& text);
    void DoneEdit();
    // The dialog's edit of element index.
    void SetExpression(int index, const std::string& text);

    void Started();
    void Stopped();
    void LoadSettings(const platform::TIniFile& ini);
    void SaveSettings(platform::TIniFile& ini);
    // Column 0's width, kept in [qeldebug] "watchcol0": a column no wider
    // than a wide screen; a stored width outside takes the default.
    static constexpr int kMaxCol0Width = 4096;
    int Col0Width = 75;

 private:
    void Changed();

    TDbgFormModel& session_;
    std::vector<TWatchElement> elements_;
};

// The watch dialog's choices: "Decimal", "Hex", "Binary", "Character",
// "String", "Float decimal places:".
enum TWatchFormat : int {
    wfDecimal = 0,
    wfHex,
    wfBinary,
    wfCharacter,
    wfString,
    wfFloatPlaces,
};

class TWatchDialogModel {
 public:
    // The two lists; which one the OK button takes a word from when the
    // expression is empty.
    enum TList { lsVariables, lsDefines };

    std::vector<std::string> Variables, Defines;
    int VariableIndex = -1, DefineIndex = -1;
    TList LastList = lsDefines;
    std::string Expression;
    TWatchFormat Format = wfDecimal;
    int Places = 4;
    bool EditMode = false;

    // Fills both lists from the watch library: the locals at (fileNo, line)
    // or, with fileNo below 0, of every function; the globals; the #defines.
    void FillSymbolLists(TDbgFormModel& session, int fileNo, int line);
    // Splits off a format suffix the watch library knows; another tail
    // stays part of the expression.
    void SetExpression(const std::string& text);
    std::string OkCaption() const { return EditMode ? "Edit Watch" : "Add Watch"; }
    // The arrow buttons: a word of the selected item onto the expression.
    void AddVariable();
    void AddDefine();
    // OK: an empty expression takes the word of the last list used; the
    // result with its suffix.
    std::string Accept();
    std::string Suffix() const;
    static std::string VariableWord(const std::string& item);
    static std::string DefineWord(const std::string& item);
};

}  // namespace debugger
