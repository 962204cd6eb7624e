// The compiler table: one row per compiler of the product line and per
// companion program, driver, manual and example pack, filled by the
// installation inventory at start. A compiler row's short name is also the
// base name of its engine library in the dll folder.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace shell {

constexpr uint8_t psNotFound = 0;
constexpr uint8_t psError = 1;
constexpr uint8_t psPresent = 2;

constexpr int kProductCount = 22;
// The IDE's own row; never a compiler, so it also means "no engine loaded".
constexpr int kIdeRow = 6;

struct TProductEntry {
    std::string ShortName;
    std::string Description;
    uint8_t Status = psNotFound;
    bool IsCompiler = false;
    std::string VersionText = "???";
    std::string ErrorText;
};

using TProductTable = std::array<TProductEntry, kProductCount>;

// The module-wide table.
TProductTable& ProductTable();

void InitProductTable();
// The installation inventory; any failure ends it quietly, keeping what was
// recorded so far.
void CheckInstallation();

void RecordFileDate(int row, const std::filesystem::path& path);
void RecordSystemFileDate(int row, const std::string& name);
void RecordExeVersion(int row, const std::filesystem::path& path);

// The compiler families by their letters: "+F" and a letter names a
// compiler in a project's options, on zuvc's command line and in the
// project a new-project dialog writes for a device.
struct TFamilyLetter {
    char letter;           // upper case
    const char* compiler;  // the compiler's short name
    int deviceFamily;      // the TDeviceFamily whose projects it compiles; -1 none
};
// The one table, in the order of the letters.
std::span<const TFamilyLetter> FamilyLetters();
// The compiler a family letter names, in either case; empty for none.
std::string FamilyCompiler(char letter);
// The letter of the compiler of a device family (a TDeviceFamily byte); 0
// for a family no compiler takes.
char DeviceFamilyLetter(uint8_t deviceFamily);

// The compiler a project's options name: "+F" and a family letter, in
// either case ("+FH" Ferix, "+FM" Calvo); empty when they name none.
std::string ProjectCompiler(const std::string& optionString);
// A project's options made to name the compiler of letter, its other
// options kept: the "+F" that ProjectCompiler reads takes the letter (put
// first when there is none); letter 0 (a family no compiler takes) removes
// every "+F", so that the options name none.
std::string WithProjectFamily(const std::string& optionString, char letter);

// The row whose short name equals name ignoring case; -1 when none does.
int ProductIndex(const std::string& name);
// Whether the compiler of that short name is installed (its row found);
// a compile with one that is not is refused with NotInstalledText.
bool CompilerInstalled(const std::string& shortName);
std::string NotInstalledText(const std::string& shortName);

// The rows the compiler selector offers, in table order: installed compilers.
std::vector<int> InstalledCompilerRows();
// A compiler's text in the selector: its description without the last word.
std::string SelectorText(const TProductEntry& entry);

// Makes row the loaded compiler (loads its engine when another one is loaded).
void SelectCompiler(int row);

// The engine library of a compiler row in the dll folder: the short name in
// lower case with ".so".
std::filesystem::path EngineFileName(const std::string& shortName);

// A file date as the inventory shows it: "dd-MMM-yy".
std::string FileDateText(const std::filesystem::path& path);

}  // namespace shell

namespace shell {

// The compiler a message line suggests: the rest of the line after "- Try"
// and the one character that follows it; empty when it suggests none.
std::string TrySuggestion(const std::string& firstLine);

// The compilers one compile command has used. "- Try" follows a suggestion
// only to a compiler not tried yet, so engines that name each other in a
// circle cannot make the command repeat forever.
class TTryChain {
 public:
    explicit TTryChain(const std::string& firstCompiler) { tried_.push_back(firstCompiler); }
    // Records shortName; false when it was tried already in this command.
    bool Allow(const std::string& shortName);

 private:
    std::vector<std::string> tried_;
};

}  // namespace shell
