// The two programmer and three debugger entries of the Tools menu: each a
// display name and a command line with placeholders for the project's
// files, kept in qel.ini, shown on the main window's actions and started
// on request. The entries held here are the live copy the dialog edits;
// a launch always uses them, stored or not.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace editor {

// Entry kinds, as the main window's actions pass them.
constexpr int kPrgmer = 0;  // first programmer, "Program Chip2"
constexpr int kDebugger1 = 1, kDebugger2 = 2, kDebugger3 = 3;
constexpr int kPrgmer2 = 4;  // second programmer, "&Program Chip"
constexpr int kToolEntries = 5;

// Action images of the main window.
constexpr int kImageMplab = 53, kImageIcepic = 54, kImageNone = -1;

struct TToolEntry {
    std::string name;
    std::string command;  // as typed, quotes and all
};

// What one of the main window's tool actions shows.
struct TToolActionState {
    std::string action;  // its object name
    bool visible = false;
    std::string caption;
    std::optional<std::string> hint;  // set only on the programmer actions
    std::optional<int> image;         // set only on the debugger actions
};

// A command line taken apart: the program, and the parameters split as a
// shell would split them (quotes group, nothing is run through one).
struct TToolCommand {
    std::string program;
    std::string parameters;  // the text after the program, leading blanks removed
    std::vector<std::string> args;
};
TToolCommand SplitToolCommand(const std::string& command);

// The values of %P, %C, %H and %D.
struct TPlaceholders {
    std::string project, debugFile, hexFile, part;
};
// Replaces the first occurrence of each placeholder (either case) inside
// the arguments; a value put in is never read for placeholders again.
std::vector<std::string> ExpandPlaceholders(std::vector<std::string> args,
                                            const TPlaceholders& values);
// The part name a hex file ends with: its last line without the first
// character; empty when the file cannot be read or is larger than a HEX
// file can be. For a program whose path holds "WARP" a leading "PIC" goes
// too.
std::string BasePartNumber(const std::string& hexFile, const std::string& programPath);

// A project's [PROJECT] Processor: "0x" and four hexadecimal digits, or a
// decimal number; 0 when it is neither.
uint16_t ProjectProcessor(const std::string& pjtFile);

// What a launch reaches outside this model.
struct TLaunchSite {
    // The folder that stands for "c:\".
    std::filesystem::path driveRoot;
    // The registry; empty for the per-user store.
    std::filesystem::path registryFile;
    // zuvc's folder, with its trailing '/'.
    std::string zuvcDir;
    // Writes base + ".mcp" for MPLAB unless it exists.
    std::function<void(const std::string& base)> writeMplabProject;
    // Runs a program and waits for it (zuvc's setup).
    std::function<void(const std::string& program, const std::vector<std::string>& args)>
        runAndWait;
    // Starts a program that runs on by itself.
    std::function<void(const std::string& program, const std::vector<std::string>& args)> start;
};
// The site of the installed programs: drive root, per-user registry, the
// install's zuvc, processes started for real; no MPLAB project writer.
TLaunchSite DefaultLaunchSite();

class TQelPrgmModel {
 public:
    TQelPrgmModel(std::function<std::string()> iniPath, TLaunchSite site);

    TToolEntry& Entry(int kind) { return entries_.at(static_cast<size_t>(kind)); }
    const TToolEntry& Entry(int kind) const { return entries_.at(static_cast<size_t>(kind)); }
    const TLaunchSite& Site() const { return site_; }

    // The ini section and default of each entry.
    static const char* Section(int kind);
    TToolEntry DefaultEntry(int kind) const;

    // Reads the five entries from qel.ini, defaults where keys are missing.
    void Load();
    // Writes the ten values in their stored order. Throws what the ini
    // file throws when it cannot be written.
    void Save() const;

    // The five tool actions as the entries make them.
    std::vector<TToolActionState> UpdateToolActions() const;

    // Starts entry kind for the project whose hex file and base path (folder
    // and name without extension) are given; both empty when no page is open.
    // Problems are shown through the message boxes.
    void LaunchExternalTool(int kind, const std::string& hexFile, const std::string& projectBase);

    // The older MPLAB's preparation: its processor setting from the project,
    // or zuvc's setup when the MPLAB value is not registered.
    void PrepareOlderMplab(const std::string& projectBase);
    // The emulator's ini file under the drive root.
    void WriteIcepicIni(const std::string& projectBase);

 private:
    std::filesystem::path ProgramFile(const std::string& program) const;

    std::function<std::string()> iniPath_;
    TLaunchSite site_;
    std::array<TToolEntry, kToolEntries> entries_;
};

}  // namespace editor
