// The option state of zuvc: built-in defaults, then zuvc.ini in the install
// folder, then the command line, where "@file" stands for the tokens of a
// response file. Every value goes unchanged to the compile driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zuvc {

struct TZuvcOptions {
    std::string Source = "NONAME.C";
    std::string Family = "Calvo";  // a compiler's short name
    bool FamilyGiven = false;      // "+F" on the command line or in an option file it names
    uint16_t DebugFormat = 3;
    uint16_t ErrorFormat = 1;
    uint16_t ObjectFormat = 0;
    uint16_t ListFormat = 0;
    uint16_t YLevel = 9;
    std::string OutputMode = "hex";  // the output file's extension
    std::string ListText = "LST";
    uint16_t OptionBits = 0;    // CompileOptionBits
    uint16_t WindowFlags = 0;   // CompileWindowFlags
    std::string IncludeDirs;    // ";" separated
    std::string GlobalDefines;  // "name=value" + Tab each
    std::string BuildFile;
    bool SetupMode = false;
    bool ShowVersions = false;
    bool ShowChips = false;
    bool OpenExample = false;
};

// OptionBits as this front end sets them.
constexpr uint16_t obTre = 1;       // "+T"
constexpr uint16_t obSta = 2;       // "+A"
constexpr uint16_t obUnit = 4;      // a unit or the link of a build
constexpr uint16_t obScratch = 8;   // "+Z"
constexpr uint16_t obNoJ = 16;      // "-J"
constexpr uint16_t obNoM = 32;      // "-M"
constexpr uint16_t obIcd = 64;      // "+ICD"
constexpr uint16_t obStdErr = 128;  // "+ST": the .err text on standard error

// The longest texts the option fields take (the rest of the token would be
// cut off, so a longer one is refused instead).
constexpr size_t kMaxExportText = 99;
constexpr size_t kMaxBuildFile = 99;
constexpr size_t kMaxLinkText = 255;

// The process-wide option state.
TZuvcOptions& Options();

// Set by OptionError: the program ends without doing its work.
bool TerminateRequested();
void RequestTerminate();
// Tests: defaults and no end requested.
void ResetOptions();

// Defaults (the include folders those of pc_dirs::DefaultIncludeDirs, as
// qel's), then zuvc.ini of installDir (when it exists), then args (the
// command-line parameters, program name excluded).
void LoadCommandOptions(const std::string& installDir, const std::vector<std::string>& args);
void ParseCommandOption(const std::string& token);
// Every absolute path here begins with "/", which also leads an option. No
// option carries a path after "/", so a token that names an existing file
// or folder, that holds a second "/" before any "=" (a define's value may
// hold one), or that holds no "=" and ends in a file name's extension (a
// "." and up to kMaxExtensionLetters letters or digits, a letter among
// them: "/x.c", "/srv.asm", "/x.h", whether or not it is there), is a
// file: the source.
constexpr size_t kMaxExtensionLetters = 4;
bool IsPathToken(const std::string& token);
// An option file holds what a command line holds, and a command line holds
// at most 32 KiB: a file far past that is refused before it is read.
constexpr uint64_t kMaxOptionFileBytes = 1u << 20;
// What a refusal calls such a file.
constexpr const char* kOptionFileKind = "an option file";
void ReadOptionFile(const std::string& fileName);
// Cuts the text of an option file into its tokens.
std::vector<std::string> OptionFileTokens(const std::string& text);
void OptionError(const std::string& text);
// The error box, and the same text on standard error while a display shows
// the box (a script that started zuvc sees no box). The program goes on.
void ReportError(const std::string& text);

// The help topic of the command line ("+?", "-?").
void ShowCommandLineHelp();

// The program's title, also the caption of its message boxes.
extern const char* const kProductName;

}  // namespace zuvc
