// Pure text functions for the IRCv3 parts of the engine: message tags in
// front of a line, the server's time tag, the replies of capability
// negotiation and the SASL PLAIN exchange. Bytes in, bytes out.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <optional>

namespace irc {

struct MessageTag {
  QByteArray key;
  QByteArray value;  // unescaped; empty when the tag has none
  bool operator==(const MessageTag&) const = default;
};

// A received line split into its tags ("@a=b;c ...") and the line after them.
// A line without tags has none and stays as it is; a tag without a key is
// dropped.
struct TaggedLine {
  QList<MessageTag> tags;
  QByteArray line;
};
TaggedLine splitTags(const QByteArray& received);

// A tag value with its escapes undone: "\:" ';', "\s" blank, "\\" '\',
// "\r" CR, "\n" LF; any other escaped character stands for itself and a
// lone backslash at the end is dropped.
QByteArray unescapeTagValue(QByteArrayView value);

// The time of a "time" tag ("2024-05-01T12:00:00.000Z", UTC), or nothing
// when there is none or it is no such time.
std::optional<QDateTime> serverTime(const QList<MessageTag>& tags);

// A capability the server offers: its name and, after '=', its value.
struct Capability {
  QByteArray name;
  QByteArray value;
  bool operator==(const Capability&) const = default;
};

// A CAP reply ("[:server] CAP <nick> <subcommand> [*] :<capabilities>"),
// without tags. Not a CAP reply: subcommand empty.
struct CapReply {
  QByteArray subcommand;  // upper case: LS, ACK, NAK, NEW, DEL, LIST
  bool more = false;      // "*": further lines of the same reply follow
  QList<Capability> capabilities;
};
CapReply parseCapReply(const QByteArray& line);

// What the engine asks for out of what is offered, blank-separated in a
// fixed order: multi-prefix, server-time, and sasl when withSasl and the
// server offers PLAIN (a sasl capability without a value offers any).
QByteArray wantedCapabilities(const QList<Capability>& offered, bool withSasl);

// The AUTHENTICATE arguments that carry a PLAIN login: the base64 of
// "account NUL account NUL password" in pieces of 400 characters, and "+"
// after a last piece of exactly 400 (or for an empty payload).
QList<QByteArray> saslPlainPieces(const QByteArray& account, const QByteArray& password);

}  // namespace irc
