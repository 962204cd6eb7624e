/*
 * Stores the program-wide target state and tells every registered listener of each change. Each
 * setter stores its field first and then calls Announce, which walks a copy of the listener list.
 * The run state, status, image, message position, text and visibility setters return early when
 * the value is unchanged, while the option and mode setters announce on every call. LoadSettings
 * and SaveSettings only pass the ini file and section on to each listener; the state itself reads
 * and writes nothing there.
 */
#include "icd/targetstate.h"

#include <algorithm>

namespace icd {

template <typename Fn>
void TTargetState::Announce(Fn fn) {
    // A listener may add or remove listeners while it is told.
    const auto listeners = listeners_;
    // Because the walk runs over the copy, a listener removed during it is still told this time,
    // and one added during it is told only from the next change on.
    for (auto* l : listeners) fn(*l);
}

void TTargetState::AddListener(ITargetStateListener* listener) {
    listeners_.push_back(listener);
    // A new listener gets the run state at once, so a window added after SetRunning still shows
    // it; status, options and display reach it only with their next change.
    listener->RunStateChanged(running_);
}

void TTargetState::RemoveListener(ITargetStateListener* listener) {
    // Erase-remove takes off every copy of the pointer; a listener never added leaves the list as
    // it was.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void TTargetState::ClearListeners() { listeners_.clear(); }

void TTargetState::LoadSettings(platform::TIniFile& ini, const std::string& section) {
    Announce([&](ITargetStateListener& l) { l.LoadSettings(ini, section); });
}

void TTargetState::SaveSettings(platform::TIniFile& ini, const std::string& section) {
    Announce([&](ITargetStateListener& l) { l.SaveSettings(ini, section); });
}

void TTargetState::SetRunning(bool running) {
    // Calling SetRunning(true) twice tells the listeners once, because the second call finds the
    // value already stored.
    if (running == running_) return;
    running_ = running;
    Announce([&](ITargetStateListener& l) { l.RunStateChanged(running); });
}

void TTargetState::SetStatus(const std::string& text) {
    if (text == status_) return;
    status_ = text;
    Announce([&](ITargetStateListener& l) { l.StatusChanged(text); });
}

void TTargetState::SetImageFile(const std::string& file) {
    if (file == imageFile_) return;
    imageFile_ = file;
    Announce([](ITargetStateListener& l) { l.DisplayChanged(); });
}

void TTargetState::SetMessagePosition(int32_t x, int32_t y) {
    // The change is skipped only when both coordinates match: moving from (0,0) to (5,0) still
    // announces.
    if (x == messageX_ && y == messageY_) return;
    messageX_ = x;
    messageY_ = y;
    Announce([](ITargetStateListener& l) { l.DisplayChanged(); });
}

void TTargetState::SetMessageText(const std::string& text) {
    if (text == messageText_) return;
    messageText_ = text;
    Announce([](ITargetStateListener& l) { l.DisplayChanged(); });
}

void TTargetState::SetMessageVisible(bool visible) {
    if (visible == messageVisible_) return;
    messageVisible_ = visible;
    Announce([](ITargetStateListener& l) { l.DisplayChanged(); });
}

void TTargetState::SetShowWarnings(bool show) {
    showWarnings_ = show;
    Announce([](ITargetStateListener& l) { l.OptionsChanged(); });
}

void TTargetState::SetFirmwareSource(uint8_t source) {
    firmwareSource_ = source;
    Announce([](ITargetStateListener& l) { l.OptionsChanged(); });
}

void TTargetState::SetLowVoltageWarning(bool warn) {
    lowVoltageWarning_ = warn;
    Announce([](ITargetStateListener& l) { l.OptionsChanged(); });
}

void TTargetState::SetShowDownloadComplete(bool show) {
    showDownloadComplete_ = show;
    Announce([](ITargetStateListener& l) { l.OptionsChanged(); });
}

void TTargetState::SetEraseMode(uint8_t mode) {
    // The mode is stored as given, with no range check, and ModesChanged goes out even when it
    // equals the old one.
    eraseMode_ = mode;
    Announce([](ITargetStateListener& l) { l.ModesChanged(); });
}

void TTargetState::SetProgramMode(uint8_t mode) {
    programMode_ = mode;
    Announce([](ITargetStateListener& l) { l.ModesChanged(); });
}

TTargetState& TargetState() {
    // A function-local static, built on the first call and kept until the program ends, so every
    // caller shares one state.
    static TTargetState state;
    return state;
}

}  // namespace icd
