// The Break Log window without a display: one breakpoint made a logging
// point. When the target stops there, run control lets it run on after this
// model has evaluated the expressions ("a; %TIME; b") and appended their
// results as one tab-separated line.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace debugger {

class TDbgFormModel;

class TDebugFormLogModel {
 public:
    explicit TDebugFormLogModel(TDbgFormModel& session);

    // ---- the controls' state
    bool LogOn = false;          // "lgon" checked
    bool LogEnabled = false;     // "lgon", "Log:", the spin edit and the expressions usable
    int BreakNo = 1;             // the spin edit's value, from 1
    int BreakMax = 1;            // its maximum
    bool BreakReadOnly = false;  // one breakpoint: nothing to choose
    std::string Expressions;
    bool ExprEnabled = false;  // the expressions, "Clear" and "Save" (session running)
    const std::vector<std::string>& Lines() const { return lines_; }

    // The Breaks window's count after every change (0 at a session's start).
    void SetBreakCount(int count);
    // Run control: is this halt at the logged breakpoint?
    bool WantsBreak(int32_t pc) const;
    // Appends the line of this halt.
    void LogBreak();
    // "Clear": the results go; the snapshot's count of logged lines too.
    void Clear();
    // "Save": every line to the file; false after the error message.
    bool Save(const std::string& fileName);

    bool Started();
    void Stopped();
    void RefreshData() {}
    // No settings of its own.
    template <class TIni>
    void LoadSettings(const TIni&) {}
    template <class TIni>
    void SaveSettings(TIni&) const {}

    // The window shows the controls again.
    std::function<void()> Changed;
    // The snapshot dialog's last logged line goes back to -1.
    std::function<void()> Cleared;

 private:
    void Notify();

    TDbgFormModel& session_;
    std::vector<std::string> lines_;
};

}  // namespace debugger
