// File associations the desktop's way, in place of the classes registry: a
// desktop entry in the XDG data folder's "applications", a package of our own
// MIME types in its "mime/packages", and the default applications in the XDG
// config folder's mimeapps.list. Only our own entry, our own types and our
// entry's place among the defaults are ever changed; another program's
// entries and defaults stay as they are, byte for byte.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/userdirs.h"

namespace platform {

struct TMimeTypeInfo {
    std::string type;        // "application/x-qel-project"
    std::string comment;     // what the desktop calls files of the type
    std::string glob;        // "*.pjt"; globs match without case
    std::string subClassOf;  // "text/plain" for text files, else empty
};

class TFileAssociations {
 public:
    // entry is the desktop entry's file name ("qel.desktop"), package the
    // base name of our MIME package ("qel").
    TFileAssociations(std::string entry, std::string package,
                      std::filesystem::path dataHome = UserDataHome(),
                      std::filesystem::path configHome = UserConfigHome());

    const std::string& Entry() const { return entry_; }
    std::filesystem::path DesktopEntryPath() const;
    std::filesystem::path MimePackagePath() const;
    std::filesystem::path MimeAppsPath() const;

    // mimeapps.list is read whole and rewritten: the calls on it below
    // throw EFileTooLarge, before reading, and write nothing, when it is
    // larger than a settings file can be (ENotAFile when it is no file).

    // The default applications of a type in mimeapps.list, in order; empty
    // when the file or the type has none.
    std::vector<std::string> DefaultApplications(const std::string& type) const;
    // Our entry is the type's first default application.
    bool IsDefault(const std::string& type) const;
    // Puts our entry first; the applications named before stay after it, so
    // that taking our entry away gives them their place back.
    void SetDefault(const std::string& type);
    // Takes our entry out of the type's defaults; the others stay.
    void RemoveDefault(const std::string& type);

    // Writes our desktop entry: Exec is program with the file argument.
    void WriteDesktopEntry(const std::string& name, const std::string& program,
                           const std::vector<std::string>& types);
    void RemoveDesktopEntry();
    // Writes our MIME package; without types it is removed.
    void WriteMimePackage(const std::vector<TMimeTypeInfo>& types);

    // Runs update-mime-database and update-desktop-database on our folders
    // when they are installed, so the desktop sees the change at once.
    void RefreshDatabases() const;

 private:
    std::string entry_;
    std::string package_;
    std::filesystem::path dataHome_;
    std::filesystem::path configHome_;
};

// An argument of a desktop entry's Exec key, written as a string value:
// quoted when it holds a blank or a reserved character, with the escapes of
// both the quoting and the string rules, and '%' doubled.
std::string DesktopExecArgument(const std::string& arg);

// The full path of a program found on PATH; empty when there is none.
std::filesystem::path FindProgramOnPath(const std::string& name);

}  // namespace platform
