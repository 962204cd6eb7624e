// The build bookkeeping: the symbol files (.sym for a whole compile, .osym
// for one unit of a separately linked project) that the engines write, and
// the choice of the units a build must compile.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace shell {

class EInOutError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

using TStringList = std::vector<std::string>;

// A symbol file lists a compile's memory map, symbols and files: far under
// this for any program. A larger one is refused before it is read
// (platform::EFileTooLarge), as is one that is no file (platform::ENotAFile),
// by every reader of symbol files below.
constexpr uint64_t kMaxSymbolFileBytes = 16u << 20;
constexpr const char* kSymbolFileKind = "a symbol file";

// part occurs in text, letters compared without case.
bool ContainsNoCase(const std::string& text, const std::string& part);

// The path without its extension: the last "." after the last folder
// separator together with at most nine characters after it.
std::string StripExtension(const std::string& path);

// Modification time of a file in nanoseconds; 0 when it does not exist.
int64_t FileAge(const std::filesystem::path& path);

// A file a symbol file lists, where the compile that wrote the symbol file
// found it. The engine writes a symbol file beside the source it compiled,
// named after it, and names that source first as it was given it: whole,
// or relative to the folder the compile ran in, as it names every other
// file. A name below the source's folder is read below the symbol file's,
// in the reader's spelling of it; any other relative name where it leads
// from the compile's folder (the symbol file's less the source's relative
// folder). placed is false when the file cannot be found where the compile
// found it: the symbol file was copied or moved away from the source it
// names (its files are then read below its own folder), or a relative name
// climbs above a source named through "..", or the symbol file names no
// source of its name first (such a name is read beside the symbol file).
struct TListedFile {
    std::string path;
    bool placed = true;
};

// Every file under "Project Files:" of symFile (not the link's units).
std::vector<TListedFile> ListedProjectFiles(const std::string& symFile);

// The newest age among the existing files under "Project Files:", each
// where ListedProjectFiles places it; 0 when none.
int64_t NewestProjectFileAge(const std::string& symFile);

// What a compile is asked for that makes its outputs another program: the
// compiler, the debug file's format, and code for the debugger (DEBUG fuse,
// ICD provisions).
struct TCompileSettings {
    std::string compiler;  // short name; empty: not asked
    int debugFormat = 0;   // 3 expanded COD, 4 COFF; any other gives neither
    bool forDebugger = false;
};

// What a symbol file says of the compile that wrote it, under "Compiler
// Settings:": lines beginning "    ICD Provisions: Yes", "    Debug/eCOD:",
// "    Debug/COFF:" and "    Compiler:" (the engine's short name, which
// not every engine lists).
struct TCompiledSettings {
    bool listed = false;  // the symbol file lists its settings
    bool forDebugger = false;
    bool expandedCod = false, coff = false;
    std::string compiler;  // empty when not listed
};
TCompiledSettings ReadCompiledSettings(const std::string& symFile);

// Whether the compile that wrote symFile was asked for what asked asks:
// code for the debugger or not, the same debug format, and the same
// compiler where the symbol file names one. A symbol file that lists no
// settings tells nothing against it.
bool CompiledAsAsked(const std::string& symFile, const TCompileSettings& asked);

// True when the outputs of a compile, its symbol file and output (the
// program or a unit's object), stand for the sources it lists: both are
// there, the output is not empty, and the symbol file names at least one
// project file, each there where the compile found it and none newer than
// itself. An empty output is one a compile cut short; a symbol file that
// names no source (empty, or cut short), one copied or moved away from its
// source, or a file it lists that is not where the compile found it (gone,
// or not to be placed), tells nothing of what was compiled. With asked,
// the compile must also have been asked for the same (CompiledAsAsked): a
// program made for the debugger is not the one a build without it wants.
bool OutputsCurrent(const std::string& symFile, const std::string& output,
                    const TCompileSettings* asked = nullptr);

// The files under "Project Files:" of the .sym (when file names a .sym or
// .c) or .osym (falling back to the .sym) of file's base, each where the
// compile found it (ListedProjectFiles).
void ReadProjectFiles(const std::string& file, TStringList& list);

// The files under "Output Files:" of file's .sym (useSym) or .osym (falling
// back to the .sym), each where the compile wrote it, as ListedProjectFiles
// places its files.
void ReadOutputFiles(const std::string& file, bool useSym, TStringList& list);

// A unit as a project or build list names it, read from the folder of that
// file (buildFile): a unit named without a folder, or with a relative one,
// lies beside the project wherever the build was started from. An absolute
// unit stays as it is.
std::string UnitBesideProject(const std::string& buildFile, const std::string& unit);

// What a build compiles: fills hexFile, the sources to compile, the object
// list and the link list (empty unless the project links separately), and
// records in the project whether it links separately (not with recordLink
// false: a look at the units before the build).
// Throws platform::ENotAFile when the project is a folder or a named pipe.
// unitList, when given, takes the units the project lists, as it names them
// (beside the project). The project's [Units] Link is brought up to date on
// the way; when that write fails (a member of its group who may read it but
// not write it, a full disk), projectNotWritten, where given, takes why
// ("Unable to write to blink.pjt: Permission denied") and the units are told
// all the same, as the build needs no more than to read them; else
// EInOutError. asked, when given, is what the build's compiles are asked
// for: a unit compiled otherwise is compiled again (OutputsCurrent).
void CollectBuildUnits(const std::string& mainFile, std::string& hexFile, TStringList& compileList,
                       bool force, TStringList& objList, TStringList& linkList,
                       bool recordLink = true, TStringList* unitList = nullptr,
                       std::string* projectNotWritten = nullptr,
                       const TCompileSettings* asked = nullptr);

// A file a compile reads or writes, known by what it is: an existing file
// by its device and inode (through links, under any name), one not there by
// its absolute path.
struct TFileIdentity {
    bool there = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path;
};
TFileIdentity IdentityOf(const std::string& file);
bool SameIdentity(const TFileIdentity& a, const TFileIdentity& b);

// Two units of a build whose compiles make one object (unit2.c and
// unit2.asm both make unit2.o, which the link would then list twice):
// "its units <one> and <other> both make <object>"; "" when each unit
// makes its own.
std::string SharedObjectText(const TStringList& units);

}  // namespace shell
