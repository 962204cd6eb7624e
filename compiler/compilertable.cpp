/*
 * Builds one shared table of products (compilers, the IDE, utilities, drivers, manuals and example
 * sets) and records for each whether it is installed, with a version or file-date text. It also
 * maps device-family letters to compilers and reads or rewrites the "+F" family option in a
 * project's option string. The table is a lazily built static: InitProductTable resets it to the
 * fixed rows, then CheckInstallation probes files under the shell folders. CompilerInstalled and
 * InstalledCompilerRows therefore reflect installed files only after CheckInstallation has run.
 */
#include "compiler/compilertable.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "common/qelutils.h"
#include "common/shellfolders.h"
#include "compiler/enginebinding.h"
#include "platform/inifile.h"

namespace shell {

namespace {

struct TRowDef {
    const char* shortName;
    const char* description;
    bool isCompiler;
};

// Row order is fixed: the compiler selector lists installed compilers in it.
constexpr TRowDef kRows[kProductCount] = {
    {"Brisa", "Microchip 12 bit compiler", true},
    {"Calvo", "Microchip 14 bit compiler", true},
    {"Ferix", "Microchip PIC18 compiler", true},
    {"Ulvan", "Maxim UC compiler", true},
    {"Nimbo", "Scenix SX compiler", true},
    {"Klym", "Microchip 24 bit compiler", true},
    {"QEL", "IDE", false},
    {"BrisaL", "Microchip 12 bit Linux compiler", true},
    {"CalvoL", "Microchip 14 bit Linux compiler", true},
    {"FerixL", "Microchip 16 bit Linux compiler", true},
    {"ICD", "ICD Utility", false},
    {"UMBOD", "ICD USB Driver", false},
    {"VOR-KA", "Vor-Ka Software", false},
    {"VOR-KAD", "Vor-Ka Driver", false},
    {"MPLAB", "MPLAB 7 Plug-In", false},
    {"CMANUAL", "C Compiler Reference Manual", false},
    {"DATASHEETS", "Microchip Data Sheets", false},
    {"USB", "USB Examples", false},
    {"CANBUS", "CAN Bus Examples", false},
    {"TCPIP", "TCP/IP Examples", false},
    {"ZIGBEE", "Wireless Ready Examples", false},
    {"ZUVDOWNLOAD", "Download Manager", false},
};

// Built once, on the first call, from kRows; every later call returns the same object, which the
// Record functions then change.
TProductTable& Table() {
    static TProductTable table = [] {
        TProductTable t;
        for (int i = 0; i < kProductCount; ++i) {
            t[i].ShortName = kRows[i].shortName;
            t[i].Description = kRows[i].description;
            t[i].IsCompiler = kRows[i].isCompiler;
        }
        return t;
    }();
    return table;
}

// The error_code overload turns a missing path into false instead of an exception; a directory
// also gives false.
bool FileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

TProductTable& ProductTable() { return Table(); }

// Default-constructs every row before refilling its fixed fields, so the status, version and error
// text of an earlier check are cleared.
void InitProductTable() {
    auto& t = Table();
    for (int i = 0; i < kProductCount; ++i) {
        t[i] = TProductEntry{};
        t[i].ShortName = kRows[i].shortName;
        t[i].Description = kRows[i].description;
        t[i].IsCompiler = kRows[i].isCompiler;
    }
}

// tm_year counts from 1900 and tm_mon from 0, so tm_mday 5, tm_mon 2, tm_year 121 give
// "05-Mar-21".
std::string FileDateText(const std::filesystem::path& path) {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Throws for a missing file; callers check FileExists first, and CheckInstallation catches
    // what escapes.
    const auto fileTime = std::filesystem::last_write_time(path);
    const auto sysTime = std::chrono::file_clock::to_sys(fileTime);
    const std::time_t tt = std::chrono::system_clock::to_time_t(sysTime);
    std::tm local{};
    ::localtime_r(&tt, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%s-%02d", local.tm_mday, kMonths[local.tm_mon % 12],
                  local.tm_year % 100);
    return text;
}

// An absent file leaves the row exactly as InitProductTable set it.
void RecordFileDate(int row, const std::filesystem::path& path) {
    if (!FileExists(path)) return;
    auto& entry = Table().at(row);
    entry.Status = psPresent;
    entry.VersionText = FileDateText(path);
}

// An empty systemDir leaves the row alone rather than probing a path relative to the working
// folder.
void RecordSystemFileDate(int row, const std::string& name) {
    const auto& systemDir = ShellFolders().systemDir;
    if (systemDir.empty()) return;
    RecordFileDate(row, systemDir / name);
}

void RecordExeVersion(int row, const std::filesystem::path& path) {
    if (!FileExists(path)) return;
    auto& entry = Table().at(row);
    entry.Status = psPresent;
    FileVersionText(path, entry.VersionText);
    // A '?' in the version text is taken as an unreadable executable, so the row turns from
    // present to an error with a reason.
    if (entry.VersionText.find('?') != std::string::npos) {
        entry.Status = psError;
        entry.ErrorText = "Bad EXE format";
    }
}

// Lowercases the short name and adds ".so": "BrisaL" gives "brisal.so".
std::filesystem::path EngineFileName(const std::string& shortName) {
    std::string name = shortName;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name + ".so";
}

void CheckInstallation() {
    try {
        InitProductTable();
        const auto& f = ShellFolders();
        auto& t = Table();
        // Row 6 is probed in ideDir first and, when found there, again in compilerDir. A version
        // found in compilerDir replaces the first; if none is there, the early return keeps the
        // ideDir result.
        RecordExeVersion(6, f.ideDir / "qel");
        if (t[6].Status == psPresent) RecordExeVersion(6, f.compilerDir / "qel");
        // A compiler is installed when its engine library lies in the dll folder.
        for (int row = 0; row <= 5; ++row)
            if (FileExists(f.dllDir / EngineFileName(t[row].ShortName))) t[row].Status = psPresent;
        RecordFileDate(17, f.compilerDir / "usb" / "readme.txt");
        RecordFileDate(18, f.compilerDir / "canbus tutorial examples" / "zuvcana.c");
        RecordFileDate(19, f.compilerDir / "tcp-ip" / "zuv.readme.txt");
        RecordFileDate(20, f.compilerDir / "zigbee" / "readme.txt");
        // A relative path, resolved against the current working folder.
        RecordFileDate(15, std::filesystem::path("Data Sheets") / "C Reference Manual.pdf");
        RecordExeVersion(10, f.icdDir / "icd");
        RecordExeVersion(21, f.downloadDir / "zuvdownload");
        RecordExeVersion(12, f.vorkaDir / "vor-ka");
        RecordSystemFileDate(11, "umbo.inf");
        RecordSystemFileDate(13, "vorka.inf");
        RecordFileDate(14, f.compilerDir / "Suite_ZUVPic.dll");
        RecordFileDate(16, std::filesystem::path("Data Sheets") / "0.txt");
    } catch (const std::exception&) {
        // The inventory is a courtesy: what it recorded so far stands.
    }
}

namespace {

// A has no compiler row of ours, nor G: a project naming them is told its
// compiler is not installed. S is the SX compiler's letter, C its other.
constexpr TFamilyLetter kFamilyLetters[] = {
    {'A', "Lumet", 5}, {'B', "Brisa", 0}, {'C', "Nimbo", -1}, {'D', "Klym", 6},  {'G', "Dorla", -1},
    {'H', "Ferix", 3}, {'M', "Calvo", 1}, {'S', "Nimbo", 4},  {'U', "Ulvan", 2},
};

}  // namespace

std::span<const TFamilyLetter> FamilyLetters() { return kFamilyLetters; }

// Case-insensitive: 'h' gives "Ferix". An unlisted letter gives "". 'C' and 'S' both give "Nimbo".
std::string FamilyCompiler(char letter) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (const auto& f : kFamilyLetters)
        if (f.letter == upper) return f.compiler;
    return {};
}

// The first entry in table order with that family wins; 0 when none matches.
char DeviceFamilyLetter(uint8_t deviceFamily) {
    for (const auto& f : kFamilyLetters)
        if (f.deviceFamily == deviceFamily) return f.letter;
    return 0;
}

namespace {

// Where the "+F" of a project's options stands, from from on; npos for none.
size_t FamilyOptionAt(const std::string& optionString, size_t from = 0) {
    // Stops one short of the end so that i + 1 stays in range; a trailing "+" is not an option.
    for (size_t i = from; i + 1 < optionString.size(); ++i)
        if (optionString[i] == '+' && (optionString[i + 1] == 'F' || optionString[i + 1] == 'f'))
            return i;
    return std::string::npos;
}

// How long the "+F" at at is with its letter: none when a blank or the end
// follows it.
size_t FamilyOptionLength(const std::string& optionString, size_t at) {
    // "+Fh -x" at 0 gives 3; "+F x" or a bare "+F" at the end gives 2, leaving the blank.
    return at + 2 < optionString.size() &&
                   !std::isspace(static_cast<unsigned char>(optionString[at + 2]))
               ? 3
               : 2;
}

}  // namespace

std::string ProjectCompiler(const std::string& optionString) {
    const size_t at = FamilyOptionAt(optionString);
    if (at == std::string::npos) return {};
    // A blank after "+F" looks up ' ', which gives "".
    return at + 2 < optionString.size() ? FamilyCompiler(optionString[at + 2]) : std::string();
}

// Letter 0 strips every family option; any other letter replaces the first one found or is put in
// front. ("-a +Fh", 'B') gives "-a +FB", ("-a", 'M') gives "+FM -a", and ("", 'M') gives "+FM".
// The letter is kept as given.
std::string WithProjectFamily(const std::string& optionString, char letter) {
    std::string options = optionString;
    if (letter == 0) {
        // "+F" and the letter after it, wherever one stands; a "+" left
        // before one taken out may make another.
        for (size_t at = FamilyOptionAt(options); at != std::string::npos;
             at = FamilyOptionAt(options, at > 0 ? at - 1 : 0))
            options.erase(at, FamilyOptionLength(options, at));
        return options;
    }
    const std::string option = std::string("+F") + letter;
    const size_t at = FamilyOptionAt(options);
    if (at != std::string::npos)
        return options.replace(at, FamilyOptionLength(options, at), option);
    return options.empty() ? option : option + " " + options;
}

// The first row whose short name matches, ignoring case; -1 for none.
int ProductIndex(const std::string& name) {
    auto& t = Table();
    for (int i = 0; i < kProductCount; ++i)
        if (platform::SameText(t[i].ShortName, name)) return i;
    return -1;
}

bool CompilerInstalled(const std::string& shortName) {
    const int row = ProductIndex(shortName);
    // Any status but psNotFound counts, so a row marked psError is still installed here.
    return row >= 0 && Table()[row].Status != psNotFound;
}

std::string NotInstalledText(const std::string& shortName) {
    return "The selected compiler: \"" + shortName + "\" is not installed on this PC";
}

// Keeps row order and only psPresent, so a psError row is left out, unlike in CompilerInstalled.
std::vector<int> InstalledCompilerRows() {
    std::vector<int> rows;
    for (int i = 0; i < kProductCount; ++i)
        if (Table()[i].IsCompiler && Table()[i].Status == psPresent) rows.push_back(i);
    return rows;
}

// Drops the last word: "Microchip 12 bit compiler" gives "Microchip 12 bit".
std::string SelectorText(const TProductEntry& entry) {
    const auto space = entry.Description.rfind(' ');
    return space == std::string::npos ? entry.Description : entry.Description.substr(0, space);
}

void SelectCompiler(int row) { LoadCompilerDll(row); }

}  // namespace shell

namespace shell {

std::string TrySuggestion(const std::string& firstLine) {
    const auto pos = firstLine.find("- Try");
    if (pos == std::string::npos) return {};
    // Skips the five characters of "- Try" and the one after it: "Error - Try Calvo" gives
    // "Calvo"; "" when nothing follows.
    const size_t start = pos + 5 + 1;
    return start < firstLine.size() ? firstLine.substr(start) : std::string();
}

// Each name is let through once, ignoring case, so a chain of suggestions cannot come back to a
// compiler already tried.
bool TTryChain::Allow(const std::string& shortName) {
    for (const auto& name : tried_)
        if (platform::SameText(name, shortName)) return false;
    tried_.push_back(shortName);
    return true;
}

}  // namespace shell
