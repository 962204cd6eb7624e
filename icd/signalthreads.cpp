#include "icd/signalthreads.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>

#include "abi/zuvicd.h"
#include "common/hexcomment.h"
#include "common/icdtext.h"
#include "icd/advancedctrl_model.h"
#include "icd/icddll.h"
#include "platform/guardedthread.h"

namespace icd {

namespace {

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\n" : "") + lines[i];
    return text;
}

std::string Hex8(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08" PRIX32, value);
    return text;
}

// The family flag of the device ID call: bit n for family n.
uint8_t FamilyFlag(uint8_t family) { return static_cast<uint8_t>(1u << family); }

bool DriverIdRead(uint8_t flag, std::string& text, std::string& error) {
    TShortString ids = {}, err = {};
    if (!Driver().DBG_GET_DEVICE_ID(flag, ids, 255, err, 255)) {
        error = FromShortString(err);
        return false;
    }
    text = FromShortString(ids);
    return true;
}

}  // namespace

// --- the thread ---

TSignalThread::~TSignalThread() {
    // A derived thread has been waited for already; this is the last guard.
    Terminate();
    WaitFor();
}

void TSignalThread::Start() {
    thread_ = std::thread([this] {
        // What the work throws is told as its own errors are: in the error
        // box and as the thread's last message.
        platform::RunGuarded([this] { Execute(); },
                             [this](const std::string& text) {
                                 ErrorBox(text);
                                 Output(text);
                             });
        finished_ = true;
    });
}

void TSignalThread::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

void TSignalThread::Output(const std::string& text) const {
    if (sinks_.Output) sinks_.Output(text);
}

void TSignalThread::ErrorBox(const std::string& text) const {
    if (sinks_.ErrorBox) sinks_.ErrorBox(text);
}

// --- MCLR ---

TSqWaveMCLR::TSqWaveMCLR(TThreadSinks sinks) : TSignalThread(std::move(sinks)) { Start(); }

TSqWaveMCLR::~TSqWaveMCLR() {
    Terminate();
    WaitFor();
}

void TSqWaveMCLR::Execute() {
    const std::string message =
        "Now generating a 13v square wave on MCLR.\nClick on the same button again to stop";
    Output(message);
    while (!Terminated()) {
        std::string error;
        try {
            TShortString err = {};
            if (!Driver().DBG_SET_PROGRAMMING_VOLTAGE(1, err, 255) ||
                !Driver().DBG_SET_PROGRAMMING_VOLTAGE(0, err, 255))
                error = FromShortString(err);
        } catch (const EICDDLLError& e) {
            error = e.what();
        }
        if (!error.empty()) {
            ErrorBox(error);
            Output(error);
            return;
        }
        Output(message);
    }
    Output("Operation complete");
}

// --- RB6 and RB7 ---

bool ValidDeviceId(uint32_t id) {
    return id != 0 && id != 0x3FFF && id != 0xFFFF && id != 0xFFFFFFFF;
}

bool FindReference(std::span<const uint32_t> reads, uint32_t& reference) {
    int best = 0;
    for (size_t i = 0; i < reads.size(); ++i) {
        if (!ValidDeviceId(reads[i])) continue;
        // 2 for the read itself and 1 for each later read of the same value.
        int score = 2;
        for (size_t j = i + 1; j < reads.size(); ++j)
            if (reads[j] == reads[i]) ++score;
        if (score > best) {
            best = score;
            reference = reads[i];
        }
    }
    return best > 0;
}

std::string PercentText(double value) {
    // to_chars writes the C locale's form whatever locale the program runs in.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value < 0 ? -value : value,
                                   std::chars_format::fixed, 2)
                         .ptr;
    const std::string digits(text, end);
    const size_t point = digits.find('.');
    std::string out;
    for (size_t i = 0; i < point; ++i) {
        if (i > 0 && (point - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return (value < 0 ? "-" : "") + out + digits.substr(point);
}

TSqWaveICD::TSqWaveICD(TThreadSinks sinks, uint8_t family, TIdReader reader)
    : TSignalThread(std::move(sinks)),
      flag_(FamilyFlag(family)),
      reader_(reader ? std::move(reader) : TIdReader(&DriverIdRead)) {
    Start();
}

TSqWaveICD::~TSqWaveICD() {
    Terminate();
    WaitFor();
}

bool TSqWaveICD::ReadId(uint32_t& id) {
    std::string text, error;
    bool ok = false;
    try {
        ok = reader_(flag_, text, error);
    } catch (const EICDDLLError& e) {
        error = e.what();
    }
    if (!ok) {
        ErrorBox(error);
        lines_ = {error};
        return false;
    }
    const char* key = text.find("PIC16") != std::string::npos ? "PIC16" : "PIC18";
    id = static_cast<uint32_t>(ReadHexNumber(LineValue(text, key)));
    return true;
}

void TSqWaveICD::FindReferenceId() {
    uint32_t reads[3] = {};
    for (uint32_t& id : reads) {
        if (Terminated() || !ReadId(id)) {
            Terminate();
            return;
        }
    }
    hasReference_ = FindReference(reads, reference_);
}

std::string TSqWaveICD::CountLine() const {
    return "Device ID: " + Hex8(reference_) + " Correct count: " + std::to_string(correct_) +
           " Incorrect count: " + std::to_string(incorrect_);
}

void TSqWaveICD::OutputMessage() const { Output(JoinLines(lines_)); }

void TSqWaveICD::Execute() {
    lines_ = {"Now generating a signal on B6 and B7.", "Click on the same button again to stop",
              ""};
    OutputMessage();
    FindReferenceId();
    while (!Terminated()) {
        lines_[2] = hasReference_
                        ? CountLine()
                        : "Correct result counting is disabled due to an incorrect device ID";
        OutputMessage();
        uint32_t id = 0;
        if (!ReadId(id))
            Terminate();
        else if (hasReference_ && id == reference_)
            ++correct_;
        else
            ++incorrect_;
        OutputMessage();
    }
    std::string last = "A valid device ID could not be found";
    if (hasReference_) {
        const uint32_t reads = correct_ + incorrect_;
        const double percentage = reads > 0 ? correct_ * 100.0 / reads : 0.0;
        last = CountLine() + " Percentage correct: " + PercentText(percentage);
    }
    // An error that replaced the message stays above the summary.
    if (lines_.size() == 3)
        lines_[2] = last;
    else
        lines_.push_back(last);
    OutputMessage();
}

}  // namespace icd
