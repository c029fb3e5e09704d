#include "SocksSocket.h"

#include "SocketResolver.h"
#include "SocksReply.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

using namespace resolver;

SocksSocket::SocksSocket(QObject* AOwner) : AsyncSocket(AOwner) {}

void SocksSocket::SetSocksServer(const QByteArray& Value) {
  const QByteArray v = Value.trimmed();
  if (v == FSocksServer) return;
  if (State() != wsClosed) return RaiseException("Can't change socks server if not closed");
  FSocksServer = v;
}

void SocksSocket::SetSocksPort(const QByteArray& Value) {
  const QByteArray v = Value.trimmed();
  if (v == FSocksPort) return;
  if (State() != wsClosed) return RaiseException("Can't change socks port if not closed");
  FSocksPort = v;
}

void SocksSocket::SetSocksLevel(const QByteArray& Value) {
  const QByteArray v = Value.toUpper();
  if (v == FSocksLevel) return;
  if (State() != wsClosed) return RaiseException("Can't change socks level if not closed");
  if (v != "5" && v != "4" && v != "4A")
    return RaiseException("Invalid socks level. Must be 4, 4A or 5.");
  FSocksLevel = v;
}

void SocksSocket::ResetDefaults() {
  AsyncSocket::ResetDefaults();
  FSocksServer.clear();
  FSocksPort.clear();
  FSocksLevel = "5";
}

void SocksSocket::Listen() {
  if (!FSocksServer.isEmpty()) return RaiseException("Listening is not supported thru socks server");
  AsyncSocket::Listen();
}

void SocksSocket::Connect() {
  if (FSocksServer.isEmpty()) return AsyncSocket::Connect();
  if (!ConnectChecks()) return;
  if (FProtoStr.toLower() != "tcp")
    return RaiseException("tcp is the only protocol supported thru socks server");
  try {
    FTargetPort = ResolvePort(FPortStr, "tcp");
  } catch (const ResolveFailure& f) {
    return RaiseException("connect: " + f.Msg);
  }
  FSocksState = socksNegociateMethods;
  FReply.clear();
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

void SocksSocket::SendRequest(const QByteArray& Request) {
  // A failed send is not reported here: the negotiation then waits for a
  // reply that never comes, until the connection closes.
  try {
    AsyncSocket::Send(Request.constData(), static_cast<int>(Request.size()));
  } catch (const AsyncSocketError&) {
  }
}

void SocksSocket::TriggerSessionConnected(quint16 Error) {
  if (FSocksState != socksNegociateMethods) return TargetConnected(Error);
  const unsigned gen = Generation();
  if (OnSocksConnected) OnSocksConnected(this, Error);
  if (gen != Generation()) return;
  if (Error != 0) {
    FSocksState = socksData;
    return TargetConnected(Error);
  }
  if (FSocksLevel.startsWith('4')) return SocksDoConnect();
  FSocksMethod = FSocksAuthentication == socksAuthenticateUsercode ? 2 : 0;
  FSocksAuthOffered = FSocksMethod == 2;
  SendRequest(QByteArray("\x05\x01", 2) + char(FSocksMethod));
}

void SocksSocket::SocksDoAuthenticate() {
  FSocksState = socksAuthenticate;
  FReply.clear();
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

void SocksSocket::SocksDoConnect() {
  FSocksState = socksConnect;
  FReply.clear();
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

void SocksSocket::SocksRequestFailed(int Error, const QString& Msg) {
  const unsigned gen = Generation();
  if (OnSocksError) OnSocksError(this, Error, Msg);
  FSocksState = socksData;
  FReply.clear();
  if (gen != Generation()) return;
  TargetConnected(static_cast<quint16>(Error));
  if (gen != Generation()) return;
  InternalClose(true, static_cast<quint16>(Error));
}

void SocksSocket::SocksConnectDone() {
  FSocksState = socksData;
  const unsigned gen = Generation();
  TargetConnected(0);
  if (gen == Generation()) DeliverPendingData();
}

bool SocksSocket::TriggerDataAvailable(quint16 Error) {
  if (FSocksState == socksData) return AsyncSocket::TriggerDataAvailable(Error);
  if (Error != 0) {
    SocksRequestFailed(Error, "data receive error");
    return true;
  }
  const bool level4 = FSocksLevel.startsWith('4');
  if (FSocksState == socksNegociateMethods && level4) {
    SocksRequestFailed(20001, "TAsyncSocket logic error");
    return true;
  }
  const SocksReplyKind kind = FSocksState == socksNegociateMethods ? SocksReplyKind::Socks5Method
                              : FSocksState == socksAuthenticate   ? SocksReplyKind::Socks5Login
                              : level4                             ? SocksReplyKind::Socks4Connect
                                                                   : SocksReplyKind::Socks5Connect;
  // A SOCKS 4 reply has a fixed size: what follows it stays in the system
  // for the application. ReadSocksReply decides before the room runs out.
  const qsizetype had = FReply.size();
  const int room = (level4 ? kSocks4ReplySize : kSocksReplyRoom) - static_cast<int>(had);
  FReply.resize(had + room);
  const int n = ReceiveFromSystem(FReply.data() + had, room);
  FReply.resize(had + std::max(n, 0));
  if (n <= 0) return true;

  const SocksReply reply = ReadSocksReply(kind, FReply);
  if (reply.Outcome == SocksReply::NeedMore) return true;
  if (reply.Outcome == SocksReply::Failure) {
    SocksRequestFailed(reply.Error, reply.Message);
    return true;
  }
  if (kind == SocksReplyKind::Socks5Connect || kind == SocksReplyKind::Socks4Connect) {
    FBoundAddr = reply.BoundAddr;
    FBoundPort = reply.BoundPort;
    FPending = FReply.mid(reply.Consumed);  // the application's first bytes
    FReply.clear();
    SocksConnectDone();
    return true;
  }
  // Bytes behind a method or login reply were never asked for: dropped.
  FReply.clear();
  if (kind == SocksReplyKind::Socks5Method && reply.Method == 2) {
    SocksDoAuthenticate();
    return true;
  }
  const bool loggedIn = kind == SocksReplyKind::Socks5Login;
  const unsigned gen = Generation();
  if ((loggedIn || FSocksAuthOffered) && OnSocksAuthState)
    OnSocksAuthState(this, loggedIn ? socksAuthSuccess : socksAuthNotRequired);
  if (gen == Generation()) SocksDoConnect();
  return true;
}

void SocksSocket::TriggerSessionClosed(quint16 Error) {
  if (FSocksState == socksAuthenticate && OnSocksAuthState) OnSocksAuthState(this, socksAuthFailure);
  FSocksState = socksData;
  FReply.clear();
  FPending.clear();
  AsyncSocket::TriggerSessionClosed(Error);
}

int SocksSocket::Receive(void* Buffer, int BufferSize) {
  if (FPending.isEmpty()) return AsyncSocket::Receive(Buffer, BufferSize);
  const int n = std::min<int>(BufferSize, static_cast<int>(FPending.size()));
  if (n <= 0) return 0;
  std::memcpy(Buffer, FPending.constData(), static_cast<size_t>(n));
  FPending.remove(0, n);
  return n;
}

int SocksSocket::RcvdCount() {
  if (!FPending.isEmpty()) return static_cast<int>(FPending.size());
  return AsyncSocket::RcvdCount();
}
