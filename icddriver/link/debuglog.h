// The communication log: every frame and control byte exchanged with the
// ICD, decoded into readable lines with the time since the log started.
// The host switches it on and off (DBG_STARTLOG / DBG_FINISHLOG); while it
// is off nothing touches the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "icddriver/link/icdtransport.h"

namespace debuglog {

using icdtransport::TBytes;

// The log file of the USB build; the serial build names its own.
inline constexpr const char* kUsbLogFileName = "umbolog.txt";
inline constexpr const char* kSerialLogFileName = "tavilog.txt";

class TDebugLog {
 public:
    explicit TDebugLog(std::string fileName = kUsbLogFileName);
    ~TDebugLog();
    TDebugLog(const TDebugLog&) = delete;
    TDebugLog& operator=(const TDebugLog&) = delete;

    // Finishes a running log, then creates or truncates the file and writes
    // the header. Throws icdexceptions::EICDException with the system's
    // reason when the file cannot be created (logging stays off).
    void Start();
    // Writes the footer and closes the file when logging.
    void Finish();
    bool Logging() const { return logging_; }
    // The serial build logs to its own file name.
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
    // Where Start writes: the host executable's folder, or the per-user
    // state folder when that folder, or the log in it, cannot be written.
    std::filesystem::path LogFilePath() const;

    void WriteLine(const std::string& text);
    void LogSent(const TBytes& bytes);
    void LogReceived(const TBytes& bytes);

 private:
    void WriteEntry(const std::string& body);
    std::string Stamp() const;

    std::string fileName_;
    bool logging_ = false;
    std::ofstream file_;
    int64_t startMs_ = 0;
};

// The decoded text of one traffic entry (without time stamp and device).
std::string DecodeTraffic(const TBytes& bytes, bool sent);
// "nn:ss:zzz" of an elapsed time; whole hours are dropped.
std::string FormatElapsed(int64_t ms);

// The library's one log, created on first use.
TDebugLog& DebugLog();
// Library unload: finishes a running log and frees it.
void FreeDebugLog();

}  // namespace debuglog
