#include "ide/debugger/udebugformwatches_model.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "ide/debugger/udbgform_model.h"
#include "ide/debugger/uwatchmemory.h"
#include "ide/debugger/uwatchproxy.h"
#include "platform/inifile.h"

namespace debugger {

namespace {

// The values of large structures: the output buffer holds 64 KiB.
constexpr size_t kValueBuffer = 65536;
constexpr size_t kWatchSymbolBuffer = 102400;

std::string Cut(const std::string& s) { return s.substr(0, kWatchTextMax); }

// The n-th (from 0) blank-separated word.
std::string Word(const std::string& item, int n) {
    std::istringstream in(item);
    std::string w;
    for (int i = 0; i <= n; ++i)
        if (!(in >> w)) return "";
    return w;
}

}  // namespace

TDebugFormWatchesModel::TDebugFormWatchesModel(TDbgFormModel& session) : session_(session) {
    elements_.emplace_back();
}

int TDebugFormWatchesModel::RowLimit() const {
    return std::max(2, static_cast<int>(elements_.size()) + 1);
}

void TDebugFormWatchesModel::Changed() {
    if (OnChanged) OnChanged();
}

void TDebugFormWatchesModel::RefreshValues() {
    if (!session_.IsHalted()) return;
    IWatchMemory* memory = Memory ? Memory() : nullptr;
    for (TWatchElement& e : elements_) {
        if (e.Expression.empty()) {
            e.Value.clear();
            continue;
        }
        // The library's error texts are values too: the code is not looked at.
        e.Value =
            EvaluateWatch(session_, memory, static_cast<uint16_t>(session_.CurrentFile),
                          static_cast<uint16_t>(session_.CurrentLine), e.Expression, kValueBuffer)
                .Text;
    }
    if (memory != nullptr) memory->MergeWatchReads();
    Changed();
}

void TDebugFormWatchesModel::AddWatch(const std::string& text) {
    TWatchElement e;
    e.Count = std::to_string(elements_.size());
    e.Expression = Cut(text);
    elements_.insert(elements_.end() - 1, std::move(e));
    RefreshValues();
    Changed();
}

void TDebugFormWatchesModel::DeleteWatch(int index) {
    if (index < 0 || index >= static_cast<int>(elements_.size()) - 1) return;
    elements_.erase(elements_.begin() + index);
    Changed();
}

void TDebugFormWatchesModel::DeleteAll() {
    elements_.clear();
    elements_.emplace_back();
    Changed();
}

void TDebugFormWatchesModel::SetCell(int index, int column, const std::string& text) {
    if (index < 0 || index >= static_cast<int>(elements_.size())) return;
    if (column == 0) elements_[size_t(index)].Count = Cut(text);
    if (column == 1) elements_[size_t(index)].Expression = Cut(text);
    DoneEdit();
}

void TDebugFormWatchesModel::DoneEdit() {
    if (!elements_.back().Expression.empty()) {
        elements_.back().Count = std::to_string(elements_.size());
        elements_.emplace_back();
    }
    RefreshValues();
    Changed();
}

void TDebugFormWatchesModel::SetExpression(int index, const std::string& text) {
    if (index < 0 || index >= static_cast<int>(elements_.size())) return;
    elements_[size_t(index)].Expression = Cut(text);
    RefreshValues();
    Changed();
}

void TDebugFormWatchesModel::Started() { DeleteAll(); }

void TDebugFormWatchesModel::Stopped() { DeleteAll(); }

void TDebugFormWatchesModel::LoadSettings(const platform::TIniFile& ini) {
    Col0Width = static_cast<int>(ini.ReadInteger("qeldebug", "watchcol0", 75, 1, kMaxCol0Width));
    // A profile loaded during a session replaces the watches; it does not
    // add its own to them.
    elements_.clear();
    elements_.emplace_back();
    const long count = ini.ReadInteger("debugwatch", "count", -1);
    for (long n : ini.ListNumbers("debugwatch", count, "e")) {
        TWatchElement e;
        e.Count = std::to_string(n);
        e.Expression = Cut(ini.ReadString("debugwatch", "e" + std::to_string(n), ""));
        elements_.insert(elements_.end() - 1, std::move(e));
    }
    Changed();
}

void TDebugFormWatchesModel::SaveSettings(platform::TIniFile& ini) {
    ini.WriteInteger("qeldebug", "watchcol0", Col0Width);
    int written = 0;
    for (const TWatchElement& e : elements_) {
        if (e.Expression.empty()) continue;
        ++written;
        ini.WriteString("debugwatch", "e" + std::to_string(written), e.Expression);
    }
    ini.WriteInteger("debugwatch", "count", written);
}

// ------------------------------------------------------------------ the watch dialog

void TWatchDialogModel::FillSymbolLists(TDbgFormModel& session, int fileNo, int line) {
    Variables.clear();
    Defines.clear();
    TWatchProxy* watch = session.WatchProxy();
    if (watch != nullptr) {
        std::vector<char> out(kWatchSymbolBuffer, '\0');
        auto list = [&](uint16_t file, uint8_t flags, std::vector<std::string>& into) {
            out.assign(kWatchSymbolBuffer, '\0');
            watch->ZUVWATCH_GET_SYMBOL_LIST(file, static_cast<uint16_t>(line), flags, out.data(),
                                            UINT16_MAX);
            out.back() = '\0';
            for (std::string& item : SplitSymbolList(out.data())) into.push_back(std::move(item));
        };
        if (fileNo >= 0)
            list(static_cast<uint16_t>(fileNo), ZUVWATCH_LIST_LOCALS_HERE, Variables);
        else
            list(0, ZUVWATCH_LIST_LOCALS, Variables);
        list(static_cast<uint16_t>(std::max(fileNo, 0)), ZUVWATCH_LIST_GLOBALS, Variables);
        list(static_cast<uint16_t>(std::max(fileNo, 0)), ZUVWATCH_LIST_DEFINES, Defines);
    }
    VariableIndex = Variables.empty() ? -1 : 0;
    DefineIndex = Defines.empty() ? -1 : 0;
}

void TWatchDialogModel::SetExpression(const std::string& text) {
    Format = wfDecimal;
    Expression = text;
    const size_t p = text.rfind(',');
    if (p == std::string::npos) return;
    const std::string tail = text.substr(p);
    static const struct {
        const char* suffix;
        TWatchFormat format;
    } kinds[] = {{",h", wfHex}, {",b", wfBinary}, {",c", wfCharacter}, {",s", wfString}};
    for (const auto& k : kinds) {
        if (tail == k.suffix) {
            Expression = text.substr(0, p);
            Format = k.format;
            return;
        }
    }
    // ",." and digits: float places. Any other tail (the second argument
    // of a call, a suffix the library reads without case) is part of what
    // the user wrote and stays.
    if (tail.size() >= 2 && tail[1] == '.') {
        const std::string digits = tail.substr(2);
        bool number = true;
        for (const char c : digits) number = number && std::isdigit(static_cast<unsigned char>(c));
        if (number) {
            Expression = text.substr(0, p);
            Format = wfFloatPlaces;
            Places = digits.empty() ? 0 : std::stoi(digits.substr(0, 9));
        }
    }
}

std::string TWatchDialogModel::Suffix() const {
    switch (Format) {
        case wfHex:
            return ",h";
        case wfBinary:
            return ",b";
        case wfCharacter:
            return ",c";
        case wfString:
            return ",s";
        case wfFloatPlaces:
            return ",." + std::to_string(Places);
        case wfDecimal:
            break;
    }
    return "";
}

std::string TWatchDialogModel::VariableWord(const std::string& item) { return Word(item, 0); }

std::string TWatchDialogModel::DefineWord(const std::string& item) { return Word(item, 1); }

void TWatchDialogModel::AddVariable() {
    if (VariableIndex >= 0 && VariableIndex < static_cast<int>(Variables.size()))
        Expression += VariableWord(Variables[size_t(VariableIndex)]);
    LastList = lsVariables;
}

void TWatchDialogModel::AddDefine() {
    if (DefineIndex >= 0 && DefineIndex < static_cast<int>(Defines.size()))
        Expression += DefineWord(Defines[size_t(DefineIndex)]);
    LastList = lsDefines;
}

std::string TWatchDialogModel::Accept() {
    if (Expression.empty()) {
        if (LastList == lsVariables && VariableIndex >= 0 &&
            VariableIndex < static_cast<int>(Variables.size()))
            Expression = VariableWord(Variables[size_t(VariableIndex)]);
        else if (LastList == lsDefines && DefineIndex >= 0 &&
                 DefineIndex < static_cast<int>(Defines.size()))
            Expression = DefineWord(Defines[size_t(DefineIndex)]);
    }
    return Expression + Suffix();
}

}  // namespace debugger
