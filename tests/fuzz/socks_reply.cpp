// The proxy's replies during SOCKS negotiation: a decision once made stays
// the same when more bytes arrive, a reply that fills the read buffer is
// always decided, and a success never claims bytes that were not received.
//
// Input: one byte choosing the reply awaited, then the bytes received.
#include <QByteArrayView>
#include <cstdint>

#include "FuzzSupport.h"
#include "SocksReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto kind = SocksReplyKind(data[0] % 4);
  const int room = kind == SocksReplyKind::Socks4Connect ? kSocks4ReplySize : kSocksReplyRoom;
  const QByteArrayView received(reinterpret_cast<const char*>(data + 1), qMin<qsizetype>(size - 1, room));

  const SocksReply reply = readSocksReply(kind, received);
  if (received.size() == room) FUZZ_CHECK(reply.outcome != SocksReply::NeedMore);
  if (reply.outcome == SocksReply::Success) FUZZ_CHECK(reply.consumed > 0 && reply.consumed <= received.size());
  if (reply.outcome == SocksReply::Failure) FUZZ_CHECK(reply.error != 0 && !reply.message.isEmpty());

  // The login status is exactly two bytes: more is an error of its own.
  if (kind == SocksReplyKind::Socks5Login) return 0;
  for (qsizetype n = 0; n < received.size(); ++n) {
    const SocksReply early = readSocksReply(kind, received.first(n));
    if (early.outcome != SocksReply::NeedMore) {
      FUZZ_CHECK(early == reply);
      break;
    }
  }
  return 0;
}
