// One received IRC line through the text functions of the engine: the line's
// tags, the line's parts, the prefix parts, CTCP and DCC offers, list and
// names replies, capability replies. Every part is a piece of the line, and
// a DCC file name never names a place.
//
// Input: one received line.
#include <QByteArray>
#include <cstdint>

#include "FuzzSupport.h"
#include "IrcCapabilities.h"
#include "IrcParsing.h"

using namespace irc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray received(reinterpret_cast<const char*>(data), qsizetype(size));
  // Tags end at the first blank; the line after them is the rest.
  const TaggedLine tagged = SplitTags(received);
  FUZZ_CHECK(received.endsWith(tagged.line));
  for (const MessageTag& tag : tagged.tags) FUZZ_CHECK(!tag.key.isEmpty() && !tag.key.contains(' '));
  if (const auto time = ServerTime(tagged.tags)) FUZZ_CHECK(time->isValid() && time->offsetFromUtc() == 0);
  for (const Capability& capability : ParseCapReply(tagged.line).capabilities)
    FUZZ_CHECK(!capability.name.isEmpty() && !capability.name.contains(' ') && !capability.name.contains('='));

  const IrcLine line = TokenizeLine(received);
  FUZZ_CHECK(received.startsWith(line.full));
  FUZZ_CHECK(line.full.isEmpty() || uchar(line.full.back()) > ' ');
  for (const QByteArray* part : {&line.prefix, &line.command, &line.first, &line.second, &line.trailing})
    FUZZ_CHECK(line.full.contains(*part));

  for (const QByteArray& piece : {ExtractNick(line.prefix), ExtractIdent(line.prefix),
                                  ExtractMask(line.prefix), ExtractHostname(line.prefix)})
    FUZZ_CHECK(line.prefix.contains(piece));

  const QByteArray ctcp = CtcpText(line.trailing);
  FUZZ_CHECK(!ctcp.contains('\x01') && line.trailing.contains(ctcp));
  const DccOffer offer = ParseDccOffer(ctcp, line.full);
  if (offer.kind == DccOffer::None) FUZZ_CHECK(!offer.valid);
  FUZZ_CHECK(!offer.filename.contains('/') && !offer.filename.contains('\\'));
  FUZZ_CHECK(offer.nick.size() <= 32);
  if (offer.valid) {
    FUZZ_CHECK(offer.address.count('.') == 3);
    for (const char c : offer.address) FUZZ_CHECK(c == '.' || (c >= '0' && c <= '9'));
  }

  // A number taken is a number Qt reads the same.
  if (const auto number = ParseInteger(line.first, -1000000, 1000000)) {
    bool ok = false;
    FUZZ_CHECK(line.first.toLongLong(&ok) == *number && ok);
  }
  if (const int numeric = FindKnownNumeric(line.command)) FUZZ_CHECK(line.command == QByteArray::number(numeric));

  const ListEntry entry = ParseListEntry(line.second, line.trailing);
  FUZZ_CHECK(line.trailing.contains(entry.topic));
  const NamesReply names = ParseNames(line.trailing);
  FUZZ_CHECK(!names.commanicks.contains(' ') && line.trailing.contains(names.channel));

  // The registration-time helpers read the whole line.
  for (int index = 0; index < 4; ++index) FUZZ_CHECK(line.full.contains(WordAt(line.full, index)));
  FUZZ_CHECK(line.full.contains(CutThroughSecondColon(line.full)));
  FUZZ_CHECK(line.full.contains(CutThreeWords(line.full)));
  return 0;
}
