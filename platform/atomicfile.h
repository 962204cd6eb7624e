// Replacing a file in one step: the new content goes to a temporary file
// beside the old one, which is then renamed over it, so a failure at any
// point leaves the old file whole. A symbolic link stays a link: the file it
// points to (through any chain of links) is the one replaced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class EFileWriteError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
    // "Unable to write to <path>: <reason>".
    EFileWriteError(const std::filesystem::path& path, const std::string& reason)
        : std::runtime_error("Unable to write to " + path.string() + ": " + reason),
          path_(path),
          reason_(reason) {}
    // Why ("Permission denied", "the file is read-only"); the whole text of
    // an error made from one.
    std::string Reason() const { return reason_.empty() ? what() : reason_; }
    // The file that could not be written, when the error was made from one.
    const std::filesystem::path& Path() const { return path_; }

 private:
    std::filesystem::path path_;
    std::string reason_;
};

// The file a write of path lands in: the end of its chain of symbolic
// links, so a link stays a link and its target gets the new content; path
// itself when it is no link. A link that points nowhere yet names the file
// to make. Throws EFileWriteError naming path for a loop of links or one
// that cannot be read.
std::filesystem::path LinkTarget(const std::filesystem::path& path);

// True when the file exists and may not be written: no write permission for
// its owner (the read-only attribute) or none for this process.
bool IsReadOnlyFile(const std::filesystem::path& path);

// Whose word makes a file read-only. Attribute: its owner may not write it,
// which binds root too (a file the user marked read-only is kept); Access:
// this process may not write it (all a program that opens the file meets).
enum class TReadOnlyRule { Attribute, Access };

// Why a write cannot put new content in the file at path (through links),
// or "" when it can: the file is missing (its folder is the writer's to
// check), or a regular file that is not read-only by rule. A folder: "Is a
// directory"; a named pipe, a device or a socket: "a named pipe, not a
// file" and the like (a write there could wait for ever); read-only by its
// attribute: "the file is read-only"; no permission, a path that cannot be
// looked at, or a link that points nowhere whose target's folder is
// missing or may not be written: the system's reason; a file a write in
// place left torn, its old content in a backup beside it: why, naming the
// backup (as WriteFileAtomically refuses it).
std::string FileWriteRefusal(const std::filesystem::path& path,
                             TReadOnlyRule rule = TReadOnlyRule::Attribute);

// True when WriteFileAtomically may replace or make the file as far as
// permissions go: the file is not read-only, and either its folder (that of
// the file its links lead to) lets this process make a file beside it and
// this process may give a new copy the file's owner and group, or the file
// may be read (to be written in place, what it holds kept first).
bool CanWriteFileAtomically(const std::filesystem::path& path);

// How far a write goes before it returns. Durable: the new content is on
// the disk (what the user keeps). Visible: other programs see the whole new
// file, but a power failure may still lose it (outputs that are made again
// from their inputs, such as listings).
enum class TDurability { Durable, Visible };

// Throws EFileWriteError naming the file and the reason when it is read-only
// or cannot be written, or when it is a named pipe, a device or a socket
// (which a regular file would replace); the old content then stays as it
// was and no temporary file is left. The new file keeps the old one's
// permissions, owner and group. A file a new copy cannot replace is written
// in place instead, so that it stays its owner's, what it held read first
// (and so the file must be readable): one whose owner and group the writer
// may not give a copy (one not root, the file another member's of a group
// they share), or one of several names (hard links, which a copy would
// leave with the old content), after a backup of it beside it
// (".<name>.old-content", on the disk before the file is touched); one in
// a folder the writer may not make a file in, with its old content held in
// memory. A write in place that fails puts the old content back whole and
// names its reason, and the backup goes either way; should even that fail,
// the error names the file that keeps the old content (the backup, else one
// made in the user's state folder or the temporary folder). A backup beside
// the file from a write in place that was cut short (the program killed)
// means the file may be torn: it is not written until the user removes
// that backup, and the error names it. A file made anew is given as
// GiveToFolderOwner gives it (fileowner.h).
void WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         TDurability durability = TDurability::Durable);

// Files that belong together (a program's source and its header): each is
// written as WriteFileAtomically writes one, but none is put in place until
// every one is whole beside its target or readied to be written in place.
// Those written in place go first: one whose write fails has its old
// content put back, and so do those written before it, so that all stay as
// they were. Should a rename still fail after that, the files written in
// place and those this call made anew are as they were again; one a rename
// replaced keeps its new content.
struct TFileContent {
    std::filesystem::path path;
    std::string_view content;
};
void WriteFilesAtomically(const std::vector<TFileContent>& files,
                          TDurability durability = TDurability::Durable);

// What became of the backup a save keeps.
struct TBackupNote {
    // Why none was made, the file saved without it ("its folder /x cannot
    // be written (Permission denied)"); "" when one was.
    std::string unkept;
    // Made anew beside the hidden copy that a write of the old backup cut
    // short left (".blink.bak.old-content"), which may hold the only copy
    // of older text and so stays: its name, else empty.
    std::filesystem::path leftover;
};

// WriteFileAtomically, what path held before kept in backup. The two are
// written as WriteFilesAtomically writes its files (the copy renamed before
// the file), so a write of either that fails leaves the file and its old
// backup as they were, and a write refused leaves no backup made. A backup
// takes the file's permissions, so that a team's stays writable by the
// team: one made anew its owner and group too, as far as the writer may
// give them (a group member's backup is his own, in the file's group); one
// he writes keeps its owner (and, written in place, its mode: it is
// another's). A backup reached through a link is written where the link
// leads.
// The backup is the writer's own: an old one he may not write (another
// member's, one made read-only, one a write cut short left torn) is not
// written but replaced by one made anew, as one is made where there is
// none; so is a link that leads nowhere he may write (into a folder of
// another user's, or nowhere at all), whose own name then takes the new
// one. A failure of the backup's write is an EFileWriteError whose Path()
// is backup. Where no backup can be made, the file is written without it
// and the note says why: its folder may not be written (and there is none
// to write in place); the old one may neither be written nor replaced (a
// folder with the sticky bit keeps another member's); it is a folder, a
// named pipe or another thing that is no file ("its folder /x cannot be
// written (Permission denied)", "it cannot be written (Permission denied),
// and its folder /x lets only its owner replace it", "a folder, not a
// file"). Another member's that only he may replace (StuckFiles) is told
// with whose it is and how to get on ("only alice may write or replace it,
// as the folder /x lets only a file's owner replace it; alice may let the
// group write it (chmod g+w) or remove it"). A backup that is the file itself (its own name,
// another name of it, a link to it) is not made either: told ("it is another name of the file
// saved") unless it is the file's own name, a .bak saved.
TBackupNote WriteFileKeepingBackup(const std::filesystem::path& path, std::string_view content,
                                   const std::filesystem::path& backup,
                                   TDurability durability = TDurability::Durable);

// A file a program writes of its own accord, as a by-product of what the
// user asked (a dump or a listing for a view, the result of a comparison),
// is his own as a backup is (WriteFileKeepingBackup), and what stands where
// it goes never stops the work. One there that he may not write (another
// member's, left with another umask; one made read-only) is replaced by a
// new one, as one is made where there is none: the writer's, with the mode
// any new file of his gets there. Where none can be made there (its folder
// may not be written, or lets only a file's owner replace it: a team's
// 3775 folder; a folder or a named pipe stands there), it goes to the same
// name in his state folder (UserStateDir). ByProductPath: where it goes.
std::filesystem::path ByProductPath(const std::filesystem::path& path);
// Writes a by-product where ByProductPath puts it, as WriteFileAtomically
// writes a file: a write that fails throws EFileWriteError naming the file
// and the reason, and the old one stays whole. Returns the path written.
std::filesystem::path WriteByProduct(const std::filesystem::path& path, std::string_view content,
                                     TDurability durability = TDurability::Visible);

// A file the user named that a program writes for him (the Disassembler's
// listing) is his own as a by-product is: another member's old one there is
// made anew where the folder lets him. But it is written only where he
// named it: where none can be made there, EFileWriteError says why (the
// note WriteFileKeepingBackup gives: whose the old one is and how to get
// on, where the folder keeps it its owner's); one its owner marked
// read-only is kept ("the file is read-only").
void WriteOwnFile(const std::filesystem::path& path, std::string_view content,
                  TDurability durability = TDurability::Visible);

// A file its own reader would refuse is never written: throws
// EFileWriteError, before anything is written, when a content of size bytes
// is larger than limit, the most its reader takes of a file of kind ("a
// settings or project file"): "Unable to write to <path>: it would be <size>
// bytes; <kind> holds at most <limit> bytes".
void CheckContentSize(const std::filesystem::path& path, uint64_t size, uint64_t limit,
                      std::string_view kind);

// WriteFileAtomically for a file its reader takes at most limit bytes of:
// a larger content is refused as CheckContentSize refuses it, before
// anything is written.
void WriteFileWithin(const std::filesystem::path& path, std::string_view content, uint64_t limit,
                     std::string_view kind, TDurability durability = TDurability::Durable);

// An exclusive lock on an existing file, held between processes while one
// reads the file, changes it and replaces it, so that two programs changing
// one file take turns and each works on what the other wrote. Every program
// that changes the file in this way takes it. A replacement made while this
// one waited is followed: the lock ends on the file the name now names. A
// file that is missing or cannot be opened, or a path that is no file (a
// named pipe), is not locked (its reading fails on its own).
class TFileLock {
 public:
    explicit TFileLock(const std::filesystem::path& path);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

 private:
    int fd_ = -1;
};

}  // namespace platform
