/*
 * Splits received IRC lines and pulls their fields out as plain bytes, with no re-encoding.
 * tokenizeLine cuts the optional ':' prefix, the command and up to two middle parameters at
 * blanks, and leaves the rest as trailing text. The extractors take a prefix apart at its first
 * '!' and '@'. The other functions read fixed reply shapes: numerics through KnownNumerics, list
 * and names replies, CTCP text and DCC offers. parseInteger does the bounded decimal parsing
 * behind user counts and DCC addresses. No function keeps state between calls.
 */
#include "IrcParsing.h"

#include <limits>
#include <utility>

namespace irc {

namespace {

// Compared as unsigned so that bytes 128 to 255 count as text, not as control characters.
bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Takes the next blank-separated word off the front of text (the whole text
// when no blank follows).
QByteArray cutWord(QByteArray& text) {
  // Example: with text "DCC SEND x", it returns "DCC" and leaves "SEND x". Each call shortens
  // text, so repeated calls walk the words in order.
  const qsizetype blank = text.indexOf(' ');
  if (blank < 0) return trim(std::exchange(text, QByteArray()));
  QByteArray word = trim(text.left(blank));
  text.remove(0, blank + 1);
  return word;
}

// Everything after the first occurrence of c (the whole text when none).
QByteArray afterFirst(const QByteArray& text, char c) { return text.mid(text.indexOf(c) + 1); }

}  // namespace

// qstrnicmp compares only word.size() bytes, so the size check first keeps a shorter text from
// matching.
bool startsWithNoCase(const QByteArray& text, QByteArrayView word) {
  return text.size() >= word.size() && qstrnicmp(text.constData(), word.data(), word.size()) == 0;
}

QByteArray trimRight(const QByteArray& text) {
  qsizetype end = text.size();
  while (end > 0 && isBlankOrControl(text[end - 1])) --end;
  // Returns text itself when nothing is cut, so an untrimmed line is not rebuilt.
  return end == text.size() ? text : text.left(end);
}

QByteArray trim(const QByteArray& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBlankOrControl(text[begin])) ++begin;
  while (end > begin && isBlankOrControl(text[end - 1])) --end;
  return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

// Example: ":n!u@h PRIVMSG #c :hi there" gives prefix "n!u@h", command "PRIVMSG" and first "#c".
// The loop stops at ':', so second stays empty and trailing is "hi there". "PING :x" gives command
// "PING" and trailing "x".
IrcLine tokenizeLine(const QByteArray& received) {
  IrcLine line;
  line.full = trimRight(received);
  const QByteArray& full = line.full;
  qsizetype at = 0;  // start of the rest still to be read
  const auto nextBlank = [&] { return full.indexOf(' ', at); };

  if (full.startsWith(':')) {
    const qsizetype blank = nextBlank();
    // A prefix is only taken when at least one byte stands between ':' and the blank.
    if (blank > 1) line.prefix = full.mid(1, blank - 1);
    if (blank >= 0) at = blank + 1;
  }
  {
    const qsizetype blank = nextBlank();
    if (blank > at) line.command = full.mid(at, blank - at);
    if (blank >= 0) at = blank + 1;
  }
  for (QByteArray* parameter : {&line.first, &line.second}) {
    // A parameter that starts with ':' begins the trailing text, so no more middle parameters are
    // read.
    if (at < full.size() && full[at] == ':') break;
    const qsizetype blank = nextBlank();
    if (blank > at) *parameter = full.mid(at, blank - at);
    if (blank >= 0) at = blank + 1;
  }
  // The rest becomes trailing only when more than one byte is left, and its leading ':' is
  // dropped.
  if (full.size() - at > 1) line.trailing = full.mid(full[at] == ':' ? at + 1 : at);
  return line;
}

QByteArray extractNick(const QByteArray& prefix) {
  const QByteArray trimmed = trim(prefix);
  const qsizetype bang = trimmed.indexOf('!');
  return bang < 0 ? trimmed : trimmed.left(bang);
}

// Example: "nick!id@host" gives "id". With no '!' the hostname is empty, so the result is empty
// too; with no '@' it is the whole hostname.
QByteArray extractIdent(const QByteArray& prefix) {
  const QByteArray hostname = extractHostname(prefix);
  const qsizetype at = hostname.indexOf('@');
  return at < 0 ? hostname : hostname.left(at);
}

QByteArray extractMask(const QByteArray& prefix) {
  const QByteArray trimmed = trim(prefix);
  const qsizetype at = trimmed.indexOf('@');
  return at < 0 ? QByteArray() : trimmed.mid(at + 1);
}

QByteArray extractHostname(const QByteArray& prefix) {
  const QByteArray trimmed = trim(prefix);
  const qsizetype bang = trimmed.indexOf('!');
  return bang < 0 ? QByteArray() : trimmed.mid(bang + 1);
}

// Example: "322" matches the entry 322 digit by digit. "0322" or "32" fail the size check and give
// 0.
int findKnownNumeric(QByteArrayView command) {
  // Every entry has three digits, so only such commands can match.
  if (command.size() != 3) return 0;
  for (const int numeric : KnownNumerics) {
    if (command[0] == '0' + numeric / 100 && command[1] == '0' + numeric / 10 % 10 && command[2] == '0' + numeric % 10)
      return numeric;
  }
  return 0;
}

// Example: "-12" runs value 0, -1, -12. The bound checks run before each multiply, so a 20-digit
// word returns nothing instead of wrapping. An empty word, a lone sign or any non-digit also gives
// nothing.
std::optional<qint64> parseInteger(QByteArrayView word, qint64 min, qint64 max) {
  qsizetype i = 0;
  const bool negative = !word.isEmpty() && word[0] == '-';
  if (!word.isEmpty() && (word[0] == '-' || word[0] == '+')) ++i;
  if (i == word.size()) return std::nullopt;
  // Accumulate towards the sign so that the most negative value fits.
  qint64 value = 0;
  for (; i < word.size(); ++i) {
    const char c = word[i];
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (negative) {
      if (value < (std::numeric_limits<qint64>::min() + digit) / 10) return std::nullopt;
      value = value * 10 - digit;
    } else {
      if (value > (std::numeric_limits<qint64>::max() - digit) / 10) return std::nullopt;
      value = value * 10 + digit;
    }
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<int> isNumber(QByteArrayView word) {
  const auto value = parseInteger(word, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

// Index 0 is the first word. Example: "a b c" with index 1 gives "b", and with index 3 it gives
// empty because the third blank is missing.
QByteArray wordAt(const QByteArray& line, int index) {
  qsizetype at = 0;
  for (int i = 0; i < index; ++i) {
    const qsizetype blank = line.indexOf(' ', at);
    if (blank < 0) return {};
    at = blank + 1;
  }
  const qsizetype blank = line.indexOf(' ', at);
  return line.mid(at, blank < 0 ? -1 : blank - at);
}

// Example: ":srv 001 me :Welcome" gives "Welcome". indexOf returns -1 when a colon is missing, and
// mid(0) then keeps the whole text.
QByteArray cutThroughSecondColon(const QByteArray& line) { return afterFirst(afterFirst(line, ':'), ':'); }

QByteArray cutThreeWords(const QByteArray& line) { return afterFirst(afterFirst(afterFirst(line, ' '), ' '), ' '); }

// Example: second "#c" and trailing "12 :chat here" give channel "#c", topic "chat here" and 12
// users. With no colon the whole trailing is the topic and users stays 0.
ListEntry parseListEntry(const QByteArray& second, const QByteArray& trailing) {
  ListEntry entry;
  entry.channel = second;
  const qsizetype colon = trailing.indexOf(':');
  entry.topic = trailing.mid(colon + 1);
  if (colon > 0) entry.users = isNumber(trim(trailing.left(colon))).value_or(0);
  return entry;
}

// Example: "#chan :a b c" gives channel "#chan", without the blank before the colon, and
// commanicks "a,b,c".
NamesReply parseNames(const QByteArray& trailing) {
  NamesReply names;
  const qsizetype colon = trailing.indexOf(':');
  if (colon > 1) names.channel = trailing.left(colon - 1);
  names.commanicks = trailing.mid(colon + 1).replace(' ', ',');
  return names;
}

QByteArray ctcpText(const QByteArray& trailing) {
  const qsizetype start = trailing.startsWith('\x01') ? 1 : 0;
  const qsizetype end = trailing.indexOf('\x01', start);
  // Without a closing byte 1, everything after the opening one is taken.
  return trailing.mid(start, end < 0 ? -1 : end - start);
}

std::optional<QByteArray> dccAddressText(const QByteArray& address) {
  const auto number = parseInteger(address, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
  if (!number) return std::nullopt;
  const auto bits = static_cast<quint32>(static_cast<quint64>(*number));
  return QByteArray::number(bits >> 24) + '.' + QByteArray::number((bits >> 16) & 0xFF) + '.' +
         QByteArray::number((bits >> 8) & 0xFF) + '.' + QByteArray::number(bits & 0xFF);
}

DccOffer parseDccOffer(const QByteArray& ctcp, const QByteArray& fullLine) {
  DccOffer offer;
  if (ctcp.size() <= 3 || !startsWithNoCase(ctcp, "DCC")) return offer;
  QByteArray text = ctcp;
  cutWord(text);  // DCC
  const QByteArray type = cutWord(text).toLower();
  QByteArray address;
  if (type == "chat") {
    offer.kind = DccOffer::Chat;
    cutWord(text);  // the protocol word, normally "chat"
    address = cutWord(text);
    offer.port = text;
  } else if (type == "send") {
    offer.kind = DccOffer::Send;
    // A quoted name may hold blanks. The first byte is dropped as the opening quote, and the name
    // ends at the next quote. mid(lastQuote + 2) skips the closing quote and the blank after it.
    if (text.contains('"')) {
      text.remove(0, 1);
      const qsizetype quote = text.indexOf('"');
      offer.filename = trim(text.left(quote < 0 ? text.size() : quote));
      const qsizetype lastQuote = text.lastIndexOf('"');
      text = lastQuote < 0 ? QByteArray() : text.mid(lastQuote + 2);
    } else {
      offer.filename = cutWord(text);
    }
    address = cutWord(text);
    offer.port = cutWord(text);
    offer.filesize = trim(text);
    // An offer names a file, never a place: drop every directory part.
    offer.filename = offer.filename.mid(offer.filename.lastIndexOf('/') + 1);
    offer.filename = offer.filename.mid(offer.filename.lastIndexOf('\\') + 1);
    if (offer.filename == "." || offer.filename == "..") offer.filename.clear();  // names a folder
  } else {
    return offer;
  }
  const qsizetype bang = fullLine.indexOf('!');
  // bang > 1 needs at least one byte between the leading ':' and the '!'.
  if (bang > 1) offer.nick = fullLine.mid(1, bang - 1).left(32);
  // Only a readable address makes the offer valid; kind, nick and filename are filled in either
  // way.
  if (const auto dotted = dccAddressText(address)) {
    offer.address = *dotted;
    offer.valid = true;
  }
  return offer;
}

}  // namespace irc
