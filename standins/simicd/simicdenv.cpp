#include "standins/simicd/simicdenv.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "common/devicerecord.h"
#include "common/pc_chipr.h"
#include "platform/clock.h"
#include "platform/pump/qelpump.h"
#include "standins/simicd/simicdstate.h"
#include "standins/simicd/simtarget.h"

namespace simicd {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The devices.dat in the utils folder of the base that the stand-in
// library (which holds this code) lies in.
std::filesystem::path DeviceDatabase() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&SetUpFromEnvironment), &info) == 0 ||
        info.dli_fname == nullptr)
        return {};
    const auto self = std::filesystem::absolute(info.dli_fname);
    return self.parent_path().parent_path() / "utils" / "devices.dat";
}

void CheckTarget(const std::string& target) {
    const auto db = DeviceDatabase();
    std::error_code ec;
    if (db.empty() || !std::filesystem::exists(db, ec))
        throw std::runtime_error("QEL_SIMICD_TARGET " + target + ": no device database at " +
                                 db.string());
    pc_chipr::SetDeviceDb(db.string());
    pc_chipr::TDeviceRecord rec;
    if (!pc_chipr::FindDevice(target, rec))
        throw std::runtime_error("QEL_SIMICD_TARGET " + target + ": no such device in " +
                                 db.string());
}

// "B4:0", "B4:1", "CTS:0" or "CTS:1", or one of each joined by a comma: the
// loop stuck at that level.
void ApplyStuckLoop(TSimIcd& icd) {
    const std::string text = Env("QEL_SIMICD_STUCK_LOOP");
    if (text.empty()) return;
    std::optional<bool> b4, cts;
    std::istringstream items(text);
    std::string item;
    bool good = text.back() != ',';
    while (good && std::getline(items, item, ',')) {
        const size_t colon = item.find(':');
        const std::string name = item.substr(0, colon);
        const std::string level = colon == std::string::npos ? "" : item.substr(colon + 1);
        std::optional<bool>* line = name == "B4" ? &b4 : name == "CTS" ? &cts : nullptr;
        good = line && !line->has_value() && (level == "0" || level == "1");
        if (good) *line = level == "1";
    }
    if (!good)
        throw std::runtime_error("QEL_SIMICD_STUCK_LOOP " + text +
                                 ": not B4 or CTS, a colon and 0 or 1 (one of each at most)");
    icd.SetStuckLoop(b4, cts);
}

// The ICD reads the supply in 255 steps of 0.026195 V; below 4 V the fast
// program mode asks about it.
void ApplyTargetSupply(TSimIcd& icd) {
    const std::string text = Env("QEL_SIMICD_VDD");
    if (text.empty()) return;
    char* end = nullptr;
    const double volts = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(volts >= 0.0 && volts <= 6.6))
        throw std::runtime_error("QEL_SIMICD_VDD " + text +
                                 ": not a supply voltage from 0 to 6.6 V");
    icd.SetTargetVdd(volts);
}

// "rate:drop" or "rate:mute": the line fails at that speed only.
void ApplyBaudFault(TSimIcd& icd) {
    const std::string text = Env("QEL_SIMICD_BAUD_FAULT");
    if (text.empty()) return;
    const size_t colon = text.find(':');
    const std::string kind = colon == std::string::npos ? "" : text.substr(colon + 1);
    char* end = nullptr;
    const long baud = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + colon || baud <= 0 || (kind != "drop" && kind != "mute"))
        throw std::runtime_error("QEL_SIMICD_BAUD_FAULT " + text +
                                 ": not a baud rate, a colon and drop or mute");
    icd.SetBaudFault(static_cast<int>(baud),
                     kind == "drop" ? TBaudFaultKind::Drop : TBaudFaultKind::Mute);
}

// A program word address (decimal, or hexadecimal after "0x") that the
// chip's programming leaves as it is: a faulty chip, which fails its verify.
void ApplyWornWord(TSimIcd& icd) {
    const std::string text = Env("QEL_SIMICD_WORN_WORD");
    if (text.empty()) return;
    char* end = nullptr;
    const unsigned long address = std::strtoul(text.c_str(), &end, 0);
    TSimTarget* target = icd.Target();
    if (end == text.c_str() || *end != '\0' || text[0] == '-' || address > 0xFFFF || !target ||
        target->Wide())
        throw std::runtime_error("QEL_SIMICD_WORN_WORD " + text +
                                 ": not a program word address of a 12- or 14-bit core chip");
    target->SetWornWord(static_cast<uint32_t>(address));
}

}  // namespace

void UseClockFromEnvironment() {
    const std::string text = Env("QEL_SIMICD_CLOCK");
    if (text.empty() || text == "steady") return;
    if (text != "virtual")
        throw std::runtime_error("QEL_SIMICD_CLOCK " + text + ": not steady or virtual");
    if (qel_clock_current() != nullptr) return;
    // The clock's code lives in the stand-in library, which therefore stays
    // loaded for the rest of the process (or in the program itself).
    Dl_info info{};
    std::error_code ec;
    if (dladdr(reinterpret_cast<void*>(&SetUpFromEnvironment), &info) == 0 ||
        info.dli_fname == nullptr ||
        (dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) == nullptr &&
         !std::filesystem::equivalent(info.dli_fname, "/proc/self/exe", ec)))
        throw std::runtime_error("QEL_SIMICD_CLOCK virtual: the stand-in cannot stay loaded");
    static auto* clock = new platform::TVirtualClock;
    // Time goes on from the real time of the moment, never back.
    clock->Advance(platform::Clock().NowMs());
    platform::SetClock(clock);
}

void SetUpFromEnvironment(TSimIcd& icd, TEnvironmentIcd& setup) {
    UseClockFromEnvironment();
    setup.target = Env("QEL_SIMICD_TARGET");
    if (setup.target.empty()) setup.target = "PIC16F877A";
    setup.statePath = Env("QEL_SIMICD_STATE");
    CheckTarget(setup.target);
    ApplyTargetSupply(icd);
    ApplyBaudFault(icd);
    // The chip sits on the ICD's cable before its memories are loaded; one
    // the simulator does not model leaves the socket empty.
    if (!icd.AttachTarget(setup.target)) icd.EmptySocket();
    ApplyWornWord(icd);
    ApplyStuckLoop(icd);
    if (setup.statePath.empty()) return;
    TSimStateInfo info;
    if (!LoadStateFile(setup.statePath, icd, info)) return;
    if (info.target != setup.target)
        throw std::runtime_error("simulated ICD state file " + setup.statePath +
                                 ": it keeps the memories of " + info.target + ", not of " +
                                 setup.target + " (QEL_SIMICD_TARGET)");
}

bool SaveEnvironmentState(TSimIcd& icd, const TEnvironmentIcd& setup, std::string& error) {
    if (setup.statePath.empty()) return true;
    try {
        SaveStateFile(setup.statePath, icd, {setup.target});
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace simicd
