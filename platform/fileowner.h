// A file replaced by a new copy keeps its owner and group: the copy is made
// by whoever writes it (root, for a user who started a program with sudo to
// reach a USB device), so it is given the old file's before it takes its
// place. A writer that may not give them refuses the write: the file would
// otherwise pass to him and lock its owner out.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// "alice:staff": the names the system knows, else the numbers.
std::string OwnerText(uid_t uid, gid_t gid);

// True when this process may give a file it makes the owner uid and group
// gid: it is root, or they are its own user and one of its groups.
bool MayGiveOwner(uid_t uid, gid_t gid);

// Gives the open file fd the owner uid and group gid, unless it has them;
// "" when it has them then, else the reason a write of the file it is to
// replace is refused: "the file belongs to alice:staff, which its new copy
// written by bob could not keep (Operation not permitted)".
std::string GiveOwner(int fd, uid_t uid, gid_t gid);

}  // namespace platform
