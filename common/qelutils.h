// Small routines several windows share: waiting while messages flow, an
// error box, and the version text of a program.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace shell {

// Returns after seconds have passed on the process clock, processing the
// pending messages all the while.
void WaitSeconds(double seconds);

// A field of blanks only, or none: it names no file.
bool IsBlankField(std::string_view text);

// An error box with text and an OK button.
void ErrorBox(const std::string& text);

// The "FileVersion" of a program. Programs carry no version resource here:
// the build writes a manifest "<program>.version" beside each one, an ini
// file whose sections are the string tables ("040904E4", then "04090000").
// Gives "???" when the program has no manifest; leaves text as it was when
// neither table has the value.
void FileVersionText(const std::filesystem::path& file, std::string& text);

// Line and CR LF to standard error, when the process has one.
void WriteStdErrLine(const std::string& line);

}  // namespace shell
