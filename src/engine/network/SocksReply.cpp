/*
 * Decodes SOCKS replies from the bytes received so far. Each reader returns a default NeedMore
 * reply until it can decide. It returns a Failure with the program's error number and text as soon
 * as a byte proves the reply wrong. Otherwise it returns a Success with the reply's length and,
 * for a SOCKS 5 connect, the bound address and port. readSocksReply picks the reader for the
 * awaited kind.
 */
#include "SocksReply.h"

SocksReply SocksReply::done(int consumed) {
  SocksReply r;
  r.outcome = Success;
  r.consumed = consumed;
  return r;
}

SocksReply SocksReply::failed(int error, const QString& message) {
  SocksReply r;
  r.outcome = Failure;
  r.error = error;
  r.message = message;
  return r;
}

namespace {

constexpr auto Done = &SocksReply::done;
constexpr auto Failed = &SocksReply::failed;

SocksReply versionError() { return Failed(20002, "socks version error"); }

QString unassigned(int code) { return QStringLiteral("unassigned error #%1").arg(code); }

SocksReply socks5Failure(int code) {
  switch (code) {
    case 1: return Failed(20004, "general SOCKS server failure");
    case 2: return Failed(20005, "connection not allowed by ruleset");
    case 3: return Failed(20006, "network unreachable");
    case 4: return Failed(20007, "host unreachable");
    case 5: return Failed(20008, "connection refused");
    case 6: return Failed(20009, "time to live expired");
    case 7: return Failed(20010, "command not supported");
    case 8: return Failed(20011, "address type not supported");
    default: return Failed(20012, unassigned(code));
  }
}

SocksReply readMethod(QByteArrayView r) {
  // Version and method are judged only once both bytes are here; any method other than 0 or 2
  // fails.
  if (r.size() < 2) return {};
  if (r[0] != 5) return versionError();
  if (r[1] != 0 && r[1] != 2) return Failed(20003, "authentification method not acceptable");
  SocksReply done = Done(2);
  done.method = r[1];
  return done;
}

SocksReply readLogin(QByteArrayView r) {
  // A wrong version is known from the first byte; the status needs exactly two.
  if (!r.isEmpty() && r[0] != 1) return versionError();
  // More than the two status bytes means the proxy sent something unasked, which is a failure
  // rather than a wait.
  if (r.size() > 2) return Failed(20001, "too much data availaible");
  if (r.size() < 2) return {};
  if (r[1] != 0) return Failed(20015, "socks authentication failed");
  return Done(2);
}

SocksReply readSocks5Connect(QByteArrayView r) {
  // Bytes are read unsigned, so that reply codes and a name length above 127 compare and add
  // correctly.
  auto byte = [r](qsizetype i) { return static_cast<quint8>(r[i]); };
  if (!r.isEmpty() && byte(0) != 5) return versionError();
  // The reply code is checked before the rest arrives, so a refusal is reported from the first two
  // bytes.
  if (r.size() >= 2 && byte(1) != 0) return socks5Failure(byte(1));
  if (r.size() < 5) return {};
  int length;
  // An IPv4 address gives 4 header + 4 address + 2 port = 10 bytes. A name gives 4 + 1 length byte
  // + name + 2, so a 9-byte name makes 16.
  if (byte(3) == 1)
    length = 10;
  else if (byte(3) == 3)
    length = 7 + byte(4);
  else
    return Failed(20011, "address type not supported");
  // The length is checked against the buffer room before waiting for more, so a reply that could
  // never fit fails at once.
  if (length > kSocksReplyRoom) return Failed(kSocksTooLong, "reply too long");
  if (r.size() < length) return {};
  SocksReply done = Done(length);
  if (byte(3) == 1)
    done.boundAddr = QStringLiteral("%1.%2.%3.%4").arg(byte(4)).arg(byte(5)).arg(byte(6)).arg(byte(7)).toLatin1();
  else
    done.boundAddr = r.sliced(5, byte(4)).toByteArray();
  // The port is the last two bytes, high byte first: 0x1F 0x90 yields "8080".
  done.boundPort = QByteArray::number((byte(length - 2) << 8) | byte(length - 1));
  return done;
}

SocksReply readSocks4Connect(QByteArrayView r) {
  // Nothing is judged until all eight bytes are here; the port and address inside them are not
  // kept.
  if (r.size() < kSocks4ReplySize) return {};
  if (r[0] != 0) return versionError();
  switch (static_cast<quint8>(r[1])) {
    case 90: return Done(kSocks4ReplySize);
    case 91: return Failed(20016, "request rejected or failed");
    case 92: return Failed(20008, "connection refused");
    case 93: return Failed(20015, "authentification failed");
    default: return Failed(20012, unassigned(static_cast<quint8>(r[1])));
  }
}

}  // namespace

SocksReply readSocksReply(SocksReplyKind kind, QByteArrayView received) {
  switch (kind) {
    case SocksReplyKind::Socks5Method: return readMethod(received);
    case SocksReplyKind::Socks5Login: return readLogin(received);
    case SocksReplyKind::Socks5Connect: return readSocks5Connect(received);
    case SocksReplyKind::Socks4Connect: return readSocks4Connect(received);
  }
  // Reached only for a kind outside the enumerators.
  return Failed(20013, "internal error");
}
