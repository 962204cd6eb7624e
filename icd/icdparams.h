// The icd command line: the program-wide settings every later step reads,
// filled from the parameters before anything else runs. Each parameter is
// examined alone and without case; the first rule that matches wins and one
// that matches none is ignored. A later parameter of the same kind replaces
// an earlier one, and the one replaced is named, as are the read-backs a
// download leaves unused. A place is never cut into an option and a file
// (ReadParameter says which a parameter is); a parameter that reads both
// ways is refused, naming both readings and how to write each, and the
// program does nothing. So is a file option's letters alone followed by a
// parameter that is no "+" flag: that parameter was meant as its file, and
// is not read alone. Every spelling a refusal gives, typed into a shell as
// given (quoted where it holds a blank or another character a shell
// reads), reads as given. Blanks between an option's letters and its
// file are no part of the file ("/RA out.hex" reads out.hex); nor are those
// a file given apart begins with, unless a file of that very name is
// there, and the advice for it says which.
// Every parameter that matches no rule is kept in Unread, so the program
// can name it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace icd {

// A parameter no rule took, and whether it was taken for a path.
struct TUnreadParameter {
    std::string Text;
    bool IsPath = false;
};

// The options that take a file right after their letters.
enum class TFileOption : uint8_t { None, Download, ReadProgram, ReadData };

// How a parameter reads against the file options.
struct TParameterReading {
    TFileOption Option = TFileOption::None;  // the option its letters begin
    std::string Letters;                     // those letters as typed ("/rd")
    std::string File;                        // what follows them
    bool Path = false;                       // the parameter names a place itself
};

// What ReadParameter asks of the file system: whether a path names an
// existing file or folder, and whether it names a folder.
struct TPlaces {
    std::function<bool(const std::string&)> Exists;
    std::function<bool(const std::string&)> IsFolder;
};
// The file system itself.
TPlaces RealPlaces();

// The one rule for a parameter against the file options. It begins an
// option when it starts with "-T", "/T" or "\T" and holds more, or with
// "/RA" or "/RD" and holds more; the rest, without the blanks it begins
// with, is the file, and any path works there ("/RAout.hex",
// "-Tsub/x.hex", "/T./x.hex", "/RA/tmp/chip.hex", "/RA out.hex").
// It reads as a path too only where it could name a place: it names an
// existing file or folder, or its first folder exists ("/t/x.hex" beside a
// folder /t). A path that begins no option is a path: an absolute one
// wherever it points, a relative one when it is there.
TParameterReading ReadParameter(const std::string& p, const TPlaces& places = RealPlaces());

struct TIcdParams {
    std::string DownloadFile;              // "-T", "/T" or "\T" and the file
    std::string ReadProgramFile;           // "/RA" and the file
    std::string ReadDataFile;              // "/RD" and the file
    bool DebugLog = false;                 // "+DEBUGLOG"
    bool NoDebugLoad = false;              // "+NODEBUGLOAD" (read by nothing)
    bool ForceSerial = false;              // "+S"
    bool ForceUsb = false;                 // "+U"
    bool SerialTest = false;               // "+T"
    bool ErrorsToFile = false;             // "+L"
    int32_t SerialCheckPort = 0;           // "+SERIALCHECK" and a port number
    std::vector<TUnreadParameter> Unread;  // the parameters no rule took
    // The parameters that read both as an option with its file and as a
    // path, each with the message that names both readings.
    std::vector<std::string> Refused;
    // The file parameters a later one replaced, or that the download (or
    // the program read-back) leaves unused, each with what says so.
    std::vector<std::string> Unused;

    // One of the three file operations runs and the program ends.
    bool Unattended() const {
        return !DownloadFile.empty() || !ReadProgramFile.empty() || !ReadDataFile.empty();
    }
    // The serial check runs and the program ends.
    bool SerialCheck() const { return SerialCheckPort >= 1; }
};

// The message that names the parameters no rule took and those not used,
// one a line; empty when there are none.
std::string NotUsedParametersText(const TIcdParams& params);

// Clears params, then reads every parameter into it.
void ReadCommandLine(const std::vector<std::string>& parameters, TIcdParams& params,
                     const TPlaces& places = RealPlaces());

}  // namespace icd
