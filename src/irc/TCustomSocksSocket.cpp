/*
 * Runs the client side of a SOCKS 5, 4 or 4A handshake in front of the base socket's connection.
 * Connect() opens the TCP link to the proxy and sets FSocksState. The overridden connected and
 * data-available triggers then drive the negotiation, sending each request and parsing each reply
 * from FRcvBuf. It ends when SocksConnectDone() or SocksRequestFailed() sets socksData and reports
 * the outcome through the base class's connected event. Bytes that followed the proxy's reply wait
 * in FPending, and Receive() and RcvdCount() serve them before the socket's own data.
 */
#include "TCustomSocksSocket.h"

#include "SocketResolver.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

using namespace resolver;

namespace {

// This limit applies to every request built and to the reply bytes read into FRcvBuf while
// negotiating.
constexpr int kSocksBuffer = 128;
// Not enough room in the request or reply buffer for the names given or
// the reply announced.
constexpr int kSocksTooLong = 20014;

// These are the texts for the SOCKS 5 reply codes 1 to 8; any other code gives its number.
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

// An unchanged value is accepted in any state; a different value is taken only while the socket is
// closed.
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
  // The value is upper-cased first, so "4a" is taken as "4A".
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
  // Without a server set, Connect() and Listen() fall through to the plain socket.
  if (!FSocksServer.isEmpty()) return RaiseException("Listening is not supported thru socks server");
  TCustomAsyncSocket::Listen();
}

void TCustomSocksSocket::Connect() {
  if (FSocksServer.isEmpty()) return TCustomAsyncSocket::Connect();
  if (!ConnectChecks()) return;
  if (FProtoStr.toLower() != "tcp")
    return RaiseException("tcp is the only protocol supported thru socks server");
  try {
    // The target port is resolved now because SocksDoConnect sends it as two bytes; the target
    // host is resolved only for level 4, or else left to the proxy.
    FTargetPort = ResolvePort(FPortStr, "tcp");
  } catch (const ResolveFailure& f) {
    return RaiseException("connect: " + f.Msg);
  }
  // This starts a fresh negotiation, with nothing received and no leftover data or bound address
  // from an earlier connection.
  FSocksState = socksNegociateMethods;
  FRcvCnt = 0;
  FPending.clear();
  FBoundAddr.clear();
  FBoundPort.clear();
  try {
    // The link goes to the proxy; FAddrStr and FTargetPort travel only inside the SOCKS request.
    ConnectTo(FSocksServer, FSocksPort);
  } catch (...) {
    // If ConnectTo did not leave the socket connecting, the state falls back to socksData so that
    // later events go straight to the base class.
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
  // With a proxy, only the link to the proxy is up (or has failed) at this point; the user's
  // connected event waits for the SOCKS reply.
  if (FSocksState != socksNegociateMethods) return TCustomAsyncSocket::TriggerSessionConnected(Error);
  // Generation() is read before a handler and compared after it; when it has changed, the handler
  // has reset the socket and this negotiation stops.
  const unsigned gen = Generation();
  if (OnSocksConnected) OnSocksConnected(this, Error);
  if (gen != Generation()) return;
  if (Error != 0) {
    FSocksState = socksData;
    return TCustomAsyncSocket::TriggerSessionConnected(Error);
  }
  // Levels 4 and 4A have no method exchange and send the connect request at once.
  if (FSocksLevel.startsWith('4')) return SocksDoConnect();
  FSocksMethod = FSocksAuthentication == socksAuthenticateUsercode ? 2 : 0;
  FSocksAuthOffered = FSocksMethod == 2;
  // The greeting is version 5, one method, and method 2 (user name and password) or 0 (none).
  SendRequest(QByteArray("\x05\x01", 2) + char(FSocksMethod));
}

void TCustomSocksSocket::SocksDoAuthenticate() {
  FSocksState = socksAuthenticate;
  FRcvCnt = 0;
  const unsigned gen = Generation();
  if (OnSocksAuthState) OnSocksAuthState(this, socksAuthStart);
  if (gen != Generation()) return;
  // The request is 3 bytes plus both fields, and each field is limited to 255 because its length
  // takes one byte. A 60-byte name and a 65-byte password give 128, the largest size allowed.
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
  // The port goes in network order: 6667 is 0x1A0B and is sent as 26, then 11.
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
    // The request is version 4, command 1 (connect), port, address, and the user id ended by NUL;
    // 4A then adds the host name ended by NUL.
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
    // A version 5 request is 7 bytes plus the name (4 header bytes, 1 length byte, 2 port bytes),
    // so the name may have at most 121 bytes.
    if (FAddrStr.size() > kSocksBuffer - 7)
      return SocksRequestFailed(kSocksTooLong, "host name too long");
    // The request is version 5, connect, reserved 0 and address type 3 (domain name), so the proxy
    // resolves the host.
    request = QByteArray("\x05\x01\x00\x03", 4);
    request += char(FAddrStr.size());
    request += FAddrStr;
    request.append(port, 2);
  }
  SendRequest(request);
}

void TCustomSocksSocket::SocksRequestFailed(int Error, const QString& Msg) {
  // The error goes to OnSocksError, then to the base connected event as a failed connect, and then
  // the socket closes with the same code. Each later step is skipped once a handler has changed
  // Generation().
  const unsigned gen = Generation();
  if (OnSocksError) OnSocksError(this, Error, Msg);
  FSocksState = socksData;
  FRcvCnt = 0;
  if (gen != Generation()) return;
  TCustomAsyncSocket::TriggerSessionConnected(static_cast<quint16>(Error));
  if (gen != Generation()) return;
  InternalClose(true, static_cast<quint16>(Error));
}

// Success is reported through the base connected event; stored bytes are handed on afterwards
// unless the handler reset the socket.
void TCustomSocksSocket::SocksConnectDone() {
  FSocksState = socksData;
  const unsigned gen = Generation();
  TCustomAsyncSocket::TriggerSessionConnected(0);
  if (gen == Generation()) DeliverPendingData();
}

bool TCustomSocksSocket::TriggerDataAvailable(quint16 Error) {
  // The base class's TriggerDataAvailable is called only in socksData; while negotiating, bytes
  // are appended to FRcvBuf and true is returned.
  if (FSocksState == socksData) return TCustomAsyncSocket::TriggerDataAvailable(Error);
  if (Error != 0) {
    SocksRequestFailed(Error, "data receive error");
    return true;
  }
  const bool level4 = FSocksLevel.startsWith('4');
  // Level 4's connect reply is exactly 8 bytes, so nothing past it is read.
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
      // The method reply is 2 bytes: version 5 and the chosen method.
      if (FRcvCnt < 2) break;
      FRcvCnt = 0;
      if (FRcvBuf[0] != 5) {
        SocksRequestFailed(20002, "socks version error");
      } else if (FRcvBuf[1] == 0) {
        const unsigned gen = Generation();
        // socksAuthNotRequired is reported only when authentication was offered and the proxy
        // chose none.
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
      // The authentication reply is version 1 and then status 0 for success; after a single byte,
      // the code waits for the second.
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
      // The level 4 reply is 8 bytes: first 0, then 90 for granted or 91 to 93 for refusals; its
      // address and port are not kept.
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
      // Codes 1 to 8 map to 20004 to 20011, so refused (5) gives 20008, as level 4's 92 does.
      if (FRcvCnt >= 2 && FRcvBuf[1] != 0) {
        const int code = FRcvBuf[1];
        SocksRequestFailed(code >= 1 && code <= 8 ? 20003 + code : 20012, SocksReplyMessage(code));
        break;
      }
      // Five bytes give the address type and, for a name, its length, which fix the reply size.
      // IPv4 gives 4+4+2 = 10, and a 9-byte name gives 4+1+9+2 = 16.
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
      // The port is in the reply's last two bytes, high byte first.
      FBoundPort = QByteArray::number((FRcvBuf[length - 2] << 8) | FRcvBuf[length - 1]);
      // Bytes beyond the reply already came from the target and are kept for Receive.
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
  // A close during authentication is reported as failed authentication, and the pending bytes are
  // dropped.
  if (FSocksState == socksAuthenticate && OnSocksAuthState) OnSocksAuthState(this, socksAuthFailure);
  FSocksState = socksData;
  FRcvCnt = 0;
  FPending.clear();
  TCustomAsyncSocket::TriggerSessionClosed(Error);
}

int TCustomSocksSocket::Receive(void* Buffer, int BufferSize) {
  // A call returns only leftover reply bytes until they are used up, never mixing them with socket
  // data.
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
