/*
 * Puts a SOCKS proxy between the socket and its target. open connects to the proxy instead, and
 * socksState_ then steps through method selection, optional user-name login and the connect
 * request, driven by triggerSessionConnected and triggerDataAvailable. Only when the proxy
 * confirms the connect does targetConnected report the session to the layers above. Bytes that
 * arrived behind that reply are kept in pending_, and receive hands them out before the system's.
 * Failures go through socksRequestFailed, which reports, answers the connect with the error and
 * closes. With no proxy server, socksState_ stays socksData and the overrides pass straight to
 * AsyncSocket.
 */
#include "SocksSocket.h"

#include "SocketResolver.h"
#include "SocksReply.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

using namespace resolver;

SocksSocket::SocksSocket(QObject* aOwner) : AsyncSocket(aOwner) {}

void SocksSocket::setSocksServer(const QByteArray& value) {
  const QByteArray v = value.trimmed();
  if (v == socksServer_) return;
  // These settings change only while closed; setting the current value again is accepted in any
  // state.
  if (state() != wsClosed) return raiseException("Can't change socks server if not closed");
  socksServer_ = v;
}

void SocksSocket::setSocksPort(const QByteArray& value) {
  const QByteArray v = value.trimmed();
  if (v == socksPort_) return;
  if (state() != wsClosed) return raiseException("Can't change socks port if not closed");
  socksPort_ = v;
}

void SocksSocket::setSocksLevel(const QByteArray& value) {
  // The level is compared upper-cased, so "4a" is stored as "4A".
  const QByteArray v = value.toUpper();
  if (v == socksLevel_) return;
  if (state() != wsClosed) return raiseException("Can't change socks level if not closed");
  if (v != "5" && v != "4" && v != "4A") return raiseException("Invalid socks level. Must be 4, 4A or 5.");
  socksLevel_ = v;
}

void SocksSocket::resetDefaults() {
  AsyncSocket::resetDefaults();
  socksServer_.clear();
  socksPort_.clear();
  socksLevel_ = "5";
}

void SocksSocket::listen() {
  if (!socksServer_.isEmpty()) return raiseException("Listening is not supported thru socks server");
  AsyncSocket::listen();
}

void SocksSocket::open() {
  if (socksServer_.isEmpty()) return AsyncSocket::open();
  if (!connectChecks()) return;
  if (protoStr_.toLower() != "tcp") return raiseException("tcp is the only protocol supported thru socks server");
  try {
    // The target port is resolved before the proxy is contacted, so a bad port fails the open
    // rather than the negotiation.
    targetPort_ = resolvePort(portStr_, "tcp");
  } catch (const ResolveFailure& f) {
    return raiseException("connect: " + f.msg);
  }
  // The state is set before connecting, so the proxy's connect event is taken as the start of
  // method selection.
  socksState_ = socksNegociateMethods;
  reply_.clear();
  pending_.clear();
  boundAddr_.clear();
  boundPort_.clear();
  try {
    connectTo(socksServer_, socksPort_);
  } catch (...) {
    // If the connect did not reach wsConnecting, no negotiation follows, so the state goes back to
    // socksData, on the error path as after a normal return.
    if (state() != wsConnecting) socksState_ = socksData;
    throw;
  }
  if (state() != wsConnecting) socksState_ = socksData;
}

void SocksSocket::sendRequest(const QByteArray& request) {
  // A failed send is not reported here: the negotiation then waits for a
  // reply that never comes, until the connection closes.
  try {
    AsyncSocket::send(request.constData(), static_cast<int>(request.size()));
  } catch (const AsyncSocketError&) {
  }
}

void SocksSocket::triggerSessionConnected(quint16 error) {
  if (socksState_ != socksNegociateMethods) return targetConnected(error);
  // generation() is compared after each handler call. A changed value means the handler closed or
  // reconnected the socket, and this negotiation must stop.
  const unsigned gen = generation();
  if (onSocksConnected) onSocksConnected(this, error);
  if (gen != generation()) return;
  if (error != 0) {
    socksState_ = socksData;
    return targetConnected(error);
  }
  // SOCKS 4 and 4A have no method selection, so the connect request goes out at once.
  if (socksLevel_.startsWith('4')) return socksDoConnect();
  // One method is offered: 2 for user-name login, else 0. The request is 05 01 followed by that
  // method.
  socksMethod_ = socksAuthentication_ == socksAuthenticateUsercode ? 2 : 0;
  socksAuthOffered_ = socksMethod_ == 2;
  sendRequest(QByteArray("\x05\x01", 2) + char(socksMethod_));
}

void SocksSocket::socksDoAuthenticate() {
  socksState_ = socksAuthenticate;
  reply_.clear();
  const unsigned gen = generation();
  if (onSocksAuthState) onSocksAuthState(this, socksAuthStart);
  if (gen != generation()) return;
  // The request is 3 bytes (version and two lengths) plus both texts and must fit kSocksBuffer; a
  // 60-byte name and a 60-byte password give 123.
  if (socksUsercode_.size() > 255 || socksPassword_.size() > 255 ||
      3 + socksUsercode_.size() + socksPassword_.size() > kSocksBuffer)
    return socksRequestFailed(kSocksTooLong, "user name or password too long");
  QByteArray request;
  request += char(1);
  request += char(socksUsercode_.size());
  request += socksUsercode_;
  request += char(socksPassword_.size());
  request += socksPassword_;
  sendRequest(request);
}

void SocksSocket::socksDoConnect() {
  socksState_ = socksConnect;
  reply_.clear();
  QByteArray request;
  // The port goes high byte first: 8080 gives 0x1F 0x90.
  const char port[2] = {char(targetPort_ >> 8), char(targetPort_ & 0xff)};
  if (socksLevel_.startsWith('4')) {
    in_addr dest{};
    if (socksLevel_ == "4A") {
      dest.s_addr = htonl(1);  // 0.0.0.1: the proxy resolves the name
    } else {
      try {
        dest = resolveHost(addrStr_);
      } catch (const ResolveFailure& f) {
        return socksRequestFailed(20017, "EAsyncSocketError " + f.msg);
      }
    }
    request += char(4);
    request += char(1);
    request.append(port, 2);
    // s_addr is already in network order, so its four bytes are copied as they lie.
    request.append(reinterpret_cast<const char*>(&dest.s_addr), 4);
    request += socksUsercode_;
    request += char(0);
    if (socksLevel_ == "4A") {
      request += addrStr_;
      request += char(0);
    }
    if (request.size() > kSocksBuffer) return socksRequestFailed(kSocksTooLong, "user name or host name too long");
  } else {
    // kSocksBuffer - 7 leaves room for the 4-byte header, the length byte and the 2-byte port. The
    // target always goes as a name (address type 3), dotted or not.
    if (addrStr_.size() > kSocksBuffer - 7) return socksRequestFailed(kSocksTooLong, "host name too long");
    request = QByteArray("\x05\x01\x00\x03", 4);
    request += char(addrStr_.size());
    request += addrStr_;
    request.append(port, 2);
  }
  sendRequest(request);
}

void SocksSocket::socksRequestFailed(int error, const QString& msg) {
  const unsigned gen = generation();
  if (onSocksError) onSocksError(this, error, msg);
  // The state is reset before the generation check, so no negotiation state survives even when the
  // handler closed the socket.
  socksState_ = socksData;
  reply_.clear();
  if (gen != generation()) return;
  // The connect is answered with the error first and the socket closed afterwards, each step only
  // if the previous handler left the socket alone.
  targetConnected(static_cast<quint16>(error));
  if (gen != generation()) return;
  internalClose(true, static_cast<quint16>(error));
}

void SocksSocket::socksConnectDone() {
  socksState_ = socksData;
  const unsigned gen = generation();
  targetConnected(0);
  // Pending data is announced only if targetConnected's handlers left the socket as it was.
  if (gen == generation()) deliverPendingData();
}

bool SocksSocket::triggerDataAvailable(quint16 error) {
  if (socksState_ == socksData) return AsyncSocket::triggerDataAvailable(error);
  if (error != 0) {
    socksRequestFailed(error, "data receive error");
    return true;
  }
  const bool level4 = socksLevel_.startsWith('4');
  // At level 4 the connect event moves straight to socksConnect, so data during method selection
  // cannot be a reply.
  if (socksState_ == socksNegociateMethods && level4) {
    socksRequestFailed(20001, "TAsyncSocket logic error");
    return true;
  }
  const SocksReplyKind kind = socksState_ == socksNegociateMethods ? SocksReplyKind::Socks5Method
                              : socksState_ == socksAuthenticate   ? SocksReplyKind::Socks5Login
                              : level4                             ? SocksReplyKind::Socks4Connect
                                                                   : SocksReplyKind::Socks5Connect;
  // A SOCKS 4 reply has a fixed size: what follows it stays in the system
  // for the application. readSocksReply decides before the room runs out.
  const qsizetype had = reply_.size();
  // Room is what is left of the reply's buffer: SOCKS 4 reads at most 8 bytes in all, SOCKS 5 up
  // to 127. With 3 bytes held, a SOCKS 5 read asks for 124.
  const int room = (level4 ? kSocks4ReplySize : kSocksReplyRoom) - static_cast<int>(had);
  reply_.resize(had + room);
  const int n = receiveFromSystem(reply_.data() + had, room);
  reply_.resize(had + std::max(n, 0));
  // An empty or failed read keeps the collected reply and waits for the next event.
  if (n <= 0) return true;

  const SocksReply reply = readSocksReply(kind, reply_);
  if (reply.outcome == SocksReply::NeedMore) return true;
  if (reply.outcome == SocksReply::Failure) {
    socksRequestFailed(reply.error, reply.message);
    return true;
  }
  if (kind == SocksReplyKind::Socks5Connect || kind == SocksReplyKind::Socks4Connect) {
    boundAddr_ = reply.boundAddr;
    boundPort_ = reply.boundPort;
    pending_ = reply_.mid(reply.consumed);  // the application's first bytes
    reply_.clear();
    socksConnectDone();
    return true;
  }
  // Bytes behind a method or login reply were never asked for: dropped.
  reply_.clear();
  // The proxy chose login, which is done before the connect request.
  if (kind == SocksReplyKind::Socks5Method && reply.method == 2) {
    socksDoAuthenticate();
    return true;
  }
  const bool loggedIn = kind == SocksReplyKind::Socks5Login;
  const unsigned gen = generation();
  // The auth-state handler hears success after a login, or "not required" when login was offered
  // but the proxy chose method 0. With no login offered it is not called.
  if ((loggedIn || socksAuthOffered_) && onSocksAuthState)
    onSocksAuthState(this, loggedIn ? socksAuthSuccess : socksAuthNotRequired);
  if (gen == generation()) socksDoConnect();
  return true;
}

void SocksSocket::triggerSessionClosed(quint16 error) {
  // A close during login reaches the auth-state handler as a failed authentication.
  if (socksState_ == socksAuthenticate && onSocksAuthState) onSocksAuthState(this, socksAuthFailure);
  socksState_ = socksData;
  reply_.clear();
  pending_.clear();
  AsyncSocket::triggerSessionClosed(error);
}

int SocksSocket::receive(void* buffer, int bufferSize) {
  if (pending_.isEmpty()) return AsyncSocket::receive(buffer, bufferSize);
  // Pending bytes go out before the system's, and one call never mixes the two: the rest of a
  // larger buffer waits for the next receive.
  const int n = std::min<int>(bufferSize, static_cast<int>(pending_.size()));
  if (n <= 0) return 0;
  std::memcpy(buffer, pending_.constData(), static_cast<size_t>(n));
  pending_.remove(0, n);
  return n;
}

int SocksSocket::rcvdCount() {
  // While pending bytes remain, only their count is given, matching what the next receive returns.
  if (!pending_.isEmpty()) return static_cast<int>(pending_.size());
  return AsyncSocket::rcvdCount();
}
