/*
 * Finds web addresses and nick mentions in decoded chat text. findLinks moves from one scheme
 * match to the next. It extends each match to the first character endsAddress rejects, trims
 * sentence punctuation and unbalanced closing brackets with trimmedLength, and then requires a
 * host. namesNick folds both text and nick with IRC case rules and accepts a match only when
 * characters that cannot stand in a nick bound it on both sides.
 */
#include "ChatLinks.h"

#include <QRegularExpression>

namespace irc {

namespace {

bool endsAddress(QChar c) {
  const char16_t u = c.unicode();
  // 0x2400–0x2426 are the visible marks that stand in for control characters.
  return c.isSpace() || u < 0x20 || (u >= 0x7F && u < 0xA0) || (u >= 0x2400 && u <= 0x2426) ||
         u == QChar::ReplacementCharacter || u == u'<' || u == u'>' || u == u'"';
}

// The trailing characters a sentence puts after an address.
qsizetype trimmedLength(const QString& address) {
  qsizetype length = address.size();
  while (length > 0) {
    const QChar last = address[length - 1];
    if (QStringView(u".,;:!?'").contains(last)) {
      --length;
      continue;
    }
    const QChar opening = last == u')' ? u'(' : last == u']' ? u'[' : QChar();
    if (opening.isNull()) break;
    const QStringView kept = QStringView(address).first(length);
    if (kept.count(opening) >= kept.count(last)) break;
    --length;
  }
  return length;
}

}  // namespace

QList<LinkSpan> findLinks(const QString& text) {
  static const QRegularExpression scheme(QStringLiteral("https?://"), QRegularExpression::CaseInsensitiveOption);
  QList<LinkSpan> links;
  qsizetype from = 0;
  for (;;) {
    const QRegularExpressionMatch match = scheme.match(text, from);
    if (!match.hasMatch()) break;
    const qsizetype start = match.capturedStart();
    qsizetype end = match.capturedEnd();
    while (end < text.size() && !endsAddress(text[end])) ++end;
    // The next search starts after this address, even when it is later skipped.
    from = end > start ? end : start + 1;
    if (start > 0 && text[start - 1].isLetterOrNumber()) continue;
    const QString address = text.mid(start, trimmedLength(text.mid(start, end - start)));
    const QStringView host = QStringView(address).sliced(match.capturedLength());
    if (host.isEmpty() || QStringView(u"/?#").contains(host.front())) continue;
    links.append(LinkSpan{start, address.size(), address});
  }
  return links;
}

namespace {

// RFC 1459: { } | ^ are the lower case of [ ] \ ~.
QString ircFolded(QString text) {
  for (QChar& c : text) {
    switch (c.unicode()) {
      case u'[': c = u'{'; break;
      case u']': c = u'}'; break;
      case u'\\': c = u'|'; break;
      case u'~': c = u'^'; break;
      default: c = c.toLower();
    }
  }
  return text;
}

bool inNick(QChar c) { return c.isLetterOrNumber() || QStringView(u"[]\\`^{}|_-~").contains(c); }

}  // namespace

bool namesNick(const QString& text, const QString& nick) {
  if (nick.isEmpty()) return false;
  const QString folded = ircFolded(text);
  const QString wanted = ircFolded(nick);
  // Every occurrence is tried, searching again from at + 1, so a rejected match does not hide a
  // later one.
  for (qsizetype at = folded.indexOf(wanted); at >= 0; at = folded.indexOf(wanted, at + 1)) {
    const qsizetype after = at + wanted.size();
    // With nick "bob", "bob_x" fails because '_' can be in a nick, while "bob:" matches.
    if ((at == 0 || !inNick(folded[at - 1])) && (after == folded.size() || !inNick(folded[after]))) return true;
  }
  return false;
}

}  // namespace irc
