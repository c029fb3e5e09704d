/*
 * Turns host, port and protocol texts into IPv4 socket addresses, and throws ResolveFailure with a
 * message naming the failing step. resolveHost first tries parseDotted and refuses other
 * digit-and-dot texts; only then does it ask getaddrinfo for an IPv4 stream address. resolvePort
 * and resolveProto take leading-digit texts as numbers and otherwise consult the system's service
 * and protocol databases. localIpList resolves the machine's own host name the same way, but
 * throws AsyncSocketError.
 */
#include "SocketResolver.h"

#include "AsyncSocketError.h"
#include "SocketErrors.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

namespace {

QString text(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

// Digits and dots only: meant as a dotted address, never a host name.
bool looksDotted(const QByteArray& value) {
  const QByteArray v = value.trimmed();
  // Without a dot the text counts as a host name, so "12345" goes to the resolver rather than
  // being refused here.
  if (!v.contains('.')) return false;
  for (char c : v)
    if (c != '.' && (c < '0' || c > '9')) return false;
  return true;
}

}  // namespace

namespace resolver {

bool parseDotted(const QByteArray& value, in_addr& addr) {
  // Blanks are trimmed from the whole text only: in "10. 0.0.1" the part " 0" holds a blank and
  // fails the digit test.
  const QList<QByteArray> parts = value.trimmed().split('.');
  if (parts.size() != 4) return false;
  quint32 host = 0;
  for (const QByteArray& part : parts) {
    // At most three digits per part keeps n below 1000; "256" passes this length check and then
    // fails at n > 255.
    if (part.isEmpty() || part.size() > 3) return false;
    int n = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    if (n > 255) return false;
    host = (host << 8) | static_cast<quint32>(n);
  }
  addr.s_addr = htonl(host);
  return true;
}

in_addr resolveHost(const QByteArray& name) {
  if (name.isEmpty() || name.size() > 256)
    throw ResolveFailure{QStringLiteral("ResolveHost: '%1' Invalid Hostname.").arg(text(name))};
  in_addr addr{};
  if (parseDotted(name, addr)) return addr;
  if (looksDotted(name)) throw ResolveFailure{QStringLiteral("ResolveHost: '%1' Invalid IP address.").arg(text(name))};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  const int rc = ::getaddrinfo(name.constData(), nullptr, &hints, &result);
  // A zero result code with no list is still a failure, and it is reported with EAI_NONAME's
  // number.
  if (rc != 0 || !result)
    throw ResolveFailure{QStringLiteral("ResolveHost: Cannot convert host address '%1', Error #%2")
                             .arg(text(name))
                             .arg(wSocketErrorFromResolver(rc ? rc : EAI_NONAME))};
  // Only the first address of the list is used; the AF_INET hint makes the sockaddr_in cast hold.
  addr = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
  ::freeaddrinfo(result);
  return addr;
}

int resolveProto(const QByteArray& proto) {
  if (proto.isEmpty() || proto.size() >= 32) throw ResolveFailure{"ResolveProto: Invalid Protocol."};
  int number = -1;
  // A leading digit means a protocol number. toInt refuses trailing non-digits, and any number
  // other than TCP's fails the check below.
  if (proto[0] >= '0' && proto[0] <= '9') {
    bool ok = false;
    number = proto.toInt(&ok);
    if (!ok) throw ResolveFailure{"ResolveProto: Invalid Protocol."};
  } else if (proto.toLower() == "tcp") {
    number = IPPROTO_TCP;  // known without the protocol database
  } else {
    const protoent* entry = ::getprotobyname(proto.toLower().constData());
    if (!entry)
      throw ResolveFailure{
          QStringLiteral("ResolveProto: Cannot convert protocol '%1', Error #%2").arg(text(proto)).arg(11004)};
    number = entry->p_proto;
  }
  // Only stream connections are built.
  if (number != IPPROTO_TCP) throw ResolveFailure{"ResolveProto: Invalid Protocol."};
  return number;
}

quint16 resolvePort(const QByteArray& port, const QByteArray& proto) {
  if (port.isEmpty() || port.size() >= 32) throw ResolveFailure{"ResolvePort: Invalid Port."};
  if (proto.isEmpty() || proto.size() >= 32) throw ResolveFailure{"ResolvePort: Invalid Proto."};
  if (port[0] >= '0' && port[0] <= '9') {
    long value = 0;
    for (char c : port) {
      // Digits are read up to the first non-digit, so "80abc" yields 80. The check inside the loop
      // stops at the first value above 65535, before the long can grow further.
      if (c < '0' || c > '9') break;
      value = value * 10 + (c - '0');
      if (value > 65535) throw ResolveFailure{"ResolvePort: Invalid Port."};
    }
    return static_cast<quint16>(value);
  }
  const servent* entry = ::getservbyname(port.constData(), proto.toLower().constData());
  if (!entry)
    throw ResolveFailure{QStringLiteral("ResolvePort: Cannot convert port '%1', Error #%2").arg(text(port)).arg(11004)};
  // s_port is kept in network order, hence ntohs.
  return ntohs(static_cast<quint16>(entry->s_port));
}

sockaddr_in makeAddr(in_addr addr, quint16 port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr = addr;
  sa.sin_port = htons(port);
  return sa;
}

}  // namespace resolver

QStringList localIpList() {
  char host[256] = {};
  // Passing one byte less than the zeroed array keeps a terminating zero even if the name is
  // truncated.
  if (::gethostname(host, sizeof host - 1) != 0) throw AsyncSocketError("Winsock.GetHostName failed");
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &result) != 0 || !result)
    throw AsyncSocketError("GetHostByName: Invalid Hostname.");
  QStringList list;
  for (const addrinfo* ai = result; ai; ai = ai->ai_next) {
    char dotted[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr, dotted, sizeof dotted);
    // An address listed more than once is added only at its first position.
    if (!list.contains(QLatin1String(dotted))) list << QLatin1String(dotted);
  }
  ::freeaddrinfo(result);
  return list;
}
