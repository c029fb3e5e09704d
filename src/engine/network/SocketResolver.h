// Name, port and protocol resolution for the socket: dotted addresses are
// read directly, host names go to the system's synchronous resolver.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <netinet/in.h>

// The local machine's IPv4 addresses in dotted form: the host name of the
// machine resolved to its address list, in the order the system returns
// them. Raises AsyncSocketError when the host name cannot be had.
QStringList localIpList();

namespace resolver {

// A name, port or protocol that cannot be resolved; the text is the
// resolver's message, prefixed by the caller ("connect: ", "listen: ").
struct ResolveFailure {
  QString msg;
};

// Four decimal numbers 0..255 separated by dots, blanks around allowed.
bool parseDotted(const QByteArray& value, in_addr& addr);
// A dotted address or a host name; raises ResolveFailure.
in_addr resolveHost(const QByteArray& name);
// The protocol number; only TCP is accepted. Raises ResolveFailure.
int resolveProto(const QByteArray& proto);
// Port in host order. A text beginning with a digit is a decimal number;
// any other text is a service name for the protocol. Raises ResolveFailure.
quint16 resolvePort(const QByteArray& port, const QByteArray& proto);
sockaddr_in makeAddr(in_addr addr, quint16 port);

}  // namespace resolver
