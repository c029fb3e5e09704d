// The IRCv3 text functions: message tags with their escapes, the server's
// time, CAP replies, what the engine asks for and the SASL PLAIN pieces.
#include <gtest/gtest.h>

#include "IrcCapabilities.h"
#include <QTimeZone>

#include "QtPrinting.h"

using namespace irc;

namespace {

// Each case gives the received line, the tags expected in order, and what is left of the line once
// the tag part and the spaces after it are removed.
TEST(MessageTags, SplitFromTheLine) {
  struct Case {
    QByteArray received;
    QList<MessageTag> tags;
    QByteArray line;
  };
  // Taken together, the cases show that an empty segment (";;") is skipped, a tag with an empty
  // key ("=nokey") is dropped, and a tag without '=' has no value. A line made only of tags
  // ("@only") leaves an empty line.
  const Case cases[] = {
      {":n!u@h PRIVMSG #c :hi", {}, ":n!u@h PRIVMSG #c :hi"},
      {"@time=2024-05-01T12:00:00.000Z :srv 001 me :Welcome",
       {{"time", "2024-05-01T12:00:00.000Z"}},
       ":srv 001 me :Welcome"},
      {"@a=1;b;+example.com/c=x PING :t", {{"a", "1"}, {"b", {}}, {"+example.com/c", "x"}}, "PING :t"},
      {"@a=;;b=2  :srv NOTICE me :x", {{"a", {}}, {"b", "2"}}, ":srv NOTICE me :x"},
      {"@only", {{"only", {}}}, ""},
      {"@=nokey;k=v PING :t", {{"k", "v"}}, "PING :t"},
      {"@k=a\\sb\\:c\\\\d :s PRIVMSG #c :x", {{"k", "a b;c\\d"}}, ":s PRIVMSG #c :x"},
  };
  for (const Case& c : cases) {
    const TaggedLine tagged = splitTags(c.received);
    EXPECT_EQ(tagged.tags, c.tags) << c.received.toStdString();
    EXPECT_EQ(tagged.line, c.line) << c.received.toStdString();
  }
}

TEST(MessageTags, Escapes) {
  const std::pair<QByteArray, QByteArray> cases[] = {
      {"plain", "plain"},         {"a\\sb", "a b"}, {"semi\\:colon", "semi;colon"}, {"back\\\\slash", "back\\slash"},
      {"cr\\rlf\\n", "cr\rlf\n"}, {"\\b\\x", "bx"},  // any other escaped character stands for itself
      {"trailing\\", "trailing"},                    // a lone backslash at the end is dropped
      {"\\\\\\s", "\\ "},         {"", ""},
  };
  for (const auto& [escaped, value] : cases) EXPECT_EQ(unescapeTagValue(escaped), value) << escaped.toStdString();
}

// The value must be a UTC time ending in "Z", and the milliseconds are optional.
TEST(MessageTags, ServerTime) {
  const QDateTime expected(QDate(2024, 5, 1), QTime(12, 34, 56, 789), QTimeZone::utc());
  EXPECT_EQ(serverTime({{"time", "2024-05-01T12:34:56.789Z"}}), expected);
  EXPECT_EQ(serverTime({{"msgid", "x"}, {"time", "2024-05-01T12:34:56Z"}}),
            QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56), QTimeZone::utc()));
  // A time without "Z", text that is not a date, month 13 and an empty value each give no time at
  // all.
  for (const QByteArray& bad : {QByteArray("2024-05-01T12:34:56.789"), QByteArray("yesterday"),
                                QByteArray("2024-13-01T12:00:00Z"), QByteArray()})
    EXPECT_FALSE(serverTime({{"time", bad}})) << bad.toStdString();
  // Only the tag named "time" is read; a date under any other key is ignored.
  EXPECT_FALSE(serverTime({{"msgid", "2024-05-01T12:34:56Z"}}));
}

TEST(CapReplies, Parsed) {
  struct Case {
    QByteArray line;
    QByteArray subcommand;
    bool more;
    QList<Capability> capabilities;
  };
  // A "*" before the list sets more and is not treated as a capability. The subcommand comes back
  // in upper case ("ack" becomes "ACK"), a trailing space or an empty list adds nothing, and a
  // name with an empty key ("=x") is dropped. A line whose command is not CAP, or that stops after
  // CAP, gives an empty subcommand.
  const Case cases[] = {
      {":irc.test.local CAP * LS :multi-prefix", "LS", false, {{"multi-prefix", {}}}},
      {":srv CAP * LS * :away-notify sasl=EXTERNAL,PLAIN",
       "LS",
       true,
       {{"away-notify", {}}, {"sasl", "EXTERNAL,PLAIN"}}},
      {":srv CAP * LS :message-tags server-time ", "LS", false, {{"message-tags", {}}, {"server-time", {}}}},
      {":srv CAP me ACK :sasl multi-prefix", "ACK", false, {{"sasl", {}}, {"multi-prefix", {}}}},
      {":srv CAP me ack multi-prefix", "ACK", false, {{"multi-prefix", {}}}},
      {"CAP me NAK :sasl", "NAK", false, {{"sasl", {}}}},
      {":srv CAP me LS :", "LS", false, {}},
      {":srv CAP * LS :=x sasl", "LS", false, {{"sasl", {}}}},
      {":srv 421 me CAP :Unknown command", "", false, {}},
      {":srv CAP", "", false, {}},
  };
  for (const Case& c : cases) {
    const CapReply reply = parseCapReply(c.line);
    EXPECT_EQ(reply.subcommand, c.subcommand) << c.line.toStdString();
    EXPECT_EQ(reply.more, c.more) << c.line.toStdString();
    EXPECT_EQ(reply.capabilities, c.capabilities) << c.line.toStdString();
  }
}

TEST(CapReplies, WhatTheEngineAsksFor) {
  // This list is deliberately out of order and also offers account-notify and message-tags, which
  // are never requested.
  const QList<Capability> everything = {{"account-notify", {}},
                                        {"sasl", "EXTERNAL,PLAIN"},
                                        {"server-time", {}},
                                        {"message-tags", {}},
                                        {"multi-prefix", {}}};
  // The request always follows the order multi-prefix, server-time, sasl, whatever order the offer
  // had. The second argument decides whether sasl is included.
  EXPECT_EQ(wantedCapabilities(everything, true), "multi-prefix server-time sasl");
  EXPECT_EQ(wantedCapabilities(everything, false), "multi-prefix server-time");
  EXPECT_EQ(wantedCapabilities({{"multi-prefix", {}}}, true), "multi-prefix");
  EXPECT_EQ(wantedCapabilities({{"sasl", {}}}, true), "sasl");      // no value: any mechanism
  // sasl is only requested when it has no value or when its comma-separated mechanisms include
  // PLAIN.
  EXPECT_EQ(wantedCapabilities({{"sasl", "EXTERNAL"}}, true), "");  // no PLAIN
  EXPECT_EQ(wantedCapabilities({{"sasl", "SCRAM-SHA-256,PLAIN"}}, true), "sasl");
  EXPECT_EQ(wantedCapabilities({}, true), "");
}

TEST(SaslPlain, PiecesOf400) {
  // The payload is account NUL account NUL password; here that is 10 bytes, and its base64 fits in
  // one piece.
  EXPECT_EQ(saslPlainPieces("acc", "pw"), QList<QByteArray>{QByteArray("acc\0acc\0pw", 10).toBase64()});
  // 300 bytes of payload are exactly 400 base64 characters: a "+" follows.
  const QByteArray account(99, 'a');
  // 300 - 198 - 2 = 100 bytes of password. The payload is then 99 + 1 + 99 + 1 + 100 = 300 bytes,
  // which encodes to 300 / 3 * 4 = 400 characters.
  const QByteArray password(300 - 2 * 99 - 2, 'p');
  const QList<QByteArray> exact = saslPlainPieces(account, password);
  ASSERT_EQ(exact.size(), 2);
  EXPECT_EQ(exact[0].size(), 400);
  EXPECT_EQ(exact[1], "+");
  // Three more bytes make 303 bytes, which is 404 characters: a full 400-character piece followed
  // by a piece of 4.
  const QList<QByteArray> longer = saslPlainPieces(account, password + "xyz");
  ASSERT_EQ(longer.size(), 2);
  EXPECT_EQ(longer[0].size(), 400);
  // Joining the pieces and decoding them gives back the exact payload, so nothing is lost or added
  // at the cut.
  EXPECT_EQ(QByteArray::fromBase64(longer[0] + longer[1]), account + '\0' + account + '\0' + password + "xyz");
}

}  // namespace
