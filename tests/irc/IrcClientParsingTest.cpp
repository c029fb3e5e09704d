// The engine's text functions: tokenising, prefix parts, numerics, DCC
// addresses and offers.
#include <gtest/gtest.h>

#include "IrcParsing.h"

using namespace irc;

namespace {

// One row: the raw bytes received and the five fields tokenizeLine must give for them.
struct TokenCase {
  QByteArray received;
  QByteArray prefix, command, first, second, trailing;
};

TEST(IrcClientParsing, TokenizeLine) {
  // After prefix and command, at most two single words fill first and second, and the rest, colon
  // and all, becomes trailing: ":srv 322 me #chan 12 :Some topic" gives "me", "#chan" and "12
  // :Some topic". Leading blanks are kept, so "  PING" has no prefix or command and PING ends up
  // in second.
  const TokenCase cases[] = {
      {":n!u@h PRIVMSG #chan :hello world\r\n", "n!u@h", "PRIVMSG", "#chan", "", "hello world"},
      {":srv 322 me #chan 12 :Some topic\r\n", "srv", "322", "me", "#chan", "12 :Some topic"},
      {":srv 353 alice = #test :alice bob\r\n", "srv", "353", "alice", "=", "#test :alice bob"},
      // The last word always lands in the trailing text.
      {":n!u@h JOIN #chan\r\n", "n!u@h", "JOIN", "", "", "#chan"},
      {":n!u@h JOIN :#chan\r\n", "n!u@h", "JOIN", "", "", "#chan"},
      // A command that no blank follows is not taken.
      {":n!u@h QUIT\r\n", "n!u@h", "", "", "", "QUIT"},
      // A last word of one character without a colon is lost.
      {":srv 324 alice #dyn +\r\n", "srv", "324", "alice", "#dyn", ""},
      {":bob!~bob@h PART #other :\r\n", "bob!~bob@h", "PART", "#other", "", ""},
      {"PING :abc\r\n", "", "PING", "", "", "abc"},
      {"ERROR :Closing Link\r\n", "", "ERROR", "", "", "Closing Link"},
      // Trailing blanks and control characters go, leading ones stay.
      {"  PING :x \t\x01\r\n", "", "", "", "PING", "x"},
      {": PING :x\r\n", "", "PING", "", "", "x"},
      {":onlyprefix", "", "", "", "", "onlyprefix"},
      {"", "", "", "", "", ""},
      {":srv 001 me :hi", "srv", "001", "me", "", "hi"},
      {":a!b@c PRIVMSG #chan x", "a!b@c", "PRIVMSG", "#chan", "", ""},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.received.toStdString());
    const IrcLine line = tokenizeLine(c.received);
    EXPECT_EQ(line.prefix, c.prefix);
    EXPECT_EQ(line.command, c.command);
    EXPECT_EQ(line.first, c.first);
    EXPECT_EQ(line.second, c.second);
    EXPECT_EQ(line.trailing, c.trailing);
  }
  // full keeps the line itself, minus trailing blanks and the line end.
  EXPECT_EQ(tokenizeLine(":n!u@h PRIVMSG #c :x  \r\n").full, ":n!u@h PRIVMSG #c :x");
}

TEST(IrcClientParsing, PrefixParts) {
  struct Case {
    QByteArray prefix, nick, ident, mask, hostname;
  };
  // Nick is everything before the first '!' (the whole prefix without one), ident runs from there
  // to the first '@', mask is everything after the first '@', and hostname everything after the
  // first '!'; blanks around the prefix are dropped first.
  const Case cases[] = {
      {"n!u@h", "n", "u", "h", "u@h"},
      {" alice!~alice@127.0.0.1 ", "alice", "~alice", "127.0.0.1", "~alice@127.0.0.1"},
      {"irc.test.local", "irc.test.local", "", "", ""},
      {"n!u!v@h@i", "n", "u!v", "h@i", "u!v@h@i"},
      {"n@h", "n@h", "", "h", ""},
      {"n!u", "n", "u", "", "u"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix.toStdString());
    EXPECT_EQ(extractNick(c.prefix), c.nick);
    EXPECT_EQ(extractIdent(c.prefix), c.ident);
    EXPECT_EQ(extractMask(c.prefix), c.mask);
    EXPECT_EQ(extractHostname(c.prefix), c.hostname);
  }
}

TEST(IrcClientParsing, NumbersAndNumerics) {
  // Only numerics in the engine's known set give a value: 366 is not in it, and the padded "0376"
  // is refused by spelling.
  EXPECT_EQ(findKnownNumeric("324"), 324);
  EXPECT_EQ(findKnownNumeric("376"), 376);
  EXPECT_EQ(findKnownNumeric("366"), 0);
  EXPECT_EQ(findKnownNumeric("0376"), 0);
  EXPECT_EQ(findKnownNumeric("PRIVMSG"), 0);
  EXPECT_EQ(findKnownNumeric(""), 0);

  // isNumber gives an optional int: one sign is allowed, but no blanks, hex, fraction or value
  // past the int range, so 2147483647 passes and 2147483648 fails.
  EXPECT_EQ(isNumber("001"), 1);
  EXPECT_EQ(isNumber("-5"), -5);
  EXPECT_EQ(isNumber("+7"), 7);
  EXPECT_EQ(isNumber("2147483647"), 2147483647);
  for (const char* bad : {"", "-", "1a", " 1", "2147483648", "0x10", "$1F", "12.5"}) EXPECT_FALSE(isNumber(bad)) << bad;
}

TEST(IrcClientParsing, DccAddressText) {
  // The decimal number is read as a 32-bit address, high byte first: 258 = 1*256 + 2 gives
  // 0.0.1.2. Larger or negative values keep only their low 32 bits, so -1 is all ones and 2^32 is
  // all zeros.
  const std::pair<QByteArray, QByteArray> cases[] = {
      {"258", "0.0.1.2"},
      {"2130706433", "127.0.0.1"},
      {"4294967295", "255.255.255.255"},
      {"4294967296", "0.0.0.0"},  // only the low 32 bits count
      {"-1", "255.255.255.255"},
      {"0", "0.0.0.0"},
  };
  for (const auto& [address, dotted] : cases) EXPECT_EQ(dccAddressText(address), dotted) << address.toStdString();
  // Text that is not a whole integer, a dotted address included, gives an empty optional; so does
  // a value too large to read at all.
  for (const char* bad : {"", "127.0.0.1", "abc", "99999999999999999999", "12 "})
    EXPECT_FALSE(dccAddressText(bad)) << bad;
}

TEST(IrcClientParsing, ListEntriesAndNames) {
  // users is the number before " :", topic the text after it; without ':' the whole text is the
  // topic and users stays 0, and a leading blank before the number still counts.
  const ListEntry entry = parseListEntry("#chan", "12 :Some topic");
  EXPECT_EQ(entry.channel, "#chan");
  EXPECT_EQ(entry.topic, "Some topic");
  EXPECT_EQ(entry.users, 12);
  EXPECT_EQ(parseListEntry("Channel", "Users  Name").topic, "Users  Name");
  EXPECT_EQ(parseListEntry("Channel", "Users  Name").users, 0);
  EXPECT_EQ(parseListEntry("#c", "abc :t").users, 0);
  EXPECT_EQ(parseListEntry("#c", " 3 :").users, 3);

  // The channel is the word before ':', and the nicks after it are joined with commas, mode signs
  // kept.
  const NamesReply names = parseNames("#test :bob @alice +carol");
  EXPECT_EQ(names.channel, "#test");
  EXPECT_EQ(names.commanicks, "bob,@alice,+carol");
  // Without ':' there is no channel and the whole text is the list.
  EXPECT_EQ(parseNames("#test bob").channel, "");
  EXPECT_EQ(parseNames("#test bob").commanicks, "#test,bob");
  EXPECT_EQ(parseNames(":x").channel, "");
}

TEST(IrcClientParsing, DccOffers) {
  // Only the prefix of this line matters here: the offer's nick is taken from it.
  const QByteArray line = ":n!u@h PRIVMSG me :\x01...";
  struct Case {
    QByteArray ctcp;
    DccOffer::Kind kind;
    bool valid;
    QByteArray port, address, filename, filesize;
  };
  // SEND takes file name, address, port and an optional size; quotes allow blanks in the name.
  // Only the last path part of the name is kept, and "." or ".." leaves an empty name while the
  // offer stays valid. A dotted address, an unclosed quote or missing fields make the offer
  // invalid, and RESUME is not an offer kind.
  const Case cases[] = {
      {"DCC CHAT chat 258 5000", DccOffer::Chat, true, "5000", "0.0.1.2", "", ""},
      {"dcc chat chat 2130706433 1024", DccOffer::Chat, true, "1024", "127.0.0.1", "", ""},
      {"DCC SEND file.txt 2130706433 5000 1234", DccOffer::Send, true, "5000", "127.0.0.1", "file.txt", "1234"},
      {"DCC SEND \"my file.txt\" 258 5000 99", DccOffer::Send, true, "5000", "0.0.1.2", "my file.txt", "99"},
      // Directory parts never reach the event.
      {"DCC SEND ../../etc/passwd 258 5000 1", DccOffer::Send, true, "5000", "0.0.1.2", "passwd", "1"},
      {"DCC SEND \"..\\dir\\evil.exe\" 258 5000 1", DccOffer::Send, true, "5000", "0.0.1.2", "evil.exe", "1"},
      {"DCC SEND a/.. 258 5000 1", DccOffer::Send, true, "5000", "0.0.1.2", "", "1"},
      {"DCC SEND \".\" 258 5000 1", DccOffer::Send, true, "5000", "0.0.1.2", "", "1"},
      {"DCC SEND file 258 5000", DccOffer::Send, true, "5000", "0.0.1.2", "file", ""},
      {"DCC CHAT chat 127.0.0.1 5000", DccOffer::Chat, false, "", "", "", ""},
      {"DCC SEND \"unclosed 258 5000 1", DccOffer::Send, false, "", "", "", ""},
      {"DCC SEND", DccOffer::Send, false, "", "", "", ""},
      {"DCC RESUME x 5000 0", DccOffer::None, false, "", "", "", ""},
      {"DCC", DccOffer::None, false, "", "", "", ""},
      {"VERSION", DccOffer::None, false, "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ctcp.toStdString());
    const DccOffer offer = parseDccOffer(c.ctcp, line);
    EXPECT_EQ(offer.kind, c.kind);
    EXPECT_EQ(offer.valid, c.valid);
    // The fields of an invalid offer are not compared.
    if (!offer.valid) continue;
    EXPECT_EQ(offer.nick, "n");
    EXPECT_EQ(offer.port, c.port);
    EXPECT_EQ(offer.address, c.address);
    EXPECT_EQ(offer.filename, c.filename);
    EXPECT_EQ(offer.filesize, c.filesize);
  }
  // The nick comes from the whole line, at most 32 bytes.
  EXPECT_EQ(parseDccOffer("DCC CHAT chat 1 2", ":" + QByteArray(40, 'x') + "!u@h").nick, QByteArray(32, 'x'));
  // A prefix without '!' gives an empty nick here, while extractNick would return the whole
  // prefix.
  EXPECT_EQ(parseDccOffer("DCC CHAT chat 1 2", ":srv PRIVMSG").nick, "");
}

}  // namespace
