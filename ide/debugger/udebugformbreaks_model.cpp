#include "ide/debugger/udebugformbreaks_model.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "common/icdtext.h"
#include "ide/debugger/udbgform_model.h"
#include "ide/debugger/udbgproxy.h"
#include "ide/debugger/udebugformlog_model.h"
#include "ide/debugger/uwatchproxy.h"
#include "platform/inifile.h"
#include "platform/ui.h"

namespace debugger {

namespace {

std::string Hex4(uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", value);
    return buf;
}

// Every message here tells a breakpoint that could not be set.
void Message(const std::string& text) {
    platform::ui::Ui().MessageBox(text, "", platform::ui::TBoxKind::Error);
}

struct TLine {
    uint16_t fileNo = 0, line = 0, listLine = 0;
    uint32_t address = 0;
    uint8_t exact = 0;
};

uint16_t FindLine(TDbgFormModel& session, uint8_t kind, TLine& l) {
    TWatchProxy* watch = session.WatchProxy();
    if (watch == nullptr) return 0;
    return watch->ZUVWATCH_FIND_LINE(kind, &l.fileNo, &l.line, &l.listLine, &l.address, &l.exact);
}

}  // namespace

TDebugFormBreaksModel::TDebugFormBreaksModel(TDbgFormModel& session, TDebugShell& shell)
    : session_(session), shell_(shell) {}

void TDebugFormBreaksModel::Notify() {
    if (Changed) Changed();
}

void TDebugFormBreaksModel::CountChanged() {
    if (Log != nullptr) Log->SetBreakCount(Count());
}

bool TDebugFormBreaksModel::IsListFile(const std::string& fileName) {
    return platform::SameText(std::filesystem::path(fileName).extension().string(), ".lst");
}

bool TDebugFormBreaksModel::IsProjectListFile(const std::string& fileName) const {
    return platform::SameText(fileName, session_.ProjectFile(".lst"));
}

std::string TDebugFormBreaksModel::Label(int index) const {
    const TBreakItem& b = Item(index);
    const int number = IsListFile(b.FileName) ? b.ListLine : b.Line;
    return Hex4(static_cast<uint32_t>(b.Address)) + "   " + b.FileName + ":" +
           std::to_string(number);
}

int TDebugFormBreaksModel::AddBreakpointAtLine(const std::string& fileName, int line) {
    if (fileName.empty()) return -1;
    // The debug files number lines in 16 bits: a line past them would wrap
    // onto another line of the file.
    if (line < 1 || line > 0xFFFF) {
        Message("Error adding the breakpoint at " + fileName + ", line: " + std::to_string(line));
        return -1;
    }
    TLine l;
    uint16_t result = 0;
    if (!IsListFile(fileName)) {
        const int fileNo = session_.SessionFileIndex(fileName);
        if (fileNo < 0) {
            Message("Error adding the breakpoint: The file " + fileName +
                    " does not belong to the debugging session.");
            return -1;
        }
        l.fileNo = static_cast<uint16_t>(fileNo);
        l.line = static_cast<uint16_t>(line);
        result = FindLine(session_, 1, l);
    } else {
        if (!IsProjectListFile(fileName)) {
            Message("Error adding the breakpoint: The file " + fileName +
                    " is not the list file of the project.");
            return -1;
        }
        l.listLine = static_cast<uint16_t>(line);
        result = FindLine(session_, 2, l);
    }
    if (result != 1) {
        Message("Error adding the breakpoint at " + fileName + ", line: " + std::to_string(line));
        return -1;
    }
    return AddBreakpoint(fileName, l.fileNo, l.line, l.listLine, static_cast<int32_t>(l.address),
                         true);
}

int TDebugFormBreaksModel::AddBreakpoint(const std::string& fileName, int fileNo, int line,
                                         int listLine, int32_t address, bool resolve) {
    if (resolve) {
        TLine l;
        l.address = static_cast<uint32_t>(address);
        if (FindLine(session_, 3, l) != 1) {
            Message("Error adding the breakpoint at " + fileName + ", address: 0x" +
                    Hex4(static_cast<uint32_t>(address)));
            return -1;
        }
        fileNo = l.fileNo;
        line = l.line;
        listLine = l.listLine;
    }
    TStepScope scope(session_);
    try {
        TShortString err = {};
        if (!session_.Proxy().SetBreak(address, err, kMaxLen)) {
            session_.ReportError(icd::FromShortString(err));
            return -1;
        }
    } catch (const TRequestUnloadException&) {
        return -1;
    }
    items_.push_back({fileNo, fileName, line, listLine, address});
    const int index = Count() - 1;
    if (TextWidth) scrollWidth_ = std::max(scrollWidth_, TextWidth(Label(index)) + 20);
    CountChanged();
    if (Added) Added();
    RefreshMarks();
    Notify();
    return index;
}

bool TDebugFormBreaksModel::RemoveBreakpoint(int index) {
    if (index < 0 || index >= Count()) return false;
    TStepScope scope(session_);
    try {
        TShortString err = {};
        if (!session_.Proxy().ClearBreak(Item(index).Address, err, kMaxLen)) {
            session_.ReportError(icd::FromShortString(err));
            return false;
        }
    } catch (const TRequestUnloadException&) {
        return false;
    }
    items_.erase(items_.begin() + index);
    CountChanged();
    RefreshMarks();
    Notify();
    return true;
}

void TDebugFormBreaksModel::RemoveAll() {
    for (int i = Count() - 1; i >= 0; --i) RemoveBreakpoint(i);
}

int TDebugFormBreaksModel::FindBreakpoint(const std::string& fileName, int line) const {
    if (!IsListFile(fileName)) {
        const int fileNo = session_.SessionFileIndex(fileName);
        if (fileNo < 0) return -1;
        for (int i = 0; i < Count(); ++i)
            if (Item(i).FileNo == fileNo && Item(i).Line == line) return i;
        return -1;
    }
    if (!IsProjectListFile(fileName)) return -1;
    for (int i = 0; i < Count(); ++i)
        if (Item(i).ListLine == line) return i;
    return -1;
}

void TDebugFormBreaksModel::ToggleBreakpoint(const std::string& fileName, int line) {
    const int found = FindBreakpoint(fileName, line);
    if (found >= 0)
        RemoveBreakpoint(found);
    else
        AddBreakpointAtLine(fileName, line);
}

void TDebugFormBreaksModel::RefreshMarks() {
    const int listPage = shell_.PageOfFile(session_.ProjectFile(".lst"));
    std::vector<int> pages(static_cast<size_t>(session_.SessionFileCount()), -1);
    for (int i = 0; i < session_.SessionFileCount(); ++i)
        pages[static_cast<size_t>(i)] = shell_.PageOfFile(session_.SourcePath(i));
    auto reset = [this](int page) {
        if (page < 0) return;
        shell_.SetPageDebug(page, true);
        shell_.ClearLineMarks(page);
    };
    reset(listPage);
    for (int page : pages) reset(page);
    for (const TBreakItem& b : items_) {
        if (listPage >= 0) shell_.SetLineMark(listPage, b.ListLine);
        if (b.FileNo >= 0 && b.FileNo < static_cast<int>(pages.size()) &&
            pages[static_cast<size_t>(b.FileNo)] >= 0)
            shell_.SetLineMark(pages[static_cast<size_t>(b.FileNo)], b.Line);
    }
}

bool TDebugFormBreaksModel::SetAllInTarget(bool dropRefused) {
    bool ok = true;
    for (size_t i = 0; i < items_.size();) {
        TShortString err = {};
        if (session_.Proxy().SetBreak(items_[i].Address, err, kMaxLen)) {
            ++i;
            continue;
        }
        session_.ReportError(icd::FromShortString(err));
        ok = false;
        if (dropRefused)
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    if (dropRefused && !ok) {
        CountChanged();
        RefreshMarks();
        Notify();
    }
    return ok;
}

void TDebugFormBreaksModel::EnableButtons(bool enable) {
    buttons_ = enable;
    Notify();
}

void TDebugFormBreaksModel::AddAtCaret() {
    std::string file;
    int line = 0;
    if (shell_.CurrentFilePos(file, line)) AddBreakpointAtLine(file, line);
}

void TDebugFormBreaksModel::RemoveSelected(int index) {
    if (index >= 0 && index < Count()) RemoveBreakpoint(index);
}

void TDebugFormBreaksModel::ShowBreakpoint(int index) {
    if (index < 0 || index >= Count()) return;
    const TBreakItem& b = Item(index);
    int page = -1, line = 0;
    std::string file;
    int caret = 0;
    if (shell_.CurrentFilePos(file, caret)) {
        if (IsProjectListFile(file)) {
            page = shell_.ActivePage();
            line = b.ListLine;
        } else if (session_.SessionFileIndex(file) == b.FileNo) {
            page = shell_.ActivePage();
            line = b.Line;
        }
    }
    if (page < 0) {
        page = shell_.OpenByExt(b.FileName);
        line = IsListFile(b.FileName) ? b.ListLine : b.Line;
    }
    if (page >= 0) shell_.ShowPageLine(page, line, true, true);
}

// ------------------------------------------------------------------ the session

bool TDebugFormBreaksModel::Started() {
    RemoveAll();
    if (Log != nullptr) Log->SetBreakCount(0);
    return true;
}

void TDebugFormBreaksModel::Stopped() {
    // The driver may refuse the removals (a run still waits inside it): the
    // list goes all the same, so the next session does not trip over
    // entries the target no longer has; one report says so.
    std::string failure;
    {
        TStepScope scope(session_);
        for (int i = Count() - 1; i >= 0; --i) {
            TShortString err = {};
            try {
                if (!session_.Proxy().ClearBreak(Item(i).Address, err, kMaxLen) && failure.empty())
                    failure = icd::FromShortString(err);
            } catch (const TRequestUnloadException&) {
                break;
            }
        }
    }
    items_.clear();
    CountChanged();
    RefreshMarks();
    Notify();
    if (!failure.empty()) session_.ReportError(failure);
}

void TDebugFormBreaksModel::LoadSettings(const platform::TIniFile& ini) {
    RemoveAll();
    if (Log != nullptr) Log->SetBreakCount(0);
    const long count = ini.ReadInteger("debugbreak", "count", -1);
    for (long n : ini.ListNumbers("debugbreak", count, "f")) {
        const std::string file = ini.ReadString("debugbreak", "f" + std::to_string(n), "");
        const int line =
            static_cast<int>(ini.ReadInteger("debugbreak", "l" + std::to_string(n), 0));
        AddBreakpointAtLine(file, line);
    }
}

void TDebugFormBreaksModel::SaveSettings(platform::TIniFile& ini) const {
    // Only written: a profile saved mid-session keeps the breakpoints; the
    // session's end (Stopped) and a reload (Started) remove them.
    ini.WriteInteger("debugbreak", "count", Count());
    for (int i = 0; i < Count(); ++i) {
        const TBreakItem& b = Item(i);
        const std::string n = std::to_string(i + 1);
        ini.WriteString("debugbreak", "f" + n, b.FileName);
        ini.WriteInteger("debugbreak", "l" + n, IsListFile(b.FileName) ? b.ListLine : b.Line);
    }
}

}  // namespace debugger
