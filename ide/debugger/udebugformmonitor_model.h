// The Monitor window without its face: a terminal on the target's user
// stream. Bytes the target sends arrive through MonitorOutput while the
// driver runs the target; keys typed while it runs go to the target. The
// text stays from one session start to the next for the snapshots.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace debugger {

class TDbgFormModel;

class TDebugFormMonitorModel {
 public:
    explicit TDebugFormMonitorModel(TDbgFormModel& session);
    ~TDebugFormMonitorModel();
    TDebugFormMonitorModel(const TDebugFormMonitorModel&) = delete;
    TDebugFormMonitorModel& operator=(const TDebugFormMonitorModel&) = delete;

    // The text changed (appended to, or cleared).
    std::function<void()> OnChanged;

    // The user-stream output is connected.
    bool Active = false;

    // Connects the output to this monitor; false when the driver refuses
    // (the session start stops) or is being unloaded. On success the text
    // is cleared.
    bool Started();
    // A key typed in the window. True when it went to the target (and is
    // consumed); false when it is ordinary typing in the window.
    bool KeyPress(uint8_t key);
    // Appends one character, as the target's output does.
    void Append(char ch);

    const std::string& Text() const { return text_; }
    // The window's own editing (typing while halted).
    void SetText(std::string text) { text_ = std::move(text); }
    // The text's lines, for the snapshot writer.
    std::vector<std::string> Lines() const;

 private:
    void Changed();

    TDbgFormModel& session_;
    std::string text_;
};

// The driver's target-output callback: one byte of the user stream for the
// monitor that connected last. The driver calls it from inside DBG_GO1 on
// the GUI thread.
void MonitorOutput(uint8_t value);

}  // namespace debugger
