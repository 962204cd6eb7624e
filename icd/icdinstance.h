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

namespace icd {

class TSingleInstance {
 public:
    // folder holds the lock and the socket (the runtime folder by default).
    explicit TSingleInstance(const std::filesystem::path& folder);
    TSingleInstance();
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // True when this copy holds the lock now (a lock left by a copy that
    // is gone counts as free).
    bool Acquire();
    // While the lock is held: onFront runs on the GUI thread whenever
    // another copy asks this one to come to the front.
    bool Listen(std::function<void()> onFront);
    // Asks the copy that holds the lock to come to the front; false when
    // none answered within a short time.
    bool AskToFront() const;
    void Release();

 private:
    std::filesystem::path socket_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onFront_;
};

}  // namespace icd
