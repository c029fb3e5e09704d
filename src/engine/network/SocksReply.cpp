#include "SocksReply.h"

SocksReply SocksReply::Done(int Consumed) {
  SocksReply r;
  r.Outcome = Success;
  r.Consumed = Consumed;
  return r;
}

SocksReply SocksReply::Failed(int Error, const QString& Message) {
  SocksReply r;
  r.Outcome = Failure;
  r.Error = Error;
  r.Message = Message;
  return r;
}

namespace {

constexpr auto Done = &SocksReply::Done;
constexpr auto Failed = &SocksReply::Failed;

SocksReply VersionError() { return Failed(20002, "socks version error"); }

QString Unassigned(int Code) { return QStringLiteral("unassigned error #%1").arg(Code); }

SocksReply Socks5Failure(int Code) {
  switch (Code) {
    case 1: return Failed(20004, "general SOCKS server failure");
    case 2: return Failed(20005, "connection not allowed by ruleset");
    case 3: return Failed(20006, "network unreachable");
    case 4: return Failed(20007, "host unreachable");
    case 5: return Failed(20008, "connection refused");
    case 6: return Failed(20009, "time to live expired");
    case 7: return Failed(20010, "command not supported");
    case 8: return Failed(20011, "address type not supported");
    default: return Failed(20012, Unassigned(Code));
  }
}

SocksReply ReadMethod(QByteArrayView r) {
  if (r.size() < 2) return {};
  if (r[0] != 5) return VersionError();
  if (r[1] != 0 && r[1] != 2) return Failed(20003, "authentification method not acceptable");
  SocksReply done = Done(2);
  done.Method = r[1];
  return done;
}

SocksReply ReadLogin(QByteArrayView r) {
  // A wrong version is known from the first byte; the status needs exactly two.
  if (!r.isEmpty() && r[0] != 1) return VersionError();
  if (r.size() > 2) return Failed(20001, "too much data availaible");
  if (r.size() < 2) return {};
  if (r[1] != 0) return Failed(20015, "socks authentication failed");
  return Done(2);
}

SocksReply ReadSocks5Connect(QByteArrayView r) {
  auto byte = [r](qsizetype i) { return static_cast<quint8>(r[i]); };
  if (!r.isEmpty() && byte(0) != 5) return VersionError();
  if (r.size() >= 2 && byte(1) != 0) return Socks5Failure(byte(1));
  if (r.size() < 5) return {};
  int length;
  if (byte(3) == 1)
    length = 10;
  else if (byte(3) == 3)
    length = 7 + byte(4);
  else
    return Failed(20011, "address type not supported");
  if (length > kSocksReplyRoom) return Failed(kSocksTooLong, "reply too long");
  if (r.size() < length) return {};
  SocksReply done = Done(length);
  if (byte(3) == 1)
    done.BoundAddr = QStringLiteral("%1.%2.%3.%4")
                         .arg(byte(4))
                         .arg(byte(5))
                         .arg(byte(6))
                         .arg(byte(7))
                         .toLatin1();
  else
    done.BoundAddr = r.sliced(5, byte(4)).toByteArray();
  done.BoundPort = QByteArray::number((byte(length - 2) << 8) | byte(length - 1));
  return done;
}

SocksReply ReadSocks4Connect(QByteArrayView r) {
  if (r.size() < kSocks4ReplySize) return {};
  if (r[0] != 0) return VersionError();
  switch (static_cast<quint8>(r[1])) {
    case 90: return Done(kSocks4ReplySize);
    case 91: return Failed(20016, "request rejected or failed");
    case 92: return Failed(20008, "connection refused");
    case 93: return Failed(20015, "authentification failed");
    default: return Failed(20012, Unassigned(static_cast<quint8>(r[1])));
  }
}

}  // namespace

SocksReply ReadSocksReply(SocksReplyKind Kind, QByteArrayView Received) {
  switch (Kind) {
    case SocksReplyKind::Socks5Method: return ReadMethod(Received);
    case SocksReplyKind::Socks5Login: return ReadLogin(Received);
    case SocksReplyKind::Socks5Connect: return ReadSocks5Connect(Received);
    case SocksReplyKind::Socks4Connect: return ReadSocks4Connect(Received);
  }
  return Failed(20013, "internal error");
}
