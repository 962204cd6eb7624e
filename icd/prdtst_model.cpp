#include "icd/prdtst_model.h"

#include <algorithm>

#include "abi/zuvicd.h"
#include "common/icdtext.h"
#include "icd/icddll.h"
#include "icd/xmessagebox.h"

namespace icd {

namespace {

constexpr uint8_t kModelMask = 0xE0;
constexpr uint8_t kNumberMask = 0x1F;
constexpr uint8_t kProductionTests = 8;

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

void Refuse(const char* text) { IcdErrorBox(text, "ICD"); }

}  // namespace

std::string IcdModelName(uint8_t revision) {
    switch (revision & kModelMask) {
        case 0x00:
            return "Tavi";
        case 0x20:
            return "Tavi-20";
        case 0x40:
            return "Umbo";
        case 0x60:
            return "Umbo-40";
        case 0x80:
            return "Tavi-A";
        case 0xA0:
            return "Tavi-40";
        default:
            return "Unknown ICD type";
    }
}

void TPrdTstModel::SetRevisionNumber(int value) {
    revisionNumber_ = std::clamp(value, 0, static_cast<int>(kNumberMask));
    ViewChanged();
}

void TPrdTstModel::ShowText(const std::string& text) {
    results_ = {text};
    ViewChanged();
}

void TPrdTstModel::ShowModel() {
    uint8_t revision = 0;
    TShortString err = {};
    if (Driver().DBG_READ_REVISION(&revision, err, 255))
        modelName_ = IcdModelName(revision);
    else
        results_ = {FromShortString(err)};
    ViewChanged();
}

void TPrdTstModel::GetClick() {
    uint8_t revision = 0;
    TShortString err = {};
    if (!Driver().DBG_READ_REVISION(&revision, err, 255)) {
        ShowText(FromShortString(err));
        return;
    }
    revisionNumber_ = revision & kNumberMask;
    ShowText("Revision number read");
    ShowModel();
}

void TPrdTstModel::SetClick() {
    uint8_t revision = 0;
    TShortString err = {};
    if (!Driver().DBG_READ_REVISION(&revision, err, 255)) return;
    const auto value =
        static_cast<uint8_t>((revisionNumber_ & kNumberMask) | (revision & kModelMask));
    if (!Driver().DBG_WRITE_REVISION(value, err, 255)) {
        ShowText(FromShortString(err));
        return;
    }
    ShowText("Revision number set");
    ShowModel();
}

void TPrdTstModel::TestClick() {
    const std::string port = UpperCase(PortUnit ? PortUnit() : std::string());
    uint8_t revision = 0;
    TShortString err = {};
    // The production programmer enumerates as "ZUV VORKA": it has its own
    // fixture and must not be driven through this one.
    if (Contains(port, "ZUV VORKA")) {
        Refuse("unit wrongly enumerated");
    } else if (Contains(port, "ZUV")) {
        if (!Driver().DBG_UMBO_CHECK()) {
            Refuse("wrong unit ");
        } else if (Contains(port, "ZUV UMBO")) {
            if (!Driver().DBG_READ_REVISION(&revision, err, 255))
                ShowText(FromShortString(err));
            else
                RunTests(revision);
        }
    } else if (!Contains(port, "COM")) {
        Refuse("unit not enumerated");
    } else if (!Driver().DBG_READ_REVISION(&revision, err, 255)) {
        // The run would clear the box at once and hide why the number is
        // missing.
        ShowText(FromShortString(err));
    } else {
        // A serial ICD's fixture knows only the model class.
        RunTests(revision & kModelMask);
    }
}

void TPrdTstModel::RunTests(uint8_t revision) {
    enabled_ = false;
    results_.clear();
    ViewChanged();
    // One set of buffers for the whole run: the later tests read what the
    // earlier ones measured (6 and 7 check the voltages that 5 took).
    TShortString firmware = {};
    uint8_t current = 0, vdd = 0, vpp = 0;
    bool failed = false;
    for (uint8_t test = 1; test <= kProductionTests; ++test) {
        // The run takes a while with every button off: the box says which
        // test runs.
        results_ = {"Running test " + std::to_string(test) + " of " +
                    std::to_string(kProductionTests) + " ..."};
        ViewChanged();
        TShortString err = {};
        if (!Driver().DBG_TEST_PRODUCTION(test, revision, firmware, 255, &current, &vdd, &vpp, err,
                                          255)) {
            results_ = {"(Test #" + std::to_string(test) + ") " + FromShortString(err)};
            failed = true;
            break;
        }
    }
    if (!failed)
        results_ = {"All tests passed", "Firmware Version: " + FromShortString(firmware),
                    "Current: " + std::to_string(current) + "mA", "Vdd: " + std::to_string(vdd),
                    "Vpp: " + std::to_string(vpp)};
    enabled_ = true;
    ViewChanged();
}

}  // namespace icd
