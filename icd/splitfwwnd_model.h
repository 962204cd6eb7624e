// The start-up notice about the separate PIC16 and PIC18 firmware of the
// maker's ICDs: whether it is due, the user's "show on start up" choice
// in qel.ini ([Global Warnings] SplitFW), and the 8-second reading time
// during which a close is refused once with a reminder.
#pragma once

#include <string>

namespace icd {

inline constexpr const char* kSplitFwReminder =
    "This is an important message. Please read it entirely, or deselect the option that shows "
    "this message on start up.";
// The notice's text, one line each.
extern const char* const kSplitFwNotice[];
extern const int kSplitFwNoticeLines;

class TSplitFwModel {
 public:
    static constexpr int kReadingTimeMs = 8000;

    // Due unless the ICD runs one firmware for both families (revision
    // class 0x60 or 0xA0) or the user switched it off.
    static bool NoticeNeeded();
    // Stores "True" or "False"; a settings file that cannot be written
    // keeps the notice as it was.
    static void StoreChoice(bool showOnStartup);

    void StartTimer() { timerRunning_ = true; }
    void TimerElapsed() { timerRunning_ = false; }
    bool TimerRunning() const { return timerRunning_; }
    // Unchecking "Show this message on start up" stops the reading time.
    void ShowOnStartupChanged(bool checked);
    // False (and the reminder shown, the timer stopped) while the reading
    // time runs, so the next request closes.
    bool CloseRequested();

 private:
    bool timerRunning_ = false;
};

}  // namespace icd
