// The Debug Configure window without its face: the debugger libraries that
// are installed and the user's choice among them, the option rows of the
// IDE's debugger and of the chosen library with the grid items that show
// them, the values kept in qel.ini under the library's own section, and the
// IDE options the rest of the debugger reads from here.
//
// An option row has five fields separated by ";": Name; Type; Choices
// (comma-separated, for lists); Value; Hint. The first character of Type
// picks the item kind ("B" Boolean, "I" integer, "L" list, "S" string); an
// "R" anywhere in it makes the item read-only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/icdbuild.h"

namespace debugger {

class TDbgProxy;

// Upper case, every blank replaced by "_": the qel.ini section of a debugger
// and the key of an option.
std::string IniSectionName(std::string_view name);

enum class TOptionKind { Boolean, Integer, List, String };

// One row of the option grid.
struct TOptionItem {
    std::string Caption;
    TOptionKind Kind = TOptionKind::String;
    std::vector<std::string> Choices;
    std::string Value;  // what the item shows
    bool ReadOnly = false;
    size_t Row = 0;  // its option row
};

// The fields of an option row; missing fields are empty.
struct TOptionRow {
    std::string Name, Type, Choices, Value, Hint;
};
TOptionRow ParseOptionRow(std::string_view row);

enum TMouseOverRadix : uint8_t { mrDefault = 0, mrHexadecimal = 1, mrBinary = 2 };

class TDebugFormConfigureModel {
 public:
    TDebugFormConfigureModel();

    // The qel.ini in force; tests point it elsewhere.
    std::function<std::string()> IniFilePath;

    // ---- the debugger list
    // The installed candidate libraries; tests list others.
    std::function<std::vector<std::string>()> CandidateDlls;
    // Fills the list from the candidates: each library is loaded, named by
    // its DBG_NAME and freed again; one without a name is left out. Then
    // the stored choice.
    void ListDebuggers();
    void ListDebuggers(const std::vector<std::string>& candidates);
    const std::vector<std::string>& DebuggerNames() const { return names_; }
    const std::vector<std::string>& DriverPaths() const { return paths_; }
    int ItemIndex() const { return itemIndex_; }
    // Shows entry index (-1 none) as the chosen one.
    void SetItemIndex(int index);
    // [qeldebug] "Debugger-type": its entry (without case), else the first;
    // when it is an ICD build, the build stored last (icdbuild::StoredBuild)
    // when that one is listed.
    // With no stored choice: the ICD build every program connects through
    // first (icdbuild::FirstBuild), else the other build, else the first.
    void SelectStoredDebugger();
    // Stores the shown entry; one of the ICD builds is also stored as the
    // build icd connects through, so the ICD Program button and Tools > ICD
    // open the ICD the debugger uses.
    void StoreDebuggerChoice();
    // The shown entry's text; empty when none is shown.
    std::string DebuggerName() const;
    bool IsSimulator() const;
    bool IsUsbBuild() const { return DebuggerName() == icdbuild::kUsbName; }
    // The library behind the chosen entry; throws std::out_of_range (the
    // list's index error) when none is chosen.
    std::string DriverPath() const;
    // The library of the entry of that name (without case); empty when none
    // is listed.
    std::string DriverPathOf(std::string_view name) const;
    const std::string& SectionName() const { return sectionName_; }

    // ---- option rows and the grid
    // The IDE's rows, the driver's rows (when one is bound) and the
    // production programmer's row when it applies; then the grid, the IDE
    // options, Apply and abort off. The driver's rows come through a wrapped
    // call, which may raise TRequestUnloadException.
    void LoadOptions(TDbgProxy* driver);
    void ReadDriverOptions(TDbgProxy* driver);
    const std::vector<std::string>& OptionRows() const { return rows_; }
    const std::vector<TOptionItem>& Items() const { return items_; }
    // The Value of the first row of that name (without case); a single
    // blank when there is none.
    std::string GetOption(std::string_view name) const;
    // Removes the row; "Processor" and "Multiple Breakpoints Enabled" come
    // back in their session form. False when no row has that name.
    bool ResetOption(std::string_view name, std::string_view value);
    void RebuildGrid();
    // The user edits an item: Apply and abort come on.
    void EditItem(size_t index, std::string value);
    // The selected item's hint, for the memo under the grid.
    std::string HintOf(size_t index) const;
    // "Apply": every editable item's value into qel.ini and its row. A
    // settings file that refuses them throws, and the edits stay as they
    // are with Apply enabled.
    void ApplyOptions();
    // The abort button: the stored values again.
    void AbortEdits(TDbgProxy* driver);
    bool ApplyEnabled() const { return applyEnabled_; }
    bool AbortEnabled() const { return applyEnabled_; }
    // The ICD F/W value marks the production programmer.
    bool ProgrammerAttached() const;

    // ---- the IDE options, read from the rows
    void ReadIdeOptions();
    bool MouseOverEval = true;
    bool CompileReload = true;
    bool TimeoutMouseOver = true;
    bool UserstreamEnabled = true;
    bool EchoOnMonitor = true;
    bool MultipleBreakpoints = false;
    TMouseOverRadix MouseOverRadix = mrDefault;
    // In points, among the sizes font choosers offer.
    static constexpr int kMinMonitorFontSize = 6, kMaxMonitorFontSize = 72;
    int MonitorFontSize = 9;
    // MultipleBreakpoints changed: the Breaks window sets its breakpoints
    // again (when a driver is bound). The Monitor window's font size.
    std::function<void()> OnMultipleBreakpointsChanged;
    std::function<void(int)> OnMonitorFontSize;

    // ---- the top panel's buttons
    void EnableProfileButtons(bool enable) { profileButtons_ = enable; }
    bool ProfileButtonsEnabled() const { return profileButtons_; }
    // The ICD Program and Reload buttons follow the session state.
    void EnableSessionButtons(bool enable) { sessionButtons_ = enable; }
    bool SessionButtonsEnabled() const { return sessionButtons_; }

    // Something shown changed: the window shows it again.
    std::function<void()> OnChanged;

 private:
    void AddIdeRows();
    void Changed();
    // The entry of that name (without case); -1 when none.
    int IndexOfName(std::string_view name) const;

    std::vector<std::string> names_;
    std::vector<std::string> paths_;
    int itemIndex_ = -1;
    std::string sectionName_;
    std::vector<std::string> rows_;
    std::vector<TOptionItem> items_;
    bool applyEnabled_ = false;
    bool profileButtons_ = false;
    bool sessionButtons_ = false;
};

}  // namespace debugger
