#include "AsyncSocket.h"

#include "SocketErrors.h"
#include "SocketResolver.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QThreadPool>

#include <fcntl.h>
#include <poll.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

using namespace resolver;

namespace {

int lastSocketError() { return WSocketErrorFromErrno(errno); }

// Waits up to the deadline for fd to become ready for events.
bool WaitReady(int fd, short events, const QDeadlineTimer& deadline) {
  pollfd ready{fd, events, 0};
  int rc;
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
void FinishClose(int fd, QByteArray unsent, const QDeadlineTimer& deadline) {
  for (qsizetype sent = 0; sent < unsent.size() && WaitReady(fd, POLLOUT, deadline);) {
    const ssize_t n = ::send(fd, unsent.constData() + sent, size_t(unsent.size() - sent), MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
    if (n > 0) sent += n;
  }
  ::shutdown(fd, SHUT_WR);
  char discard[4096];
  while (WaitReady(fd, POLLIN, deadline)) {
    const ssize_t n = ::recv(fd, discard, sizeof discard, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
  }
  const linger off{0, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
  ::close(fd);
}

QThreadPool& ClosingConnections() {
  static QThreadPool pool;  // waits for what is still closing as the program ends
  return pool;
}

}  // namespace

AsyncSocket::AsyncSocket(QObject* AOwner) : QObject(AOwner), FBufList(1460) {}

AsyncSocket::~AsyncSocket() {
  FDestroying = true;
  DropNotifiers();
  if (FHSocket != -1) ::close(FHSocket);
  FHSocket = -1;
}

long long AsyncSocket::BufferedByteCount() const { return FBufList.Unsent(); }

void AsyncSocket::RaiseException(const QString& Msg) {
  if (OnError)
    OnError(this);
  else
    throw AsyncSocketError(Msg);
}

void AsyncSocket::SocketError(const QString& SockFunc, int Error) {
  FLastError = Error;
  if (Error == 10054 || Error == 10057) {
    const bool wasOpen = FState != wsClosed;
    CloseHandle(false);
    ChangeState(wsClosed);
    if (wasOpen && !FCloseInvoked && !FDestroying) {
      FCloseInvoked = true;
      TriggerSessionClosed(static_cast<quint16>(Error));
    }
  }
  RaiseException(WSocketErrorMsg(Error, SockFunc));
}

void AsyncSocket::ChangeState(SocketState NewState) {
  const SocketState old = FState;
  FState = NewState;
  if (old != NewState && OnChangeState) OnChangeState(this, old, NewState);
}

template <class Fn>
void AsyncSocket::Guarded(Fn&& F) {
  // Nothing may escape into the event loop: an exception from a handler
  // goes to OnBgException, and the socket is aborted unless it says no.
  try {
    F();
  } catch (const std::exception& e) {
    HandleBgException(e);
  } catch (...) {
    HandleBgException(std::runtime_error("unknown exception"));
  }
}

void AsyncSocket::HandleBgException(const std::exception& E) {
  bool canClose = true;
  try {
    if (OnBgException) OnBgException(this, E, canClose);
  } catch (...) {
    canClose = true;
  }
  if (canClose) {
    try {
      Abort();
    } catch (...) {
    }
  }
}

void AsyncSocket::PostMessage(std::function<void()> Fn) {
  QMetaObject::invokeMethod(
      this, [this, Fn = std::move(Fn)] { Guarded(Fn); }, Qt::QueuedConnection);
}

void AsyncSocket::ResetDefaults() {
  FAddrStr.clear();
  FPortStr.clear();
  FProtoStr = "tcp";
  FLocalAddr = "0.0.0.0";
  FLocalPortStr = "0";
}

void AsyncSocket::SetAddr(const QByteArray& Value) {
  const QByteArray v = Value.trimmed();
  if (v == FAddrStr) return;
  if (FState != wsClosed) return RaiseException("Cannot change Addr if not closed");
  FAddrStr = v;
}

void AsyncSocket::SetPort(const QByteArray& Value) {
  const QByteArray v = Value.trimmed();
  if (v == FPortStr) return;
  if (FState != wsClosed) return RaiseException("Cannot change Port if not closed");
  FPortStr = v;
}

void AsyncSocket::SetProto(const QByteArray& Value) {
  if (Value == FProtoStr) return;
  if (FState != wsClosed) return RaiseException("Cannot change Proto if not closed");
  FProtoStr = Value;
}

void AsyncSocket::SetLocalAddr(const QByteArray& Value) {
  QByteArray v = Value.trimmed();
  if (v.isEmpty()) v = "0.0.0.0";
  if (v == FLocalAddr) return;
  if (FState != wsClosed) return RaiseException("Cannot change LocalAddr if not closed");
  in_addr addr{};
  if (!ParseDotted(v, addr)) return RaiseException("SetLocalAddr(): Invalid IP address");
  FLocalAddr = v;
}

void AsyncSocket::SetLocalPort(const QByteArray& Value) {
  if (Value == FLocalPortStr) return;
  if (FState != wsClosed) return RaiseException("Cannot change LocalPort if not closed");
  FLocalPortStr = Value;
}

bool AsyncSocket::ConnectChecks() {
  QString msg;
  if (FHSocket != -1 && FState != wsClosed)
    msg = "Connect: Socket already in use";
  else if (FPortStr.isEmpty())
    msg = "Connect: No Port Specified";
  else if (FAddrStr.isEmpty())
    msg = "Connect: No IP Address Specified";
  else if (FProtoStr.isEmpty())
    msg = "Connect: No Protocol Specified";
  if (msg.isEmpty()) return true;
  RaiseException(msg);
  return false;
}

void AsyncSocket::Connect() {
  if (ConnectChecks()) ConnectTo(FAddrStr, FPortStr);
}

bool AsyncSocket::SetOptions(bool Connecting) {
  const int on = 1;
  if (Connecting && ::setsockopt(FHSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    SocketError("setsockopt(SO_REUSEADDR)", lastSocketError());
    return false;
  }
  if (Connecting && (FComponentOptions & wsoTcpNoDelay) &&
      ::setsockopt(FHSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
    SocketError("setsockopt(IPPROTO_TCP, TCP_NODELAY)", lastSocketError());
    return false;
  }
  if (FLingerOnOff != wsLingerNoSet) {
    linger li{};
    li.l_onoff = FLingerOnOff == wsLingerOn ? 1 : 0;
    li.l_linger = FLingerTimeout;
    if (::setsockopt(FHSocket, SOL_SOCKET, SO_LINGER, &li, sizeof li) != 0) {
      SocketError("setsockopt(SO_LINGER)", lastSocketError());
      return false;
    }
  }
  if (Connecting && ::setsockopt(FHSocket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
    SocketError("setsockopt(SO_KEEPALIVE)", lastSocketError());
    return false;
  }
  return true;
}

void AsyncSocket::TakeHandle(int Fd) {
  // A new connection: nothing of the previous one carries over.
  if (FHSocket != -1 && FHSocket != Fd) CloseHandle(false);
  FHSocket = Fd;
  ++FGeneration;
  FCloseInvoked = false;
  FConnectFailed = false;
  FAllSent = true;
  FBufList.Clear();
}

void AsyncSocket::ConnectTo(const QByteArray& Host, const QByteArray& PortText) {
  in_addr remote{}, local{};
  quint16 port = 0, localPort = 0;
  try {
    ResolveProto(FProtoStr);
    port = ResolvePort(PortText, FProtoStr);
    localPort = ResolvePort(FLocalPortStr, FProtoStr);
    local = ResolveHost(FLocalAddr);
    remote = ResolveHost(Host);
  } catch (const ResolveFailure& f) {
    return RaiseException("connect: " + f.Msg);
  }

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return SocketError("Connect (socket)", lastSocketError());
  TakeHandle(fd);
  ChangeState(wsOpened);
  if (!SetOptions(true)) return;
  if (localPort != 0 || FLocalAddr != "0.0.0.0") {
    const sockaddr_in sa = MakeAddr(local, localPort);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
      return SocketError("Bind", lastSocketError());
  }
  AttachNotifiers(false);
  FReadNotifier->setEnabled(false);  // until the connect result is known
  const sockaddr_in sa = MakeAddr(remote, port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 ||
      errno == EINPROGRESS || errno == EAGAIN) {
    ChangeState(wsConnecting);
    return;  // the write notification brings the result
  }
  const int error = lastSocketError();
  if (errno == ECONNREFUSED || errno == ENETUNREACH || errno == EHOSTUNREACH ||
      errno == ETIMEDOUT) {
    // A refusal known at once is reported like one that comes later, so
    // that the user always sees the connected and closed steps.
    ChangeState(wsConnecting);
    FWriteNotifier->setEnabled(false);
    const unsigned gen = FGeneration;
    PostMessage([this, gen, error] {
      if (gen == FGeneration && FState == wsConnecting) HandleConnectResult(error);
    });
    return;
  }
  SocketError("Connect", error);
}

void AsyncSocket::Listen() {
  if (FHSocket != -1 && FState != wsClosed) return RaiseException("listen: Socket already in use");
  const char* missing = FPortStr.isEmpty()    ? "listen: port not assigned"
                        : FProtoStr.isEmpty() ? "listen: protocol not assigned"
                        : FAddrStr.isEmpty()  ? "listen: address not assigned"
                                              : nullptr;
  if (missing) {
    FLastError = 10022;
    return RaiseException(missing);
  }
  in_addr addr{};
  quint16 port = 0;
  try {
    ResolveProto(FProtoStr);
    port = ResolvePort(FPortStr, FProtoStr);
    addr = ResolveHost(FAddrStr);
  } catch (const ResolveFailure& f) {
    return RaiseException("listen: " + f.Msg);
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return SocketError("Listen (socket)", lastSocketError());
  TakeHandle(fd);
  ChangeState(wsOpened);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in sa = MakeAddr(addr, port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    const int error = lastSocketError();
    FCloseInvoked = true;  // nothing was ever open to the user
    InternalClose(false, 0);
    return SocketError("Bind", error);
  }
  ChangeState(wsBound);
  if (::listen(fd, 5) != 0) return SocketError("Listen", lastSocketError());
  ChangeState(wsListening);
  AttachNotifiers(true);
}

int AsyncSocket::Accept() {
  if (FState != wsListening) {
    SocketError("not a listening socket", 10022);
    return -1;
  }
  if (FReadNotifier) FReadNotifier->setEnabled(true);  // next offer
  const int fd = ::accept4(FHSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    SocketError("Accept", lastSocketError());
    return -1;
  }
  return fd;
}

void AsyncSocket::Dup(int NewHSocket) {
  if (NewHSocket == 0 || NewHSocket == -1) return SocketError("Dup", 10022);
  if (FHSocket != -1) {
    DropNotifiers();
    const int rc = ::close(FHSocket);
    FHSocket = -1;
    if (rc != 0) return SocketError("Dup (closesocket)", lastSocketError());
  }
  TakeHandle(NewHSocket);
  ::fcntl(FHSocket, F_SETFL, ::fcntl(FHSocket, F_GETFL) | O_NONBLOCK);
  if (!SetOptions(false)) return;
  AttachNotifiers(false);
  FWriteNotifier->setEnabled(false);
  ChangeState(wsConnected);
}

void AsyncSocket::Close() { InternalClose(true, 0); }

void AsyncSocket::CloseAfterSending(int TimeoutMs) {
  FCloseAfterSendingMs = TimeoutMs;
  InternalClose(true, 0);
  FCloseAfterSendingMs = 0;
}

void AsyncSocket::Abort() {
  FBufList.Clear();
  FAllSent = true;
  InternalClose(false, 0);
}

void AsyncSocket::CloseHandle(bool Shutdown) {
  DropNotifiers();
  if (FHSocket == -1) return;
  ++FGeneration;
  if (Shutdown && FCloseAfterSendingMs > 0 && FState == wsConnected) {
    QByteArray unsent;
    while (const SendBlock* block = FBufList.First()) {
      unsent.append(block->Peek(), block->Unread());
      FBufList.Remove(block->Unread());
    }
    ClosingConnections().start([fd = FHSocket, unsent, deadline = QDeadlineTimer(FCloseAfterSendingMs)] {
      FinishClose(fd, unsent, deadline);
    });
    FHSocket = -1;
    FBufList.Clear();
    FAllSent = true;
    return;
  }
  if (Shutdown) ::shutdown(FHSocket, SHUT_WR);
  int rc;
  do rc = ::close(FHSocket);
  while (rc != 0 && errno == EINTR);
  FHSocket = -1;
  FBufList.Clear();
  FAllSent = true;
  if (rc != 0 && errno != EBADF) SocketError("Disconnect (closesocket)", lastSocketError());
}

void AsyncSocket::InternalClose(bool Shutdown, quint16 Error) {
  if (FHSocket == -1) {
    if (FState != wsClosed) {
      ChangeState(wsClosed);
      ResetDefaults();
    }
    return;
  }
  if (FState == wsClosed) {  // a handle whose setup failed half way
    CloseHandle(false);
    return;
  }
  CloseHandle(Shutdown);
  ChangeState(wsClosed);
  const unsigned gen = FGeneration;
  if (!FCloseInvoked && !FDestroying) {
    FCloseInvoked = true;
    TriggerSessionClosed(Error);
  }
  // A handler that connected again from OnSessionClosed keeps its settings.
  if (gen == FGeneration && FState == wsClosed) ResetDefaults();
}

void AsyncSocket::AttachNotifiers(bool Accepting) {
  DropNotifiers();
  FReadNotifier = new QSocketNotifier(FHSocket, QSocketNotifier::Read, this);
  connect(FReadNotifier, &QSocketNotifier::activated, this,
          [this] { Guarded([this] { OnReadReady(); }); });
  if (!Accepting) {
    FWriteNotifier = new QSocketNotifier(FHSocket, QSocketNotifier::Write, this);
    connect(FWriteNotifier, &QSocketNotifier::activated, this,
            [this] { Guarded([this] { OnWriteReady(); }); });
  }
}

void AsyncSocket::DropNotifiers() {
  for (QSocketNotifier** n : {&FReadNotifier, &FWriteNotifier}) {
    if (!*n) continue;
    (*n)->setEnabled(false);
    (*n)->disconnect(this);
    if (FDestroying)
      delete *n;
    else
      (*n)->deleteLater();  // may be the notifier now calling us
    *n = nullptr;
  }
}

void AsyncSocket::OnWriteReady() {
  if (FState == wsConnecting) {
    int soError = 0;
    socklen_t len = sizeof soError;
    if (::getsockopt(FHSocket, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
    HandleConnectResult(soError ? WSocketErrorFromErrno(soError) : 0);
    return;
  }
  if (FState == wsConnected) TryToSend();
}

void AsyncSocket::HandleConnectResult(int Error) {
  const unsigned gen = FGeneration;
  ChangeState(wsConnected);
  if (gen != FGeneration) return;
  if (FReadNotifier) FReadNotifier->setEnabled(Error == 0);
  if (FWriteNotifier) FWriteNotifier->setEnabled(false);
  if (Error != 0) FLastError = Error;
  FConnectFailed = Error != 0;
  TriggerSessionConnected(static_cast<quint16>(Error));
  if (Error != 0 && gen == FGeneration && FState != wsClosed) Close();
}

void AsyncSocket::OnReadReady() {
  if (FState == wsListening) {
    // One offer at a time: the notifier rests until Accept takes it.
    FReadNotifier->setEnabled(false);
    if (OnSessionAvailable) OnSessionAvailable(this, 0);
    return;
  }
  if (FState != wsConnected) return;
  const unsigned gen = FGeneration;
  FReadConsumed = false;
  if (RcvdCount() > 0 || SystemRcvdCount() > 0) {
    ReceiveLoop();
    if (gen != FGeneration || FState != wsConnected) return;
  }
  char probe;
  const ssize_t r = ::recv(FHSocket, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
  if (r == 0) {
    HandleClose(0);
  } else if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    HandleClose(static_cast<quint16>(lastSocketError()));
  } else if (r > 0 && !FReadConsumed && FReadNotifier) {
    // Nobody reads: rest until the next Receive, as the system would.
    FReadNotifier->setEnabled(false);
  }
}

void AsyncSocket::ReceiveLoop() {
  const unsigned gen = FGeneration;
  try {
    for (;;) {
      bool consumed = FReadConsumed;
      FReadConsumed = false;
      if (!TriggerDataAvailable(0) && gen == FGeneration && FHSocket != -1) {
        char discard[1024];
        ReceiveFromSystem(discard, sizeof discard);
      }
      const bool progress = FReadConsumed;
      FReadConsumed = consumed || progress;
      if (gen != FGeneration || FState != wsConnected) break;
      if (FComponentOptions & wsoNoReceiveLoop) break;
      if (!progress) break;  // a handler that reads nothing would spin here
      if (RcvdCount() <= 0 && SystemRcvdCount() <= 0) break;
    }
  } catch (...) {
    // An exception from a data handler ends this round of reading.
  }
}

void AsyncSocket::DeliverPendingData() {
  if (FState != wsConnected) return;
  if (RcvdCount() > 0 || SystemRcvdCount() > 0) ReceiveLoop();
}

void AsyncSocket::ResumeReading() {
  if (FReadNotifier && FState == wsConnected && !FConnectFailed) FReadNotifier->setEnabled(true);
}

void AsyncSocket::HandleClose(quint16 Error) {
  if (FState == wsConnecting) return;
  const unsigned gen = FGeneration;
  if (SystemRcvdCount() > 0) {
    ReceiveLoop();
    if (gen != FGeneration) return;
  }
  if (!FCloseInvoked) {
    FCloseInvoked = true;
    TriggerSessionClosed(Error);
  }
  if (gen == FGeneration && FState != wsClosed) Close();
}

int AsyncSocket::SystemRcvdCount() {
  if (FHSocket == -1) return -1;
  int count = 0;
  if (::ioctl(FHSocket, FIONREAD, &count) != 0) return -1;
  return count;
}

int AsyncSocket::RcvdCount() { return SystemRcvdCount(); }

int AsyncSocket::ReceiveFromSystem(void* Buffer, int BufferSize) {
  if (FHSocket == -1) {
    FLastError = 10057;
    return -1;
  }
  const ssize_t n = ::recv(FHSocket, Buffer, static_cast<size_t>(BufferSize), 0);
  if (n < 0) {
    FLastError = lastSocketError();
    return -1;
  }
  if (n > 0) {
    FReadConsumed = true;
    if (FReadNotifier && FState == wsConnected) FReadNotifier->setEnabled(true);
  }
  return static_cast<int>(n);
}

int AsyncSocket::Receive(void* Buffer, int BufferSize) {
  return ReceiveFromSystem(Buffer, BufferSize);
}

QByteArray AsyncSocket::ReceiveText() {
  int count = RcvdCount();
  if (count <= 0) count = 255;
  QByteArray buffer(count, Qt::Uninitialized);
  const int n = Receive(buffer.data(), count);
  if (n <= 0) return {};
  buffer.truncate(n);
  return buffer;
}

int AsyncSocket::Send(const void* Data, int Len) {
  // A connect that failed is reported in state wsConnected, but nothing
  // can be sent on it.
  if (FState != wsConnected || FConnectFailed) {
    SocketError("Send", 10057);
    return -1;
  }
  if (Len <= 0) return 0;
  FBufList.Write(static_cast<const char*>(Data), Len);
  FAllSent = false;
  TryToSend();
  return Len;
}

int AsyncSocket::SendText(const QByteArray& Str) {
  return Send(Str.constData(), static_cast<int>(Str.size()));
}

void AsyncSocket::TryToSend() {
  if (FHSocket == -1) return;
  while (SendBlock* block = FBufList.First()) {
    const ssize_t n = ::send(FHSocket, block->Peek(), static_cast<size_t>(block->Unread()),
                             MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        if (FWriteNotifier) FWriteNotifier->setEnabled(true);
        return;
      }
      const int error = lastSocketError();
      FLastError = error;
      if (error == 10022 || error == 10038 || error == 10053 || error == 10054 ||
          error == 10057) {
        const bool fire = !FCloseInvoked;
        FCloseInvoked = true;
        InternalClose(false, 0);
        if (fire && !FDestroying) TriggerSessionClosed(static_cast<quint16>(error));
        return;
      }
      return SocketError("TryToSend failed", error);
    }
    const bool partial = n < block->Unread();
    FBufList.Remove(static_cast<int>(n));
    if (OnSendData) OnSendData(this, static_cast<int>(n));
    if (partial) {
      if (FWriteNotifier) FWriteNotifier->setEnabled(true);
      return;
    }
  }
  if (FWriteNotifier) FWriteNotifier->setEnabled(false);
  if (!FAllSent) {
    FAllSent = true;
    if (!FDataSentPosted) {
      FDataSentPosted = true;
      const unsigned gen = FGeneration;
      PostMessage([this, gen] {
        FDataSentPosted = false;
        if (gen == FGeneration && FState == wsConnected && FBufList.Empty() && OnDataSent)
          OnDataSent(this, 0);
      });
    }
  }
}

void AsyncSocket::TriggerSessionConnected(quint16 Error) {
  if (OnSessionConnected) OnSessionConnected(this, Error);
}

bool AsyncSocket::TriggerDataAvailable(quint16 Error) {
  if (!OnDataAvailable) return false;
  OnDataAvailable(this, Error);
  return true;
}

void AsyncSocket::TriggerSessionClosed(quint16 Error) {
  if (OnSessionClosed) OnSessionClosed(this, Error);
}
