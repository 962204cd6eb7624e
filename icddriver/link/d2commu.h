// The USB transport: the ICD's USB-serial chip through the run-time bound
// driver library. Every line setting is cached and sent again whenever the
// device is opened; received bytes are buffered here so the link layer takes
// them one at a time without a driver call each; and before each transfer a
// lost device is noticed, reopened, and the conversation restored through
// the reconnect callback. Apart from the constructor nothing here raises: a
// failing driver call is recorded (LastErrorText) and the operation returns.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>

#include "abi/d2xx.h"
#include "icddriver/link/d2xxunit.h"
#include "icddriver/link/icdtransport.h"

namespace d2commu {

using icdtransport::TBytes;

class TD2Comm final : public icdtransport::TIcdTransport {
 public:
    using TReconnectCallback = std::function<void()>;

    // Throws EUmboDriversNotFound "Unable to load FT2dxx Drivers" unless the
    // driver library is bound.
    TD2Comm();
    ~TD2Comm() override;
    TD2Comm(const TD2Comm&) = delete;
    TD2Comm& operator=(const TD2Comm&) = delete;

    void SetReconnectCallback(TReconnectCallback callback) {
        reconnectCallback_ = std::move(callback);
    }

    bool OpenByIndex(int index);
    bool OpenBySerial(const std::string& serial);
    bool OpenByDescription(const std::string& description);
    // Opens again the way the device was last opened.
    bool Reopen();
    bool Close();
    bool IsOpen() const { return isOpen_; }
    std::string LastErrorText() const;

    int QueueStatus();
    void Fill();
    int Available(int n) override;
    int BufferedCount();
    bool HasData() override;
    // Moves up to dest.size() buffered bytes to dest; returns how many.
    int Read(std::span<uint8_t> dest);
    uint8_t ReadByte() override;
    // 0 when pos is beyond the buffered bytes or the port is closed.
    uint8_t PeekByte(int pos) override;
    void WriteByte(uint8_t b) override;
    void WriteString(std::span<const uint8_t> bytes) override;
    void PurgeRx() override;
    void PurgeTx() override;

    void SetBaudRate(int baud) override;
    int BaudRate() const override { return baudRate_; }
    void SetDivisor(uint16_t divisor);
    void SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity);
    void SetWordLength(uint8_t wordLength);
    void SetStopBits(uint8_t stopBits);
    void SetParity(uint8_t parity);
    void SetFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff);
    void SetXonChar(uint8_t xon);
    void SetXoffChar(uint8_t xoff);
    void SetFlowControlMode(uint16_t mode);
    void SetDtr(bool on) override;
    void SetRts(bool on) override;
    void SetBreak(bool on);
    void SetTimeouts(int readMs, int writeMs);
    void SetReadTimeout(int readMs);
    void SetWriteTimeout(int writeMs);
    void GetModemStatus();
    bool GetCts() override;
    bool Dsr() const { return dsr_; }
    bool GetStatus(uint32_t& rxBytes, uint32_t& txBytes, uint32_t& eventStatus);

    // Cached settings, for the callers that restore them.
    bool Dtr() const { return dtr_; }
    bool Rts() const { return rts_; }
    uint8_t OpenMode() const { return openMode_; }
    int DeviceIndex() const { return deviceIndex_; }

 private:
    bool Opened(uint32_t status);
    void ApplySettings();
    void CheckConnection();
    // The connection check runs only while the port is open and not inside
    // a check of its own.
    void Check() {
        if (isOpen_ && !checking_) CheckConnection();
    }
    void SetLine(bool on, bool& cache, d2xxunit::TLineCall set, d2xxunit::TLineCall clear);

    TReconnectCallback reconnectCallback_;
    uint8_t openMode_ = 0;  // 0 by index, 1 by serial number, 2 by description
    int deviceIndex_ = 0;
    std::string openName_;
    int baudRate_ = 0;
    FT_HANDLE handle_ = nullptr;
    bool isOpen_ = false;
    uint16_t divisor_ = 0;
    uint8_t parity_ = 0, stopBits_ = 0, wordLength_ = 0;
    uint8_t xonChar_ = 0, xoffChar_ = 0;
    uint16_t flowControl_ = 0;
    bool dtr_ = false, rts_ = false;
    int readTimeout_ = 0, writeTimeout_ = 0;
    bool break_ = false;
    bool cts_ = false, dsr_ = false;
    // Taken from the front one byte at a time by the link layer.
    std::deque<uint8_t> rxBuffer_;
    bool checking_ = false;
};

// Called when a lost device could not be reopened. The library shows no
// window of its own: by default the question goes to platform::ui; the
// export frame may route it to the host's warning callback instead.
using TConnectionLostHandler = std::function<void()>;
void SetConnectionLostHandler(TConnectionLostHandler handler);

// One entry of the device list handed to the hosts: two length-prefixed
// strings of at most 255 characters and the driver's device index.
inline constexpr int kUsbDeviceInfoSize = 516;
inline constexpr int kUsbInfoDescription = 0;
inline constexpr int kUsbInfoSerialNumber = 256;
inline constexpr int kUsbInfoIndex = 512;
inline constexpr int kMaxUsbDevices = 128;

inline constexpr uint16_t kFtdiVendorId = 0x0403;
inline constexpr uint16_t kUmboProductId = 0xF9D0;
inline constexpr uint16_t kUmbo40ProductId = 0xF9D1;
inline constexpr uint16_t kVorkaProductId = 0xF9D2;

// Lists the attached devices that identify as the maker's ICD or production
// programmer into devices (room for count entries of kUsbDeviceInfoSize
// bytes, at most kMaxUsbDevices), in driver index order. False when the
// driver is not bound or a listing call failed; the list then holds the
// devices identified before the failure.
bool GetDeviceInfo(int32_t& count, std::span<uint8_t> devices);
// False only when the driver is unavailable, counting fails, no device is
// attached, or the one attached device carries other ids.
bool UmboCheck();
bool VorkaCheck();

}  // namespace d2commu
