#include "icd/icdinstance.h"

#include <fcntl.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <cstring>

#include "platform/fileowner.h"
#include "platform/userdirs.h"

namespace icd {

namespace {

// A copy that does not answer at once is not waited for long.
constexpr int kAnswerMs = 500;

// More than a copy takes between making its lock and writing it.
constexpr int kWritingMs = 100;

// Why a file cannot be made and written in folder, as the system says by
// making one of a lock's size; "it could not be written" when one can.
std::string WhyNoFileIn(const std::filesystem::path& folder) {
    std::string name = (folder / ".icd.lock.XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return std::strerror(errno);
    const char probe[64] = {};
    const bool written = ::write(fd, probe, sizeof probe) == static_cast<ssize_t>(sizeof probe);
    const int error = errno;
    ::close(fd);
    ::unlink(name.c_str());
    return written ? "it could not be written" : std::strerror(error != 0 ? error : EIO);
}

}  // namespace

TSingleInstance::TSingleInstance(const std::filesystem::path& folder)
    : socket_(folder / "icd.socket"),
      lockPath_(folder / "icd.lock"),
      lock_(QString::fromStdString(lockPath_.string())) {
    // Only a lock whose owner is gone is stale: a long session keeps it.
    lock_.setStaleLockTime(0);
}

TSingleInstance::TSingleInstance() : TSingleInstance(platform::UserRuntimeDir()) {}

TSingleInstance::~TSingleInstance() { Release(); }

bool TSingleInstance::TakeUnreadableLock() {
    // A copy writes its lock at once after making it: one still empty a
    // moment later was left by a copy that died while writing it.
    for (int look = 0; look < 2; ++look) {
        qint64 pid = 0;
        QString host, application;
        if (lock_.getLockInfo(&pid, &host, &application)) return false;
        if (look == 0) QThread::msleep(kWritingMs);
    }
    // The removal takes the lock a running copy keeps on its file, and
    // fails while that copy runs.
    return lock_.removeStaleLockFile() && lock_.tryLock(0);
}

bool TSingleInstance::Acquire() {
    failure_.clear();
    if (lock_.isLocked()) return true;
    // A lock made in the user's run-time folder is his, whoever runs icd.
    if (lock_.tryLock(0)) {
        platform::GiveToFolderOwner(lockPath_);
        return true;
    }
    if (lock_.error() == QLockFile::LockFailedError) {
        if (TakeUnreadableLock()) {
            platform::GiveToFolderOwner(lockPath_);
            return true;
        }
        if (lock_.error() == QLockFile::LockFailedError) {
            // Held by a running copy, unless the file cannot even be read.
            const int fd = ::open(lockPath_.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            if (fd >= 0 || errno == ENOENT) return false;
            failure_ = lockPath_.string() + " cannot be read: " + std::strerror(errno);
            return false;
        }
    }
    failure_ = lockPath_.string() + " cannot be made: " + WhyNoFileIn(lockPath_.parent_path());
    return false;
}

bool TSingleInstance::Listen(std::function<void()> onFront) {
    if (!lock_.isLocked()) return false;
    onFront_ = std::move(onFront);
    server_ = std::make_unique<QLocalServer>();
    const QString name = QString::fromStdString(socket_.string());
    // A socket left by a copy that is gone; the lock says none runs.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) {
        server_.reset();
        return false;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            s->disconnectFromServer();
            s->deleteLater();
            if (onFront_) onFront_();
        }
    });
    return true;
}

bool TSingleInstance::AskToFront() const {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socket_.string()));
    if (!socket.waitForConnected(kAnswerMs)) return false;
    socket.disconnectFromServer();
    return true;
}

void TSingleInstance::Release() {
    server_.reset();
    if (lock_.isLocked()) lock_.unlock();
}

}  // namespace icd
