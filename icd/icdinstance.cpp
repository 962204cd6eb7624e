#include "icd/icdinstance.h"

#include <QLocalSocket>

#include "platform/userdirs.h"

namespace icd {

namespace {

// A copy that does not answer at once is not waited for long.
constexpr int kAnswerMs = 500;

}  // namespace

TSingleInstance::TSingleInstance(const std::filesystem::path& folder)
    : socket_(folder / "icd.socket"),
      lock_(QString::fromStdString((folder / "icd.lock").string())) {
    // Only a lock whose owner is gone is stale: a long session keeps it.
    lock_.setStaleLockTime(0);
}

TSingleInstance::TSingleInstance() : TSingleInstance(platform::UserRuntimeDir()) {}

TSingleInstance::~TSingleInstance() { Release(); }

bool TSingleInstance::Acquire() { return lock_.isLocked() || lock_.tryLock(0); }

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
