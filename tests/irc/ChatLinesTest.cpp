// The chat's reaction to each engine event (lines and user-list change),
// the raw-line actions and the user list's rules.
#include <gtest/gtest.h>

#include "ChatLines.h"
#include "ChatUserList.h"

using irc::ChatReaction;
using irc::ChatUserList;
using irc::UserListChange;
namespace L = irc::ChatLines;

namespace {

// The reaction is built together with the table, so each row holds a finished ChatReaction beside
// its expected lines and user-list change.
struct EventCase {
  const char* name;
  ChatReaction reaction;
  QList<QByteArray> lines;
  UserListChange users;
};

class ChatEvent : public testing::TestWithParam<EventCase> {};

TEST_P(ChatEvent, LinesAndUserList) {
  const EventCase& c = GetParam();
  EXPECT_EQ(c.reaction.lines, c.lines);
  EXPECT_EQ(c.reaction.users, c.users);
}

// Lines are UTF-8 bytes, with \002 marking bold. The rows pin these rules: a kick writes a line
// but leaves the victim in the list, and joining a channel clears the list. A NAMES reply adds one
// entry per comma-separated piece, keeping empty middle pieces and dropping a trailing empty one,
// so "a,,b," gives a, an empty entry, and b. The topic line ends with \x03 so that its colours end
// with it. The literal is split before "boss" to keep the hex escape from taking the b.
INSTANTIATE_TEST_SUITE_P(
    Events, ChatEvent,
    testing::Values(
        EventCase{"Connect", L::connect(), {"*** Verbindung mit IRC aufgebaut"}, {}},
        EventCase{
            "Disconnect",
            L::disconnect(),
            {"*** Verbindung mit IRC unterbrochen", "*** ----------------------------------------------------------"},
            {}},
        EventCase{"Error", L::error(10061), {"*** Fehler: #10061"}, {}},
        EventCase{"ServerError", L::serverError("ERROR :Closing"), {"*** SERVER ERROR: ERROR :Closing"}, {}},
        EventCase{"ServerPing", L::serverPing(), {"*** Server Ping"}, {}},
        EventCase{"Motd", L::motd("Welcome", false), {"** Welcome"}, {}},
        EventCase{"MotdEnd",
                  L::motd("End of MOTD", true),
                  {"** End of MOTD", "*** Ende der MOTD", "*** Joine Channel..."},
                  {}},
        EventCase{"NickInUse", L::nickInUse("bob"), {"*** Der Nickname bob wird bereits benutzt!"}, {}},
        EventCase{"ChannelMsg", L::channelMsg("bob", "hi", "alice"), {"\002bob\x02 > hi"}, {}},
        EventCase{"Notice", L::notice("bob", "psst"), {"** \002bob\x02 -> psst"}, {}},
        EventCase{"Join",
                  L::join("bob", "~b@h", "#c"),
                  {"** #c: \002bob\x02 (~b@h) ist beigetreten"},
                  UserListChange::adding({"bob"})},
        EventCase{"Joined", L::joined("#c"), {"** Channel #c beigetreten!"}, UserListChange::clearing()},
        EventCase{"Part",
                  L::part("bob", "h", "#c", "tea"),
                  {"** \002bob\x02 (h) verl\xc3\xa4sst #c! (tea)"},
                  UserListChange::removing("bob")},
        EventCase{"Parted", L::parted("#c"), {"*** Channel \x02#c\x02 verlassen!"}, {}},
        EventCase{"Quit",
                  L::quit("bob", "bye"),
                  {"** \002bob\x02 hat IRC verlassen! (bye)"},
                  UserListChange::removing("bob")},
        EventCase{"KickLeavesVictimListed",
                  L::kick("bob", "op", "#c", "why"),
                  {"** bob aus Channel #c gekickt (why) - op"},
                  {}},
        EventCase{"Kicked", L::kicked("op", "#c", "why"), {"** Sie wurden von op aus Channel #c gekickt (why)"}, {}},
        EventCase{"Names",
                  L::names("@op,+voice,plain", "#c"),
                  {"*** \x02#c\x02: @op,+voice,plain"},
                  UserListChange::adding({"@op", "+voice", "plain"})},
        EventCase{"NamesEmptyPieces",
                  L::names("a,,b,", "#c"),
                  {"*** \x02#c\x02: a,,b,"},
                  UserListChange::adding({"a", "", "b"})},
        EventCase{"NickChange",
                  L::nickChange("@op", "boss"),
                  {"*** \x02@op\x02 hei\xc3\x9f"
                   "t jetzt \x02"
                   "boss\x02"},
                  UserListChange::renaming("@op", "boss")},
        EventCase{"Topic",
                  L::topic("#c", "op", "\0034news"),
                  {"** #c | \x02Thema: \x02\0034news\x03", "** #c | \x02Thema von : \x02op"},
                  {}},
        EventCase{"Mode", L::mode("op", "#c", "+t"), {"** \x02op\x02 | #c | +t"}, {}},
        EventCase{"List", L::list("#c", "talk", 5), {"*** \x02#c\x02: talk(5 Chatter)"}, {}},
        EventCase{"Whois", L::whois("bob is here", false), {"**WhoIs|bob is here"}, {}},
        EventCase{"WhoisEnd",
                  L::whois("end", true),
                  {"**WhoIs|end", "**WhoIs|-------------------------------------------"},
                  {}},
        EventCase{"Invite", L::invite("op", "#d"), {"** Einlandung von op nach Channel #d erhalten!"}, {}}),
    [](const testing::TestParamInfo<EventCase>& info) { return info.param.name; });

// Network text that is not UTF-8 is decoded on its own: the German words
// of the line stay what they are.
INSTANTIATE_TEST_SUITE_P(NotUtf8, ChatEvent,
                         testing::Values(EventCase{"Part",
                                                   L::part("bob", "h", "#chan", "tsch\xfc\xdf"),
                                                   {"** \002bob\x02 (h) verl\xc3\xa4sst #chan! (tsch\xc3\xbc\xc3\x9f)"},
                                                   UserListChange::removing("bob")},
                                         EventCase{"NickChange",
                                                   L::nickChange("J\xf6rg", "J\xc3\xb6rg"),
                                                   {"*** \x02J\xc3\xb6rg\x02 hei\xc3\x9f"
                                                    "t jetzt \x02J\xc3\xb6rg\x02"},
                                                   UserListChange::renaming("J\xf6rg", "J\xc3\xb6rg")},
                                         EventCase{"Quit",
                                                   L::quit("bob", "\x93weg\x94"),
                                                   {"** \002bob\x02 hat IRC verlassen! (\xe2\x80\x9cweg\xe2\x80\x9d)"},
                                                   UserListChange::removing("bob")},
                                         EventCase{"ChannelMsg",
                                                   L::channelMsg("bob", "gr\xfc\xdf", "alice"),
                                                   {"\002bob\x02 > gr\xc3\xbc\xc3\x9f"},
                                                   {}}),
                         [](const testing::TestParamInfo<EventCase>& info) { return info.param.name; });

// Only the end of the MOTD asks to join the chat channel. A NAMES reply moves the focus to the
// input, but the joined line does not.
TEST(ChatEvent, MotdEndJoinsAndNamesMoveTheFocus) {
  EXPECT_FALSE(L::motd("x", false).joinChatChannel);
  EXPECT_TRUE(L::motd("x", true).joinChatChannel);
  EXPECT_TRUE(L::names("a", "#c").focusInput);
  EXPECT_FALSE(L::joined("#c").focusInput);
}

// namesUser is set when another user's line names the user's own nick as a word, ignoring case.
TEST(ChatEvent, ChannelLinesOfOthersNamingTheUser) {
  EXPECT_TRUE(L::channelMsg("bob", "hi Alice!", "alice").namesUser);
  // The word as shown: formatting codes do not hide the nick, nor does a
  // nick in Windows-1252.
  EXPECT_TRUE(L::channelMsg("bob", "hi \002alice\x02", "alice").namesUser);
  // The message is Windows-1252 and the nick is UTF-8; they match once each is decoded.
  EXPECT_TRUE(L::channelMsg("bob", "hallo J\xf6rg", "J\xc3\xb6rg").namesUser);
  // alice2 is a longer word, so it does not match.
  EXPECT_FALSE(L::channelMsg("bob", "hi alice2", "alice").namesUser);
  // The sender equals the user's own nick ignoring case, so the line does not count even though it
  // names the nick.
  EXPECT_FALSE(L::channelMsg("ALICE", "ich bin alice", "alice").namesUser);
}

// Each row holds one raw server line, whether debug output is on, and the chat lines expected from
// server().
struct RawCase {
  const char* name;
  QByteArray line;
  bool debug;
  QList<QByteArray> lines;
};

class ChatRawLine : public testing::TestWithParam<RawCase> {};

TEST_P(ChatRawLine, Lines) {
  // #quill is passed as the chat channel, and only the reaction's lines are compared.
  EXPECT_EQ(L::server(GetParam().line, GetParam().debug, "#quill").lines, GetParam().lines);
}

// With debug on, every raw line is first echoed with a SERVER prefix. An ACTION yields a line only
// when it is wrapped in \001 markers, sent in a PRIVMSG, and addressed to the chat channel, which
// is compared without case. The word ACTION in plain text, another channel, a private target or a
// NOTICE yields nothing when debug is off.
INSTANTIATE_TEST_SUITE_P(
    Raw, ChatRawLine,
    testing::Values(
        RawCase{"Quiet", ":irc 372 me :- hello", false, {}},
        RawCase{"Debug", ":irc 372 me :- hello", true, {"*** SERVER: :irc 372 me :- hello"}},
        RawCase{"Action", ":bob!~b@h PRIVMSG #quill :\001ACTION waves\x01", false, {"** bob waves"}},
        RawCase{"ActionDebug",
                ":bob!~b@h PRIVMSG #quill :\001ACTION waves\x01",
                true,
                {"*** SERVER: :bob!~b@h PRIVMSG #quill :\001ACTION waves\x01", "** bob waves"}},
        RawCase{"ChannelCaseIgnored", ":bob!~b@h PRIVMSG #Quill :\001ACTION waves\x01", false, {"** bob waves"}},
        RawCase{"WordActionIsNoAction", ":bob!~b@h PRIVMSG #quill :the ACTION starts", false, {}},
        RawCase{"OtherChannel", ":bob!~b@h PRIVMSG #other :\001ACTION waves\x01", false, {}},
        RawCase{"PrivateAction", ":bob!~b@h PRIVMSG me :\001ACTION waves\x01", false, {}},
        RawCase{"NoticeAction", ":bob!~b@h NOTICE #quill :\001ACTION waves\x01", false, {}}),
    [](const testing::TestParamInfo<RawCase>& info) { return info.param.name; });

// Adds the names one by one and returns them in the list's order.
QList<QByteArray> filled(const QList<QByteArray>& names) {
  ChatUserList list;
  for (const QByteArray& n : names) list.add(n);
  return list.names();
}

// Sorting ignores case and keeps duplicates, so alice appears twice, and the status characters
// sort ahead of the letters.
TEST(ChatUserList, SortedIgnoringCaseWithoutDeduplication) {
  EXPECT_EQ(filled({"zed", "Bob", "@op", "alice", "bob", "+voice", "alice"}),
            (QList<QByteArray>{"+voice", "@op", "alice", "alice", "Bob", "bob", "zed"}));
}

// Traced: after sorting, the list is +op, @op, Bob, plain, and "bob" matches Bob ignoring case at
// index 2. For "op" there is no exact match, so @op at index 1 goes. Neither rule matches "OP" or
// "nobody", so the list stays unchanged. After @+both is added, the list is +op, @+both, plain,
// and "both" removes index 1.
TEST(ChatUserList, RemovesExactNameIgnoringCaseElseAfterStatusCharacter) {
  ChatUserList list;
  for (const char* n : {"@op", "+op", "Bob", "plain"}) list.add(n);
  EXPECT_EQ(list.remove("bob"), 2);
  EXPECT_EQ(list.remove("op"), 1);  // the last entry whose rest is "op"
  EXPECT_EQ(list.names(), (QList<QByteArray>{"+op", "plain"}));
  EXPECT_EQ(list.remove("OP"), -1);  // the rest is compared with case
  EXPECT_EQ(list.remove("nobody"), -1);
  EXPECT_EQ(list.names(), (QList<QByteArray>{"+op", "plain"}));
  list.add("@+both");  // a multi-prefix entry
  EXPECT_EQ(list.remove("both"), 1);
  EXPECT_EQ(list.names(), (QList<QByteArray>{"+op", "plain"}));
}

// A login name is used whole. Without one the host is used and cut, so the result stops after
// "hos", 21 characters including the fixed prefix.
TEST(ChatLines, FirstStartNickFromLoginElseHost) {
  EXPECT_EQ(irc::firstStartNick("Anna Maier", "box"), "vo-Ze|Anna Maier");
  EXPECT_EQ(irc::firstStartNick("", "a-very-long-host-name"), "vo-Ze|a-very-long-hos");
}

// Every leading character among ! % * + @ is removed, however many there are. A name without one,
// and the empty name, come back unchanged.
TEST(ChatUserList, StripNickPrefix) {
  EXPECT_EQ(irc::stripNickPrefix("@op"), "op");
  for (const char* s : {"!a", "%a", "*a", "+a"}) EXPECT_EQ(irc::stripNickPrefix(s), "a") << s;
  // multi-prefix: every status the user has stands in front of the nick.
  EXPECT_EQ(irc::stripNickPrefix("@@a"), "a");
  EXPECT_EQ(irc::stripNickPrefix("@+a"), "a");
  EXPECT_EQ(irc::stripNickPrefix("a"), "a");
  EXPECT_EQ(irc::stripNickPrefix(""), "");
}

}  // namespace
