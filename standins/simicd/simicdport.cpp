#include "standins/simicd/simicdport.h"

#include "platform/clock.h"

namespace simicd {

namespace {
int64_t Now() { return platform::Clock().NowMs(); }
}  // namespace

TSimIcdPort::TSimIcdPort(std::shared_ptr<TSimIcd> icd) : icd_(std::move(icd)) {}

int TSimIcdPort::Available(int) { return static_cast<int>(icd_->HostAvailable(Now())); }

uint8_t TSimIcdPort::ReadByte() { return icd_->HostRead(Now()); }

uint8_t TSimIcdPort::PeekByte(int pos) {
    return pos > 0 ? icd_->HostPeek(static_cast<size_t>(pos), Now()) : 0;
}

void TSimIcdPort::WriteByte(uint8_t b) { icd_->HostWrite(std::span<const uint8_t>(&b, 1), Now()); }

void TSimIcdPort::WriteString(std::span<const uint8_t> bytes) { icd_->HostWrite(bytes, Now()); }

void TSimIcdPort::SetBaudRate(int baud) { icd_->HostSetBaudRate(baud); }

int TSimIcdPort::BaudRate() const { return icd_->HostBaudRate(); }

void TSimIcdPort::PurgeRx() { icd_->HostPurgeRx(Now()); }

void TSimIcdPort::SetDtr(bool on) { icd_->HostSetDtr(on, Now()); }

void TSimIcdPort::SetRts(bool on) { icd_->HostSetRts(on, Now()); }

}  // namespace simicd
