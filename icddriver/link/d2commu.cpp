/*
 * Wraps one USB-serial device, opened through the D2XX library, as a TIcdTransport, and enumerates
 * attached devices. The Open calls record how the device was found so that Reopen can repeat it.
 * Opened then pushes every cached setting to the new handle. Received bytes go through Fill into
 * rxBuffer_, and Read, ReadByte and PeekByte take them from there. Most calls begin with Check: on
 * a lost device it closes, reopens and runs the reconnect callback, and if all that fails it calls
 * the connection-lost handler.
 */
#include "icddriver/link/d2commu.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "common/byteorder.h"
#include "icddriver/link/d2xxunit.h"
#include "icddriver/link/icdexceptions.h"
#include "platform/ui.h"

namespace d2commu {

using d2xxunit::Ftdi;
using d2xxunit::FtdiStatusText;

namespace {

// At most this many bytes are taken from the driver in one fill.
constexpr uint32_t kMaxFill = 65535;

void ShowConnectionLost() {
    platform::ui::Ui().MessageBox("Connection Lost", "Error", platform::ui::TBoxKind::Error);
}

TConnectionLostHandler connectionLost = ShowConnectionLost;

// Clears a flag when the scope ends, also when a callback raises.
class TFlagScope {
 public:
    explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

 private:
    bool& flag_;
};

}  // namespace

void SetConnectionLostHandler(TConnectionLostHandler handler) {
    // An empty handler puts the message box back, so connectionLost is never empty when it is
    // called.
    connectionLost = handler ? std::move(handler) : ShowConnectionLost;
}

TD2Comm::TD2Comm() {
    if (!d2xxunit::FtdiDriverLoaded())
        throw icdexceptions::EUmboDriversNotFound("Unable to load FT2dxx Drivers");
}

TD2Comm::~TD2Comm() { Close(); }

std::string TD2Comm::LastErrorText() const { return d2xxunit::LastStatusText(); }

bool TD2Comm::Opened(uint32_t status) {
    // The open's status decides isOpen_. On failure the handle is dropped so that no stale handle
    // is used later.
    isOpen_ = FtdiStatusText(status);
    if (!isOpen_) {
        handle_ = nullptr;
        return false;
    }
    // Runs only on success and pushes every cached line setting to the fresh handle.
    ApplySettings();
    return true;
}

// An open port is closed before it is opened again, so no handle is left
// behind in the driver.
bool TD2Comm::OpenByIndex(int index) {
    if (isOpen_) Close();
    openMode_ = 0;
    deviceIndex_ = index;
    return Opened(Ftdi().Open(index, &handle_));
}

bool TD2Comm::OpenBySerial(const std::string& serial) {
    if (isOpen_) Close();
    openMode_ = 1;
    openName_ = serial;
    // openName_ is stored before the call so that the pointer passed stays valid and Reopen can
    // repeat the same lookup.
    return Opened(Ftdi().OpenEx(openName_.data(), FT_OPEN_BY_SERIAL_NUMBER, &handle_));
}

bool TD2Comm::OpenByDescription(const std::string& description) {
    if (isOpen_) Close();
    openMode_ = 2;
    openName_ = description;
    return Opened(Ftdi().OpenEx(openName_.data(), FT_OPEN_BY_DESCRIPTION, &handle_));
}

bool TD2Comm::Reopen() {
    switch (openMode_) {
        case 1:
            // A copy is passed because OpenBySerial assigns its argument to openName_ itself.
            return OpenBySerial(std::string(openName_));
        case 2:
            return OpenByDescription(std::string(openName_));
        default:
            return OpenByIndex(deviceIndex_);
    }
}

bool TD2Comm::Close() {
    if (!isOpen_) return false;
    // When the driver's close fails, the port stays marked open and all caches are kept.
    if (!FtdiStatusText(Ftdi().Close(handle_))) return false;
    isOpen_ = false;
    handle_ = nullptr;
    // -1 marks the rate as unset. CheckConnection saves the rate before closing and puts it back
    // afterwards.
    baudRate_ = -1;
    rxBuffer_.clear();
    return true;
}

void TD2Comm::CheckConnection() {
    uint32_t rx = 0, tx = 0, events = 0;
    // A good status means the device is still there, so nothing more is done.
    if (FtdiStatusText(Ftdi().GetStatus(handle_, &rx, &tx, &events))) return;
    // Only a missing or dead device is worth reopening.
    if (d2xxunit::LastStatus() > FT_IO_ERROR) return;
    // checking_ stays set until return, so the Check calls inside Close, Reopen, ApplySettings and
    // the callback start no further check.
    TFlagScope checking(checking_);
    // The reopened device keeps the speed it ran at, so the link continues,
    // and the reconnect callback finds that rate to restore the conversation.
    const int baud = baudRate_;
    // If the driver cannot close the handle, the port is marked closed by hand so that Reopen
    // starts from a closed state.
    if (!Close()) {
        isOpen_ = false;
        handle_ = nullptr;
        rxBuffer_.clear();
    }
    baudRate_ = baud;
    Reopen();
    // Without a reconnect callback, a second Reopen is tried when the first one failed.
    if (reconnectCallback_)
        reconnectCallback_();
    else if (!isOpen_)
        Reopen();
    // The device counts as lost only if it is still closed, or its status still fails, after the
    // reopen attempts.
    if (!isOpen_ || !FtdiStatusText(Ftdi().GetStatus(handle_, &rx, &tx, &events))) connectionLost();
}

void TD2Comm::ApplySettings() {
    Check();
    // Each setter calls the driver only when the value differs from the
    // cache, so the cache is given another value first; afterwards it holds
    // the wanted value again even when the call failed, so a later open
    // applies it. The order is the device's.
    auto resend = [](auto& cache, auto set) {
        using T = std::remove_reference_t<decltype(cache)>;
        // Example: a divisor_ of 0x0000 is set to 0xFFFF, so SetDivisor(0) sees a difference and
        // calls the driver. Bools are negated instead, since ~ would leave a bool true.
        const T wanted = cache;
        if constexpr (std::is_same_v<T, bool>)
            cache = !wanted;
        else
            cache = static_cast<T>(~wanted);
        set(wanted);
        cache = wanted;
    };
    resend(break_, [this](bool v) { SetBreak(v); });
    // The baud rate and the timeouts have no equality shortcut in their setters, so they are sent
    // directly.
    SetBaudRate(baudRate_);
    resend(divisor_, [this](uint16_t v) { SetDivisor(v); });
    resend(parity_, [this](uint8_t v) { SetParity(v); });
    resend(stopBits_, [this](uint8_t v) { SetStopBits(v); });
    resend(wordLength_, [this](uint8_t v) { SetWordLength(v); });
    resend(xonChar_, [this](uint8_t v) { SetXonChar(v); });
    resend(xoffChar_, [this](uint8_t v) { SetXoffChar(v); });
    resend(flowControl_, [this](uint16_t v) { SetFlowControlMode(v); });
    resend(dtr_, [this](bool v) { SetDtr(v); });
    resend(rts_, [this](bool v) { SetRts(v); });
    SetReadTimeout(readTimeout_);
    SetWriteTimeout(writeTimeout_);
}

int TD2Comm::QueueStatus() {
    if (!isOpen_) return 0;
    Check();
    // Tested again because the Check may have closed the port without reopening it. Any failed
    // query also reads as 0.
    if (!isOpen_) return 0;
    uint32_t n = 0;
    if (!FtdiStatusText(Ftdi().GetQueueStatus(handle_, &n))) return 0;
    return static_cast<int>(n);
}

void TD2Comm::Fill() {
    if (!isOpen_) return;
    Check();
    const int queued = QueueStatus();
    if (!isOpen_ || queued <= 0) return;
    // Example: with 70000 bytes queued, 65535 are taken now and 4465 on a later fill.
    const uint32_t want = std::min<uint32_t>(static_cast<uint32_t>(queued), kMaxFill);
    TBytes chunk(want);
    uint32_t got = 0;
    if (!FtdiStatusText(Ftdi().Read(handle_, chunk.data(), want, &got))) got = 0;
    // Only the bytes the driver reports as read are kept, so a failed read adds none.
    rxBuffer_.insert(rxBuffer_.end(), chunk.begin(), chunk.begin() + std::min(got, want));
}

int TD2Comm::Available(int n) {
    // Fills only when fewer than n bytes are buffered, and returns the whole buffer size, which
    // can exceed n.
    if (static_cast<int>(rxBuffer_.size()) < n) Fill();
    return static_cast<int>(rxBuffer_.size());
}

int TD2Comm::BufferedCount() {
    Fill();
    return static_cast<int>(rxBuffer_.size());
}

bool TD2Comm::HasData() {
    if (Available(1) != 0) return true;
    // A second Fill gives bytes that arrived after the first one a chance to count.
    Fill();
    return !rxBuffer_.empty();
}

int TD2Comm::Read(std::span<uint8_t> dest) {
    Fill();
    const size_t n = std::min(dest.size(), rxBuffer_.size());
    std::copy_n(rxBuffer_.begin(), n, dest.begin());
    rxBuffer_.erase(rxBuffer_.begin(), rxBuffer_.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<int>(n);
}

uint8_t TD2Comm::ReadByte() {
    uint8_t b = 0;
    if (!isOpen_) return 0;
    // 0 also comes back when nothing was read. Callers therefore count the buffer first, as
    // WaitForBytes does.
    return Read(std::span<uint8_t>(&b, 1)) == 1 ? b : 0;
}

uint8_t TD2Comm::PeekByte(int pos) {
    Fill();
    // pos counts from 1: with buffered bytes A B C, PeekByte(1) is A and PeekByte(4) is 0.
    if (!isOpen_ || pos < 1 || static_cast<size_t>(pos) > rxBuffer_.size()) return 0;
    return rxBuffer_[static_cast<size_t>(pos) - 1];
}

void TD2Comm::WriteByte(uint8_t b) { WriteString(std::span<const uint8_t>(&b, 1)); }

void TD2Comm::WriteString(std::span<const uint8_t> bytes) {
    if (!isOpen_) return;
    Check();
    if (!isOpen_ || bytes.empty()) return;
    uint32_t written = 0;
    // The written count is not examined; a failure is only recorded by the status check.
    FtdiStatusText(Ftdi().Write(handle_, const_cast<uint8_t*>(bytes.data()),
                                static_cast<uint32_t>(bytes.size()), &written));
}

void TD2Comm::PurgeRx() {
    if (isOpen_) {
        Check();
        if (isOpen_) FtdiStatusText(Ftdi().Purge(handle_, FT_PURGE_RX));
    }
    // The local buffer is emptied even when the port is closed.
    rxBuffer_.clear();
}

void TD2Comm::PurgeTx() {
    if (!isOpen_) return;
    Check();
    if (isOpen_) FtdiStatusText(Ftdi().Purge(handle_, FT_PURGE_TX));
}

void TD2Comm::SetBaudRate(int baud) {
    if (isOpen_) {
        Check();
        if (isOpen_) FtdiStatusText(Ftdi().SetBaudRate(handle_, static_cast<uint32_t>(baud)));
    }
    // The cache takes the rate whether or not the port is open or the driver accepted it.
    baudRate_ = baud;
}

void TD2Comm::SetDivisor(uint16_t divisor) {
    if (divisor == divisor_) return;
    // The cache is updated even when this call fails.
    if (isOpen_) FtdiStatusText(Ftdi().SetDivisor(handle_, divisor));
    divisor_ = divisor;
}

void TD2Comm::SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
    // If the call fails, all three caches keep their old values. With the port closed, the values
    // are only cached.
    if (isOpen_ &&
        !FtdiStatusText(Ftdi().SetDataCharacteristics(handle_, wordLength, stopBits, parity)))
        return;
    wordLength_ = wordLength;
    stopBits_ = stopBits;
    parity_ = parity;
}

void TD2Comm::SetWordLength(uint8_t wordLength) {
    // Each single-field setter resends all three fields, taking the other two from the caches.
    if (wordLength != wordLength_) SetDataCharacteristics(wordLength, stopBits_, parity_);
}

void TD2Comm::SetStopBits(uint8_t stopBits) {
    Check();
    if (stopBits != stopBits_) SetDataCharacteristics(wordLength_, stopBits, parity_);
}

void TD2Comm::SetParity(uint8_t parity) {
    Check();
    if (parity != parity_) SetDataCharacteristics(wordLength_, stopBits_, parity);
}

void TD2Comm::SetFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff) {
    // The same rule as for the data characteristics: the mode and both characters change together
    // or not at all.
    if (isOpen_ && !FtdiStatusText(Ftdi().SetFlowControl(handle_, mode, xon, xoff))) return;
    flowControl_ = mode;
    xonChar_ = xon;
    xoffChar_ = xoff;
}

void TD2Comm::SetXonChar(uint8_t xon) {
    if (xon != xonChar_) SetFlowControl(flowControl_, xon, xoffChar_);
}

void TD2Comm::SetXoffChar(uint8_t xoff) {
    if (xoff != xoffChar_) SetFlowControl(flowControl_, xonChar_, xoff);
}

void TD2Comm::SetFlowControlMode(uint16_t mode) {
    if (mode != flowControl_) SetFlowControl(mode, xonChar_, xoffChar_);
}

void TD2Comm::SetLine(bool on, bool& cache, d2xxunit::TLineCall set, d2xxunit::TLineCall clear) {
    if (on == cache) return;
    // The set or clear driver call is picked by on. The cache changes only when that call succeeds
    // or the port is closed.
    if (isOpen_ && !FtdiStatusText((Ftdi().*(on ? set : clear))(handle_))) return;
    cache = on;
}

void TD2Comm::SetDtr(bool on) {
    SetLine(on, dtr_, &d2xxunit::TFtdi::SetDtr, &d2xxunit::TFtdi::ClrDtr);
}

void TD2Comm::SetRts(bool on) {
    SetLine(on, rts_, &d2xxunit::TFtdi::SetRts, &d2xxunit::TFtdi::ClrRts);
}

void TD2Comm::SetBreak(bool on) {
    SetLine(on, break_, &d2xxunit::TFtdi::SetBreakOn, &d2xxunit::TFtdi::SetBreakOff);
}

void TD2Comm::SetTimeouts(int readMs, int writeMs) {
    if (isOpen_)
        FtdiStatusText(Ftdi().SetTimeouts(handle_, static_cast<uint32_t>(readMs),
                                          static_cast<uint32_t>(writeMs)));
    readTimeout_ = readMs;
    writeTimeout_ = writeMs;
}

void TD2Comm::SetReadTimeout(int readMs) { SetTimeouts(readMs, writeTimeout_); }

void TD2Comm::SetWriteTimeout(int writeMs) { SetTimeouts(readTimeout_, writeMs); }

void TD2Comm::GetModemStatus() {
    if (!isOpen_) return;
    Check();
    uint32_t status = 0;
    // After a failed query, cts_ and dsr_ keep their last values, and GetCts returns the cached
    // value.
    if (!isOpen_ || !FtdiStatusText(Ftdi().GetModemStatus(handle_, &status))) return;
    cts_ = (status & FT_MODEM_STATUS_CTS) != 0;
    dsr_ = (status & FT_MODEM_STATUS_DSR) != 0;
}

bool TD2Comm::GetCts() {
    GetModemStatus();
    return cts_;
}

bool TD2Comm::GetStatus(uint32_t& rxBytes, uint32_t& txBytes, uint32_t& eventStatus) {
    // Goes to the driver without the open test or Check, using whatever handle_ holds.
    return FtdiStatusText(Ftdi().GetStatus(handle_, &rxBytes, &txBytes, &eventStatus));
}

// --- enumeration ---

namespace {

using d2xxunit::TEeprom;

bool ReadEeprom(FT_HANDLE handle, TEeprom& out) {
    return FtdiStatusText(Ftdi().EE_Read(handle, out));
}

bool IsMakerDevice(const TEeprom& e) {
    const bool ids = e.VendorId == kFtdiVendorId &&
                     (e.ProductId == kUmboProductId || e.ProductId == kUmbo40ProductId ||
                      e.ProductId == kVorkaProductId);
    // Both the vendor and product ids and one of the three descriptions must match.
    const bool text = e.Description == "ZUV Umbo40" || e.Description == "ZUV Umbo" ||
                      e.Description == "ZUV VORKA";
    return ids && text;
}

// A listing text of device index; false (and nothing) when the call failed.
bool ListText(int index, uint32_t what, std::string& text) {
    std::array<char, 256> buf{};
    // The list-by-index call takes the index in its pointer argument.
    const FT_STATUS status = Ftdi().ListDevicesByIndex(
        reinterpret_cast<void*>(static_cast<intptr_t>(index)), buf.data(), FT_LIST_BY_INDEX | what);
    text.clear();
    if (!FtdiStatusText(status)) return false;
    // strnlen with 255 keeps at most 255 characters, so the text always fits the one-byte length
    // prefix.
    text.assign(buf.data(), strnlen(buf.data(), 255));
    return true;
}

bool CountDevices(uint32_t& count) {
    count = 0;
    return FtdiStatusText(Ftdi().ListDevicesCount(&count, nullptr, FT_LIST_NUMBER_ONLY));
}

void PutShortString(std::span<uint8_t> entry, int offset, const std::string& text) {
    // Example: a 10-character text puts 10 at offset and its characters in the next 10 bytes. A
    // field spans 1 + 255 = 256 bytes, so the description field ends where the serial number at
    // 256 begins.
    const size_t n = std::min<size_t>(text.size(), 255);
    entry[static_cast<size_t>(offset)] = static_cast<uint8_t>(n);
    std::memcpy(entry.data() + offset + 1, text.data(), n);
}

bool CheckOne(std::initializer_list<uint16_t> productIds) {
    if (!d2xxunit::FtdiDriverLoaded()) return false;
    uint32_t count = 0;
    if (!CountDevices(count)) return false;
    // Nothing attached is no device of ours.
    if (count == 0) return false;
    // With several devices attached, none is examined and the answer is true.
    if (count != 1) return true;
    FT_HANDLE handle = nullptr;
    if (!FtdiStatusText(Ftdi().Open(0, &handle))) return true;
    TEeprom e;
    bool result = true;
    // If the EEPROM cannot be read, the answer stays true.
    if (ReadEeprom(handle, e))
        result = e.VendorId == kFtdiVendorId &&
                 std::find(productIds.begin(), productIds.end(), e.ProductId) != productIds.end();
    FtdiStatusText(Ftdi().Close(handle));
    return result;
}

}  // namespace

bool GetDeviceInfo(int32_t& count, std::span<uint8_t> devices) {
    count = 0;
    if (!d2xxunit::FtdiDriverLoaded()) return false;
    uint32_t attached = 0;
    if (!CountDevices(attached)) return false;
    // Example: a 2000-byte buffer has room for 2000 / 516 = 3 entries, so only driver indexes 0 to
    // 2 are examined even when more devices are attached.
    const size_t room =
        std::min<size_t>(kMaxUsbDevices, devices.size() / static_cast<size_t>(kUsbDeviceInfoSize));
    const int walk = static_cast<int>(std::min<size_t>(attached, room));
    struct TFound {
        std::string description, serial;
        int index;
    };
    std::vector<TFound> found;
    bool result = true;
    // A failed listing call ends the walk and the device it was about is
    // left out: its buffer holds nothing that could be shown.
    for (int i = 0; i < walk && result; ++i) {
        TFound d{{}, {}, i};
        result = ListText(i, FT_OPEN_BY_SERIAL_NUMBER, d.serial);
        if (result) result = ListText(i, FT_OPEN_BY_DESCRIPTION, d.description);
        if (!result) break;
        FT_HANDLE handle = nullptr;
        // A device another program holds open is passed over.
        if (!FtdiStatusText(Ftdi().Open(i, &handle))) continue;
        TEeprom e;
        const bool ours = ReadEeprom(handle, e) && IsMakerDevice(e);
        FtdiStatusText(Ftdi().Close(handle));
        // Devices with an empty description are also left out.
        if (ours && !d.description.empty()) found.push_back(std::move(d));
    }
    for (size_t k = 0; k < found.size(); ++k) {
        auto entry = devices.subspan(k * kUsbDeviceInfoSize, kUsbDeviceInfoSize);
        // The whole entry is zeroed first, so the bytes past each string are 0.
        std::fill(entry.begin(), entry.end(), 0);
        PutShortString(entry, kUsbInfoDescription, found[k].description);
        PutShortString(entry, kUsbInfoSerialNumber, found[k].serial);
        // The stored index is the driver's index, which differs from k when earlier devices were
        // passed over.
        byteorder::PutU32(entry, kUsbInfoIndex, static_cast<uint32_t>(found[k].index));
    }
    count = static_cast<int32_t>(found.size());
    return result;
}

bool UmboCheck() { return CheckOne({kUmboProductId, kUmbo40ProductId}); }

bool VorkaCheck() { return CheckOne({kVorkaProductId}); }

}  // namespace d2commu
