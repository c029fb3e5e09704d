/*
 * Implements the scripted peer with plain POSIX sockets on 127.0.0.1. The constructor binds a
 * listening socket on a port the system chooses, and accept takes one connection at a time into
 * conn_. Every byte read is appended to received_, and taken_ marks how much receive and
 * receiveUntil have already handed out. All waiting goes through waitFor, which turns a short Qt
 * event loop between zero-timeout polls, so the socket under test in the same thread keeps
 * working. send and the read methods act on conn_, so accept must have succeeded first.
 */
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

// Throws instead of returning -1, so the constructor and freePort never keep a bad descriptor.
// Port 0 lets the system choose, and getsockname then reads the chosen port back into Bound when
// one is given.
int listenOnLoopback(quint16 port, quint16* bound) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket() failed");
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    throw std::runtime_error("bind/listen on 127.0.0.1 failed");
  }
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  if (bound) *bound = ntohs(sa.sin_port);
  return fd;
}

// A zero timeout makes this a check that does not block. It is true when data is readable, when a
// listener has a connection waiting, or when the other side hung up.
bool pollFd(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) > 0;
}

}  // namespace

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  // The condition is tested before the first wait, so one that already holds returns true even
  // with a zero timeout.
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    // Sleep in the event loop until something happens or 5 ms pass, so that
    // waiting costs no CPU.
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// Binds port 0 to learn a free port and closes the socket at once. Another process may take the
// port before the caller binds it.
quint16 freePort() {
  quint16 port = 0;
  ::close(listenOnLoopback(0, &port));
  return port;
}

int connectLoopback(quint16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

ScriptedPeer::ScriptedPeer() { listener_ = listenOnLoopback(0, &port_); }

ScriptedPeer::~ScriptedPeer() {
  if (conn_ != -1) ::close(conn_);
  stopListening();
}

void ScriptedPeer::stopListening() {
  if (listener_ != -1) ::close(listener_);
  listener_ = -1;
}

// If the wait times out, the old connection is already closed but received() still holds its
// bytes. The per-connection record is cleared only once a new connection was taken.
bool ScriptedPeer::accept(int timeoutMs) {
  if (conn_ != -1) close();
  if (!waitFor([&] { return pollFd(listener_, 0); }, timeoutMs)) return false;
  conn_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  received_.clear();
  taken_ = 0;
  eof_ = false;
  return conn_ != -1;
}

bool ScriptedPeer::send(const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    // Loops because send may take only part of the buffer. MSG_NOSIGNAL turns a write to a
    // connection the client already dropped into an error, instead of a SIGPIPE that would end the
    // test program.
    const ssize_t n = ::send(conn_, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

bool ScriptedPeer::sendChunk(const QByteArray& bytes, int clientFd, int timeoutMs) {
  if (!send(bytes)) return false;
  // Everything left our send queue (acknowledged, so it sits in the
  // client's receive queue) and the client's queue is empty again.
  return waitFor(
      [&] {
        int unsent = 0, unread = 0;
        ::ioctl(conn_, TIOCOUTQ, &unsent);
        // With ClientFd -1, only the peer's own send queue is watched. A failing FIONREAD counts
        // as nothing unread.
        if (clientFd != -1 && ::ioctl(clientFd, FIONREAD, &unread) != 0) unread = 0;
        return unsent == 0 && unread == 0;
      },
      timeoutMs);
}

bool ScriptedPeer::readSome(int timeoutMs) {
  if (conn_ == -1 || eof_) return false;
  // Waits up to TimeoutMs only for readability. recv then returns 0 on an orderly close or -1 on a
  // reset, and both set eof_, so later calls return false at once.
  if (!pollFd(conn_, timeoutMs)) return false;
  char buf[65536];
  const ssize_t n = ::recv(conn_, buf, sizeof buf, 0);
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  received_.append(buf, n);
  return true;
}

// Stops early on eof_ or on timeout, so the result can be shorter than Count, and mid clamps to
// what is there. For example, with 3 unread bytes, Count 5 and the client closed, it returns those
// 3 and taken_ grows by 3.
QByteArray ScriptedPeer::receive(int count, int timeoutMs) {
  waitFor(
      [&] {
        readSome(0);
        return received_.size() - taken_ >= count || eof_;
      },
      timeoutMs);
  const QByteArray out = received_.mid(taken_, count);
  taken_ += out.size();
  return out;
}

QByteArray ScriptedPeer::receiveUntil(const QByteArray& marker, int timeoutMs) {
  qsizetype at = -1;
  waitFor(
      [&] {
        readSome(0);
        // The search starts at taken_, so a marker in bytes already handed out is not found again.
        // With received_ "AB\r\nCD", taken_ 0 and marker "\r\n", at is 2 and end is 4: "AB\r\n" is
        // returned and "CD" stays unread. Without the marker, everything unread is returned.
        at = received_.indexOf(marker, taken_);
        return at >= 0 || eof_;
      },
      timeoutMs);
  const qsizetype end = at >= 0 ? at + marker.size() : received_.size();
  const QByteArray out = received_.mid(taken_, end - taken_);
  taken_ = end;
  return out;
}

bool ScriptedPeer::waitClosed(int timeoutMs) {
  return waitFor(
      [&] {
        // Drains all pending data in each round, because the end of the stream is seen only after
        // every byte before it was read.
        while (readSome(0)) {
        }
        return eof_;
      },
      timeoutMs);
}

int ScriptedPeer::available() const { return static_cast<int>(received_.size() - taken_); }

void ScriptedPeer::close() {
  if (conn_ == -1) return;
  ::shutdown(conn_, SHUT_WR);
  ::close(conn_);
  conn_ = -1;
}

void ScriptedPeer::reset() {
  if (conn_ == -1) return;
  // Linger on with zero time makes close drop the connection with a RST instead of a FIN.
  linger li{1, 0};
  ::setsockopt(conn_, SOL_SOCKET, SO_LINGER, &li, sizeof li);
  ::close(conn_);
  conn_ = -1;
}

}  // namespace sockpeers
