#include "icd/picframe_model.h"

#include "abi/zuvicd.h"
#include "common/icdtext.h"
#include "icd/controlwnd_model.h"
#include "icd/icddll.h"
#include "icd/targetloadsup.h"
#include "icd/xmessagebox.h"

namespace icd {

const TFamilyRow kPic16Row = {"Pic16", 2, "PIC16", 1};
const TFamilyRow kPic18Row = {"Pic18", 4, "PIC18", 2};

TPicInterfaceModel::TPicInterfaceModel(TAdvancedCtrlModel& window, const TFamilyRow& row)
    : window_(window), row_(row) {}

TPicInterfaceModel::~TPicInterfaceModel() {
    // The sinks hand on without blocking, so a plain wait cannot hang.
    for (auto* thread : {&mclrThread_, &icdThread_})
        if (*thread) {
            (*thread)->Terminate();
            (*thread)->WaitFor();
        }
}

TThreadSinks TPicInterfaceModel::Sinks() {
    auto keep = [this](std::function<void()> show) {
        const std::lock_guard lock(pendingMutex_);
        pending_.push_back(std::move(show));
    };
    return {[this, keep](const std::string& text) {
                keep([this, text] { window_.ShowOperationResult(text); });
            },
            [keep](const std::string& text) {
                keep([text] { IcdMessageBox(text, "ICD Error", imbOK); });
            }};
}

void TPicInterfaceModel::WaitForThread(TSignalThread& thread) {
    thread.WaitFor();
    std::vector<std::function<void()>> pending;
    {
        const std::lock_guard lock(pendingMutex_);
        pending.swap(pending_);
    }
    for (const auto& show : pending) show();
}

// --- MCLR, and the device ID once ---

void TPicInterfaceModel::VppClick() {
    window_.RunOperation([&] {
        TShortString err = {};
        if (!Driver().DBG_SET_PROGRAMMING_VOLTAGE(1, err, 255)) {
            window_.ReportFailure(FromShortString(err));
            return;
        }
        TargetState().SetRunning(false);
        window_.ReportSuccess("There should now be Vpp on MCLR.");
    });
}

void TPicInterfaceModel::VddClick() {
    window_.RunOperation([&] {
        TShortString err = {};
        if (!Driver().DBG_MCLR_VDD(err, 255)) {
            window_.ReportFailure(FromShortString(err));
            return;
        }
        TargetState().SetRunning(true);
        window_.ReportSuccess("There should now be Vdd on MCLR.");
    });
}

void TPicInterfaceModel::VssClick() {
    window_.RunOperation([&] {
        TShortString err = {};
        if (!Driver().DBG_HALT(err, 255)) {
            window_.ReportFailure(FromShortString(err));
            return;
        }
        TargetState().SetRunning(false);
        window_.ReportSuccess("There should now be Vss on MCLR.");
    });
}

void TPicInterfaceModel::SingleShotClick() {
    window_.RunOperation([&] {
        TShortString text = {}, err = {};
        if (!Driver().DBG_GET_DEVICE_ID(row_.DeviceIdFlag, text, 255, err, 255)) {
            window_.ReportFailure(FromShortString(err));
            return;
        }
        const std::string message =
            "Device ID: " + LineValue(FromShortString(text), row_.DeviceIdKey);
        IcdMessageBox(message, "ICD", imbOK);
        window_.ReportSuccess(message);
    });
}

void TPicInterfaceModel::ReadVddClick() {
    window_.RunOperation([&] {
        const TControlWndModel* main = window_.MainWindow();
        const bool umbo40 = main != nullptr && IsUmbo40(main->PortUnit());
        if (umbo40) {
            // Its early revisions cannot read the target's Vdd. A revision
            // that cannot be read is left to the driver to judge.
            uint8_t revision = 0;
            TShortString err = {};
            if (Driver().DBG_READ_REVISION(&revision, err, 255) &&
                (revision & 0x1F) <= kLastRevisionWithoutVdd) {
                IcdMessageBox("This revision of Umbo40 cannot read target vdd", "ICD", imbOK);
                window_.ReportSuccess("Umbo40 cannot read target Vdd");
                return;
            }
        }
        double vdd = 0;
        TShortString err = {};
        if (!Driver().DBG_READ_VDD(0, &vdd, err, 255)) {
            window_.ReportFailure(FromShortString(err));
            return;
        }
        const std::string message = "Target Vdd = " + Fixed(vdd, 2);
        IcdMessageBox(message, "ICD", imbOK);
        window_.ReportSuccess(message);
    });
}

// --- the signal threads ---

void TPicInterfaceModel::SquareWaveClick() { Toggle(pbSquareWave, mclrThread_); }

void TPicInterfaceModel::ContinuousClick() { Toggle(pbContinuous, icdThread_); }

void TPicInterfaceModel::Toggle(TPicButton button, std::unique_ptr<TSignalThread>& thread) {
    // A second press while the thread winds down, or the other thread's
    // button (disabled meanwhile), changes nothing.
    if (stopping_ || (stopButton_ != pbNone && stopButton_ != button)) return;
    if (!thread) {
        window_.BusyOn();
        try {
            if (button == pbSquareWave)
                thread = std::make_unique<TSqWaveMCLR>(Sinks());
            else
                thread = std::make_unique<TSqWaveICD>(Sinks(), row_.ThreadFamily);
        } catch (...) {
            window_.BusyOff();
            throw;
        }
        stopButton_ = button;
        ButtonsChanged();
        return;
    }
    StopThread(thread);
}

void TPicInterfaceModel::StopThread(std::unique_ptr<TSignalThread>& thread) {
    stopping_ = true;
    try {
        thread->Terminate();
        WaitForThread(*thread);
        thread.reset();
    } catch (...) {
        stopping_ = false;
        stopButton_ = pbNone;
        window_.BusyOff();
        throw;
    }
    stopping_ = false;
    stopButton_ = pbNone;
    window_.BusyOff();
    ButtonsChanged();
}

}  // namespace icd
