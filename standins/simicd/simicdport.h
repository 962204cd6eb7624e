// The simulated ICD behind the driver's transport interface, in-process: the
// way tests (and the D2XX stand-in) put it on the other end of the link.
// Every call first brings the device up to the process clock's time, so on
// a virtual clock the device acts exactly when the driver's waits say.
#pragma once

#include <memory>

#include "icddriver/link/icdtransport.h"
#include "standins/simicd/simicd.h"

namespace simicd {

class TSimIcdPort final : public icdtransport::TIcdTransport {
 public:
    // icd is shared so a test can keep inspecting it after the driver frees the port.
    explicit TSimIcdPort(std::shared_ptr<TSimIcd> icd);

    int Available(int n) override;
    uint8_t ReadByte() override;
    uint8_t PeekByte(int pos) override;
    void WriteByte(uint8_t b) override;
    void WriteString(std::span<const uint8_t> bytes) override;
    void SetBaudRate(int baud) override;
    int BaudRate() const override;
    void PurgeRx() override;
    void PurgeTx() override {}
    void SetDtr(bool on) override;
    void SetRts(bool on) override;
    bool GetCts() override { return icd_->HostCts(); }

    TSimIcd& Icd() { return *icd_; }

 private:
    std::shared_ptr<TSimIcd> icd_;
};

}  // namespace simicd
