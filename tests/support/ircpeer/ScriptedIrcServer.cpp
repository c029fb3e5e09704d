/*
 * Serves one scripted IRC client at a time: a new connection is refused while the current one is
 * open and replaces it once closed, every byte the client sends lands in received_, and
 * receivedLines() cuts that buffer into complete lines. RefusingPort holds a bound loopback socket
 * that never listens.
 */
#include "ScriptedIrcServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ScriptedPeer.h"

namespace ircpeer {

ScriptedIrcServer::ScriptedIrcServer() {
  server_.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
    QTcpSocket* next = server_.nextPendingConnection();
    // While the current client is open a second one is aborted; a closed one is replaced, and
    // clientClosed_ resets for the newcomer.
    if (client_ && !clientClosed_) {
      next->abort();
      next->deleteLater();
      return;
    }
    if (client_) client_->deleteLater();
    client_ = next;
    clientClosed_ = false;
    QObject::connect(next, &QTcpSocket::readyRead, this, [this, next] { received_ += next->readAll(); });
    QObject::connect(next, &QTcpSocket::disconnected, this, [this] { clientClosed_ = true; });
  });
}

ScriptedIrcServer::~ScriptedIrcServer() {
  if (client_) client_->abort();
}

bool ScriptedIrcServer::waitForClient() {
  return sockpeers::waitFor([this] { return client_ != nullptr; });
}

void ScriptedIrcServer::send(const QByteArray& chunk) {
  if (!client_) return;
  client_->write(chunk);
  // Flushed at once, so each chunk is written out as its own write.
  client_->flush();
}

void ScriptedIrcServer::closeClient() {
  if (client_) client_->disconnectFromHost();
}

QList<QByteArray> ScriptedIrcServer::receivedLines() const {
  QList<QByteArray> lines = received_.split('\n');
  // For "A\r\nB\r\nC" the split gives A\r, B\r and C; dropping C and the CRs leaves A and B, and
  // an empty buffer yields no lines.
  lines.removeLast();  // after the last line end: unfinished or empty
  for (QByteArray& line : lines) {
    if (line.endsWith('\r')) line.chop(1);
  }
  return lines;
}

bool ScriptedIrcServer::waitForLines(int count) {
  return sockpeers::waitFor([&] { return receivedLines().size() >= count; });
}

bool ScriptedIrcServer::waitForClientClosed() {
  return sockpeers::waitFor([this] { return clientClosed_; });
}

RefusingPort::RefusingPort() {
  // SOCK_CLOEXEC keeps the socket out of child processes; binding port 0 lets the system pick one,
  // read back with getsockname, and port_ stays 0 when any step fails.
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace ircpeer
