#include "AsyncSocket.h"

#include "SocketErrors.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// A name, port or protocol that cannot be resolved; the text is the
// resolver's message, prefixed by the caller ("connect: ", "listen: ").
struct ResolveFailure {
  QString Msg;
};

QString text(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

int lastSocketError() { return WSocketErrorFromErrno(errno); }

// Four decimal numbers 0..255 separated by dots, blanks around allowed.
bool ParseDotted(const QByteArray& Value, in_addr& Addr) {
  const QList<QByteArray> parts = Value.trimmed().split('.');
  if (parts.size() != 4) return false;
  quint32 host = 0;
  for (const QByteArray& part : parts) {
    if (part.isEmpty() || part.size() > 3) return false;
    int n = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    if (n > 255) return false;
    host = (host << 8) | static_cast<quint32>(n);
  }
  Addr.s_addr = htonl(host);
  return true;
}

// Digits and dots only: meant as a dotted address, never a host name.
bool LooksDotted(const QByteArray& Value) {
  const QByteArray v = Value.trimmed();
  if (!v.contains('.')) return false;
  for (char c : v)
    if (c != '.' && (c < '0' || c > '9')) return false;
  return true;
}

in_addr ResolveHost(const QByteArray& Name) {
  if (Name.isEmpty() || Name.size() > 256)
    throw ResolveFailure{QStringLiteral("ResolveHost: '%1' Invalid Hostname.").arg(text(Name))};
  in_addr addr{};
  if (ParseDotted(Name, addr)) return addr;
  if (LooksDotted(Name))
    throw ResolveFailure{QStringLiteral("ResolveHost: '%1' Invalid IP address.").arg(text(Name))};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  const int rc = ::getaddrinfo(Name.constData(), nullptr, &hints, &result);
  if (rc != 0 || !result)
    throw ResolveFailure{QStringLiteral("ResolveHost: Cannot convert host address '%1', Error #%2")
                             .arg(text(Name))
                             .arg(WSocketErrorFromResolver(rc ? rc : EAI_NONAME))};
  addr = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
  ::freeaddrinfo(result);
  return addr;
}

int ResolveProto(const QByteArray& Proto) {
  if (Proto.isEmpty() || Proto.size() >= 32) throw ResolveFailure{"ResolveProto: Invalid Protocol."};
  int number = -1;
  if (Proto[0] >= '0' && Proto[0] <= '9') {
    bool ok = false;
    number = Proto.toInt(&ok);
    if (!ok) throw ResolveFailure{"ResolveProto: Invalid Protocol."};
  } else if (Proto.toLower() == "tcp") {
    number = IPPROTO_TCP;  // known without the protocol database
  } else {
    const protoent* entry = ::getprotobyname(Proto.toLower().constData());
    if (!entry)
      throw ResolveFailure{QStringLiteral("ResolveProto: Cannot convert protocol '%1', Error #%2")
                               .arg(text(Proto))
                               .arg(11004)};
    number = entry->p_proto;
  }
  // Only stream connections are built.
  if (number != IPPROTO_TCP) throw ResolveFailure{"ResolveProto: Invalid Protocol."};
  return number;
}

// Port in host order. A text beginning with a digit is a decimal number;
// any other text is a service name for the protocol.
quint16 ResolvePort(const QByteArray& Port, const QByteArray& Proto) {
  if (Port.isEmpty() || Port.size() >= 32) throw ResolveFailure{"ResolvePort: Invalid Port."};
  if (Proto.isEmpty() || Proto.size() >= 32) throw ResolveFailure{"ResolvePort: Invalid Proto."};
  if (Port[0] >= '0' && Port[0] <= '9') {
    long value = 0;
    for (char c : Port) {
      if (c < '0' || c > '9') break;
      value = value * 10 + (c - '0');
      if (value > 65535) throw ResolveFailure{"ResolvePort: Invalid Port."};
    }
    return static_cast<quint16>(value);
  }
  const servent* entry = ::getservbyname(Port.constData(), Proto.toLower().constData());
  if (!entry)
    throw ResolveFailure{QStringLiteral("ResolvePort: Cannot convert port '%1', Error #%2")
                             .arg(text(Port))
                             .arg(11004)};
  return ntohs(static_cast<quint16>(entry->s_port));
}

sockaddr_in MakeAddr(in_addr Addr, quint16 Port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr = Addr;
  sa.sin_port = htons(Port);
  return sa;
}

}  // namespace

QStringList LocalIPList() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) throw EAsyncSocketError("Winsock.GetHostName failed");
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &result) != 0 || !result)
    throw EAsyncSocketError("GetHostByName: Invalid Hostname.");
  QStringList list;
  for (const addrinfo* ai = result; ai; ai = ai->ai_next) {
    char dotted[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr, dotted,
                sizeof dotted);
    if (!list.contains(QLatin1String(dotted))) list << QLatin1String(dotted);
  }
  ::freeaddrinfo(result);
  return list;
}

// ---------------------------------------------------------------------------
// TCustomAsyncSocket

TCustomAsyncSocket::TCustomAsyncSocket(QObject* AOwner) : QObject(AOwner), FBufList(1460) {}

TCustomAsyncSocket::~TCustomAsyncSocket() {
  FDestroying = true;
  DropNotifiers();
  if (FHSocket != -1) ::close(FHSocket);
  FHSocket = -1;
}

long long TCustomAsyncSocket::BufferedByteCount() const { return FBufList.Unsent(); }

void TCustomAsyncSocket::RaiseException(const QString& Msg) {
  if (OnError)
    OnError(this);
  else
    throw EAsyncSocketError(Msg);
}

void TCustomAsyncSocket::SocketError(const QString& SockFunc, int Error) {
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

void TCustomAsyncSocket::ChangeState(TSocketState NewState) {
  const TSocketState old = FState;
  FState = NewState;
  if (old != NewState && OnChangeState) OnChangeState(this, old, NewState);
}

template <class Fn>
void TCustomAsyncSocket::Guarded(Fn&& F) {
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

void TCustomAsyncSocket::HandleBgException(const std::exception& E) {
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

void TCustomAsyncSocket::PostMessage(std::function<void()> Fn) {
  QMetaObject::invokeMethod(
      this, [this, Fn = std::move(Fn)] { Guarded(Fn); }, Qt::QueuedConnection);
}

void TCustomAsyncSocket::ResetDefaults() {
  FAddrStr.clear();
  FPortStr.clear();
  FProtoStr = "tcp";
  FLocalAddr = "0.0.0.0";
  FLocalPortStr = "0";
}

void TCustomAsyncSocket::SetAddr(const QByteArray& Value) {
  const QByteArray v = Value.trimmed();
  if (v == FAddrStr) return;
  if (FState != wsClosed) return RaiseException("Cannot change Addr if not closed");
  FAddrStr = v;
}

void TCustomAsyncSocket::SetPort(const QByteArray& Value) {
  const QByteArray v = Value.trimmed();
  if (v == FPortStr) return;
  if (FState != wsClosed) return RaiseException("Cannot change Port if not closed");
  FPortStr = v;
}

void TCustomAsyncSocket::SetProto(const QByteArray& Value) {
  if (Value == FProtoStr) return;
  if (FState != wsClosed) return RaiseException("Cannot change Proto if not closed");
  FProtoStr = Value;
}

void TCustomAsyncSocket::SetLocalAddr(const QByteArray& Value) {
  QByteArray v = Value.trimmed();
  if (v.isEmpty()) v = "0.0.0.0";
  if (v == FLocalAddr) return;
  if (FState != wsClosed) return RaiseException("Cannot change LocalAddr if not closed");
  in_addr addr{};
  if (!ParseDotted(v, addr)) return RaiseException("SetLocalAddr(): Invalid IP address");
  FLocalAddr = v;
}

void TCustomAsyncSocket::SetLocalPort(const QByteArray& Value) {
  if (Value == FLocalPortStr) return;
  if (FState != wsClosed) return RaiseException("Cannot change LocalPort if not closed");
  FLocalPortStr = Value;
}

bool TCustomAsyncSocket::ConnectChecks() {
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

void TCustomAsyncSocket::Connect() {
  if (ConnectChecks()) ConnectTo(FAddrStr, FPortStr);
}

bool TCustomAsyncSocket::SetOptions(bool Connecting) {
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

void TCustomAsyncSocket::TakeHandle(int Fd) {
  // A new connection: nothing of the previous one carries over.
  if (FHSocket != -1 && FHSocket != Fd) CloseHandle(false);
  FHSocket = Fd;
  ++FGeneration;
  FCloseInvoked = false;
  FConnectFailed = false;
  FAllSent = true;
  FBufList.Clear();
}

void TCustomAsyncSocket::ConnectTo(const QByteArray& Host, const QByteArray& PortText) {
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

void TCustomAsyncSocket::Listen() {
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

int TCustomAsyncSocket::Accept() {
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

void TCustomAsyncSocket::Dup(int NewHSocket) {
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

void TCustomAsyncSocket::Close() { InternalClose(true, 0); }

void TCustomAsyncSocket::Abort() {
  FBufList.Clear();
  FAllSent = true;
  InternalClose(false, 0);
}

void TCustomAsyncSocket::CloseHandle(bool Shutdown) {
  DropNotifiers();
  if (FHSocket == -1) return;
  ++FGeneration;
  if (Shutdown) ::shutdown(FHSocket, SHUT_WR);
  int rc;
  do rc = ::close(FHSocket);
  while (rc != 0 && errno == EINTR);
  FHSocket = -1;
  FBufList.Clear();
  FAllSent = true;
  if (rc != 0 && errno != EBADF) SocketError("Disconnect (closesocket)", lastSocketError());
}

void TCustomAsyncSocket::InternalClose(bool Shutdown, quint16 Error) {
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

void TCustomAsyncSocket::AttachNotifiers(bool Accepting) {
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

void TCustomAsyncSocket::DropNotifiers() {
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

void TCustomAsyncSocket::OnWriteReady() {
  if (FState == wsConnecting) {
    int soError = 0;
    socklen_t len = sizeof soError;
    if (::getsockopt(FHSocket, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
    HandleConnectResult(soError ? WSocketErrorFromErrno(soError) : 0);
    return;
  }
  if (FState == wsConnected) TryToSend();
}

void TCustomAsyncSocket::HandleConnectResult(int Error) {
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

void TCustomAsyncSocket::OnReadReady() {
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

void TCustomAsyncSocket::ReceiveLoop() {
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

void TCustomAsyncSocket::DeliverPendingData() {
  if (FState != wsConnected) return;
  if (RcvdCount() > 0 || SystemRcvdCount() > 0) ReceiveLoop();
}

void TCustomAsyncSocket::ResumeReading() {
  if (FReadNotifier && FState == wsConnected && !FConnectFailed) FReadNotifier->setEnabled(true);
}

void TCustomAsyncSocket::HandleClose(quint16 Error) {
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

int TCustomAsyncSocket::SystemRcvdCount() {
  if (FHSocket == -1) return -1;
  int count = 0;
  if (::ioctl(FHSocket, FIONREAD, &count) != 0) return -1;
  return count;
}

int TCustomAsyncSocket::RcvdCount() { return SystemRcvdCount(); }

int TCustomAsyncSocket::ReceiveFromSystem(void* Buffer, int BufferSize) {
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

int TCustomAsyncSocket::Receive(void* Buffer, int BufferSize) {
  return ReceiveFromSystem(Buffer, BufferSize);
}

QByteArray TCustomAsyncSocket::ReceiveText() {
  int count = RcvdCount();
  if (count <= 0) count = 255;
  QByteArray buffer(count, Qt::Uninitialized);
  const int n = Receive(buffer.data(), count);
  if (n <= 0) return {};
  buffer.truncate(n);
  return buffer;
}

int TCustomAsyncSocket::Send(const void* Data, int Len) {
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

int TCustomAsyncSocket::SendText(const QByteArray& Str) {
  return Send(Str.constData(), static_cast<int>(Str.size()));
}

void TCustomAsyncSocket::TryToSend() {
  if (FHSocket == -1) return;
  while (TBuffer* block = FBufList.First()) {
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

void TCustomAsyncSocket::TriggerSessionConnected(quint16 Error) {
  if (OnSessionConnected) OnSessionConnected(this, Error);
}

bool TCustomAsyncSocket::TriggerDataAvailable(quint16 Error) {
  if (!OnDataAvailable) return false;
  OnDataAvailable(this, Error);
  return true;
}

void TCustomAsyncSocket::TriggerSessionClosed(quint16 Error) {
  if (OnSessionClosed) OnSessionClosed(this, Error);
}

// ---------------------------------------------------------------------------
// TCustomSocksSocket

namespace {

constexpr int kSocksBuffer = 128;
// Not enough room in the request or reply buffer for the names given or
// the reply announced.
constexpr int kSocksTooLong = 20014;

QString SocksReplyMessage(int Code) {
  switch (Code) {
    case 1: return "general SOCKS server failure";
    case 2: return "connection not allowed by ruleset";
    case 3: return "network unreachable";
    case 4: return "host unreachable";
    case 5: return "connection refused";
    case 6: return "time to live expired";
    case 7: return "command not supported";
    case 8: return "address type not supported";
    default: return QStringLiteral("unassigned error #%1").arg(Code);
  }
}

}  // namespace

TCustomSocksSocket::TCustomSocksSocket(QObject* AOwner) : TCustomAsyncSocket(AOwner) {}

void TCustomSocksSocket::SetSocksServer(const QByteArray& Value) {
  const QByteArray v = Value.trimmed();
  if (v == FSocksServer) return;
  if (State() != wsClosed) return RaiseException("Can't change socks server if not closed");
  FSocksServer = v;
}

void TCustomSocksSocket::SetSocksPort(const QByteArray& Value) {
  const QByteArray v = Value.trimmed();
  if (v == FSocksPort) return;
  if (State() != wsClosed) return RaiseException("Can't change socks port if not closed");
  FSocksPort = v;
}

void TCustomSocksSocket::SetSocksLevel(const QByteArray& Value) {
  const QByteArray v = Value.toUpper();
  if (v == FSocksLevel) return;
  if (State() != wsClosed) return RaiseException("Can't change socks level if not closed");
  if (v != "5" && v != "4" && v != "4A")
    return RaiseException("Invalid socks level. Must be 4, 4A or 5.");
  FSocksLevel = v;
}

void TCustomSocksSocket::ResetDefaults() {
  TCustomAsyncSocket::ResetDefaults();
  FSocksServer.clear();
  FSocksPort.clear();
  FSocksLevel = "5";
}

void TCustomSocksSocket::Listen() {
  if (!FSocksServer.isEmpty()) return RaiseException("Listening is not supported thru socks server");
  TCustomAsyncSocket::Listen();
}

void TCustomSocksSocket::Connect() {
  if (FSocksServer.isEmpty()) return TCustomAsyncSocket::Connect();
  if (!ConnectChecks()) return;
  if (FProtoStr.toLower() != "tcp")
    return RaiseException("tcp is the only protocol supported thru socks server");
  try {
    FTargetPort = ResolvePort(FPortStr, "tcp");
  } catch (const ResolveFailure& f) {
    return RaiseException("connect: " + f.Msg);
  }
  FSocksState = socksNegociateMethods;
  FRcvCnt = 0;
  FPending.clear();
  FBoundAddr.clear();
  FBoundPort.clear();
  try {
    ConnectTo(FSocksServer, FSocksPort);
  } catch (...) {
    if (State() != wsConnecting) FSocksState = socksData;
    throw;
  }
  if (State() != wsConnecting) FSocksState = socksData;
}

void TCustomSocksSocket::SendRequest(const QByteArray& Request) {
  // A failed send is not reported here: the negotiation then waits for a
  // reply that never comes, until the connection closes.
  try {
    Send(Request.constData(), static_cast<int>(Request.size()));
  } catch (const EAsyncSocketError&) {
  }
}

void TCustomSocksSocket::TriggerSessionConnected(quint16 Error) {
  if (FSocksState != socksNegociateMethods) return TCustomAsyncSocket::TriggerSessionConnected(Error);
  const unsigned gen = Generation();
  if (OnSocksConnected) OnSocksConnected(this, Error);
  if (gen != Generation()) return;
  if (Error != 0) {
    FSocksState = socksData;
    return TCustomAsyncSocket::TriggerSessionConnected(Error);
  }
  if (FSocksLevel.startsWith('4')) return SocksDoConnect();
  FSocksMethod = FSocksAuthentication == socksAuthenticateUsercode ? 2 : 0;
  FSocksAuthOffered = FSocksMethod == 2;
  SendRequest(QByteArray("\x05\x01", 2) + char(FSocksMethod));
}

void TCustomSocksSocket::SocksDoAuthenticate() {
  FSocksState = socksAuthenticate;
  FRcvCnt = 0;
  const unsigned gen = Generation();
  if (OnSocksAuthState) OnSocksAuthState(this, socksAuthStart);
  if (gen != Generation()) return;
  if (FSocksUsercode.size() > 255 || FSocksPassword.size() > 255 ||
      3 + FSocksUsercode.size() + FSocksPassword.size() > kSocksBuffer)
    return SocksRequestFailed(kSocksTooLong, "user name or password too long");
  QByteArray request;
  request += char(1);
  request += char(FSocksUsercode.size());
  request += FSocksUsercode;
  request += char(FSocksPassword.size());
  request += FSocksPassword;
  SendRequest(request);
}

void TCustomSocksSocket::SocksDoConnect() {
  FSocksState = socksConnect;
  FRcvCnt = 0;
  QByteArray request;
  const char port[2] = {char(FTargetPort >> 8), char(FTargetPort & 0xff)};
  if (FSocksLevel.startsWith('4')) {
    in_addr dest{};
    if (FSocksLevel == "4A") {
      dest.s_addr = htonl(1);  // 0.0.0.1: the proxy resolves the name
    } else {
      try {
        dest = ResolveHost(FAddrStr);
      } catch (const ResolveFailure& f) {
        return SocksRequestFailed(20017, "EAsyncSocketError " + f.Msg);
      }
    }
    request += char(4);
    request += char(1);
    request.append(port, 2);
    request.append(reinterpret_cast<const char*>(&dest.s_addr), 4);
    request += FSocksUsercode;
    request += char(0);
    if (FSocksLevel == "4A") {
      request += FAddrStr;
      request += char(0);
    }
    if (request.size() > kSocksBuffer)
      return SocksRequestFailed(kSocksTooLong, "user name or host name too long");
  } else {
    if (FAddrStr.size() > kSocksBuffer - 7)
      return SocksRequestFailed(kSocksTooLong, "host name too long");
    request = QByteArray("\x05\x01\x00\x03", 4);
    request += char(FAddrStr.size());
    request += FAddrStr;
    request.append(port, 2);
  }
  SendRequest(request);
}

void TCustomSocksSocket::SocksRequestFailed(int Error, const QString& Msg) {
  const unsigned gen = Generation();
  if (OnSocksError) OnSocksError(this, Error, Msg);
  FSocksState = socksData;
  FRcvCnt = 0;
  if (gen != Generation()) return;
  TCustomAsyncSocket::TriggerSessionConnected(static_cast<quint16>(Error));
  if (gen != Generation()) return;
  InternalClose(true, static_cast<quint16>(Error));
}

void TCustomSocksSocket::SocksConnectDone() {
  FSocksState = socksData;
  const unsigned gen = Generation();
  TCustomAsyncSocket::TriggerSessionConnected(0);
  if (gen == Generation()) DeliverPendingData();
}

bool TCustomSocksSocket::TriggerDataAvailable(quint16 Error) {
  if (FSocksState == socksData) return TCustomAsyncSocket::TriggerDataAvailable(Error);
  if (Error != 0) {
    SocksRequestFailed(Error, "data receive error");
    return true;
  }
  const bool level4 = FSocksLevel.startsWith('4');
  const int room = (level4 && FSocksState == socksConnect ? 8 : kSocksBuffer - 1) - FRcvCnt;
  if (room <= 0) {
    SocksRequestFailed(kSocksTooLong, "reply too long");
    return true;
  }
  const int n = ReceiveFromSystem(FRcvBuf + FRcvCnt, room);
  if (n <= 0) return true;
  FRcvCnt += n;

  switch (FSocksState) {
    case socksNegociateMethods: {
      if (level4) {
        SocksRequestFailed(20001, "TAsyncSocket logic error");
        break;
      }
      if (FRcvCnt < 2) break;
      FRcvCnt = 0;
      if (FRcvBuf[0] != 5) {
        SocksRequestFailed(20002, "socks version error");
      } else if (FRcvBuf[1] == 0) {
        const unsigned gen = Generation();
        if (FSocksAuthOffered && OnSocksAuthState) OnSocksAuthState(this, socksAuthNotRequired);
        if (gen == Generation()) SocksDoConnect();
      } else if (FRcvBuf[1] == 2) {
        SocksDoAuthenticate();
      } else {
        SocksRequestFailed(20003, "authentification method not acceptable");
      }
      break;
    }
    case socksAuthenticate: {
      if (FRcvBuf[0] != 1) {
        SocksRequestFailed(20002, "socks version error");
      } else if (FRcvCnt > 2) {
        SocksRequestFailed(20001, "too much data availaible");
      } else if (FRcvCnt == 2) {
        if (FRcvBuf[1] != 0) {
          SocksRequestFailed(20015, "socks authentication failed");
        } else {
          FRcvCnt = 0;
          const unsigned gen = Generation();
          if (OnSocksAuthState) OnSocksAuthState(this, socksAuthSuccess);
          if (gen == Generation()) SocksDoConnect();
        }
      }
      break;
    }
    case socksConnect: {
      if (level4) {
        if (FRcvCnt < 8) break;
        FRcvCnt = 0;
        if (FRcvBuf[0] != 0) {
          SocksRequestFailed(20002, "socks version error");
        } else if (FRcvBuf[1] == 90) {
          SocksConnectDone();
        } else if (FRcvBuf[1] == 91) {
          SocksRequestFailed(20016, "request rejected or failed");
        } else if (FRcvBuf[1] == 92) {
          SocksRequestFailed(20008, "connection refused");
        } else if (FRcvBuf[1] == 93) {
          SocksRequestFailed(20015, "authentification failed");
        } else {
          SocksRequestFailed(20012, QStringLiteral("unassigned error #%1").arg(FRcvBuf[1]));
        }
        break;
      }
      if (FRcvBuf[0] != 5) {
        SocksRequestFailed(20002, "socks version error");
        break;
      }
      if (FRcvCnt >= 2 && FRcvBuf[1] != 0) {
        const int code = FRcvBuf[1];
        SocksRequestFailed(code >= 1 && code <= 8 ? 20003 + code : 20012, SocksReplyMessage(code));
        break;
      }
      if (FRcvCnt < 5) break;
      int length;
      if (FRcvBuf[3] == 1) {
        length = 10;
      } else if (FRcvBuf[3] == 3) {
        length = 7 + FRcvBuf[4];
      } else {
        SocksRequestFailed(20011, "address type not supported");
        break;
      }
      if (length > kSocksBuffer - 1) {
        SocksRequestFailed(kSocksTooLong, "reply too long");
        break;
      }
      if (FRcvCnt < length) break;
      if (FRcvBuf[3] == 1) {
        FBoundAddr = QStringLiteral("%1.%2.%3.%4")
                         .arg(FRcvBuf[4])
                         .arg(FRcvBuf[5])
                         .arg(FRcvBuf[6])
                         .arg(FRcvBuf[7])
                         .toLatin1();
      } else {
        FBoundAddr = QByteArray(reinterpret_cast<const char*>(FRcvBuf) + 5, FRcvBuf[4]);
      }
      FBoundPort = QByteArray::number((FRcvBuf[length - 2] << 8) | FRcvBuf[length - 1]);
      FPending = QByteArray(reinterpret_cast<const char*>(FRcvBuf) + length, FRcvCnt - length);
      FRcvCnt = 0;
      SocksConnectDone();
      break;
    }
    default:
      SocksRequestFailed(20013, "internal error");
      break;
  }
  return true;
}

void TCustomSocksSocket::TriggerSessionClosed(quint16 Error) {
  if (FSocksState == socksAuthenticate && OnSocksAuthState) OnSocksAuthState(this, socksAuthFailure);
  FSocksState = socksData;
  FRcvCnt = 0;
  FPending.clear();
  TCustomAsyncSocket::TriggerSessionClosed(Error);
}

int TCustomSocksSocket::Receive(void* Buffer, int BufferSize) {
  if (FPending.isEmpty()) return TCustomAsyncSocket::Receive(Buffer, BufferSize);
  const int n = std::min<int>(BufferSize, static_cast<int>(FPending.size()));
  if (n <= 0) return 0;
  std::memcpy(Buffer, FPending.constData(), static_cast<size_t>(n));
  FPending.remove(0, n);
  return n;
}

int TCustomSocksSocket::RcvdCount() {
  if (!FPending.isEmpty()) return static_cast<int>(FPending.size());
  return TCustomAsyncSocket::RcvdCount();
}

// ---------------------------------------------------------------------------
// TCustomLineSocket

TCustomLineSocket::TCustomLineSocket(QObject* AOwner) : TCustomSocksSocket(AOwner) {}

bool TCustomLineSocket::LineModeActive() const {
  return FLineMode && !FLineEnd.isEmpty() && !Negotiating();
}

void TCustomLineSocket::ClearLineBuffer() {
  FRcvdBuf.clear();
  FRcvdStart = 0;
  FLineLength = 0;
  FLineOffered = 0;
  FRescan = false;
}

void TCustomLineSocket::SetLineMode(bool Value) {
  if (Value == FLineMode) return;
  FLineMode = Value;
  // The bytes already received, in the buffer or still in the system, are
  // delivered again in the new mode.
  if ((Buffered() > 0 || State() == wsConnected) && !FRedeliveryPosted) {
    FRedeliveryPosted = true;
    const unsigned gen = Generation();
    PostMessage([this, gen] {
      FRedeliveryPosted = false;
      if (gen == Generation()) Redeliver();
    });
  }
}

void TCustomLineSocket::Redeliver() {
  ResumeReading();
  if (Buffered() <= 0 || FDelivering) return;
  try {
    if (LineModeActive()) {
      DeliverLines(0);
      return;
    }
    // Line mode off: the reader takes the buffered bytes through Receive.
    const unsigned gen = Generation();
    while (Buffered() > 0) {
      const qsizetype before = Buffered();
      if (!TCustomSocksSocket::TriggerDataAvailable(0)) {
        ClearLineBuffer();
        break;
      }
      if (gen != Generation() || Buffered() >= before || LineModeActive()) break;
    }
  } catch (...) {
    // As in the receive loop: an exception ends this round of reading.
  }
}

void TCustomLineSocket::EditLine(qsizetype NewFrom) {
  const QByteArray fresh = FRcvdBuf.mid(NewFrom);
  FRcvdBuf.truncate(NewFrom);
  for (char c : fresh) {
    if (c == 8) {
      if (FRcvdBuf.size() > FRcvdStart) FRcvdBuf.chop(1);
    } else if (c == 9) {
      const qsizetype lineStart =
          std::max(FRcvdStart, FRcvdBuf.lastIndexOf('\n') + 1);
      const qsizetype column = FRcvdBuf.size() - lineStart;
      FRcvdBuf.append(8 - column % 8, ' ');
    } else {
      FRcvdBuf.append(c);
    }
  }
}

bool TCustomLineSocket::TriggerDataAvailable(quint16 Error) {
  if (!LineModeActive()) return TCustomSocksSocket::TriggerDataAvailable(Error);
  int count = TCustomSocksSocket::RcvdCount();
  if (count <= 0) count = 255;
  if (!FDelivering && FRcvdStart > 0) {
    FRcvdBuf.remove(0, FRcvdStart);
    FRcvdStart = 0;
  }
  const qsizetype oldEnd = FRcvdBuf.size();
  FRcvdBuf.resize(oldEnd + count);
  const int n = TCustomSocksSocket::Receive(FRcvdBuf.data() + oldEnd, count);
  FRcvdBuf.resize(oldEnd + std::max(n, 0));
  if (n <= 0) return true;
  if (FLineEdit) {
    EditLine(oldEnd);
  } else if (FLineEcho) {
    const QByteArray echo = FRcvdBuf.mid(oldEnd);
    Send(echo.constData(), static_cast<int>(echo.size()));
  }
  // Inside a handler the delivery running below us finds the new bytes.
  if (!FDelivering)
    DeliverLines(FLineEdit || FRescan
                     ? 0
                     : std::max<qsizetype>(0, oldEnd - FRcvdStart - FLineEnd.size()));
  return true;
}

bool TCustomLineSocket::OfferLine(qsizetype Len) {
  const unsigned gen = Generation();
  FLineOffered = FLineLength = Len;
  while (FLineMode && FLineLength > 0) {
    const qsizetype before = FLineLength;
    if (!TCustomSocksSocket::TriggerDataAvailable(0)) break;  // nobody reads: dropped
    if (gen != Generation()) return false;
    if (FLineLength >= before) break;  // the reader left it: dropped, never spun on
  }
  FLineLength = 0;
  return true;
}

void TCustomLineSocket::DeliverLines(qsizetype SearchFrom) {
  FDelivering = true;
  FRescan = false;
  struct Reset {
    bool& Flag;
    ~Reset() { Flag = false; }
  } reset{FDelivering};
  for (;;) {
    if (!LineModeActive()) return;  // switched off: the posted redelivery takes over
    const qsizetype at = FRcvdBuf.indexOf(FLineEnd, FRcvdStart + SearchFrom);
    if (at < 0) break;
    const qsizetype length = at - FRcvdStart + FLineEnd.size();
    const unsigned gen = Generation();
    // Exactly what was offered leaves the buffer, even when a handler
    // changed LineEnd meanwhile or threw (the line is never seen twice).
    auto dropOffered = [&] {
      if (gen != Generation()) return;
      FRcvdStart += std::min(FLineOffered, Buffered());
      FLineOffered = FLineLength = 0;
    };
    try {
      if (!OfferLine(length)) return;
    } catch (...) {
      dropOffered();
      // The lines behind it were not looked at: the next delivery
      // searches the buffer from its start.
      FRescan = true;
      throw;
    }
    dropOffered();
    SearchFrom = 0;
  }
  if (FLineLimit > 0 && Buffered() > FLineLimit) {
    bool clearData = true;
    if (OnLineLimitExceeded) OnLineLimitExceeded(this, static_cast<int>(Buffered()), clearData);
    if (clearData) ClearLineBuffer();
  }
  if (FRcvdStart == FRcvdBuf.size()) {
    FRcvdBuf.resize(0);  // keeps its capacity for the next read
    FRcvdStart = 0;
  }
}

void TCustomLineSocket::TriggerSessionClosed(quint16 Error) {
  // Lines left behind by a handler that threw come first; the bytes after
  // the last line end are the last line.
  if (!FDelivering && LineModeActive() && FRescan) DeliverLines(0);
  if (!FDelivering && LineModeActive() && Buffered() > 0) {
    FDelivering = true;
    FRcvdBuf.remove(0, FRcvdStart);
    FRcvdStart = 0;
    try {
      OfferLine(FRcvdBuf.size());
    } catch (...) {
      FDelivering = false;
      ClearLineBuffer();
      throw;
    }
    FDelivering = false;
  }
  ClearLineBuffer();
  TCustomSocksSocket::TriggerSessionClosed(Error);
}

int TCustomLineSocket::Receive(void* Buffer, int BufferSize) {
  if (FLineMode && FLineLength > 0) {
    // Only from the offered line.
    const qsizetype from = FRcvdStart + (FLineOffered - FLineLength);
    const int n = static_cast<int>(std::min<qsizetype>(BufferSize, FLineLength));
    if (n <= 0) return 0;
    std::memcpy(Buffer, FRcvdBuf.constData() + from, static_cast<size_t>(n));
    FLineLength -= n;
    return n;
  }
  // While lines are delivered, or a partial line waits for its end, the
  // bytes behind the buffer must not be read before it.
  if (FDelivering) return -1;
  if (Buffered() > 0) {
    if (LineModeActive()) return -1;
    const int n = static_cast<int>(std::min<qsizetype>(BufferSize, Buffered()));
    if (n <= 0) return 0;
    std::memcpy(Buffer, FRcvdBuf.constData() + FRcvdStart, static_cast<size_t>(n));
    FRcvdStart += n;
    if (FRcvdStart == FRcvdBuf.size()) ClearLineBuffer();
    return n;
  }
  return TCustomSocksSocket::Receive(Buffer, BufferSize);
}

int TCustomLineSocket::RcvdCount() {
  if (FLineMode && FLineLength > 0) return static_cast<int>(FLineLength);
  if (FDelivering) return 0;
  if (Buffered() > 0) return LineModeActive() ? 0 : static_cast<int>(Buffered());
  return TCustomSocksSocket::RcvdCount();
}

// ---------------------------------------------------------------------------

TAsyncSocket::TAsyncSocket(QObject* AOwner) : TCustomLineSocket(AOwner) {}
