#include "icddriver/serial/comport.h"

#include <string_view>

#include "common/pc_dirs.h"
#include "common/portname.h"
#include "platform/inifile.h"

namespace comport {

namespace {

TSerialSystem* installed = nullptr;

// The port number of a device name ("\\.\COM12" or "COM12"), or 0.
int ComNumber(const std::string& name) {
    const std::string_view bare =
        name.rfind("\\\\.\\", 0) == 0 ? std::string_view(name).substr(4) : std::string_view(name);
    return portname::ComPortNumber(bare).value_or(0);
}

std::string ComName(int n) { return "\\\\.\\COM" + std::to_string(n); }

}  // namespace

TSerialSystem& SerialSystem() {
    if (installed != nullptr) return *installed;
    if (TSerialSystem* lines = SerialLinesSystem()) return *lines;
    return TermiosSystem();
}

void SetSerialSystem(TSerialSystem* system) { installed = system; }

std::string ComDevicePath(const std::string& deviceName, const std::string& iniPath) {
    // Only a name that is exactly COM and a number is a port name.
    const int n = ComNumber(deviceName);
    if (n <= 0) return deviceName;
    const std::string fallback = "/dev/ttyS" + std::to_string(n - 1);
    if (iniPath.empty()) return fallback;
    platform::TIniFile ini(iniPath);
    const std::string path = ini.ReadString("Ports", "COM" + std::to_string(n), "");
    return path.empty() ? fallback : path;
}

// --- TComPort ---

TComPort::~TComPort() {
    if (!active_) return;
    Close();
    PortTracker().Unmark(PortNumber());
}

void TComPort::Open() {
    auto line = SerialSystem().Open(deviceName_);
    if (line == nullptr) throw TComException("Could not open device: " + deviceName_);
    // A failed step closes the device again (the line goes with it).
    if (!line->SetQueues(2048, 2048)) throw TComException("Could not set up COMM buffer");
    if (!line->SetupLine(baudRate_)) throw TComException("Could not setup COMM device");
    if (!line->GetTimeouts()) throw TComException("Could not modify timeouts");
    if (!line->SetReadsReturnAtOnce()) throw TComException("Could not set timeouts");
    handle_ = std::move(line);
    readPos_ = 0;
    count_ = 0;
    active_ = true;
    try {
        SetDtr(true);
    } catch (const TComException&) {
        // The open failed as a whole: the port is not left half open.
        Close();
        throw;
    }
}

void TComPort::Close() {
    handle_.reset();
    active_ = false;
}

void TComPort::SetActive(bool open) {
    if (open && !active_) Open();
    if (!open && active_) Close();
    if (open)
        PortTracker().Mark(PortNumber());
    else
        PortTracker().Unmark(PortNumber());
}

void TComPort::SetPortNumber(int n) {
    if (active_ && PortNumber() == n) return;
    if (!active_ && !IsComPortAvailable(n))
        throw TComException("Invalid com port number: " + std::to_string(n));
    const bool wasOpen = active_;
    if (wasOpen) SetActive(false);
    deviceName_ = ComName(n);
    if (wasOpen) SetActive(true);
}

void TComPort::SetDeviceName(const std::string& name) {
    if (name == deviceName_) return;
    const bool wasOpen = active_;
    if (wasOpen) SetActive(false);
    deviceName_ = name;
    if (wasOpen) SetActive(true);
}

int TComPort::PortNumber() const { return ComNumber(deviceName_); }

void TComPort::SetBaudRate(int baud) {
    if (active_) {
        PurgeTx();
        PurgeRx();
        if (!handle_->ChangeBaudRate(baud)) throw TComException("Could not change baud rate");
    }
    baudRate_ = baud;
}

void TComPort::CheckOpen() const {
    if (handle_ == nullptr) throw TComException("The com port is not open");
}

void TComPort::SetDtr(bool on) {
    CheckOpen();
    if (!handle_->SetDtr(on)) throw TComException("Error changing DTR");
    dtr_ = on;
}

void TComPort::SetRts(bool on) {
    CheckOpen();
    if (!handle_->SetRts(on)) throw TComException("Error changing RTS");
    rts_ = on;
}

bool TComPort::GetCts() {
    CheckOpen();
    bool cts = false;
    if (!handle_->GetCts(cts)) throw TComException("Could not get COM port state");
    return cts;
}

void TComPort::Fill() {
    CheckOpen();
    std::array<uint8_t, kRingSize> chunk;
    while (count_ < kRingSize) {
        const int got =
            handle_->Read(std::span(chunk).first(static_cast<size_t>(kRingSize - count_)));
        if (got <= 0) break;
        for (int i = 0; i < got; ++i) {
            rxRing_[static_cast<size_t>((readPos_ + count_) % kRingSize)] =
                chunk[static_cast<size_t>(i)];
            ++count_;
        }
    }
}

int TComPort::Available(int n) {
    if (count_ < n) Fill();
    return count_;
}

bool TComPort::HasData() { return Available(1) != 0; }

uint8_t TComPort::ReadByte() {
    if (count_ == 0) Fill();
    if (count_ == 0) throw TComException("No data on COM port");
    const uint8_t b = rxRing_[static_cast<size_t>(readPos_)];
    readPos_ = (readPos_ + 1) % kRingSize;
    --count_;
    return b;
}

// The last buffered byte can be looked at too (pos equal to Count).
uint8_t TComPort::PeekByte(int pos) {
    if (count_ < pos) Fill();
    if (pos < 1 || count_ < pos) throw TComException("The COM buffer is too small");
    return rxRing_[static_cast<size_t>((readPos_ + pos - 1) % kRingSize)];
}

void TComPort::WriteByte(uint8_t b) {
    if (handle_ == nullptr || handle_->Write(std::span<const uint8_t>(&b, 1)) != 1)
        throw TComException("Could not output to COM port");
}

void TComPort::WriteString(std::span<const uint8_t> bytes) {
    if (handle_ == nullptr) return;
    if (handle_->Write(bytes) < static_cast<int>(bytes.size()))
        throw TComException("Could not output to " + deviceName_);
}

void TComPort::PurgeRx() {
    if (handle_ == nullptr || !handle_->PurgeRx()) throw TComException("Could not purge buffers");
    count_ = 0;
}

void TComPort::PurgeTx() {
    if (handle_ == nullptr || !handle_->PurgeTx()) throw TComException("Could not purge buffers");
}

// --- TPortTracker ---

bool TPortTracker::IsMarked(int n) const {
    return n >= 0 && n < static_cast<int>(marked_.size()) && marked_[static_cast<size_t>(n)];
}

void TPortTracker::Mark(int n) {
    if (n >= 0 && n < static_cast<int>(marked_.size())) marked_[static_cast<size_t>(n)] = true;
}

void TPortTracker::Unmark(int n) {
    if (n >= 0 && n < static_cast<int>(marked_.size())) marked_[static_cast<size_t>(n)] = false;
}

TPortTracker& PortTracker() {
    static TPortTracker tracker;
    return tracker;
}

bool IsComPortAvailable(int n) {
    if (PortTracker().IsMarked(n)) return true;
    return SerialSystem().Open(ComName(n)) != nullptr;
}

}  // namespace comport
