/*
 * Keeps one player per user. TryFirst takes a lock file and, while holding it, listens on a local
 * socket in the same folder. A later start fails the lock and calls AskFirstToShow, which sends
 * the show request and waits for "ok". The first instance answers peers of the same user only, and
 * it emits ShowRequested for each exact request.
 */
#include "SingleInstance.h"

#include "LocalPeer.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
constexpr char kShowRequest[] = "show\n";
// A client may send no more than the request: the socket buffers no more.
constexpr qint64 kMaxRequestBytes = sizeof(kShowRequest) - 1;
constexpr int kAnswerWaitMs = 5000;
}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent) : QObject(parent) {
  QString dir = folder;
  if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  lockPath_ = QDir(dir).absoluteFilePath(QStringLiteral("daVozazu.lock"));
  socketPath_ = QDir(dir).absoluteFilePath(QStringLiteral("daVozazu.socket"));
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* peer = server_.nextPendingConnection()) {
      peer->setParent(this);
      // Peers of another user are dropped before anything of theirs is read.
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
          emit ShowRequested();
        }
        // Any complete line, whether it is the request or not, ends the connection, and the
        // disconnected connection then deletes the peer.
        peer->disconnectFromServer();
      });
    }
  });
}

SingleInstance::~SingleInstance() {
  server_.close();
  if (lock_) lock_->unlock();
}

bool SingleInstance::TryFirst() {
  lock_ = std::make_unique<QLockFile>(lockPath_);
  // The lock is never stale by age: only a holder that no longer runs frees it.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    lock_.reset();
    return false;
  }
  // A socket file left by an instance that ended without closing it would make listen fail.
  // Holding the lock shows that no running instance uses it.
  QLocalServer::removeServer(socketPath_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  // A failed listen still counts as first: the player runs, but later starts cannot ask it to
  // show.
  if (!server_.listen(socketPath_))
    qWarning("daVozazu: cannot listen on %s: %s", qPrintable(socketPath_), qPrintable(server_.errorString()));
  return true;
}

bool SingleInstance::AskFirstToShow() {
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (!socket.waitForConnected(kAnswerWaitMs)) return false;
  socket.write(kShowRequest);
  if (!socket.waitForBytesWritten(kAnswerWaitMs)) return false;
  while (!socket.canReadLine())
    if (!socket.waitForReadyRead(kAnswerWaitMs)) return false;
  return socket.readLine() == "ok\n";
}

QString SingleInstance::OtherInstanceMessage() {
  return QStringLiteral(
      "Eine andere Instanz einer daVozazu-Version läuft schon!\n\n"
      "|| Bitte die andere Instanz beenden,\n"
      "|| man kann ja nicht 2 Radios gleichzeitig\n"
      "|| zuhören ;)");
}
