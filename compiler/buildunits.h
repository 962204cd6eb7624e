// The build bookkeeping: the symbol files (.sym for a whole compile, .osym
// for one unit of a separately linked project) that the engines write, and
// the choice of the units a build must compile.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/compileoutputs.h"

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

// Every setting that reaches a compile from its host (qel, zuvc), the unit
// compiled aside: the compiler, the install folder, the include folders,
// the global defines (qel's Global Defines, zuvc's "#name=" and "+G"), the
// source's extension, the output mode ("hex", "E" for a unit, "L..." for a
// link), the debug file's format (0 None, 1 standard COD, 2 MAP, 3 expanded
// COD, 4 COFF, 5 zuvc's +D6), the object and listing formats, the
// optimisation level and the option bits as the engine gets them (code for
// the debugger, the call tree, the statistics, a unit...). Left out are
// only what changes how the messages are shown, never an output a build
// keeps: the error file's name and format, the status window's flags and
// COMPILE_ERRORS_TO_STDERR.
struct TCompileSettings {
    std::string compiler;  // short name
    std::string baseDir, includeDirs, globalDefines;
    std::string sourceExt;  // without its "."
    std::string outputMode = "hex";
    uint16_t debugFormat = 0, objectFormat = 0, listFormat = 0, yLevel = 9;
    uint16_t optionBits = 0;
    bool operator==(const TCompileSettings&) const = default;
};

// The settings of one unit of a separately linked project compiled to its
// object, where whole are those of the whole compile: the output mode "E"
// and COMPILE_SEPARATE_UNIT, as qel and zuvc compile a unit.
TCompileSettings UnitSettings(TCompileSettings whole);

// The files a compile of the source basePath (without its extension) with
// these settings is asked to write: the program (the output mode's
// extension, or a link's program) with its listing and symbol file, or a
// unit's object and .osym; the debug file of its format (optional: an
// engine writes none for a program without debug information); the call
// tree and statistics when the option bits ask; and last its build record
// (record true), which the host writes.
std::vector<TOutputFile> CompileOutputFiles(const std::string& basePath,
                                            const TCompileSettings& settings);

// The build record: what the compile that wrote a symbol file was asked,
// kept by the host beside it (blink.sym: blink.made; unit2.osym:
// unit2.omade), and which outputs that compile wrote. The compile writes it
// once it has succeeded, and a compile that fails or is cut short leaves
// the one there before, as it leaves every output. A build reads it back
// to judge a unit current: it is no word of the compiler's (a source's
// "#device ICD=TRUE" changes what the compiler lists in the symbol file,
// never what the build asked).
struct TBuildRecord {
    TCompileSettings settings;
    std::vector<std::string> written;  // the names of the outputs, in their folder
    bool operator==(const TBuildRecord&) const = default;
};
// The record of symFile (.sym or .osym): its base with ".made" or ".omade".
std::string BuildRecordFileOf(const std::string& symFile);
// The text of a record: a first line that names it, then one line a setting
// ("Compiler: calvo") and one a written output ("Written: blink.hex"), each
// value with a backslash written "\\" and a control character "\n",
// "\r", "\t" or "\xHH".
std::string BuildRecordText(const TBuildRecord& record);
// The record a text holds; none for any text BuildRecordText does not
// write (damaged, cut short, of another version): a damaged record is no
// record, and its unit is compiled again.
std::optional<TBuildRecord> ParseBuildRecord(const std::string& text);
// A record far larger than any written, one that is no file, cannot be
// read or holds no record reads as none.
constexpr uint64_t kMaxBuildRecordBytes = 64u << 10;
std::optional<TBuildRecord> ReadBuildRecord(const std::string& path);

// Whether the compile that wrote symFile was asked for what asked asks:
// its build record is there, no older than the symbol file (the compile
// that wrote the record wrote it after the symbol file), and holds these
// settings, every one of them.
bool CompiledAsAsked(const std::string& symFile, const TCompileSettings& asked);

// What a symbol file says of the compile that wrote it, under "Compiler
// Settings:": lines beginning "    ICD Provisions: Yes", "    Debug/eCOD:",
// "    Debug/COFF:" and "    Compiler:" (the engine's short name, which
// not every engine lists). The compiler's word on the program it made (a
// source's "#device ICD=TRUE" gives ICD provisions whatever the compile was
// asked), which Enable Debugger reads; a build judges by the build record.
struct TCompiledSettings {
    bool listed = false;  // the symbol file lists its settings
    bool forDebugger = false;
    bool expandedCod = false, coff = false;
    std::string compiler;  // empty when not listed
};
TCompiledSettings ReadCompiledSettings(const std::string& symFile);

// True when the outputs of a compile, its symbol file and output (the
// program or a unit's object), stand for the sources it lists: both are
// there, the output is not empty, and the symbol file names at least one
// project file, each there where the compile found it and none newer than
// itself. An empty output is one a compile cut short; a symbol file that
// names no source (empty, or cut short), one copied or moved away from its
// source, or a file it lists that is not where the compile found it (gone,
// or not to be placed), tells nothing of what was compiled. With asked,
// the compile must also have been asked for the same (CompiledAsAsked: a
// program made for the debugger, with another debug file or other defines
// is not the one this build wants), and every output a compile with those
// settings writes must be there (CompileOutputFiles: the listing, the debug
// file where the last compile wrote one, the call tree...), as make takes a
// missing target for one to make.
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
// EInOutError. asked, when given, is what the build's compile of a unit as
// a whole is asked (a unit of several is asked UnitSettings of it): a unit
// compiled otherwise, or whose outputs are not all there, is compiled again
// (OutputsCurrent).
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
