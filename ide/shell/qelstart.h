// The start of qel without its windows: the command line and the start-up
// trace, a text file in the per-user state folder that records how far the
// start got.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace shell {

// Trace levels: 1 writes every trace point to the trace file; 3 writes none
// and switches the debugger's communication log on; 0 and 2 write none.
constexpr int kTraceOff = 0, kTraceFile = 1, kTraceCancelled = 2, kTraceCommLog = 3;

// qeldbg.txt in the per-user state folder.
std::filesystem::path TraceFilePath();

// Stores the level; level 1 creates (or empties) the trace file with its
// header line "QEL debug file".
void SetDebugLogLevel(int level);
// At level 1 appends text as one line to the trace file. A trace file that
// cannot be written is left alone: the start goes on.
void DebugLog(const std::string& text);
bool DebugLogLevelIs(int level);
int DebugLogLevel();

// Reads the parameters (without the program name) in order: "+DEBUGLOG",
// "+DEBUG" and "-TOOLBAR" set the trace level, "PRINTLINES=" with up to two
// digits the printed lines per page, and a parameter whose file name holds
// ".C" or ".PJT" names the file to open (the last one wins). Returns that
// file, as written; empty when none.
std::string ReadCommandLine(const std::vector<std::string>& params);

}  // namespace shell
