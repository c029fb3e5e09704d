#include "SingleInstance.h"

#include "LocalPeer.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr char kShowRequest[] = "show\n";

// Whether path is a folder that only this user can reach: a real folder (no
// link), owned by the user, closed to everyone else. With create, it is made
// first (0700) when missing.
bool isPrivateFolder(const QString& path, bool create) {
  if (path.isEmpty()) return false;
  const QByteArray name = QFile::encodeName(path);
  if (create) ::mkdir(name.constData(), 0700);
  struct stat info = {};
  return ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

// The runtime folder when it is usable; else a folder of this user's own in
// the temp folder; else, when another user took that name, one in the
// user's cache folder. Never the shared temp folder itself, where anyone
// could lay a lock or a socket in our way.
QString privateFolder() {
  if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); isPrivateFolder(runtime, false)) return runtime;
  const QString own = QStringLiteral("daVozazu-%1").arg(::geteuid());
  if (const QString temp = QDir(QDir::tempPath()).filePath(own); isPrivateFolder(temp, true)) return temp;
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (!cache.isEmpty() && QDir().mkpath(cache) && isPrivateFolder(QDir(cache).filePath(own), true))
    return QDir(cache).filePath(own);
  return {};
}

// A client may send no more than the request: the socket buffers no more.
constexpr qint64 kMaxRequestBytes = sizeof(kShowRequest) - 1;
constexpr int kAnswerWaitMs = 5000;
}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent) : QObject(parent) {
  const QString dir = folder.isEmpty() ? privateFolder() : folder;
  if (dir.isEmpty()) {
    qWarning("daVozazu: no private folder for the single-instance lock; more copies may run");
    return;
  }
  lockPath_ = QDir(dir).absoluteFilePath(QStringLiteral("daVozazu.lock"));
  socketPath_ = QDir(dir).absoluteFilePath(QStringLiteral("daVozazu.socket"));
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* peer = server_.nextPendingConnection()) {
      peer->setParent(this);
      if (!peerIsThisUser(peer->socketDescriptor())) {
        peer->abort();
        peer->deleteLater();
        continue;
      }
      peer->setReadBufferSize(kMaxRequestBytes);
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        if (!peer->canReadLine()) {
          // Anything longer than the request without its line end is not
          // the request.
          if (peer->bytesAvailable() >= kMaxRequestBytes) peer->abort();
          return;
        }
        if (peer->readLine() == kShowRequest) {
          peer->write("ok\n");
          peer->flush();
          emit showRequested();
        }
        peer->disconnectFromServer();
      });
    }
  });
}

SingleInstance::~SingleInstance() {
  server_.close();
  if (lock_) lock_->unlock();
}

bool SingleInstance::tryFirst() {
  if (lockPath_.isEmpty()) return true;
  lock_ = std::make_unique<QLockFile>(lockPath_);
  // The lock is never stale by age: only a holder that no longer runs frees it.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    lock_.reset();
    return false;
  }
  QLocalServer::removeServer(socketPath_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(socketPath_))
    qWarning("daVozazu: cannot listen on %s: %s", qPrintable(socketPath_), qPrintable(server_.errorString()));
  return true;
}

bool SingleInstance::askFirstToShow() {
  if (socketPath_.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (!socket.waitForConnected(kAnswerWaitMs)) return false;
  socket.write(kShowRequest);
  if (!socket.waitForBytesWritten(kAnswerWaitMs)) return false;
  while (!socket.canReadLine())
    if (!socket.waitForReadyRead(kAnswerWaitMs)) return false;
  return socket.readLine() == "ok\n";
}

QString SingleInstance::otherInstanceMessage() {
  return QStringLiteral("Eine andere Instanz einer daVozazu-Version läuft schon!\n\n"
                        "|| Bitte die andere Instanz beenden,\n"
                        "|| man kann ja nicht 2 Radios gleichzeitig\n"
                        "|| zuhören ;)");
}
