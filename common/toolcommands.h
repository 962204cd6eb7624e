// The outside-tool command lines that qel.ini keeps in its [prgmer],
// [prgmer2] and [debugger1]..[debugger3] sections, which the IDE runs and
// zuvc's setup writes.
#pragma once

#include <string>
#include <string_view>

namespace toolcmd {

// The stored form of a command: every double quote becomes "{", and a
// command holding "am files" is wrapped in one pair of double quotes, which
// the ini reader strips again.
std::string EncodeIniCommand(std::string_view command);
// Every "{" back to a double quote.
std::string DecodeIniCommand(std::string_view stored);

// A command line that starts program with the text after it: the program
// in double quotes, so blanks and dots in its folders stay part of it.
std::string QuotedCommand(std::string_view program, std::string_view parameters);

// The MPLAB value and the IDE's key in the registry.
inline constexpr const char* kQelRegistryKey = "\\Software\\Zuv, Inc\\QEL";
inline constexpr const char* kMplabValue = "MPLAB";

// The second programmer entry's command: the ICD program downloading the
// hex file, run and exit; by default the installed one.
std::string IcdCommand(std::string_view icdProgram);
std::string DefaultIcdCommand();

}  // namespace toolcmd
