/*
 * Parses and builds IRCv3 text with no state of its own. splitTags runs first on a received line
 * and gives the tag list and the rest of the line. serverTime reads that tag list, and
 * parseCapReply reads the rest through the private word splitter. wantedCapabilities and
 * saslPlainPieces make the text the engine sends back during negotiation.
 */
#include "IrcCapabilities.h"

#include <QTimeZone>

namespace irc {

namespace {

// The command and parameters of a line without tags: the prefix skipped,
// words split at blanks, a word beginning with ':' taking the rest.
QList<QByteArray> commandAndParameters(const QByteArray& line) {
  // Example: ":srv CAP me LS :a b" gives "CAP", "me", "LS", "a b". The prefix is skipped and the
  // last word keeps its inner blank.
  QList<QByteArray> words;
  qsizetype at = 0;
  const auto skipBlanks = [&] {
    while (at < line.size() && line[at] == ' ') ++at;
  };
  skipBlanks();
  if (at < line.size() && line[at] == ':') {
    at = line.indexOf(' ', at);
    // A line that is only a prefix has no words.
    if (at < 0) return words;
  }
  for (skipBlanks(); at < line.size(); skipBlanks()) {
    // A word starting with ':' is the trailing parameter only after a command; the command word
    // itself is never treated as trailing.
    if (line[at] == ':' && !words.isEmpty()) {
      words << line.mid(at + 1);
      break;
    }
    qsizetype end = line.indexOf(' ', at);
    if (end < 0) end = line.size();
    words << line.mid(at, end - at);
    at = end;
  }
  return words;
}

bool offers(const QList<Capability>& offered, QByteArrayView name) {
  for (const Capability& capability : offered)
    if (capability.name == name) return true;
  return false;
}

}  // namespace

QByteArray unescapeTagValue(QByteArrayView value) {
  QByteArray text;
  text.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      text += value[i];
      continue;
    }
    if (++i == value.size()) break;
    switch (value[i]) {
      case ':': text += ';'; break;
      case 's': text += ' '; break;
      case 'r': text += '\r'; break;
      case 'n': text += '\n'; break;
      // Covers an escaped backslash as well: "\\" gives a single backslash.
      default: text += value[i]; break;
    }
  }
  return text;
}

TaggedLine splitTags(const QByteArray& received) {
  if (!received.startsWith('@')) return {{}, received};
  const qsizetype blank = received.indexOf(' ');
  // The tags run from after '@' to the first blank: "@a=b;c :x PRIVMSG" gives tags "a=b;c" and the
  // line ":x PRIVMSG". With no blank, everything is tags and the line is empty.
  const QByteArray tags = received.mid(1, blank < 0 ? -1 : blank - 1);
  TaggedLine tagged{{}, blank < 0 ? QByteArray() : received.mid(blank + 1)};
  while (tagged.line.startsWith(' ')) tagged.line.remove(0, 1);
  for (const QByteArray& tag : tags.split(';')) {
    const qsizetype equals = tag.indexOf('=');
    if (tag.isEmpty() || equals == 0) continue;  // no key: not a tag
    if (equals < 0)
      tagged.tags.append({tag, {}});
    else
      tagged.tags.append({tag.left(equals), unescapeTagValue(QByteArrayView(tag).sliced(equals + 1))});
  }
  return tagged;
}

std::optional<QDateTime> serverTime(const QList<MessageTag>& tags) {
  // Only the first "time" tag counts: a malformed one gives nothing, and later "time" tags are not
  // tried.
  for (const MessageTag& tag : tags) {
    if (tag.key != "time") continue;
    // Only the UTC form the capability prescribes, with or without
    // milliseconds.
    if (!tag.value.endsWith('Z')) return std::nullopt;
    const QString text = QString::fromLatin1(tag.value.chopped(1));
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (!time.isValid()) time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!time.isValid()) return std::nullopt;
    // setTimeZone keeps the parsed date and clock fields and marks them as UTC, so 12:00 in the
    // tag stays 12:00 UTC and is not shifted from local time.
    time.setTimeZone(QTimeZone::utc());
    return time;
  }
  return std::nullopt;
}

CapReply parseCapReply(const QByteArray& line) {
  const QList<QByteArray> words = commandAndParameters(line);
  CapReply reply;
  if (words.size() < 3 || words[0].toUpper() != "CAP") return reply;
  reply.subcommand = words[2].toUpper();
  qsizetype list = 3;
  // '*' marks a continued reply only when a list follows it: ":s CAP me LS * :a b" has five words,
  // so more is set and the list is word 4.
  if (words.size() > 4 && words[3] == "*") {
    reply.more = true;
    list = 4;
  }
  if (list >= words.size()) return reply;
  // The list is split at single blanks, so double blanks give empty words; these are skipped by
  // the check below.
  for (const QByteArray& word : words[list].split(' ')) {
    const qsizetype equals = word.indexOf('=');
    if (word.isEmpty() || equals == 0) continue;  // no name
    // "sasl=PLAIN,EXTERNAL" gives the name "sasl" and the value "PLAIN,EXTERNAL".
    reply.capabilities.append(equals < 0 ? Capability{word, {}} : Capability{word.left(equals), word.mid(equals + 1)});
  }
  return reply;
}

QByteArray wantedCapabilities(const QList<Capability>& offered, bool withSasl) {
  QList<QByteArray> wanted;
  for (const char* name : {"multi-prefix", "server-time"})
    if (offers(offered, name)) wanted << name;
  if (withSasl) {
    for (const Capability& capability : offered) {
      if (capability.name != "sasl") continue;
      // Only the first sasl entry is looked at. Mechanism names are compared case-sensitively, so
      // "sasl=EXTERNAL" alone is not requested.
      if (capability.value.isEmpty() || capability.value.split(',').contains("PLAIN")) wanted << "sasl";
      break;
    }
  }
  return wanted.join(' ');
}

QList<QByteArray> saslPlainPieces(const QByteArray& account, const QByteArray& password) {
  constexpr qsizetype kPiece = 400;
  // The account is sent as both the authorization and the authentication identity. Base64 turns
  // each 3 bytes into 4 characters.
  const QByteArray payload = (account + '\0' + account + '\0' + password).toBase64();
  QList<QByteArray> pieces;
  for (qsizetype at = 0; at < payload.size(); at += kPiece) pieces << payload.mid(at, kPiece);
  // An 800-character payload gives two pieces and then "+"; a 401-character one gives pieces of
  // 400 and 1, with no "+".
  if (payload.size() % kPiece == 0) pieces << "+";
  return pieces;
}

}  // namespace irc
