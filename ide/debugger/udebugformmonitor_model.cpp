/*
 * Connects the driver's target-output callback to one monitor model and keeps that monitor's text.
 * The file-level pointer connected names the model that started last. MonitorOutput appends each
 * byte to it, and the destructor clears the pointer only if it still names this model. Keys go to
 * the target through the session proxy inside a TStepScope.
 */
#include "ide/debugger/udebugformmonitor_model.h"

#include "common/icdtext.h"
#include "ide/debugger/udbgform_model.h"
#include "ide/debugger/udbgproxy.h"

namespace debugger {

namespace {

// The monitor the driver's output goes to.
TDebugFormMonitorModel* connected = nullptr;

}  // namespace

void MonitorOutput(uint8_t value) {
    // Called from inside the driver: nothing may leave through it.
    try {
        // A byte that arrives before any Started, or after the monitor is destroyed, is dropped.
        if (connected != nullptr) connected->Append(static_cast<char>(value));
    } catch (...) {
    }
}

TDebugFormMonitorModel::TDebugFormMonitorModel(TDbgFormModel& session) : session_(session) {}

TDebugFormMonitorModel::~TDebugFormMonitorModel() {
    if (connected == this) connected = nullptr;
}

void TDebugFormMonitorModel::Changed() {
    if (OnChanged) OnChanged();
}

bool TDebugFormMonitorModel::Started() {
    // Stays false if connecting fails, so KeyPress then refuses every key.
    Active = false;
    try {
        TStepScope scope(session_);
        if (!session_.Proxy().SetTargetOutput(&MonitorOutput)) return false;
    } catch (const TRequestUnloadException&) {
        return false;
    }
    connected = this;
    text_.clear();
    Active = true;
    Changed();
    return true;
}

void TDebugFormMonitorModel::Append(char ch) {
    text_ += ch;
    Changed();
}

bool TDebugFormMonitorModel::KeyPress(uint8_t key) {
    if (!Active || session_.State() == dsReady) return false;
    if (!session_.DriverLoaded()) return false;
    TShortString err = {};
    try {
        TStepScope scope(session_);
        if (!session_.Proxy().SendTargetInput(key, err, kMaxLen)) {
            session_.ReportError(icd::FromShortString(err));
            return false;
        }
    } catch (const TRequestUnloadException&) {
        // The key counts as consumed while the driver is being unloaded.
        return true;
    }
    // Digits and letters show only when asked; blanks, line ends and
    // the like always do, so the user sees where the cursor is.
    if (session_.Configure().EchoOnMonitor || key < 0x30 || key > 0x80)
        Append(static_cast<char>(key));
    return true;
}

std::vector<std::string> TDebugFormMonitorModel::Lines() const {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text_.size(); ++i) {
        const char c = text_[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            // CR, LF and CR LF each end one line. "a\r\nb\n\nc" gives "a", "b", "" and "c".
            if (c == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // A trailing partial line is kept. Text that ends in a line break adds no empty last line.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace debugger
