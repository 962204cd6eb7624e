/*
 * Loads the USB-serial driver library at run time, looks up each entry point into the one shared
 * TFtdi, and wraps the calls so callers deal only in 32-bit values. Output arguments pass through
 * TOut, which gives the library 8 bytes and hands back the low 32. The first successful device
 * count also records whether the library wrote 64 bits, and EE_Read uses that width to pick its
 * record layout, making a count itself when none has been made. Failing statuses are turned into
 * text by FtdiStatusText and kept for LastStatus and LastStatusText.
 */
#include "icddriver/link/d2xxunit.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/dynamiclibrary.h"

// The entry points are called through the binding's types, which differ by
// design from the library's own at one width or the other (abi/d2xx.h);
// clang's check of indirect call types would take that for a fault.
#if defined(__clang__)
#define QEL_BOUND_CALL __attribute__((no_sanitize("function")))
#else
#define QEL_BOUND_CALL
#endif

namespace d2xxunit {

namespace {

// Module state shared by the load, free and status calls below; ftdi is what Ftdi() hands out, so
// its pointers are null until a load binds them and null again after a free.
platform::TDynamicLibrary library;
TFtdi ftdi;
bool loadResult = false;
std::string loadError;
// Holds the last failing status only: FtdiStatusText returns early on FT_OK, so a later success
// leaves this and its text unchanged.
uint32_t lastStatus = FT_OK;
std::string lastStatusText;

std::string LibraryName() {
    // An unset and an empty QEL_FTD2XX both fall back to the default library name.
    const char* named = std::getenv("QEL_FTD2XX");
    return named != nullptr && *named != '\0' ? named : "libftd2xx.so";
}

// Looks the name up with the slot's own pointer type. Only the first missing name is kept in
// loadError, because LoadFtdiDriver empties it (through FreeFtdiDriver) before binding, and later
// misses find it non-empty.
template <typename Fn>
bool Bind(Fn& slot, const char* name) {
    slot = library.FindFunction<Fn>(name);
    if (slot == nullptr && loadError.empty())
        loadError = std::string("missing entry point ") + name;
    return slot != nullptr;
}

// Storage for a ULONG or DWORD that the library writes through a pointer in
// place of the caller's 32-bit one: 8 bytes, whose low 32 bits are the value
// whichever width wrote it. The upper half starts with a mark that only a
// library of 64-bit values overwrites.
class TOut {
 public:
    explicit TOut(uint32_t* dest) : dest_(dest) {}
    // What the library is handed: nothing where the caller gave nothing.
    uint64_t* Ptr() { return dest_ != nullptr ? &value_ : nullptr; }
    // Hands the low 32 bits to the caller; returns status.
    uint32_t Take(uint32_t status) {
        // A null destination gets nothing, matching the null that Ptr handed the library.
        if (dest_ != nullptr) *dest_ = static_cast<uint32_t>(value_);
        return status;
    }
    // True once anything has changed the upper half from the mark, which a 32-bit write through
    // the pointer leaves alone.
    bool WrittenWide() const { return value_ >> 32 != kMark; }

 private:
    static constexpr uint64_t kMark = 0xA5A5A5A5u;
    uint32_t* dest_;
    // Starts with the mark in the upper half and zero in the lower, so a call that writes nothing
    // yields 0 to the caller.
    uint64_t value_ = kMark << 32;
};

template <size_t N>
std::string Text(const std::array<char, N>& buffer) {
    // strnlen stops at N, so a buffer the library filled to the end without a terminator still
    // gives at most N characters.
    return std::string(buffer.data(), strnlen(buffer.data(), N));
}

// FT_EE_Read with the record at one DWORD width.
template <typename Record>
QEL_BOUND_CALL uint32_t ReadRecord(FT_EE_Read_t read, FT_HANDLE handle, TEeprom& data) {
    // The strings are read into buffers owned by this call and pointed to by the record; they die
    // on return, so their text is copied out into data first.
    std::array<char, FT_EE_MANUFACTURER_SIZE> manufacturer{};
    std::array<char, FT_EE_MANUFACTURER_ID_SIZE> manufacturerId{};
    std::array<char, FT_EE_DESCRIPTION_SIZE> description{};
    std::array<char, FT_EE_SERIAL_NUMBER_SIZE> serial{};
    Record record{};
    record.Signature1 = 0x00000000;
    record.Signature2 = 0xFFFFFFFF;
    record.Manufacturer = manufacturer.data();
    record.ManufacturerId = manufacturerId.data();
    record.Description = description.data();
    record.SerialNumber = serial.data();
    const uint32_t status = read(handle, &record);
    // On failure data is left as it was.
    if (status != FT_OK) return status;
    data.VendorId = record.VendorId;
    data.ProductId = record.ProductId;
    data.Manufacturer = Text(manufacturer);
    data.ManufacturerId = Text(manufacturerId);
    data.Description = Text(description);
    data.SerialNumber = Text(serial);
    return status;
}

}  // namespace

QEL_BOUND_CALL uint32_t TFtdi::ListDevicesCount(uint32_t* count, void* unused,
                                                uint32_t flags) const {
    TOut n(count);
    const uint32_t status = ListDevicesCount_(n.Ptr(), unused, flags);
    // The count is the one call that teaches the width, so the width is set only after a success
    // with a real destination; with a null count the library was handed null and nothing could be
    // learned.
    if (status == FT_OK && count != nullptr) dwordBits_ = n.WrittenWide() ? 64 : 32;
    return n.Take(status);
}

QEL_BOUND_CALL uint32_t TFtdi::ListDevicesByIndex(void* index, void* buffer, uint32_t flags) const {
    return ListDevicesByIndex_(index, buffer, flags);
}

QEL_BOUND_CALL uint32_t TFtdi::Open(int index, FT_HANDLE* handle) const {
    return Open_(index, handle);
}

QEL_BOUND_CALL uint32_t TFtdi::OpenEx(void* text, uint32_t flags, FT_HANDLE* handle) const {
    return OpenEx_(text, flags, handle);
}

QEL_BOUND_CALL uint32_t TFtdi::Close(FT_HANDLE handle) const { return Close_(handle); }

QEL_BOUND_CALL uint32_t TFtdi::Read(FT_HANDLE handle, void* buffer, uint32_t count,
                                    uint32_t* read) const {
    TOut got(read);
    // Take runs after the call returns, so read gets the low 32 bits whatever the status: on
    // failure whatever the library wrote, or 0 if it wrote nothing.
    return got.Take(Read_(handle, buffer, count, got.Ptr()));
}

QEL_BOUND_CALL uint32_t TFtdi::Write(FT_HANDLE handle, void* buffer, uint32_t count,
                                     uint32_t* written) const {
    TOut put(written);
    return put.Take(Write_(handle, buffer, count, put.Ptr()));
}

QEL_BOUND_CALL uint32_t TFtdi::SetBaudRate(FT_HANDLE handle, uint32_t baud) const {
    return SetBaudRate_(handle, baud);
}

QEL_BOUND_CALL uint32_t TFtdi::SetDivisor(FT_HANDLE handle, uint16_t divisor) const {
    return SetDivisor_(handle, divisor);
}

QEL_BOUND_CALL uint32_t TFtdi::SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength,
                                                      uint8_t stopBits, uint8_t parity) const {
    return SetDataCharacteristics_(handle, wordLength, stopBits, parity);
}

QEL_BOUND_CALL uint32_t TFtdi::SetFlowControl(FT_HANDLE handle, uint16_t mode, uint8_t xon,
                                              uint8_t xoff) const {
    return SetFlowControl_(handle, mode, xon, xoff);
}

QEL_BOUND_CALL uint32_t TFtdi::SetDtr(FT_HANDLE handle) const { return SetDtr_(handle); }

QEL_BOUND_CALL uint32_t TFtdi::ClrDtr(FT_HANDLE handle) const { return ClrDtr_(handle); }

QEL_BOUND_CALL uint32_t TFtdi::SetRts(FT_HANDLE handle) const { return SetRts_(handle); }

QEL_BOUND_CALL uint32_t TFtdi::ClrRts(FT_HANDLE handle) const { return ClrRts_(handle); }

QEL_BOUND_CALL uint32_t TFtdi::SetBreakOn(FT_HANDLE handle) const { return SetBreakOn_(handle); }

QEL_BOUND_CALL uint32_t TFtdi::SetBreakOff(FT_HANDLE handle) const { return SetBreakOff_(handle); }

QEL_BOUND_CALL uint32_t TFtdi::GetModemStatus(FT_HANDLE handle, uint32_t* status) const {
    TOut lines(status);
    return lines.Take(GetModemStatus_(handle, lines.Ptr()));
}

QEL_BOUND_CALL uint32_t TFtdi::Purge(FT_HANDLE handle, uint32_t mask) const {
    return Purge_(handle, mask);
}

QEL_BOUND_CALL uint32_t TFtdi::SetTimeouts(FT_HANDLE handle, uint32_t readMs,
                                           uint32_t writeMs) const {
    return SetTimeouts_(handle, readMs, writeMs);
}

QEL_BOUND_CALL uint32_t TFtdi::GetQueueStatus(FT_HANDLE handle, uint32_t* rxBytes) const {
    TOut rx(rxBytes);
    return rx.Take(GetQueueStatus_(handle, rx.Ptr()));
}

QEL_BOUND_CALL uint32_t TFtdi::GetStatus(FT_HANDLE handle, uint32_t* rxBytes, uint32_t* txBytes,
                                         uint32_t* eventStatus) const {
    // Each output has its own 8-byte slot, so the library never writes into the caller's 32-bit
    // variables directly.
    TOut rx(rxBytes), tx(txBytes), events(eventStatus);
    const uint32_t status = GetStatus_(handle, rx.Ptr(), tx.Ptr(), events.Ptr());
    // Every slot is handed back, each with the same status; only the last Take's return value is
    // used.
    rx.Take(status);
    tx.Take(status);
    return events.Take(status);
}

uint32_t TFtdi::EE_Read(FT_HANDLE handle, TEeprom& data) const {
    // A zero width means no successful count since the last load, so one is made here just to
    // learn the width; its failure becomes this call's status and no read is tried.
    if (dwordBits_ == 0) {
        uint32_t count = 0;
        const uint32_t status = ListDevicesCount(&count, nullptr, FT_LIST_NUMBER_ONLY);
        if (status != FT_OK) return status;
    }
    // Any width other than 64 picks the 32-bit record; for example, a library that changed the
    // upper half of the count's slot gets FT_PROGRAM_DATA64.
    return dwordBits_ == 64 ? ReadRecord<FT_PROGRAM_DATA64>(EE_Read_, handle, data)
                            : ReadRecord<FT_PROGRAM_DATA32>(EE_Read_, handle, data);
}

const TFtdi& Ftdi() { return ftdi; }

void LoadFtdiDriver() {
    // Freeing first drops the old library, nulls the bound pointers, zeroes the learned width and
    // empties loadError, so the first missing name of this load is the one reported.
    FreeFtdiDriver();
    if (!library.TryLoad(LibraryName())) {
        // On a failed load, loadResult stays false from the free and the loader's text becomes the
        // error.
        loadError = library.LastError();
        return;
    }
    TFtdi& e = ftdi;
    // Every name is looked up even after one is missing, as the load reports
    // the outcome only as a whole.
    bool all = true;
    all &= Bind(e.EE_Read_, "FT_EE_Read");
    all &= Bind(e.EE_Program_, "FT_EE_Program");
    all &= Bind(e.SetDivisor_, "FT_SetDivisor");
    all &= Bind(e.Open_, "FT_Open");
    all &= Bind(e.Close_, "FT_Close");
    all &= Bind(e.Read_, "FT_Read");
    all &= Bind(e.Write_, "FT_Write");
    all &= Bind(e.SetBaudRate_, "FT_SetBaudRate");
    all &= Bind(e.SetDataCharacteristics_, "FT_SetDataCharacteristics");
    all &= Bind(e.SetFlowControl_, "FT_SetFlowControl");
    all &= Bind(e.ResetDevice_, "FT_ResetDevice");
    all &= Bind(e.SetDtr_, "FT_SetDtr");
    all &= Bind(e.ClrDtr_, "FT_ClrDtr");
    all &= Bind(e.SetRts_, "FT_SetRts");
    all &= Bind(e.ClrRts_, "FT_ClrRts");
    all &= Bind(e.GetModemStatus_, "FT_GetModemStatus");
    all &= Bind(e.SetChars_, "FT_SetChars");
    all &= Bind(e.Purge_, "FT_Purge");
    all &= Bind(e.SetTimeouts_, "FT_SetTimeouts");
    all &= Bind(e.GetQueueStatus_, "FT_GetQueueStatus");
    // Both slots take the same symbol; the two wrappers hand it differently typed arguments.
    all &= Bind(e.ListDevicesCount_, "FT_ListDevices");
    all &= Bind(e.ListDevicesByIndex_, "FT_ListDevices");
    all &= Bind(e.OpenEx_, "FT_OpenEx");
    all &= Bind(e.SetBreakOff_, "FT_SetBreakOff");
    all &= Bind(e.SetBreakOn_, "FT_SetBreakOn");
    all &= Bind(e.GetStatus_, "FT_GetStatus");
    // True only when every Bind found its name.
    loadResult = all;
}

void FreeFtdiDriver() {
    library.Unload();
    // Resetting to a default TFtdi nulls every pointer and sets dwordBits_ back to 0, so the next
    // library's width is learned afresh.
    ftdi = {};
    loadResult = false;
    loadError.clear();
}

// A library that opened but lacked a name still counts as not loaded.
bool FtdiDriverLoaded() { return loadResult && library.IsLoaded(); }

const std::string& LoadErrorText() { return loadError; }

bool FtdiStatusText(uint32_t status) {
    // Success returns true without touching the record, so callers can pass every status through
    // here and read the last failure afterwards.
    if (status == FT_OK) return true;
    lastStatus = status;
    switch (status) {
        case FT_INVALID_HANDLE:
            lastStatusText = "Invalid Handle.";
            break;
        case FT_DEVICE_NOT_FOUND:
            lastStatusText = "Device Not Found.";
            break;
        case FT_DEVICE_NOT_OPENED:
            lastStatusText = "Device Not Opened.";
            break;
        case FT_IO_ERROR:
            lastStatusText = "General IO Error.";
            break;
        case FT_INSUFFICIENT_RESOURCES:
            lastStatusText = "Insufficient Resources.";
            break;
        case FT_INVALID_PARAMETER:
            lastStatusText = "Invalid Parameter.";
            break;
        default:
            // Codes without a named case get their decimal number; for example, a status of 99
            // becomes "ERROR CODE 99".
            lastStatusText = "ERROR CODE " + std::to_string(status);
            break;
    }
    return false;
}

uint32_t LastStatus() { return lastStatus; }

const std::string& LastStatusText() { return lastStatusText; }

}  // namespace d2xxunit
