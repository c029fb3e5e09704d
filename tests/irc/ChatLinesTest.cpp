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

INSTANTIATE_TEST_SUITE_P(
    Events, ChatEvent,
    testing::Values(
        EventCase{"Connect", L::Connect(), {"*** Verbindung mit IRC aufgebaut"}, {}},
        EventCase{"Disconnect", L::Disconnect(),
                  {"*** Verbindung mit IRC unterbrochen",
                   "*** ----------------------------------------------------------"}, {}},
        EventCase{"Error", L::Error(10061), {"*** Fehler: #10061"}, {}},
        EventCase{"ServerError", L::ServerError("ERROR :Closing"), {"*** SERVER ERROR: ERROR :Closing"}, {}},
        EventCase{"ServerPing", L::ServerPing(), {"*** Server Ping"}, {}},
        EventCase{"Motd", L::Motd("Welcome", false), {"** Welcome"}, {}},
        EventCase{"MotdEnd", L::Motd("End of MOTD", true),
                  {"** End of MOTD", "*** Ende der MOTD", "*** Joine Channel..."}, {}},
        EventCase{"NickInUse", L::NickInUse("bob"), {"*** Der Nickname bob wird bereits benutzt!"}, {}},
        EventCase{"ChannelMsg", L::ChannelMsg("bob", "hi", "alice"), {"\x02" "bob\x02 > hi"}, {}},
        EventCase{"Notice", L::Notice("bob", "psst"), {"** \x02" "bob\x02 -> psst"}, {}},
        EventCase{"Join", L::Join("bob", "~b@h", "#c"), {"** #c: \x02" "bob\x02 (~b@h) ist beigetreten"},
                  UserListChange::Adding({"bob"})},
        EventCase{"Joined", L::Joined("#c"), {"** Channel #c beigetreten!"}, UserListChange::Clearing()},
        EventCase{"Part", L::Part("bob", "h", "#c", "tea"),
                  {"** \x02" "bob\x02 (h) verl\xc3\xa4sst #c! (tea)"}, UserListChange::Removing("bob")},
        EventCase{"Parted", L::Parted("#c"), {"*** Channel \x02#c\x02 verlassen!"}, {}},
        EventCase{"Quit", L::Quit("bob", "bye"), {"** \x02" "bob\x02 hat IRC verlassen! (bye)"},
                  UserListChange::Removing("bob")},
        EventCase{"KickLeavesVictimListed", L::Kick("bob", "op", "#c", "why"),
                  {"** bob aus Channel #c gekickt (why) - op"}, {}},
        EventCase{"Kicked", L::Kicked("op", "#c", "why"), {"** Sie wurden von op aus Channel #c gekickt (why)"}, {}},
        EventCase{"Names", L::Names("@op,+voice,plain", "#c"), {"*** \x02#c\x02: @op,+voice,plain"},
                  UserListChange::Adding({"@op", "+voice", "plain"})},
        EventCase{"NamesEmptyPieces", L::Names("a,,b,", "#c"), {"*** \x02#c\x02: a,,b,"},
                  UserListChange::Adding({"a", "", "b"})},
        EventCase{"NickChange", L::NickChange("@op", "boss"),
                  {"*** \x02@op\x02 hei\xc3\x9f" "t jetzt \x02" "boss\x02"}, UserListChange::Renaming("@op", "boss")},
        EventCase{"Topic", L::Topic("#c", "op", "\x03" "4news"),
                  {"** #c | \x02Thema: \x02\x03" "4news\x03", "** #c | \x02Thema von : \x02op"}, {}},
        EventCase{"Mode", L::Mode("op", "#c", "+t"), {"** \x02op\x02 | #c | +t"}, {}},
        EventCase{"List", L::List("#c", "talk", 5), {"*** \x02#c\x02: talk(5 Chatter)"}, {}},
        EventCase{"Whois", L::Whois("bob is here", false), {"**WhoIs|bob is here"}, {}},
        EventCase{"WhoisEnd", L::Whois("end", true),
                  {"**WhoIs|end", "**WhoIs|-------------------------------------------"}, {}},
        EventCase{"Invite", L::Invite("op", "#d"), {"** Einlandung von op nach Channel #d erhalten!"}, {}}),
    [](const testing::TestParamInfo<EventCase>& info) { return info.param.name; });

// Network text that is not UTF-8 is decoded on its own: the German words
// of the line stay what they are.
INSTANTIATE_TEST_SUITE_P(
    NotUtf8, ChatEvent,
    testing::Values(
        EventCase{"Part", L::Part("bob", "h", "#chan", "tsch\xfc\xdf"),
                  {"** \x02" "bob\x02 (h) verl\xc3\xa4sst #chan! (tsch\xc3\xbc\xc3\x9f)"},
                  UserListChange::Removing("bob")},
        EventCase{"NickChange", L::NickChange("J\xf6rg", "J\xc3\xb6rg"),
                  {"*** \x02J\xc3\xb6rg\x02 hei\xc3\x9f" "t jetzt \x02J\xc3\xb6rg\x02"},
                  UserListChange::Renaming("J\xf6rg", "J\xc3\xb6rg")},
        EventCase{"Quit", L::Quit("bob", "\x93weg\x94"),
                  {"** \x02" "bob\x02 hat IRC verlassen! (\xe2\x80\x9cweg\xe2\x80\x9d)"},
                  UserListChange::Removing("bob")},
        EventCase{"ChannelMsg", L::ChannelMsg("bob", "gr\xfc\xdf", "alice"), {"\x02" "bob\x02 > gr\xc3\xbc\xc3\x9f"}, {}}),
    [](const testing::TestParamInfo<EventCase>& info) { return info.param.name; });

TEST(ChatEvent, MotdEndJoinsAndNamesMoveTheFocus) {
  EXPECT_FALSE(L::Motd("x", false).joinChatChannel);
  EXPECT_TRUE(L::Motd("x", true).joinChatChannel);
  EXPECT_TRUE(L::Names("a", "#c").focusInput);
  EXPECT_FALSE(L::Joined("#c").focusInput);
}

TEST(ChatEvent, ChannelLinesOfOthersNamingTheUser) {
  EXPECT_TRUE(L::ChannelMsg("bob", "hi Alice!", "alice").namesUser);
  // The word as shown: formatting codes do not hide the nick, nor does a
  // nick in Windows-1252.
  EXPECT_TRUE(L::ChannelMsg("bob", "hi \x02" "alice\x02", "alice").namesUser);
  EXPECT_TRUE(L::ChannelMsg("bob", "hallo J\xf6rg", "J\xc3\xb6rg").namesUser);
  EXPECT_FALSE(L::ChannelMsg("bob", "hi alice2", "alice").namesUser);
  EXPECT_FALSE(L::ChannelMsg("ALICE", "ich bin alice", "alice").namesUser);
}

struct RawCase {
  const char* name;
  QByteArray line;
  bool debug;
  QList<QByteArray> lines;
};

class ChatRawLine : public testing::TestWithParam<RawCase> {};

TEST_P(ChatRawLine, Lines) {
  EXPECT_EQ(L::Server(GetParam().line, GetParam().debug, "#quill").lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Raw, ChatRawLine,
    testing::Values(
        RawCase{"Quiet", ":irc 372 me :- hello", false, {}},
        RawCase{"Debug", ":irc 372 me :- hello", true, {"*** SERVER: :irc 372 me :- hello"}},
        RawCase{"Action", ":bob!~b@h PRIVMSG #quill :\x01" "ACTION waves\x01", false, {"** bob waves"}},
        RawCase{"ActionDebug", ":bob!~b@h PRIVMSG #quill :\x01" "ACTION waves\x01", true,
                {"*** SERVER: :bob!~b@h PRIVMSG #quill :\x01" "ACTION waves\x01", "** bob waves"}},
        RawCase{"ChannelCaseIgnored", ":bob!~b@h PRIVMSG #Quill :\x01" "ACTION waves\x01", false, {"** bob waves"}},
        RawCase{"WordActionIsNoAction", ":bob!~b@h PRIVMSG #quill :the ACTION starts", false, {}},
        RawCase{"OtherChannel", ":bob!~b@h PRIVMSG #other :\x01" "ACTION waves\x01", false, {}},
        RawCase{"PrivateAction", ":bob!~b@h PRIVMSG me :\x01" "ACTION waves\x01", false, {}},
        RawCase{"NoticeAction", ":bob!~b@h NOTICE #quill :\x01" "ACTION waves\x01", false, {}}),
    [](const testing::TestParamInfo<RawCase>& info) { return info.param.name; });

QList<QByteArray> Filled(const QList<QByteArray>& names) {
  ChatUserList list;
  for (const QByteArray& n : names) list.Add(n);
  return list.Names();
}

TEST(ChatUserList, SortedIgnoringCaseWithoutDeduplication) {
  EXPECT_EQ(Filled({"zed", "Bob", "@op", "alice", "bob", "+voice", "alice"}),
            (QList<QByteArray>{"+voice", "@op", "alice", "alice", "Bob", "bob", "zed"}));
}

TEST(ChatUserList, RemovesExactNameIgnoringCaseElseAfterStatusCharacter) {
  ChatUserList list;
  for (const char* n : {"@op", "+op", "Bob", "plain"}) list.Add(n);
  EXPECT_EQ(list.Remove("bob"), 2);
  EXPECT_EQ(list.Remove("op"), 1);  // the last entry whose rest is "op"
  EXPECT_EQ(list.Names(), (QList<QByteArray>{"+op", "plain"}));
  EXPECT_EQ(list.Remove("OP"), -1);  // the rest is compared with case
  EXPECT_EQ(list.Remove("nobody"), -1);
  EXPECT_EQ(list.Names(), (QList<QByteArray>{"+op", "plain"}));
  list.Add("@+both");  // a multi-prefix entry
  EXPECT_EQ(list.Remove("both"), 1);
  EXPECT_EQ(list.Names(), (QList<QByteArray>{"+op", "plain"}));
}

TEST(ChatLines, FirstStartNickFromLoginElseHost) {
  EXPECT_EQ(irc::FirstStartNick("Anna Maier", "box"), "vo-Ze|Anna Maier");
  EXPECT_EQ(irc::FirstStartNick("", "a-very-long-host-name"), "vo-Ze|a-very-long-hos");
}

TEST(ChatUserList, StripNickPrefix) {
  EXPECT_EQ(irc::StripNickPrefix("@op"), "op");
  for (const char* s : {"!a", "%a", "*a", "+a"}) EXPECT_EQ(irc::StripNickPrefix(s), "a") << s;
  // multi-prefix: every status the user has stands in front of the nick.
  EXPECT_EQ(irc::StripNickPrefix("@@a"), "a");
  EXPECT_EQ(irc::StripNickPrefix("@+a"), "a");
  EXPECT_EQ(irc::StripNickPrefix("a"), "a");
  EXPECT_EQ(irc::StripNickPrefix(""), "");
}

}  // namespace
