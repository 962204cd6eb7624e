/*
 * Implements the configure model: it finds debugger libraries by loading each candidate and
 * calling its DBG_NAME, chooses the stored entry from qel.ini, and keeps the option rows as
 * semicolon-separated strings in rows_. RebuildGrid turns rows_ into items_, laying each editable
 * row's stored qel.ini value over its default. EditItem changes only items_, and ApplyOptions
 * writes items_ back into both qel.ini and rows_. ReadIdeOptions then derives the IDE's own
 * settings from rows_ by name. Changes meant for display end in Changed(), which calls OnChanged
 * so a window can repaint.
 */
#include "ide/debugger/udebugformconfigure_model.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "abi/zuvicd.h"
#include "common/icdtext.h"
#include "common/pc_dirs.h"
#include "ide/debugger/udbgproxy.h"
#include "platform/dynamiclibrary.h"
#include "platform/inifile.h"

namespace debugger {

namespace {

// The IDE's own rows, always first and in this order.
const char* const kIdeRows[] = {
    "Compile Reload;B;;True;When TRUE the target will be reloaded after every compile",
    "Mouse over eval;B;;True;When TRUE expresions will be evaluated when the mouse moves over "
    "them",
    "Timeout Mouse over;B;;True;When FALSE the move over hint dissapears only if the mouse is "
    "moved",
    "Mouse over radix;L;Default,Hexadecimal,Binary;Default;Set the radix used for mouse over "
    "evaluation",
    "Userstream enabled;B;;True;When True userstream is enabled pin b3 is used for userstream",
    "Echo on Monitor;B;;True;When True characters typed in are echoed on the monitor window",
    "Multiple Breakpoints Enabled;SR;;False;When True multiple software breakpoints are allowed "
    "on pic18s",
    "Monitor Font Size;I;;9;Font for the monitor screen",
};
// Appended after the driver's rows only for the USB build with the programmer attached, as
// LoadOptions checks.
constexpr const char* kProgrammerRow =
    "Vorka Supplies Vdd;B;;False;When True Vorka supplies vdd(5V) to target";
// The hint of the Processor row, which ResetOption makes again as read-only ("SR") with the
// session's value.
constexpr const char* kProcessorHint = "The target microcontroller part number";
// The editable ("B") form of this row; the IDE rows carry it read-only ("SR"), and ResetOption
// puts this one in its place.
constexpr const char* kMultipleBreakpointsRow =
    "Multiple Breakpoints Enabled;B;;False;When True multiple software breakpoints are allowed "
    "on pic18s";

// Room the driver gets for its rows.
constexpr int kDriverRows = 256;
// An option row, once edited, keeps at most this many characters.
constexpr size_t kMaxRowLength = 255;

// Splits on every comma and keeps empty pieces: "Default,Hexadecimal,Binary" gives three entries,
// "a,,b" gives "a", "" and "b", and an empty text gives no entries rather than one empty one.
std::vector<std::string> SplitChoices(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        out.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Joins the five fields with ";" and cuts the result to 255 characters, so a long row loses the
// tail of its hint first; ParseOptionRow still finds the leading fields of a cut row.
std::string JoinRow(const TOptionRow& r) {
    std::string row = r.Name + ";" + r.Type + ";" + r.Choices + ";" + r.Value + ";" + r.Hint;
    if (row.size() > kMaxRowLength) row.resize(kMaxRowLength);
    return row;
}

// Only the first character counts, case-sensitively: "True" and "T" are true, while "true",
// "False" and an empty value are false.
bool IsTrue(const std::string& value) { return !value.empty() && value[0] == 'T'; }

}  // namespace

// Example: "Mouse over eval" becomes "MOUSE_OVER_EVAL"; the cast to unsigned char keeps toupper
// defined for characters above 127.
std::string IniSectionName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = c == ' ' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Fills Name, Type, Choices and Value in turn, each up to the next ";"; when the separators run
// out, the field being read takes the rest and later fields stay empty. Example: "Name;B;;True"
// gives Type "B", empty Choices, Value "True" and an empty Hint.
TOptionRow ParseOptionRow(std::string_view row) {
    TOptionRow r;
    std::string* fields[] = {&r.Name, &r.Type, &r.Choices, &r.Value};
    size_t start = 0;
    for (std::string* field : fields) {
        const size_t semi = row.find(';', start);
        if (semi == std::string_view::npos) {
            if (start <= row.size()) *field = std::string(row.substr(start));
            return r;
        }
        *field = std::string(row.substr(start, semi - start));
        start = semi + 1;
    }
    // The hint takes the rest, semicolons and all.
    r.Hint = std::string(row.substr(start));
    return r;
}

// The defaults read the real qel.ini path and the installed debugger libraries; both are
// std::function members, so they can be replaced before use.
TDebugFormConfigureModel::TDebugFormConfigureModel()
    : IniFilePath([] { return pc_dirs::IniFilePath(); }), CandidateDlls([] {
          std::vector<std::string> list;
          pc_dirs::ListDebuggerDlls(list);
          return list;
      }) {}

void TDebugFormConfigureModel::Changed() {
    if (OnChanged) OnChanged();
}

// ------------------------------------------------------------------ debuggers

void TDebugFormConfigureModel::ListDebuggers() { ListDebuggers(CandidateDlls()); }

// names_ and paths_ stay parallel: a name and its path are appended together, and only for a
// library that loads and reports a non-empty name. Any exception from loading or calling is caught
// per library.
void TDebugFormConfigureModel::ListDebuggers(const std::vector<std::string>& candidates) {
    names_.clear();
    paths_.clear();
    for (const auto& path : candidates) {
        std::string name;
        try {
            platform::TDynamicLibrary lib;
            if (lib.TryLoad(path)) {
                if (auto fn = lib.FindFunction<decltype(&::DBG_NAME)>("DBG_NAME")) {
                    TShortString text = {};
                    fn(text);
                    name = icd::FromShortString(text);
                }
            }
        } catch (...) {
            // A library that cannot say its name is simply not offered.
        }
        if (name.empty()) continue;
        names_.push_back(name);
        paths_.push_back(path);
    }
    SelectStoredDebugger();
}

void TDebugFormConfigureModel::SetItemIndex(int index) {
    // Any index out of range, -1 included, becomes -1; the section name follows the choice, and
    // with none chosen DebuggerName is empty, so the section name is empty too.
    itemIndex_ = index >= 0 && index < static_cast<int>(names_.size()) ? index : -1;
    sectionName_ = IniSectionName(DebuggerName());
    Changed();
}

int TDebugFormConfigureModel::IndexOfName(std::string_view name) const {
    // An empty name returns -1 without comparing; otherwise the first entry equal to it without
    // regard to case wins.
    for (size_t i = 0; i < names_.size() && !name.empty(); ++i)
        if (platform::SameText(names_[i], name)) return static_cast<int>(i);
    return -1;
}

void TDebugFormConfigureModel::SelectStoredDebugger() {
    const platform::TIniFile ini(IniFilePath());
    const std::string stored = ini.ReadString("qeldebug", "Debugger-type", "");
    // The fallback is the first listed entry, or none when nothing is listed.
    int index = names_.empty() ? -1 : 0;
    if (!stored.empty()) {
        if (const int found = IndexOfName(stored); found >= 0) index = found;
        // An ICD build chosen: the build chosen last, here or in icd's
        // connection, which stores it alone, so both reach one ICD.
        if (icdbuild::BuildOfName(stored))
            if (const auto build = icdbuild::StoredBuild(ini))
                if (const int last = IndexOfName(icdbuild::BuildName(*build)); last >= 0)
                    index = last;
    } else {
        // Nothing chosen yet: the ICD icd connects to, so a first debug
        // session reaches it without a visit to Configure; the other build
        // when that one is not installed.
        const uint8_t first = icdbuild::FirstBuild(ini);
        // Each later step overrides index only when that build's name is actually listed, so an
        // uninstalled build never displaces a found entry.
        int preferred = IndexOfName(icdbuild::BuildName(first));
        if (preferred < 0)
            preferred = IndexOfName(icdbuild::BuildName(icdbuild::OtherBuild(first)));
        if (preferred >= 0) index = preferred;
    }
    SetItemIndex(index);
}

void TDebugFormConfigureModel::StoreDebuggerChoice() {
    // The writes are made between BeginUpdate and EndUpdate; the ICD build entry is written only
    // when the chosen name is an ICD build.
    platform::TIniFile ini(IniFilePath());
    ini.BeginUpdate();
    ini.WriteString("qeldebug", "Debugger-type", DebuggerName());
    if (const auto build = icdbuild::BuildOfName(DebuggerName())) icdbuild::StoreBuild(ini, *build);
    ini.EndUpdate();
}

std::string TDebugFormConfigureModel::DebuggerName() const {
    return itemIndex_ >= 0 ? names_[static_cast<size_t>(itemIndex_)] : std::string();
}

bool TDebugFormConfigureModel::IsSimulator() const {
    return platform::SameText(DebuggerName(), "Simulator");
}

std::string TDebugFormConfigureModel::DriverPath() const {
    // Checked against paths_, which has the same length as names_.
    if (itemIndex_ < 0 || itemIndex_ >= static_cast<int>(paths_.size()))
        throw std::out_of_range("List index out of bounds (" + std::to_string(itemIndex_) + ")");
    return paths_[static_cast<size_t>(itemIndex_)];
}

std::string TDebugFormConfigureModel::DriverPathOf(std::string_view name) const {
    const int index = IndexOfName(name);
    return index >= 0 ? paths_[static_cast<size_t>(index)] : std::string();
}

// ------------------------------------------------------------------ rows

void TDebugFormConfigureModel::AddIdeRows() {
    for (const char* row : kIdeRows) rows_.emplace_back(row);
}

void TDebugFormConfigureModel::ReadDriverOptions(TDbgProxy* driver) {
    if (driver == nullptr) return;
    // There are 256 buffers, each with its first element set to 0 before the driver fills them and
    // sets the count; the count is clamped to 0..256 so the loop stays within the buffers.
    std::vector<TShortString> lines(kDriverRows);
    for (auto& line : lines) line[0] = 0;
    int32_t count = 0;
    driver->GetOptions(lines.data(), count);
    count = std::clamp(count, 0, kDriverRows);
    for (int32_t i = 0; i < count; ++i) {
        rows_.push_back(icd::FromShortString(lines[static_cast<size_t>(i)]));
    }
}

bool TDebugFormConfigureModel::ProgrammerAttached() const {
    const std::string fw = GetOption("ICD F/W");
    // At least five characters with 'V' as the fifth; GetOption's single blank for a missing row
    // fails the length test.
    return fw.size() >= 5 && fw[4] == 'V';
}

void TDebugFormConfigureModel::LoadOptions(TDbgProxy* driver) {
    // The rows are built from scratch in a fixed order: IDE rows, then driver rows, then the
    // optional programmer row; each item's Row index refers to this order.
    rows_.clear();
    items_.clear();
    AddIdeRows();
    ReadDriverOptions(driver);
    if (IsUsbBuild() && ProgrammerAttached()) rows_.emplace_back(kProgrammerRow);
    RebuildGrid();
}

void TDebugFormConfigureModel::RebuildGrid() {
    items_.clear();
    const platform::TIniFile ini(IniFilePath());
    for (size_t i = 0; i < rows_.size(); ++i) {
        TOptionRow row = ParseOptionRow(rows_[i]);
        TOptionItem item;
        // A row with an empty or unknown type letter is skipped, so items_ can be shorter than
        // rows_, which is why each item keeps its Row.
        switch (row.Type.empty() ? '\0' : row.Type[0]) {
            case 'B':
                item.Kind = TOptionKind::Boolean;
                break;
            case 'I':
                item.Kind = TOptionKind::Integer;
                break;
            case 'L':
                item.Kind = TOptionKind::List;
                item.Choices = SplitChoices(row.Choices);
                break;
            case 'S':
                item.Kind = TOptionKind::String;
                break;
            default:
                continue;
        }
        item.Caption = row.Name;
        item.Row = i;
        // An "R" anywhere in Type, as in "SR", marks the item read-only; such rows keep the value
        // from their own text and ignore qel.ini.
        item.ReadOnly = row.Type.find('R') != std::string::npos;
        if (!item.ReadOnly) {
            // The stored value replaces the row's default and is written back into rows_, so
            // GetOption and ReadIdeOptions see it; the key is the option name in section form,
            // such as "COMPILE_RELOAD", under the chosen debugger's section.
            row.Value = ini.ReadString(sectionName_, IniSectionName(row.Name), row.Value);
            rows_[i] = JoinRow(row);
        }
        item.Value = row.Value;
        items_.push_back(std::move(item));
    }
    ReadIdeOptions();
    // A freshly built grid has no pending edits.
    applyEnabled_ = false;
    Changed();
}

std::string TDebugFormConfigureModel::GetOption(std::string_view name) const {
    // Parses the rows in order until the first name match; a missing row gives " ", which IsTrue
    // reads as false.
    for (const auto& text : rows_) {
        TOptionRow row = ParseOptionRow(text);
        if (platform::SameText(row.Name, name)) return row.Value;
    }
    return " ";
}

bool TDebugFormConfigureModel::ResetOption(std::string_view name, std::string_view value) {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (!platform::SameText(ParseOptionRow(rows_[i]).Name, name)) continue;
        // Only the first matching row is handled, and its replacement goes in at the same
        // position; any other name is only removed. No Changed() is raised and items_ are not
        // rebuilt here.
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
        if (platform::SameText(name, "Processor"))
            rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i),
                         "Processor;SR;;" + std::string(value) + ";" + kProcessorHint);
        else if (platform::SameText(name, "Multiple Breakpoints Enabled"))
            rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), kMultipleBreakpointsRow);
        return true;
    }
    return false;
}

void TDebugFormConfigureModel::EditItem(size_t index, std::string value) {
    // Out-of-range or read-only indexes are ignored; only items_ changes, and rows_ and qel.ini
    // wait for ApplyOptions.
    if (index >= items_.size() || items_[index].ReadOnly) return;
    items_[index].Value = std::move(value);
    applyEnabled_ = true;
    Changed();
}

std::string TDebugFormConfigureModel::HintOf(size_t index) const {
    if (index >= items_.size()) return {};
    // The hint is taken from the item's own row through Row, since items_ skips rows of unknown
    // type.
    return ParseOptionRow(rows_[items_[index].Row]).Hint;
}

void TDebugFormConfigureModel::ApplyOptions() {
    {
        platform::TIniFile ini(IniFilePath());
        ini.BeginUpdate();
        for (const auto& item : items_)
            if (!item.ReadOnly)
                ini.WriteString(sectionName_, IniSectionName(ParseOptionRow(rows_[item.Row]).Name),
                                item.Value);
        ini.EndUpdate();
    }
    // Written: now they are in force.
    for (const auto& item : items_) {
        if (item.ReadOnly) continue;
        TOptionRow row = ParseOptionRow(rows_[item.Row]);
        row.Value = item.Value;
        // JoinRow may cut the rebuilt row to 255 characters.
        rows_[item.Row] = JoinRow(row);
    }
    ReadIdeOptions();
    applyEnabled_ = false;
    Changed();
}

void TDebugFormConfigureModel::AbortEdits(TDbgProxy* driver) {
    // Reads all rows again, the driver's included, so any unapplied value gives way to the one
    // stored in qel.ini.
    LoadOptions(driver);
    applyEnabled_ = false;
    Changed();
}

void TDebugFormConfigureModel::ReadIdeOptions() {
    // Each flag follows its row's value; a missing row makes it false.
    MouseOverEval = IsTrue(GetOption("Mouse over eval"));
    CompileReload = IsTrue(GetOption("Compile Reload"));
    TimeoutMouseOver = IsTrue(GetOption("Timeout Mouse over"));
    UserstreamEnabled = IsTrue(GetOption("Userstream enabled"));
    EchoOnMonitor = IsTrue(GetOption("Echo on Monitor"));
    const bool multiple = IsTrue(GetOption("Multiple Breakpoints Enabled"));
    const std::string radix = GetOption("Mouse over radix");
    // Any other radix text leaves MouseOverRadix as it was.
    if (radix == "Default")
        MouseOverRadix = mrDefault;
    else if (radix == "Hexadecimal")
        MouseOverRadix = mrHexadecimal;
    else if (radix == "Binary")
        MouseOverRadix = mrBinary;
    // A size that is no number or none a font takes (a hand-edited qel.ini,
    // no rows yet) keeps the last one rather than failing the whole read.
    long size = 0;
    // Example: "12" gives 12, while "100" or "4" fall outside 6..72 and keep the previous size.
    if (platform::ParseInteger(GetOption("Monitor Font Size"), size) &&
        size >= kMinMonitorFontSize && size <= kMaxMonitorFontSize)
        MonitorFontSize = static_cast<int>(size);
    // The breakpoints callback fires only on an actual change, but the font-size callback fires on
    // every read with the current size.
    const bool changed = multiple != MultipleBreakpoints;
    MultipleBreakpoints = multiple;
    if (changed && OnMultipleBreakpointsChanged) OnMultipleBreakpointsChanged();
    if (OnMonitorFontSize) OnMonitorFontSize(MonitorFontSize);
}

}  // namespace debugger
