// The files one compile writes, held so that only a compile that succeeds
// changes them. Before the engine runs, each one already there is set
// aside: renamed to a hidden name beside it, its time untouched (make,
// interrupted, deletes a target whose time changed). The engine then makes
// every file anew, so one there afterwards is this compile's, on a file
// system of any time granularity. A compile that fails gives the old files
// back, content and time, and what it wrote goes, so nothing it cut short
// looks current to the next build or to make; one that succeeds keeps the
// new files, each with the owner, group and permissions of the one it
// replaces.
// A file that cannot be set aside (another user's, which a new file could
// not pass back to him; one of several names; one whose folder may not be
// written) is written where it is: its old bytes are held to be written
// back, and whether the engine wrote it is judged by its change time. Only
// its owner may give it its old time back; for another, a copy with the
// old bytes and time goes over it where the folder lets him, and where it
// does not, the compile's failure says it has a new time. A build record
// written in place is emptied while the compile runs, as one set aside is
// not there: a compile killed outright (no signal it may handle) leaves
// none that vouches for the outputs the engine wrote over; one that fails
// gives its bytes back, its time being no matter.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/heldsignals.h"

namespace shell {

// An output of another user's that this user may not write but may replace:
// one file of one name in a folder he may write (and whose sticky bit, if
// any, leaves him its entries). A compile's outputs are made anew by whoever
// compiles, so a member of a team folder rebuilds what another member built
// last; a file of his own that he made read-only stays refused.
bool ReplaceableOutput(const std::string& path);

// A file a compile is asked to write.
struct TOutputFile {
    std::string path;
    std::string what;       // "program", "listing", ... as a reason names it
    bool optional = false;  // an engine may write none (a debug file)
    // The build record, which the host writes once the engine has
    // succeeded: no file of the engine's.
    bool record = false;
};

class TCompileOutputs {
 public:
    // errorFile may be empty (none asked for); appendError: the compile
    // adds to it (a build's), and it stays where it is.
    TCompileOutputs(const std::string& errorFile, bool appendError,
                    const std::vector<TOutputFile>& outputs);
    // A set neither kept nor given back is given back.
    ~TCompileOutputs();
    TCompileOutputs(const TCompileOutputs&) = delete;
    TCompileOutputs& operator=(const TCompileOutputs&) = delete;

    // Why the engine did not write output i (of the list given) whole in
    // this compile, or "" when it did. "it is as an earlier compile left it"
    // for one that was there and was not written again.
    std::string NotWritten(size_t i) const;
    // The same for the error file; one added to must have grown.
    std::string ErrorFileNotWritten() const;
    // Output i was there before the compile; is there now.
    bool WasThere(size_t i) const;
    bool IsThere(size_t i) const;

    // The compile failed: every output goes back to what it was (or goes,
    // when it was not there); then KeepErrorFile: the error file keeps what
    // the compile wrote in it and takes the owner of the one it replaces.
    void GiveBackOutputs();
    void KeepErrorFile();
    // The compile succeeded: outputs and error file take the owners of the
    // files they replace, and the old ones go.
    void Keep();
    // The compile was cut short: every file, the error file too, is as it
    // was. Async-signal-safe, for Urgent.
    void GiveBackAll();
    // GiveBackAll on a TCompileOutputs*, as a signal handler may call it.
    static void Urgent(void* outputs);
    // The files this compile makes anew, or puts in place of old ones, are
    // as writable by their group as file (the source they are made from)
    // is: a team's source, which its members may write, gives outputs that
    // the next member's compile may write again, whatever mask the one
    // who compiled works with. Read where the compile begins.
    void GroupLike(const std::string& file);
    // The outputs given back with their old content but a new time (whose
    // time only their owner may set, in a folder where no copy of them can
    // be put over them, as a sticky one): a sentence naming them, for the
    // compile's failure; "" when there is none.
    std::string NewTimes() const;

 private:
    enum class THow { None, Absent, Aside, InPlace, Appended };
    struct TEntry {
        std::string path;    // as named
        std::string target;  // where a write lands: the end of its links
        std::string aside;   // the hidden name of the old file (Aside)
        THow how = THow::None;
        bool twin = false;  // the file of an earlier entry
        bool settled = false;
        struct stat before {};
        int64_t takenNs = 0;
        std::string held;  // the old bytes of one written in place
        bool holding = false;
        std::string copy;      // where a copy of them may be made (InPlace)
        bool newTime = false;  // given back in place with a new time
        bool record = false;   // the build record (TOutputFile::record)
    };
    void SetAside(TEntry& e);
    std::string Judge(const TEntry& e, bool grows) const;
    static void GiveBack(TEntry& e);
    static bool GiveBackCopy(const TEntry& e, const timespec (&times)[2]);
    static void KeepOne(TEntry& e, mode_t groupBits);

    std::vector<TEntry> entries_;  // the error file first, then the outputs
    mode_t groupBits_ = 0;         // GroupLike's
};

// A new file the compile leaves where root made it in a user's own folders
// (sudo -E keeps his HOME) goes to the folder's owner, whichever writer made
// it (the engine makes its outputs and files of its own): the names in
// the folders, and the owner each gives, are taken before the engine, and
// the names again after it.
class TNewFilesOwner {
 public:
    explicit TNewFilesOwner(const std::vector<std::string>& files);
    // Gives each file made since in those folders to the folder's owner.
    // Async-signal-safe, for a compile cut short at once.
    void GiveNewFiles() const;

 private:
    struct TFolder {
        std::string path;
        uid_t uid = 0;
        gid_t gid = 0;
        std::vector<std::string> names;  // sorted
    };
    std::vector<TFolder> folders_;
};

// A build: its compiles add to one error file, which it begins anew. The
// old one is set aside as a compile's outputs are, and termination signals
// are held for the whole build (each compile's own hold nests in this
// one): a build cut short compiles nothing more, and when it ends its
// error file is as it was before the build, content and time, and the
// program ends by the signal; a second signal puts it back at once,
// whatever runs.
class TBuildRun {
 public:
    // like: the build file, whose group permissions the error file takes
    // (TCompileOutputs::GroupLike).
    explicit TBuildRun(const std::string& errorFile, const std::string& like = {});
    // Keeps the build's error file (with the owner of the one it replaces),
    // or, when a signal came, gives the old one back and delivers the signal.
    ~TBuildRun();
    TBuildRun(const TBuildRun&) = delete;
    TBuildRun& operator=(const TBuildRun&) = delete;

    // A signal came: the build compiles nothing more.
    bool Interrupted() const;

 private:
    platform::THeldSignals held_;
    TCompileOutputs errorFile_;
};

}  // namespace shell
