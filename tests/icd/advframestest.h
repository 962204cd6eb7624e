// The advanced window with its frames and "Write One Word", offscreen,
// against the USB driver library on the simulated ICD (connected through
// "ZUV Umbo40"), with the "Verification Results" window of the widgets and
// the commands the simulated ICD received read from its transcript.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <memory>
#include <string>
#include <vector>

#include "icd/advancedctrl.h"
#include "icd/advancedframes.h"
#include "icd/controlwnd_model.h"
#include "tests/icd/icdprogtest.h"
#include "tests/icd/icduitest.h"
#include "widgets/verifydisplay.h"

namespace icdtest {

class TFramesOnTheSimulatedIcd : public TSimulatedIcd {
 protected:
    void SetUp() override {
        TSimulatedIcd::SetUp();
        main_.Connection.IcdKind = icd::ikOwn;
        main_.Connection.Port = "ZUV Umbo40";
        results_ = std::make_unique<icd::TVerificationDisplay>();
        main_.Views.Verification = results_.get();
        form_ = std::make_unique<icd::TAdvancedCtrl>(&main_);
        icd::AddAdvancedCompanions(*form_);
        icd::TargetState().AddListener(form_.get());
        form_->show();
        ui_.ClearHistory();
    }
    void TearDown() override {
        form_.reset();
        results_.reset();
        TSimulatedIcd::TearDown();
    }

    template <typename T = QAbstractButton>
    T* Child(QWidget* in, const char* name) {
        auto* c = in->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Shows the frame of the window's button and answers it.
    QWidget* ShowFrame(const char* button) {
        Child(form_.get(), button)->click();
        EXPECT_NE(form_->Frame(), nullptr) << button;
        return form_->Frame();
    }
    void Press(const char* name) { Child(form_->Frame(), name)->click(); }
    std::string Result() {
        return Child<QPlainTextEdit>(form_.get(), "opResult")->toPlainText().toStdString();
    }

    // The bytes on the simulated ICD's line so far.
    int TranscriptSize() {
        return standIn_.Function<decltype(&qel_ftd2xx_transcript)>("qel_ftd2xx_transcript")(
            0, nullptr, 0);
    }
    // The command codes of the frames sent to the ICD from byte first on:
    // start byte, length (code and payload), code, payload, checksum.
    std::vector<uint8_t> CommandsSince(int first) {
        auto transcript =
            standIn_.Function<decltype(&qel_ftd2xx_transcript)>("qel_ftd2xx_transcript");
        std::vector<qel_ftd2xx_wire_byte> bytes(
            static_cast<size_t>(std::max(0, transcript(0, nullptr, 0) - first)));
        transcript(first, bytes.data(), static_cast<int>(bytes.size()));
        std::vector<uint8_t> sent;
        for (const auto& b : bytes)
            if (b.toIcd) sent.push_back(b.value);
        std::vector<uint8_t> codes;
        for (size_t i = 0; i + 2 < sent.size();) {
            if (sent[i] != 0x04) {
                ++i;
                continue;
            }
            codes.push_back(sent[i + 2]);
            i += sent[i + 1] + 3u;
        }
        return codes;
    }

    icdtest::TApp app_;
    icd::TControlWndModel main_;
    std::unique_ptr<icd::TVerificationDisplay> results_;
    std::unique_ptr<icd::TAdvancedCtrl> form_;
};

}  // namespace icdtest
