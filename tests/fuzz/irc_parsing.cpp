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
  const TaggedLine tagged = splitTags(received);
  FUZZ_CHECK(received.endsWith(tagged.line));
  for (const MessageTag& tag : tagged.tags) FUZZ_CHECK(!tag.key.isEmpty() && !tag.key.contains(' '));
  if (const auto time = serverTime(tagged.tags)) FUZZ_CHECK(time->isValid() && time->offsetFromUtc() == 0);
  for (const Capability& capability : parseCapReply(tagged.line).capabilities)
    FUZZ_CHECK(!capability.name.isEmpty() && !capability.name.contains(' ') && !capability.name.contains('='));

  const IrcLine line = tokenizeLine(received);
  FUZZ_CHECK(received.startsWith(line.full));
  FUZZ_CHECK(line.full.isEmpty() || uchar(line.full.back()) > ' ');
  for (const QByteArray* part : {&line.prefix, &line.command, &line.first, &line.second, &line.trailing})
    FUZZ_CHECK(line.full.contains(*part));

  for (const QByteArray& piece :
       {extractNick(line.prefix), extractIdent(line.prefix), extractMask(line.prefix), extractHostname(line.prefix)})
    FUZZ_CHECK(line.prefix.contains(piece));

  const QByteArray ctcp = ctcpText(line.trailing);
  FUZZ_CHECK(!ctcp.contains('\x01') && line.trailing.contains(ctcp));
  const DccOffer offer = parseDccOffer(ctcp, line.full);
  if (offer.kind == DccOffer::None) FUZZ_CHECK(!offer.valid);
  FUZZ_CHECK(!offer.filename.contains('/') && !offer.filename.contains('\\'));
  FUZZ_CHECK(offer.nick.size() <= 32);
  if (offer.valid) {
    FUZZ_CHECK(offer.address.count('.') == 3);
    for (const char c : offer.address) FUZZ_CHECK(c == '.' || (c >= '0' && c <= '9'));
  }

  // A number taken is a number Qt reads the same.
  if (const auto number = parseInteger(line.first, -1000000, 1000000)) {
    bool ok = false;
    FUZZ_CHECK(line.first.toLongLong(&ok) == *number && ok);
  }
  if (const int numeric = findKnownNumeric(line.command)) FUZZ_CHECK(line.command == QByteArray::number(numeric));

  const ListEntry entry = parseListEntry(line.second, line.trailing);
  FUZZ_CHECK(line.trailing.contains(entry.topic));
  const NamesReply names = parseNames(line.trailing);
  FUZZ_CHECK(!names.commanicks.contains(' ') && line.trailing.contains(names.channel));

  // The registration-time helpers read the whole line.
  for (int index = 0; index < 4; ++index) FUZZ_CHECK(line.full.contains(wordAt(line.full, index)));
  FUZZ_CHECK(line.full.contains(cutThroughSecondColon(line.full)));
  FUZZ_CHECK(line.full.contains(cutThreeWords(line.full)));
  return 0;
}
