// The Breaks window without a display: the session's breakpoints, each a
// source line of a session file or a line of the project's list file turned
// into a program address by the watch library and set in the target. It
// marks them in the editor pages, keeps them in the project file's
// [debugbreak] section, and is the list run control and the Break Log read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class TIniFile;
}

namespace debugger {

class TDbgFormModel;
class TDebugShell;
class TDebugFormLogModel;

struct TBreakItem {
    int32_t FileNo = 0;
    std::string FileName;
    int32_t Line = 0;
    int32_t ListLine = 0;
    int32_t Address = 0;
};

class TDebugFormBreaksModel {
 public:
    TDebugFormBreaksModel(TDbgFormModel& session, TDebugShell& shell);

    int Count() const { return static_cast<int>(items_.size()); }
    const TBreakItem& Item(int index) const { return items_.at(static_cast<size_t>(index)); }
    // "ADDR   file:line" as the list shows it.
    std::string Label(int index) const;
    // The list's horizontal scroll range: the widest label so far + 20.
    int ScrollWidth() const { return scrollWidth_; }
    // Pixel width of a label; the window gives its font's.
    std::function<int(const std::string&)> TextWidth;

    // The index of the new breakpoint, or -1 (a message was shown).
    int AddBreakpointAtLine(const std::string& fileName, int line);
    int AddBreakpoint(const std::string& fileName, int fileNo, int line, int listLine,
                      int32_t address, bool resolve);
    // Clears it in the target first; false (reported) keeps the entry.
    bool RemoveBreakpoint(int index);
    void RemoveAll();
    int FindBreakpoint(const std::string& fileName, int line) const;
    void ToggleBreakpoint(const std::string& fileName, int line);
    void RefreshMarks();
    // Sets every listed breakpoint in the target again (after the target
    // lost them); false when one was refused (reported). With dropRefused
    // a refused one leaves the list too, as after a change of the break
    // mode that takes fewer breakpoints.
    bool SetAllInTarget(bool dropRefused = false);

    // The window's "Add" and "Delete" buttons and the double click.
    void EnableButtons(bool enable);
    bool ButtonsEnabled() const { return buttons_; }
    void AddAtCaret();
    void RemoveSelected(int index);
    void ShowBreakpoint(int index);

    // ---- the session's calls
    bool Started();
    // The session ends: every breakpoint goes, whether or not the target
    // takes the removal (one report for all).
    void Stopped();
    void RefreshData() {}
    void LoadSettings(const platform::TIniFile& ini);
    void SaveSettings(platform::TIniFile& ini) const;

    // The Break Log told of every change of the count.
    TDebugFormLogModel* Log = nullptr;
    // The list changed (the window redraws it).
    std::function<void()> Changed;
    // A breakpoint was added (the ROM window repaints its marks).
    std::function<void()> Added;

 private:
    bool IsProjectListFile(const std::string& fileName) const;
    static bool IsListFile(const std::string& fileName);
    void CountChanged();
    void Notify();

    TDbgFormModel& session_;
    TDebugShell& shell_;
    std::vector<TBreakItem> items_;
    int scrollWidth_ = 0;
    bool buttons_ = false;
};

}  // namespace debugger
