// The proxy's replies during SOCKS negotiation, judged from the bytes
// received so far. No socket and no event loop: the SOCKS layer feeds in
// what it has read and acts on the outcome.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Requests are built in, and replies read into, buffers of this size.
constexpr int kSocksBuffer = 128;
// A SOCKS 5 reply is read up to this many bytes; SOCKS 4 replies have 8.
constexpr int kSocksReplyRoom = kSocksBuffer - 1;
constexpr int kSocks4ReplySize = 8;
// Not enough room in the request or reply buffer for the names given or
// the reply announced.
constexpr int kSocksTooLong = 20014;

// The reply awaited.
enum class SocksReplyKind {
  Socks5Method,   // method selection: version 5, chosen method
  Socks5Login,    // user-name authentication: version 1, status
  Socks5Connect,  // version 5, reply code, 0, address type, address, port
  Socks4Connect,  // version 0, reply code, port, address (SOCKS 4 and 4A)
};

struct SocksReply {
  enum ReplyOutcome { NeedMore, Success, Failure };
  ReplyOutcome outcome = NeedMore;
  int consumed = 0;      // Success: the bytes that make up the reply
  int method = 0;        // Socks5Method success: 0 (no authentication) or 2 (user name)
  QByteArray boundAddr;  // Socks5Connect success: dotted address or the proxy's name
  QByteArray boundPort;  // Socks5Connect success: decimal
  int error = 0;         // Failure: the number and text the socket reports
  QString message;

  static SocksReply done(int consumed);
  static SocksReply failed(int error, const QString& message);

  friend bool operator==(const SocksReply&, const SocksReply&) = default;
};

// Judges the reply of the given kind at the start of Received. Given as
// many bytes as the layer reads for that kind (kSocksReplyRoom, or
// kSocks4ReplySize for SOCKS 4), the outcome is never NeedMore.
SocksReply readSocksReply(SocksReplyKind kind, QByteArrayView received);
