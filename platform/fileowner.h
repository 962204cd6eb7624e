// A file replaced by a new copy keeps its owner and group: the copy is made
// by whoever writes it (root, for a user who started a program with sudo to
// reach a USB device), so it is given the old file's before it takes its
// place. A writer that may not give them (a member of the file's group)
// writes the file in place instead (atomicfile.h): a copy would pass it to
// him and lock its owner out.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

// "alice:staff": the names the system knows, else the numbers.
std::string OwnerText(uid_t uid, gid_t gid);

// Whether this process is of the group gid, as its own or a supplementary
// group.
bool InGroup(gid_t gid);

// Another member's file that this user may neither write nor replace: a
// file of one name (no link) that only its owner may write, in a folder not
// this user's whose sticky bit lets only a file's owner replace it (a
// team's 3775 folder). Its owner's name, else "".
std::string StuckOwner(const std::filesystem::path& file);

// The files of files that StuckOwner names, told together with whose they
// are and how the team gets on: named, their absolute paths joined with
// ", " (each followed by " (alice's)" where they have several owners), and
// why, "only alice may write or replace it, as the folder /t lets only a
// file's owner replace it; alice may let the group write it (chmod g+w) or
// remove it" (the chmod offered only where it would let this user write).
// Both empty when none is stuck.
struct TStuckFiles {
    std::string named, why;
};
TStuckFiles StuckFiles(const std::vector<std::filesystem::path>& files);

// True when this process may give a file it makes the owner uid and group
// gid: it is root, or they are its own user and one of its groups.
bool MayGiveOwner(uid_t uid, gid_t gid);

// Gives the open file fd the owner uid and group gid, unless it has them;
// "" when it has them then, else why not: "the file belongs to
// alice:staff, which its new copy written by bob could not keep (Operation
// not permitted)".
std::string GiveOwner(int fd, uid_t uid, gid_t gid);

// A file or folder this process has just made anew goes, when root made it
// inside the user's own folders (his home, and the XDG folders named: a
// program started with sudo -E keeps his environment), to the owner of the folder it lands in, with
// the group a file that user made there would get: root's own in his tree would refuse his next run
// (and a root-owned ~/.config his other programs). Elsewhere, under a folder of root's, for one not
// root's own (a link put in its place meanwhile) or a file of more than one name, nothing changes.
// Never throws: the file is written either way. Folders are known by where
// they are, not by how they are named: a HOME or a file reached through a
// link is in the user's tree when what the link leads to is.
void GiveToFolderOwner(const std::filesystem::path& made);

// The file that a write of path would make anew: the end of path's links
// (a link is written where it leads, so what it names yet is made there),
// when nothing is there yet; empty when a file is there already or the
// links loop. What a writer hands GiveToFolderOwner once it has made it.
std::filesystem::path FileToMake(const std::filesystem::path& path);

// The same rule, for work that a signal handler does (a compile cut short
// at once): the owner and group GiveToFolderOwner gives a new file in
// folder, taken beforehand, and false when a file made there stays as it
// was made.
bool NewFileOwnerIn(const std::filesystem::path& folder, uid_t& uid, gid_t& gid);
// Gives the entry name of the open folder dirFd, a file of one name or a
// folder this process owns, to uid and gid. Async-signal-safe.
void GiveEntry(int dirFd, const char* name, uid_t uid, gid_t gid);

// An output stream on file, opened with mode; a file it makes anew (where
// file's links lead) is given as GiveToFolderOwner gives it.
std::ofstream OpenOutputFile(const std::filesystem::path& file, std::ios::openmode mode);

// std::filesystem::create_directories, each folder it makes anew given as
// GiveToFolderOwner gives it.
void MakeFolders(const std::filesystem::path& folder, std::error_code& ec);

// The folders of folder's path not there yet, the outermost first: those a
// write into folder makes on the way, each to be given in this order as
// GiveToFolderOwner gives it once made (by another writer, such as Qt).
std::vector<std::filesystem::path> MissingFolders(const std::filesystem::path& folder);

}  // namespace platform
