// What a chat line points at: the web addresses in it, which the chat and
// query views show as links, and whether it names the user's nick.
#pragma once

#include <QList>
#include <QString>

namespace irc {

// One web address in a line: where it stands (0-based) and the address,
// which is exactly those characters.
struct LinkSpan {
  qsizetype start = 0;
  qsizetype length = 0;
  QString address;
  bool operator==(const LinkSpan&) const = default;
};

// Every http:// and https:// address in text (scheme in any case) that
// does not follow a letter or digit and has a host. An address ends before
// a space, a control character or its visible mark, a formatting code,
// "<", ">" or a double quote; trailing punctuation (. , ; : ! ? ') and a
// closing bracket without its opening one in the address are left out.
// Nothing else is a link: no other scheme, no "www." without a scheme.
QList<LinkSpan> findLinks(const QString& text);

// Whether text names nick as a whole word, ignoring case as IRC servers
// compare nicks: [ ] \ ~ are the capitals of { } | ^. A word ends where a
// character that cannot stand in a nick does. text without formatting codes.
bool namesNick(const QString& text, const QString& nick);

}  // namespace irc
