// The work of zuvc's modes without any window: the compile or build that the
// idle handler runs once, the version list and the examples mode. The
// program (zuvcmain.cpp) wires them to the status window and message boxes.
#pragma once

#include <string>
#include <vector>

namespace zuvc {

using TStringList = std::vector<std::string>;

// Source name split at its last "." or folder separator: base and an
// extension of at most three characters (empty when the last one is a
// separator or there is none).
void SplitSource(const std::string& source, std::string& base, std::string& ext);

// Tfzuvcmain.DO_IT: on its first call only, one compile of the source or,
// with "BUILD=", a build. Later calls do nothing. Returns true when it ran.
bool DoIt();
// Tests: lets DoIt run again.
void ResetDoIt();
// True when the work DoIt ran failed: the compile or build reported an
// error, or the compile driver found a file it asked for not written whole
// (and named it). A source that cannot be read, or a file that cannot be
// written, is refused before the engine by an exception (see
// shell::RunCompiler). The program's exit code says so.
bool Failed();

// Before a compile that names no source: asks for one in the "Enter
// filename" box. OK keeps the window open after the compile (flags 0xC0);
// false when the user cancelled or nobody can answer (no display), and the
// program ends, failed, with kNoSourceText on standard error.
bool AskSourceName();
extern const char* const kNoSourceText;

// A build file that cannot be read, or a copy of a project that is no
// ".pjt" (by its name or its text), is reported on standard error. A build
// refused before it compiles anything (no units, two units of one object,
// its compiler not installed, a unit's source that cannot be read) leaves
// the project as it was and makes no error file; one there before tells
// the refusal. Throws shell::EInOutError, naming the folder and the reason,
// when the build file's folder cannot be written (as a compile does for
// its source's), and, as shell::RunCompiler does, for a unit refused
// before its compile (its row then in the build's error file).
void BuildProject(const std::string& buildFile);
// The compiler a build of the project file compiles with: the one its
// options name ([Target Data] OptionString, read as qel reads it), unless
// the command line names one; else Options().Family. Throws what reading
// the project throws.
std::string BuildCompiler(const std::string& projectFile);
// A plain build list: one object per line (read from the list's folder, as
// a project's units are), the units that need compiling, and the hex file
// named after the list. Throws platform::EFileTooLarge for a list larger
// than a project file can be, platform::ENotAFile for one that is no file,
// and shell::EInOutError for a project's text (a line "[Units]") or two
// units that make one object.
void ReadBuildList(const std::string& buildFile, std::string& hexFile, TStringList& toCompile,
                   TStringList& objects);
// One compile of a build; kind 'C' whole program, 'E' one unit, 'L' the
// link (name "LINK=" + link list). True when it failed.
bool CompileUnit(char kind, std::string name);
// True when a non-empty line of the error file starts with "*" or "Error",
// and when there is no such file (the compile reported nothing). Throws
// platform::EFileTooLarge, before reading, for one larger than an error
// file can be (platform::ENotAFile for one that is no file).
bool ErrorFileHoldsError(const std::string& path);
// ">>" + build base + ".err" during a build.
const std::string& BuildErrorFile();

// Short name + " version " + version text + CR LF for every installed
// compiler of the product table, in table order.
std::string VersionListText();
void ShowVersionList();

// What opens a file the user asked to see: Notepad once, the desktop's
// editor here. parameter is empty when there is nothing to open.
class TLauncher {
 public:
    virtual ~TLauncher() = default;
    virtual void Launch(const std::string& program, const std::string& parameter) = 0;
};
// Installs launcher (not owned); nullptr removes it (launches do nothing).
void SetLauncher(TLauncher* launcher);
TLauncher* Launcher();

// The first of the examples, drivers and devices folders that holds the
// source name; empty when none does.
std::string ExampleFilePath(const std::string& name);
void OpenExampleFile();

}  // namespace zuvc
