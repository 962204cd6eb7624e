// One copy of icd at a time per user: the copy that starts first holds a
// lock file in the per-user runtime folder and listens on a local socket
// beside it; a later copy finds the lock held, asks the first one through
// the socket to come to the front, and ends.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace icd {

class TSingleInstance {
 public:
    // folder holds the lock and the socket (the runtime folder by default).
    explicit TSingleInstance(const std::filesystem::path& folder);
    TSingleInstance();
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // True when this copy holds the lock now. A lock left by a copy that is
    // gone counts as free, also one it left empty or unreadable (killed, or
    // stopped by a full disk, while it wrote the lock). False when another
    // copy holds it, or when the lock cannot be taken at all: Failure then
    // says why.
    bool Acquire();
    // Why the last Acquire could not take the lock, naming the lock file
    // and the system's reason; empty when it took it or another copy holds
    // it.
    const std::string& Failure() const { return failure_; }
    // While the lock is held: onFront runs on the GUI thread whenever
    // another copy asks this one to come to the front.
    bool Listen(std::function<void()> onFront);
    // Asks the copy that holds the lock to come to the front; false when
    // none answered within a short time.
    bool AskToFront() const;
    void Release();

 private:
    // Takes a lock that no copy could have left whole; false when a copy
    // holds it.
    bool TakeUnreadableLock();

    std::filesystem::path socket_;
    std::filesystem::path lockPath_;
    QLockFile lock_;
    std::string failure_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onFront_;
};

}  // namespace icd
