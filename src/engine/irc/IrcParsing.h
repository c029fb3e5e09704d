// Pure text functions of the IRC engine: splitting a received line into its
// parts, the prefix extractors, the numeric table and the reply formats the
// engine understands (list entries, names, CTCP and DCC offers). Everything
// works on bytes: server text is never re-encoded.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <optional>

namespace irc {

// Blanks and control characters are the bytes 0 to 32.
QByteArray trimRight(const QByteArray& text);
QByteArray trim(const QByteArray& text);
// Whether text begins with word, ASCII case ignored.
bool startsWithNoCase(const QByteArray& text, QByteArrayView word);

// A received line after registration, split as the engine reads it. A part
// that is not found stays empty; a parameter is only taken when a blank
// follows it, so the last word always ends up in the trailing text.
struct IrcLine {
  QByteArray full;  // the line without trailing blanks and control characters
  QByteArray prefix;
  QByteArray command;
  QByteArray first;
  QByteArray second;
  QByteArray trailing;
};
IrcLine tokenizeLine(const QByteArray& received);

// Prefix parts (nick!ident@host); each trims the prefix first.
QByteArray extractNick(const QByteArray& prefix);      // before the first '!'
QByteArray extractIdent(const QByteArray& prefix);     // between the first '!' and the first '@'
QByteArray extractMask(const QByteArray& prefix);      // after the first '@'
QByteArray extractHostname(const QByteArray& prefix);  // after the first '!'

// The numeric replies the engine recognises after registration, in the
// order they are matched (324 stands twice).
inline constexpr std::array<int, 31> KnownNumerics = {324, 329, 301, 311, 312, 313, 317, 318, 319, 433, 303,
                                                      315, 352, 332, 353, 321, 322, 323, 324, 250, 251, 252,
                                                      253, 254, 255, 265, 266, 373, 372, 375, 376};
// The entry whose decimal form equals the command exactly, or 0.
int findKnownNumeric(QByteArrayView command);

// A whole word that is a valid decimal integer (optional sign).
std::optional<qint64> parseInteger(QByteArrayView word, qint64 min, qint64 max);
std::optional<int> isNumber(QByteArrayView word);

// Words of a registration line: cut through the n-th blank, then at the next.
QByteArray wordAt(const QByteArray& line, int index);
// Everything after the second ':' (after the first when there is only one).
QByteArray cutThroughSecondColon(const QByteArray& line);
// Everything after the third blank.
QByteArray cutThreeWords(const QByteArray& line);

// 321 and 322: channel, topic and user count (0 when not a number).
struct ListEntry {
  QByteArray channel;
  QByteArray topic;
  int users = 0;
};
ListEntry parseListEntry(const QByteArray& second, const QByteArray& trailing);

// 353: "channel :nick nick" gives the channel and the nicks joined by ','.
struct NamesReply {
  QByteArray commanicks;
  QByteArray channel;
};
NamesReply parseNames(const QByteArray& trailing);

// The text of a CTCP request: after the leading byte 1, up to the next one.
QByteArray ctcpText(const QByteArray& trailing);

// The dotted form of a DCC address (a decimal number, low 32 bits), or
// nothing when the address is not a decimal number.
std::optional<QByteArray> dccAddressText(const QByteArray& address);

// A DCC offer taken from a CTCP text. Kind None: the text is no DCC CHAT or
// SEND request (other DCC types are handled as ordinary CTCP). A CHAT or SEND
// request with an address that is no decimal number is not valid: it ends
// the CTCP handling without an event.
struct DccOffer {
  enum Kind { None, Chat, Send } kind = None;
  bool valid = false;
  QByteArray nick;
  QByteArray port;
  QByteArray address;  // dotted
  QByteArray filename;
  QByteArray filesize;
};
// The nick is taken from the whole received line: the text before its first
// '!', without the leading ':', at most 32 bytes.
DccOffer parseDccOffer(const QByteArray& ctcp, const QByteArray& fullLine);

}  // namespace irc
