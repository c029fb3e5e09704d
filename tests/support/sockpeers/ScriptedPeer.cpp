#include "ScriptedPeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace sockpeers {

namespace {

int listenOnLoopback(quint16 Port, quint16* Bound) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket() failed");
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(Port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    throw std::runtime_error("bind/listen on 127.0.0.1 failed");
  }
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  if (Bound) *Bound = ntohs(sa.sin_port);
  return fd;
}

bool pollFd(int Fd, int TimeoutMs) {
  pollfd p{Fd, POLLIN, 0};
  return ::poll(&p, 1, TimeoutMs) > 0;
}

}  // namespace

bool waitFor(const std::function<bool()>& Condition, int TimeoutMs) {
  QDeadlineTimer deadline(TimeoutMs);
  while (!Condition()) {
    if (deadline.hasExpired()) return false;
    // Sleep in the event loop until something happens or 5 ms pass, so that
    // waiting costs no CPU.
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

quint16 freePort() {
  quint16 port = 0;
  ::close(listenOnLoopback(0, &port));
  return port;
}

int connectLoopback(quint16 Port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(Port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

ScriptedPeer::ScriptedPeer() { Listener = listenOnLoopback(0, &Port); }

ScriptedPeer::~ScriptedPeer() {
  if (Conn != -1) ::close(Conn);
  stopListening();
}

void ScriptedPeer::stopListening() {
  if (Listener != -1) ::close(Listener);
  Listener = -1;
}

bool ScriptedPeer::accept(int TimeoutMs) {
  if (Conn != -1) close();
  if (!waitFor([&] { return pollFd(Listener, 0); }, TimeoutMs)) return false;
  Conn = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
  Received.clear();
  Taken = 0;
  Eof = false;
  return Conn != -1;
}

bool ScriptedPeer::send(const QByteArray& Bytes) {
  qsizetype done = 0;
  while (done < Bytes.size()) {
    const ssize_t n = ::send(Conn, Bytes.constData() + done, Bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

bool ScriptedPeer::sendChunk(const QByteArray& Bytes, int ClientFd, int TimeoutMs) {
  if (!send(Bytes)) return false;
  // Everything left our send queue (acknowledged, so it sits in the
  // client's receive queue) and the client's queue is empty again.
  return waitFor(
      [&] {
        int unsent = 0, unread = 0;
        ::ioctl(Conn, TIOCOUTQ, &unsent);
        if (ClientFd != -1 && ::ioctl(ClientFd, FIONREAD, &unread) != 0) unread = 0;
        return unsent == 0 && unread == 0;
      },
      TimeoutMs);
}

bool ScriptedPeer::readSome(int TimeoutMs) {
  if (Conn == -1 || Eof) return false;
  if (!pollFd(Conn, TimeoutMs)) return false;
  char buf[65536];
  const ssize_t n = ::recv(Conn, buf, sizeof buf, 0);
  if (n <= 0) {
    Eof = true;
    return false;
  }
  Received.append(buf, n);
  return true;
}

QByteArray ScriptedPeer::receive(int Count, int TimeoutMs) {
  waitFor(
      [&] {
        readSome(0);
        return Received.size() - Taken >= Count || Eof;
      },
      TimeoutMs);
  const QByteArray out = Received.mid(Taken, Count);
  Taken += out.size();
  return out;
}

QByteArray ScriptedPeer::receiveUntil(const QByteArray& Marker, int TimeoutMs) {
  qsizetype at = -1;
  waitFor(
      [&] {
        readSome(0);
        at = Received.indexOf(Marker, Taken);
        return at >= 0 || Eof;
      },
      TimeoutMs);
  const qsizetype end = at >= 0 ? at + Marker.size() : Received.size();
  const QByteArray out = Received.mid(Taken, end - Taken);
  Taken = end;
  return out;
}

bool ScriptedPeer::waitClosed(int TimeoutMs) {
  return waitFor(
      [&] {
        while (readSome(0)) {
        }
        return Eof;
      },
      TimeoutMs);
}

int ScriptedPeer::available() const { return static_cast<int>(Received.size() - Taken); }

void ScriptedPeer::close() {
  if (Conn == -1) return;
  ::shutdown(Conn, SHUT_WR);
  ::close(Conn);
  Conn = -1;
}

void ScriptedPeer::reset() {
  if (Conn == -1) return;
  linger li{1, 0};
  ::setsockopt(Conn, SOL_SOCKET, SO_LINGER, &li, sizeof li);
  ::close(Conn);
  Conn = -1;
}

}  // namespace sockpeers
