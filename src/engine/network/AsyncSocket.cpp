/*
 * A non-blocking IPv4 TCP socket driven by Qt socket notifiers, which reports its life through
 * optional handlers. Outgoing sockets move through wsOpened, wsConnecting and wsConnected, and
 * listening ones through wsOpened, wsBound and wsListening. dup adopts a handle that accept took.
 * Sent bytes queue in bufList_ and tryToSend drains them, switching the write notifier on only
 * while the system will not take more. Incoming data reaches onDataAvailable through receiveLoop.
 * generation_ rises with each new or closed handle. Queued callbacks and code running after a
 * handler compare it to notice that the handler closed or reopened the socket. closeInvoked_
 * limits onSessionClosed to one call per connection.
 */
#include "AsyncSocket.h"

#include "SocketErrors.h"
#include "SocketResolver.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QThreadPool>

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

using namespace resolver;

namespace {

// Turns errno into the error numbers used by socketError and lastError_.
int lastSocketError() { return wSocketErrorFromErrno(errno); }

// Waits up to the deadline for fd to become ready for events.
bool waitReady(int fd, short events, const QDeadlineTimer& deadline) {
  pollfd ready{fd, events, 0};
  int rc;
  // Retried on EINTR with the time still left. Once the deadline has passed, poll returns at once
  // and the wait fails.
  do rc = ::poll(&ready, 1, int(deadline.remainingTime()));
  while (rc < 0 && errno == EINTR);
  return rc > 0;
}

// The end of a connection closed after sending, on a thread of its own so
// that no window waits for the peer: the rest of the queue, then the end of
// sending (the peer reads everything before the end), then whatever the
// peer still sends is read and dropped until it closes its side too, so
// the close never turns into a reset that would throw away what the peer
// has not read yet. All of it within the deadline; the program waits for
// unfinished ones as it ends.
void finishClose(int fd, QByteArray unsent, const QDeadlineTimer& deadline) {
  // Stops once the whole queue has gone, or once a wait for writability runs out of time or fails.
  for (qsizetype sent = 0; sent < unsent.size() && waitReady(fd, POLLOUT, deadline);) {
    const ssize_t n = ::send(fd, unsent.constData() + sent, size_t(unsent.size() - sent), MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
    if (n > 0) sent += n;
  }
  ::shutdown(fd, SHUT_WR);
  char discard[4096];
  while (waitReady(fd, POLLIN, deadline)) {
    const ssize_t n = ::recv(fd, discard, sizeof discard, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
  }
  // Switches lingering off for this handle, so any linger setting applied through setOptions no
  // longer governs the close.
  const linger off{0, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
  ::close(fd);
}

QThreadPool& closingConnections() {
  static QThreadPool pool;  // waits for what is still closing as the program ends
  return pool;
}

}  // namespace

AsyncSocket::AsyncSocket(QObject* aOwner) : QObject(aOwner), bufList_(1460) {}

// destroying_ is set first: dropNotifiers then deletes the notifiers at once, and the close paths
// fire no events on a half-destroyed object.
AsyncSocket::~AsyncSocket() {
  destroying_ = true;
  dropNotifiers();
  if (socketHandle_ != -1) ::close(socketHandle_);
  socketHandle_ = -1;
}

// The bytes still queued and not yet accepted by the system.
long long AsyncSocket::bufferedByteCount() const { return bufList_.unsent(); }

// Callers write "return raiseException(...)", so in both cases nothing runs after it. With onError
// set the message text is dropped and the handler only gets the socket.
void AsyncSocket::raiseException(const QString& msg) {
  if (onError)
    onError(this);
  else
    throw AsyncSocketError(msg);
}

void AsyncSocket::socketError(const QString& sockFunc, int error) {
  lastError_ = error;
  // For these two error numbers the handle is closed first, and onSessionClosed fires once if the
  // socket was open, before the error is raised.
  if (error == 10054 || error == 10057) {
    const bool wasOpen = state_ != wsClosed;
    closeHandle(false);
    changeState(wsClosed);
    if (wasOpen && !closeInvoked_ && !destroying_) {
      closeInvoked_ = true;
      triggerSessionClosed(static_cast<quint16>(error));
    }
  }
  raiseException(wSocketErrorMsg(error, sockFunc));
}

void AsyncSocket::changeState(SocketState newState) {
  const SocketState old = state_;
  state_ = newState;
  // Handlers only hear about real changes; setting the same state again is silent.
  if (old != newState && onChangeState) onChangeState(this, old, newState);
}

template <class Fn>
void AsyncSocket::guarded(Fn&& f) {
  // Nothing may escape into the event loop: an exception from a handler
  // goes to onBgException, and the socket is aborted unless it says no.
  try {
    f();
  } catch (const std::exception& e) {
    handleBgException(e);
  } catch (...) {
    handleBgException(std::runtime_error("unknown exception"));
  }
}

void AsyncSocket::handleBgException(const std::exception& e) {
  // A handler that throws forces the abort, and errors from the abort itself are swallowed, so
  // nothing leaves guarded.
  bool canClose = true;
  try {
    if (onBgException) onBgException(this, e, canClose);
  } catch (...) {
    canClose = true;
  }
  if (canClose) {
    try {
      abort();
    } catch (...) {
    }
  }
}

void AsyncSocket::postMessage(std::function<void()> fn) {
  // The call is queued to the event loop, so it runs later on the socket's thread, within guarded.
  QMetaObject::invokeMethod(
      this, [this, fn = std::move(fn)] { guarded(fn); }, Qt::QueuedConnection);
}

// Runs after a close: the next open needs Addr and Port again, and proto and local address fall
// back to defaults.
void AsyncSocket::resetDefaults() {
  addrStr_.clear();
  portStr_.clear();
  protoStr_ = "tcp";
  localAddr_ = "0.0.0.0";
  localPortStr_ = "0";
}

void AsyncSocket::setAddr(const QByteArray& value) {
  const QByteArray v = value.trimmed();
  // Setting the current value is a no-op even while open; only a real change needs the closed
  // state.
  if (v == addrStr_) return;
  if (state_ != wsClosed) return raiseException("Cannot change Addr if not closed");
  addrStr_ = v;
}

void AsyncSocket::setPort(const QByteArray& value) {
  const QByteArray v = value.trimmed();
  if (v == portStr_) return;
  if (state_ != wsClosed) return raiseException("Cannot change Port if not closed");
  portStr_ = v;
}

void AsyncSocket::setProto(const QByteArray& value) {
  if (value == protoStr_) return;
  if (state_ != wsClosed) return raiseException("Cannot change Proto if not closed");
  protoStr_ = value;
}

void AsyncSocket::setLocalAddr(const QByteArray& value) {
  QByteArray v = value.trimmed();
  if (v.isEmpty()) v = "0.0.0.0";
  if (v == localAddr_) return;
  if (state_ != wsClosed) return raiseException("Cannot change LocalAddr if not closed");
  in_addr addr{};
  // Only a dotted address is accepted here; an empty value means any local address.
  if (!parseDotted(v, addr)) return raiseException("SetLocalAddr(): Invalid IP address");
  localAddr_ = v;
}

void AsyncSocket::setLocalPort(const QByteArray& value) {
  if (value == localPortStr_) return;
  if (state_ != wsClosed) return raiseException("Cannot change LocalPort if not closed");
  localPortStr_ = value;
}

// Only the first missing item is reported; false tells open not to connect.
bool AsyncSocket::connectChecks() {
  QString msg;
  if (socketHandle_ != -1 && state_ != wsClosed)
    msg = "Connect: Socket already in use";
  else if (portStr_.isEmpty())
    msg = "Connect: No Port Specified";
  else if (addrStr_.isEmpty())
    msg = "Connect: No IP Address Specified";
  else if (protoStr_.isEmpty())
    msg = "Connect: No Protocol Specified";
  if (msg.isEmpty()) return true;
  raiseException(msg);
  return false;
}

void AsyncSocket::open() {
  if (connectChecks()) connectTo(addrStr_, portStr_);
}

// connecting is false for a handle adopted by dup: it only gets the linger setting, while reuse,
// no-delay and keepalive go to outgoing connects. The first failing option raises and returns
// false.
bool AsyncSocket::setOptions(bool connecting) {
  const int on = 1;
  if (connecting && ::setsockopt(socketHandle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    socketError("setsockopt(SO_REUSEADDR)", lastSocketError());
    return false;
  }
  if (connecting && (componentOptions_ & wsoTcpNoDelay) &&
      ::setsockopt(socketHandle_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
    socketError("setsockopt(IPPROTO_TCP, TCP_NODELAY)", lastSocketError());
    return false;
  }
  if (lingerOnOff_ != wsLingerNoSet) {
    linger li{};
    li.l_onoff = lingerOnOff_ == wsLingerOn ? 1 : 0;
    li.l_linger = lingerTimeout_;
    if (::setsockopt(socketHandle_, SOL_SOCKET, SO_LINGER, &li, sizeof li) != 0) {
      socketError("setsockopt(SO_LINGER)", lastSocketError());
      return false;
    }
  }
  if (connecting && ::setsockopt(socketHandle_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
    socketError("setsockopt(SO_KEEPALIVE)", lastSocketError());
    return false;
  }
  return true;
}

// Raising generation_ makes every queued callback of the previous handle see a stale number and do
// nothing.
void AsyncSocket::takeHandle(int fd) {
  // A new connection: nothing of the previous one carries over.
  if (socketHandle_ != -1 && socketHandle_ != fd) closeHandle(false);
  socketHandle_ = fd;
  ++generation_;
  closeInvoked_ = false;
  connectFailed_ = false;
  allSent_ = true;
  bufList_.clear();
}

void AsyncSocket::connectTo(const QByteArray& host, const QByteArray& portText) {
  in_addr remote{}, local{};
  quint16 port = 0, localPort = 0;
  // Every name is resolved before a handle exists, so a resolution failure leaves the socket
  // closed.
  try {
    resolveProto(protoStr_);
    port = resolvePort(portText, protoStr_);
    localPort = resolvePort(localPortStr_, protoStr_);
    local = resolveHost(localAddr_);
    remote = resolveHost(host);
  } catch (const ResolveFailure& f) {
    return raiseException("connect: " + f.msg);
  }

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return socketError("Connect (socket)", lastSocketError());
  takeHandle(fd);
  changeState(wsOpened);
  if (!setOptions(true)) return;
  // Binding happens only when a local port or a specific local address was set.
  if (localPort != 0 || localAddr_ != "0.0.0.0") {
    const sockaddr_in sa = makeAddr(local, localPort);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
      return socketError("Bind", lastSocketError());
  }
  // The write notifier reports when the non-blocking connect finishes.
  attachNotifiers(false);
  readNotifier_->setEnabled(false);  // until the connect result is known
  const sockaddr_in sa = makeAddr(remote, port);
  // On a non-blocking socket EINPROGRESS is the normal answer.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 || errno == EINPROGRESS ||
      errno == EAGAIN) {
    changeState(wsConnecting);
    return;  // the write notification brings the result
  }
  const int error = lastSocketError();
  if (errno == ECONNREFUSED || errno == ENETUNREACH || errno == EHOSTUNREACH || errno == ETIMEDOUT) {
    // A refusal known at once is reported like one that comes later, so
    // that the user always sees the connected and closed steps.
    changeState(wsConnecting);
    writeNotifier_->setEnabled(false);
    // The posted result is dropped if the socket was closed or reopened before it runs.
    const unsigned gen = generation_;
    postMessage([this, gen, error] {
      if (gen == generation_ && state_ == wsConnecting) handleConnectResult(error);
    });
    return;
  }
  socketError("Connect", error);
}

void AsyncSocket::listen() {
  if (socketHandle_ != -1 && state_ != wsClosed) return raiseException("listen: Socket already in use");
  const char* missing = portStr_.isEmpty()    ? "listen: port not assigned"
                        : protoStr_.isEmpty() ? "listen: protocol not assigned"
                        : addrStr_.isEmpty()  ? "listen: address not assigned"
                                              : nullptr;
  if (missing) {
    // Given as lastError_ so that a caller reading it after the raise sees a number.
    lastError_ = 10022;
    return raiseException(missing);
  }
  in_addr addr{};
  quint16 port = 0;
  try {
    resolveProto(protoStr_);
    port = resolvePort(portStr_, protoStr_);
    addr = resolveHost(addrStr_);
  } catch (const ResolveFailure& f) {
    return raiseException("listen: " + f.msg);
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return socketError("Listen (socket)", lastSocketError());
  takeHandle(fd);
  changeState(wsOpened);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in sa = makeAddr(addr, port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    const int error = lastSocketError();
    closeInvoked_ = true;  // nothing was ever open to the user
    // The handle is closed quietly before the bind error is raised.
    internalClose(false, 0);
    return socketError("Bind", error);
  }
  changeState(wsBound);
  if (::listen(fd, 5) != 0) return socketError("Listen", lastSocketError());
  changeState(wsListening);
  // A listening socket gets only a read notifier, which reports incoming connections.
  attachNotifiers(true);
}

// Returns the accepted handle, or -1 after raising. The read notifier is switched back on first
// because onReadReady rested it for this offer.
int AsyncSocket::accept() {
  if (state_ != wsListening) {
    socketError("not a listening socket", 10022);
    return -1;
  }
  if (readNotifier_) readNotifier_->setEnabled(true);  // next offer
  const int fd = ::accept4(socketHandle_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    socketError("Accept", lastSocketError());
    return -1;
  }
  return fd;
}

// Adopts a connected handle, for example one returned by accept. A handle already held is closed
// without any state change or event. The new one is made non-blocking and moves straight to
// wsConnected, with the write notifier off until a send has to wait.
void AsyncSocket::dup(int newHSocket) {
  if (newHSocket == 0 || newHSocket == -1) return socketError("Dup", 10022);
  if (socketHandle_ != -1) {
    dropNotifiers();
    const int rc = ::close(socketHandle_);
    socketHandle_ = -1;
    if (rc != 0) return socketError("Dup (closesocket)", lastSocketError());
  }
  takeHandle(newHSocket);
  ::fcntl(socketHandle_, F_SETFL, ::fcntl(socketHandle_, F_GETFL) | O_NONBLOCK);
  if (!setOptions(false)) return;
  attachNotifiers(false);
  writeNotifier_->setEnabled(false);
  changeState(wsConnected);
}

void AsyncSocket::close() { internalClose(true, 0); }

// The timeout is set only for the length of this call, where closeHandle reads it; a plain close
// goes back to closing at once.
void AsyncSocket::closeAfterSending(int timeoutMs) {
  closeAfterSendingMs_ = timeoutMs;
  internalClose(true, 0);
  closeAfterSendingMs_ = 0;
}

// Queued data is dropped and the write side is not shut down before the handle closes.
void AsyncSocket::abort() {
  bufList_.clear();
  allSent_ = true;
  internalClose(false, 0);
}

// With closeAfterSendingMs_ set on a connected socket, the queue is copied out and the handle is
// handed to the closing pool. The socket then forgets the handle without closing it; finishClose
// owns it from then on. Otherwise the write side is shut down if asked and the handle is closed
// here. Notifiers go first in both cases.
void AsyncSocket::closeHandle(bool shutdown) {
  dropNotifiers();
  if (socketHandle_ == -1) return;
  ++generation_;
  if (shutdown && closeAfterSendingMs_ > 0 && state_ == wsConnected) {
    QByteArray unsent;
    while (const SendBlock* block = bufList_.first()) {
      unsent.append(block->peek(), block->unread());
      bufList_.remove(block->unread());
    }
    closingConnections().start([fd = socketHandle_, unsent, deadline = QDeadlineTimer(closeAfterSendingMs_)] {
      finishClose(fd, unsent, deadline);
    });
    socketHandle_ = -1;
    bufList_.clear();
    allSent_ = true;
    return;
  }
  if (shutdown) ::shutdown(socketHandle_, SHUT_WR);
  int rc;
  do rc = ::close(socketHandle_);
  while (rc != 0 && errno == EINTR);
  socketHandle_ = -1;
  bufList_.clear();
  allSent_ = true;
  // EBADF is not raised.
  if (rc != 0 && errno != EBADF) socketError("Disconnect (closesocket)", lastSocketError());
}

// Three cases. With no handle, only the state and settings are reset. A handle in state wsClosed,
// left by a failed setup, is closed quietly. Otherwise the handle is closed, the state becomes
// wsClosed and onSessionClosed fires once, with error.
void AsyncSocket::internalClose(bool shutdown, quint16 error) {
  if (socketHandle_ == -1) {
    if (state_ != wsClosed) {
      changeState(wsClosed);
      resetDefaults();
    }
    return;
  }
  if (state_ == wsClosed) {  // a handle whose setup failed half way
    closeHandle(false);
    return;
  }
  closeHandle(shutdown);
  changeState(wsClosed);
  const unsigned gen = generation_;
  if (!closeInvoked_ && !destroying_) {
    closeInvoked_ = true;
    triggerSessionClosed(error);
  }
  // A handler that connected again from onSessionClosed keeps its settings.
  if (gen == generation_ && state_ == wsClosed) resetDefaults();
}

void AsyncSocket::attachNotifiers(bool accepting) {
  // Dropping the old notifiers first keeps one pair per handle. Each activation runs inside
  // guarded.
  dropNotifiers();
  readNotifier_ = new QSocketNotifier(socketHandle_, QSocketNotifier::Read, this);
  connect(readNotifier_, &QSocketNotifier::activated, this, [this] { guarded([this] { onReadReady(); }); });
  if (!accepting) {
    writeNotifier_ = new QSocketNotifier(socketHandle_, QSocketNotifier::Write, this);
    connect(writeNotifier_, &QSocketNotifier::activated, this, [this] { guarded([this] { onWriteReady(); }); });
  }
}

void AsyncSocket::dropNotifiers() {
  for (QSocketNotifier** n : {&readNotifier_, &writeNotifier_}) {
    if (!*n) continue;
    (*n)->setEnabled(false);
    (*n)->disconnect(this);
    // The notifier being dropped may be the one whose activation is running, so outside the
    // destructor it is deleted later.
    if (destroying_)
      delete *n;
    else
      (*n)->deleteLater();  // may be the notifier now calling us
    *n = nullptr;
  }
}

void AsyncSocket::onWriteReady() {
  // While connecting, write readiness means the connect finished; SO_ERROR holds its result, 0 on
  // success.
  if (state_ == wsConnecting) {
    int soError = 0;
    socklen_t len = sizeof soError;
    if (::getsockopt(socketHandle_, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
    handleConnectResult(soError ? wSocketErrorFromErrno(soError) : 0);
    return;
  }
  if (state_ == wsConnected) tryToSend();
}

// A failed connect still passes through wsConnected, with connectFailed_ set, so the user sees
// connected then closed. onSessionConnected gets the error number. The socket is closed afterwards
// unless a handler already closed or reopened it.
void AsyncSocket::handleConnectResult(int error) {
  const unsigned gen = generation_;
  changeState(wsConnected);
  // A state-change handler may have closed or reopened the socket; then this result belongs to
  // nothing.
  if (gen != generation_) return;
  if (readNotifier_) readNotifier_->setEnabled(error == 0);
  if (writeNotifier_) writeNotifier_->setEnabled(false);
  if (error != 0) lastError_ = error;
  connectFailed_ = error != 0;
  triggerSessionConnected(static_cast<quint16>(error));
  if (error != 0 && gen == generation_ && state_ != wsClosed) close();
}

void AsyncSocket::onReadReady() {
  if (state_ == wsListening) {
    // One offer at a time: the notifier rests until Accept takes it.
    readNotifier_->setEnabled(false);
    if (onSessionAvailable) onSessionAvailable(this, 0);
    return;
  }
  if (state_ != wsConnected) return;
  const unsigned gen = generation_;
  readConsumed_ = false;
  // rcvdCount only returns systemRcvdCount, so both tests ask the system for the same count.
  if (rcvdCount() > 0 || systemRcvdCount() > 0) {
    receiveLoop();
    if (gen != generation_ || state_ != wsConnected) return;
  }
  // The peek tells apart three cases: a closed peer (0), an error, or data still left.
  char probe;
  const ssize_t r = ::recv(socketHandle_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
  if (r == 0) {
    handleClose(0);
  } else if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    handleClose(static_cast<quint16>(lastSocketError()));
  } else if (r > 0 && !readConsumed_ && readNotifier_) {
    // Nobody reads: rest until the next Receive, as the system would.
    readNotifier_->setEnabled(false);
  }
}

// Calls onDataAvailable again while the last call read something and more is waiting. With no
// handler, 1024 bytes per round are read and dropped. readConsumed_ ends up true if any round
// read, so onReadReady knows whether to rest the notifier.
void AsyncSocket::receiveLoop() {
  const unsigned gen = generation_;
  try {
    for (;;) {
      bool consumed = readConsumed_;
      readConsumed_ = false;
      if (!triggerDataAvailable(0) && gen == generation_ && socketHandle_ != -1) {
        char discard[1024];
        receiveFromSystem(discard, sizeof discard);
      }
      const bool progress = readConsumed_;
      readConsumed_ = consumed || progress;
      if (gen != generation_ || state_ != wsConnected) break;
      if (componentOptions_ & wsoNoReceiveLoop) break;
      if (!progress) break;  // a handler that reads nothing would spin here
      if (rcvdCount() <= 0 && systemRcvdCount() <= 0) break;
    }
  } catch (...) {
    // An exception from a data handler ends this round of reading.
  }
}

// Passes already waiting data to the handler without waiting for a notifier activation.
void AsyncSocket::deliverPendingData() {
  if (state_ != wsConnected) return;
  if (rcvdCount() > 0 || systemRcvdCount() > 0) receiveLoop();
}

// Switches the notifier back on after onReadReady rested it because nobody read.
void AsyncSocket::resumeReading() {
  if (readNotifier_ && state_ == wsConnected && !connectFailed_) readNotifier_->setEnabled(true);
}

// Ignored while connecting, because onWriteReady reports the connect result. Data still waiting
// goes to the handler before onSessionClosed, so nothing received is lost. The close follows
// unless a handler already closed or reopened the socket.
void AsyncSocket::handleClose(quint16 error) {
  if (state_ == wsConnecting) return;
  const unsigned gen = generation_;
  if (systemRcvdCount() > 0) {
    receiveLoop();
    if (gen != generation_) return;
  }
  if (!closeInvoked_) {
    closeInvoked_ = true;
    triggerSessionClosed(error);
  }
  if (gen == generation_ && state_ != wsClosed) close();
}

// -1 when there is no handle or FIONREAD fails.
int AsyncSocket::systemRcvdCount() {
  if (socketHandle_ == -1) return -1;
  int count = 0;
  if (::ioctl(socketHandle_, FIONREAD, &count) != 0) return -1;
  return count;
}

int AsyncSocket::rcvdCount() { return systemRcvdCount(); }

int AsyncSocket::receiveFromSystem(void* buffer, int bufferSize) {
  if (socketHandle_ == -1) {
    lastError_ = 10057;
    return -1;
  }
  const ssize_t n = ::recv(socketHandle_, buffer, static_cast<size_t>(bufferSize), 0);
  if (n < 0) {
    lastError_ = lastSocketError();
    return -1;
  }
  // Any bytes read wake the read notifier again, in case it was resting.
  if (n > 0) {
    readConsumed_ = true;
    if (readNotifier_ && state_ == wsConnected) readNotifier_->setEnabled(true);
  }
  return static_cast<int>(n);
}

int AsyncSocket::receive(void* buffer, int bufferSize) { return receiveFromSystem(buffer, bufferSize); }

// Asks for as many bytes as are waiting, or 255 when the count is zero or unknown. Example: 40
// waiting bytes give a 40-byte result. Nothing read or an error gives an empty array.
QByteArray AsyncSocket::receiveText() {
  int count = rcvdCount();
  if (count <= 0) count = 255;
  QByteArray buffer(count, Qt::Uninitialized);
  const int n = receive(buffer.data(), count);
  if (n <= 0) return {};
  buffer.truncate(n);
  return buffer;
}

// The whole buffer is queued and len is returned even if only part of it leaves now; the rest goes
// when the write notifier fires.
int AsyncSocket::send(const void* data, int len) {
  // A connect that failed is reported in state wsConnected, but nothing
  // can be sent on it.
  if (state_ != wsConnected || connectFailed_) {
    socketError("Send", 10057);
    return -1;
  }
  if (len <= 0) return 0;
  bufList_.write(static_cast<const char*>(data), len);
  allSent_ = false;
  tryToSend();
  return len;
}

int AsyncSocket::sendText(const QByteArray& str) { return send(str.constData(), static_cast<int>(str.size())); }

void AsyncSocket::tryToSend() {
  if (socketHandle_ == -1) return;
  // Blocks leave in order. A full system buffer or a partial send switches the write notifier on
  // and stops.
  while (SendBlock* block = bufList_.first()) {
    const ssize_t n = ::send(socketHandle_, block->peek(), static_cast<size_t>(block->unread()), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        if (writeNotifier_) writeNotifier_->setEnabled(true);
        return;
      }
      const int error = lastSocketError();
      lastError_ = error;
      // For these error numbers the connection counts as gone: it is closed quietly. closeInvoked_
      // is set before internalClose so that onSessionClosed fires once, with this error number
      // instead of 0.
      if (error == 10022 || error == 10038 || error == 10053 || error == 10054 || error == 10057) {
        const bool fire = !closeInvoked_;
        closeInvoked_ = true;
        internalClose(false, 0);
        if (fire && !destroying_) triggerSessionClosed(static_cast<quint16>(error));
        return;
      }
      return socketError("TryToSend failed", error);
    }
    const bool partial = n < block->unread();
    bufList_.remove(static_cast<int>(n));
    if (onSendData) onSendData(this, static_cast<int>(n));
    if (partial) {
      if (writeNotifier_) writeNotifier_->setEnabled(true);
      return;
    }
  }
  if (writeNotifier_) writeNotifier_->setEnabled(false);
  if (!allSent_) {
    allSent_ = true;
    // dataSentPosted_ folds several emptyings into one queued onDataSent. That callback fires only
    // if the connection is the same one and the queue is still empty.
    if (!dataSentPosted_) {
      dataSentPosted_ = true;
      const unsigned gen = generation_;
      postMessage([this, gen] {
        dataSentPosted_ = false;
        if (gen == generation_ && state_ == wsConnected && bufList_.empty() && onDataSent) onDataSent(this, 0);
      });
    }
  }
}

void AsyncSocket::triggerSessionConnected(quint16 error) {
  if (onSessionConnected) onSessionConnected(this, error);
}

// Returns whether a handler took the data; when it returns false, receiveLoop drops the bytes
// itself.
bool AsyncSocket::triggerDataAvailable(quint16 error) {
  if (!onDataAvailable) return false;
  onDataAvailable(this, error);
  return true;
}

void AsyncSocket::triggerSessionClosed(quint16 error) {
  if (onSessionClosed) onSessionClosed(this, error);
}
