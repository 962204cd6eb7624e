// The "Pic16" and "Pic18" frames of the advanced window without their form:
// hardware tests of a target of that family. MCLR to the programming
// voltage, to Vdd or to ground, or toggled as a square wave; the device ID
// read once or continuously (which toggles RB6 and RB7); the target's
// supply read. The two frames differ only in their family's row.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "icd/advancedctrl_model.h"
#include "icd/signalthreads.h"

namespace icd {

// What tells one family's frame from the other's.
struct TFamilyRow {
    const char* Label;        // "Pic16", "Pic18"
    uint8_t DeviceIdFlag;     // "Single Shot": the family flag of the device ID call
    const char* DeviceIdKey;  // and the key read from its answer
    uint8_t ThreadFamily;     // "Continuous": the family of the RB6/RB7 thread
};
extern const TFamilyRow kPic16Row;
extern const TFamilyRow kPic18Row;

// The frame's buttons.
enum TPicButton : uint8_t {
    pbVpp,
    pbVdd,
    pbVss,
    pbSquareWave,
    pbSingleShot,
    pbContinuous,
    pbReadVdd,
    pbCount,
    pbNone = pbCount
};

// The revisions of the 40 MHz USB ICD up to this one cannot read the
// target's Vdd.
constexpr uint8_t kLastRevisionWithoutVdd = 2;

class TPicInterfaceModel {
 public:
    // window runs the operations and shows their results.
    TPicInterfaceModel(TAdvancedCtrlModel& window, const TFamilyRow& row);
    // A thread still running is stopped and waited for.
    virtual ~TPicInterfaceModel();
    TPicInterfaceModel(const TPicInterfaceModel&) = delete;
    TPicInterfaceModel& operator=(const TPicInterfaceModel&) = delete;

    const TFamilyRow& Row() const { return row_; }

    void VppClick();
    void VddClick();
    void VssClick();
    void SingleShotClick();
    void ReadVddClick();
    // Start the thread, or stop the one running.
    void SquareWaveClick();
    void ContinuousClick();

    // The button that stops the running thread, enabled alone while the
    // window is busy; pbNone while no thread runs.
    TPicButton StopButton() const { return stopButton_; }
    bool ThreadRunning() const { return stopButton_ != pbNone; }

 protected:
    // Where the threads' texts and error boxes go; called on the worker
    // thread, they must not block. Without a form they are kept until the
    // thread has been waited for, and shown then.
    virtual TThreadSinks Sinks();
    // Waits for the asked thread to end (a form keeps serving its events).
    virtual void WaitForThread(TSignalThread& thread);
    // The form follows the stop button.
    virtual void ButtonsChanged() {}

    TAdvancedCtrlModel& Window() { return window_; }

 private:
    void Toggle(TPicButton button, std::unique_ptr<TSignalThread>& thread);
    void StopThread(std::unique_ptr<TSignalThread>& thread);

    TAdvancedCtrlModel& window_;
    const TFamilyRow& row_;
    std::unique_ptr<TSignalThread> mclrThread_;
    std::unique_ptr<TSignalThread> icdThread_;
    TPicButton stopButton_ = pbNone;
    bool stopping_ = false;
    std::mutex pendingMutex_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace icd
