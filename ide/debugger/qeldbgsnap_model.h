// The snapshot dialog without its face: what a debugger snapshot holds,
// where it goes and when it is taken by itself, the snapshot profiles
// (*.sna, section [snapshot]; a debug profile carries the same section), the
// comment appended to the snapshot file, and the two counters of Monitor and
// Break Log lines already written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/appendfile.h"

namespace debugger {

// "Where": the choices of the radio group, in order.
enum TSnapshotWhere : int { swPrinter = 0, swAppend = 1, swUnique = 2, swOverwrite = 3 };

// Every choice of the dialog; the defaults are a fresh dialog's.
struct TSnapshotChoices {
    int Where = swAppend;
    std::string FileName = "debuglog.txt";
    bool WhenBreak = false, WhenStep = false;
    bool Status = true, Watches = true, Breaks = false;
    bool Ram = false;
    uint16_t RamStart = 0, RamEnd = 0;
    bool Eeprom = false, RomPc = true, RomPcPm6 = false;
    bool RomRange = false;
    uint16_t RomStart = 0, RomEnd = 0;
    bool LastC = false, NextC = false, Perifs = false, Stack = false, Eval = false;
    bool MonitorAll = false, MonitorNew = false, LogAll = false, LogNew = false;
    bool Errors = false, Config = false;
};

// The snapshot file open for writing: the snapshots (appended, or the file
// made anew) and the comment go through here alike, so that both refuse
// the same files for the same reasons.
class TSnapshotFileWriter {
 public:
    explicit TSnapshotFileWriter(std::string file) : file_(std::move(file)) {}
    ~TSnapshotFileWriter();
    TSnapshotFileWriter(const TSnapshotFileWriter&) = delete;
    TSnapshotFileWriter& operator=(const TSnapshotFileWriter&) = delete;

    // Opens the file to append to, or made anew; empty when it is open, else
    // why not. A file made anew is written whole when it closes, through a
    // temporary file (platform WriteFileAtomically), so one that cannot be
    // written leaves the old file as it was. A file without write permission for its owner is
    // read-only here as everywhere else ("the file is read-only"), also to a user who could write
    // it all the same. Throws platform::ENotAFile ("<file> is a named pipe, not a file") when
    // something other than a file is there: the open of a named pipe would wait for a reader.
    std::string Open(bool append);
    // Queues text for the file; a failure is kept for Close.
    void Write(std::string_view text);
    // Writes what is queued and closes the file: empty when all of it got
    // there, else why not (the first failure).
    std::string Close();

 private:
    void Flush();

    std::string file_;
    platform::TAppendFile append_;  // appended to: a failed snapshot is cut off again
    bool appending_ = false;
    std::string pending_;
    bool replace_ = false;  // made anew: everything waits for Close
};

class TfqeldbgsnapModel {
 public:
    TfqeldbgsnapModel();

    TSnapshotChoices Choices;
    // The last Monitor line written (lines count from 1; 0 none) and the
    // last Break Log line written (from 0; -1 none).
    uint16_t MonitorLinesWritten = 0;
    int16_t LogLinesWritten = -1;
    // A session has connected: nothing of its Monitor or Break Log written.
    void ResetCounters();

    // The Debugger Profiles folder; tests point it elsewhere.
    std::function<std::string()> ProfilesDir;
    // The folder a file name without one is taken in: the Debug window
    // gives the project's, where its compile could write; unset or empty,
    // the user's state folder. Never the working folder, which may be an
    // installation the user cannot write.
    std::function<std::string()> Folder;
    // The snapshot file: the file name as it stands when it is a full path,
    // else taken in Folder.
    std::string FilePath() const;
    // Every choice from [snapshot] of fileName; a missing key (or file)
    // gives its profile default, which differs from a fresh dialog's.
    void ReadProfile(const std::string& fileName);
    // Every choice into [snapshot] of fileName, keys in their fixed order.
    void WriteProfile(const std::string& fileName) const;
    // The names (without folder) of the *.sna files in the profiles folder.
    std::vector<std::string> ListProfiles() const;

    // The file name, "..." and "Append comment" show for every choice but
    // "Printer".
    bool FileFieldsVisible() const { return Choices.Where != swPrinter; }
    // "Last C line executed" is offered only with "After each single step".
    bool LastCEnabled() const { return Choices.WhenStep; }

    // "Append comment": an empty line, "Comments:" and each line after five
    // blanks, appended to the snapshot file (FilePath), which must exist.
    // Throws std::runtime_error naming the file (nothing written) when it
    // cannot be done.
    void AppendComment(const std::vector<std::string>& lines) const;
};

}  // namespace debugger
