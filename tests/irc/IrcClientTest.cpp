// The engine's line handlers, commands and CTCP handling, driven line by
// line; what the engine sends is taken where it leaves for the socket.
#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QRandomGenerator>

#include "ClientSocket.h"
#include "IrcClient.h"
#include "IrcClientEventLog.h"
#include "IrcParsing.h"

namespace {

using Events = std::vector<std::string>;

// A literal with the NUL bytes inside it.
template <std::size_t N>
QByteArray bytes(const char (&text)[N]) {
  // N - 1 drops the array's closing NUL; the pointer-and-length constructor keeps NULs inside the
  // text, where the plain C-string constructor would stop at the first one.
  return QByteArray(text, N - 1);
}

// The engine with its outgoing bytes recorded instead of sent.
class RecordingIrcClient : public IrcClient {
 public:
  // Every byte the engine sends since the last clear, in order.
  QByteArray sent;
  // Counts CRLF pairs, so a reply that stays one line counts as one.
  int sentLines() const { return static_cast<int>(sent.count("\r\n")); }

 protected:
  // Takes the bytes at the point they would reach the socket, so whatever the engine filters out
  // before transmit is already gone.
  void transmit(const QByteArray& bytes) override { sent += bytes; }
};

// An engine that registered as "me" at server "srv".
struct Registered {
  // Declared before the log, which is built from it.
  RecordingIrcClient engine;
  IrcClientEventLog log{engine};
  // The welcome and the end of MOTD make "me" the engine's nick and finish registration; sent
  // bytes and events are then cleared, so each test sees only its own lines.
  Registered() {
    engine.handleRegistrationLine(":srv 001 me :Welcome me!u@h\r\n");
    engine.handleRegistrationLine(":srv 376 me :End of MOTD\r\n");
    engine.sent.clear();
    log.clear();
  }
};

// The lines are fed in order; the events and the exact sent bytes are compared afterwards.
struct LineCase {
  std::vector<QByteArray> lines;
  Events events;
  QByteArray sent;
};

TEST(IrcClient, ConstructorDefaultsAndLoading) {
  RecordingIrcClient engine;
  // The default nick is "Daveda" plus a number from 0 to 998; comparing the text with the number
  // printed back rejects leading zeros such as "007".
  ASSERT_TRUE(engine.ircNick.startsWith("Daveda"));
  const QByteArray number = engine.ircNick.mid(6);
  const auto value = irc::isNumber(number);
  ASSERT_TRUE(value && QByteArray::number(*value) == number) << engine.ircNick.toStdString();
  EXPECT_GE(*value, 0);
  EXPECT_LE(*value, 998);
  EXPECT_EQ(engine.ircPort, "6667");
  EXPECT_EQ(engine.ircName, "IRC Component");
  EXPECT_EQ(engine.ircUser, "Daveda");
  EXPECT_EQ(engine.versionReply, "Daveda - v2.0");
  EXPECT_TRUE(engine.ircServer.isEmpty());  // no server chosen for the station
  EXPECT_FALSE(engine.identServer || engine.replyToPing || engine.replyToCtcp);
  EXPECT_TRUE(engine.socksServer.isEmpty() && engine.socksPort.isEmpty() && engine.socksPassword.isEmpty());
  EXPECT_EQ(engine.identPort, 113);
  EXPECT_FALSE(engine.connected());
  EXPECT_TRUE(engine.client()->objectName().startsWith("Client"));

  IrcClientEventLog log(engine);
  // loaded() reports Started() only, and with identServer false no ident listener is opened.
  engine.loaded();
  EXPECT_EQ(log.all, Events{"Started()"});
  EXPECT_FALSE(engine.identListening());
}

TEST(IrcClient, RegistrationLines) {
  // During registration the PONG keeps the colon and a bare LF ends a line too. "NOTICE AUTH" is
  // reported as from "server" while "NOTICE *" is dropped; 265, 375 and 372 give no event yet; a
  // 433 after 001 reports the nick the engine already holds; 422 ends registration like 376.
  const LineCase cases[] = {
      {{":srv 001 nick42 :Welcome nick42!u@h\r\n"}, {"MOTD(Welcome nick42!u@h|false)"}, ""},
      {{"PING :irc.example\r\n"}, {"ServerPing()"}, "PONG :irc.example\r\n"},
      {{"PING :irc.test.local\n"}, {"ServerPing()"}, "PONG :irc.test.local\r\n"},
      {{"ERROR :Closing Link: x\r\n"}, {"ServerError(ERROR :Closing Link: x)"}, ""},
      {{"NOTICE AUTH :*** Looking up your hostname\r\n"}, {"Notice(server|*** Looking up your hostname)"}, ""},
      {{"NOTICE * :*** Looking up your hostname...\r\n"}, {}, ""},
      {{":srv 001 nick42 :hi\r\n", ":srv 433 * wanted :Nickname is already in use\r\n"},
       {"MOTD(hi|false)", "NickInUse(nick42)"},
       ""},
      {{":irc.test.local 002 alice :Your host is irc.test.local, running version ngircd-26.1\r\n"},
       {"MOTD(Your host is irc.test.local, running version ngircd-26.1|false)"},
       ""},
      {{":irc.test.local 004 alice irc.test.local ngircd-26.1 abBcCFiIoqrRswx abehiIklm\r\n"},
       {"MOTD(irc.test.local ngircd-26.1 abBcCFiIoqrRswx abehiIklm|false)"},
       ""},
      {{":irc.test.local 005 alice NETWORK=TestNet :is my network name\r\n"},
       {"MOTD(NETWORK=TestNet is my network name|false)"},
       ""},
      {{":irc.test.local 251 alice :There are 1 users and 0 services on 1 servers\r\n"},
       {"MOTD(There are 1 users and 0 services on 1 servers|false)"},
       ""},
      {{":irc.test.local 254 alice 2 :channels formed\r\n"}, {"MOTD(2 channels formed|false)"}, ""},
      {{":irc.test.local 255 alice :I have 1 users, 0 services and 0 servers\r\n"},
       {"MOTD(I have 1 users, 0 services and 0 servers|false)"},
       ""},
      {{":irc.test.local 265 alice 1 1 :Current local users: 1, Max: 1\r\n",
        ":irc.test.local 375 alice :- irc.test.local message of the day\r\n",
        ":irc.test.local 372 alice :- Welcome to the CI test server.\r\n"},
       {},
       ""},
      {{":irc.test.local 376 alice :End of MOTD command\r\n"}, {"MOTD(End of MOTD command|true)"}, ""},
      {{":irc.test.local 422 nomotd :MOTD file is missing\r\n"}, {"MOTD(MOTD file is missing|true)"}, ""},
      // The value counts, not the spelling.
      {{":srv 0001 zero :padded\r\n"}, {"MOTD(padded|false)"}, ""},
      {{":srv 1 one :short\r\n"}, {"MOTD(short|false)"}, ""},
      {{":srv x01 me :no number\r\n", "\r\n", "   \r\n", ":onlyprefix\r\n", "376\r\n"}, {}, ""},
  };
  // A fresh engine per case keeps a nick taken from one case's 001 out of the next.
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.lines.front().toStdString());
    RecordingIrcClient engine;
    IrcClientEventLog log(engine);
    for (const QByteArray& line : c.lines) engine.handleRegistrationLine(line);
    EXPECT_EQ(log.events(), c.events);
    EXPECT_EQ(engine.sent, c.sent);
  }
}

TEST(IrcClient, WelcomeTakesServerNameAndNick) {
  RecordingIrcClient engine;
  IrcClientEventLog log(engine);
  // 001 sets the server name from its prefix and the engine's nick from its first parameter.
  engine.handleRegistrationLine(":srv 001 nick42 :Welcome nick42!u@h\r\n");
  EXPECT_EQ(engine.serverName(), "srv");
  EXPECT_EQ(engine.ircNick, "nick42");
  EXPECT_EQ(engine.currentNick(), "nick42");
  // Every line before the end of the MOTD reaches onServer, trimmed.
  engine.handleRegistrationLine("  :srv 372 nick42 :- motd \r\n");
  EXPECT_EQ(log.serverLines(), (Events{":srv 001 nick42 :Welcome nick42!u@h", ":srv 372 nick42 :- motd"}));
}

TEST(IrcClient, ServerLines) {
  // After registration the PONG drops the colon. A QUIT or PRIVMSG whose last word tokenises away
  // gives no event, commands match in any case, only '#' targets are channel messages, and lines
  // without a prefix are ignored except PING and ERROR. Own-nick matching is case-sensitive ("Me"
  // is someone else). MODE with a parameter reports that parameter, not the mode; 324 loses its
  // one-character "+"; 353 without ':' reports no channel; 333, 366, 401, 303 and "0376" give
  // nothing.
  const LineCase cases[] = {
      {{"PING :abc\r\n"}, {"ServerPing()"}, "PONG abc\r\n"},
      {{"PING :irc.test.local\r\n"}, {"ServerPing()"}, "PONG irc.test.local\r\n"},
      {{":srv 433 * wanted :Nickname is already in use\r\n"}, {"NickInUse(wanted)"}, ""},
      {{":irc.test.local 433 me alice :Nickname already in use\r\n"}, {"NickInUse(alice)"}, ""},
      {{":n!u@h QUIT\r\n"}, {}, ""},
      {{":n!u@h QUIT :bye\r\n"}, {"Quit(n|bye)"}, ""},
      {{":bobby!~bob@127.0.0.1 QUIT :\"Bye bye\"\r\n"}, {"Quit(bobby|\"Bye bye\")"}, ""},
      {{":n!u@h PRIVMSG #chan :hello\r\n"}, {"ChannelMsg(#chan|hello|n|u|h)"}, ""},
      {{":n!u@h PRIVMSG me :hello\r\n"}, {"PrivMsg(n|u|h|hello)"}, ""},
      {{":n!u@h PRIVMSG &chan :hello\r\n"}, {"PrivMsg(n|u|h|hello)"}, ""},
      {{":n!u@h privmsg #chan :lower case\r\n"}, {"ChannelMsg(#chan|lower case|n|u|h)"}, ""},
      {{":n!u@h PRIVMSG :no target\r\n"}, {"PrivMsg(n|u|h|no target)"}, ""},
      {{":n!u@h PRIVMSG #chan :\r\n", ":n!u@h PRIVMSG #chan x\r\n"}, {}, ""},
      {{":alice!~alice@127.0.0.1 PRIVMSG #dyn :latin1 \xe9\xe8 and utf8 \xc3\xa9\r\n"},
       {"ChannelMsg(#dyn|latin1 \xe9\xe8 and utf8 \xc3\xa9|alice|~alice|127.0.0.1)"},
       ""},
      {{"n PRIVMSG #chan :no prefix\r\n"}, {}, ""},
      {{":me!u@h NICK :new\r\n"}, {"NickChanged(new|me)"}, ""},
      {{":Me!u@h NICK :new\r\n"}, {"NickChange(Me|new)"}, ""},
      {{":bob!~bob@127.0.0.1 NICK :bobby\r\n"}, {"NickChange(bob|bobby)"}, ""},
      {{":n!u@h JOIN :#chan\r\n"}, {"Join(n|u@h|#chan)"}, ""},
      {{":n!u@h JOIN #chan\r\n"}, {"Join(n|u@h|#chan)"}, ""},
      {{":me!u@h JOIN :#chan\r\n"}, {"Joined(#chan)"}, ""},
      {{":n!u@h PART #chan :bye\r\n"}, {"Part(n|h|#chan|bye)"}, ""},
      {{":bobby!~bob@127.0.0.1 PART #other :\r\n"}, {"Part(bobby|127.0.0.1|#other|)"}, ""},
      {{":n!u@h PART :#chan gone now\r\n"}, {"Part(n|h|#chan| gone now)"}, ""},
      {{":n!u@h PART #chan\r\n"}, {"Part(n|h|#chan|)"}, ""},
      {{":me!u@h PART #chan :bye\r\n"}, {"Parted(#chan)"}, ""},
      {{":alice!~alice@127.0.0.1 KICK #dyn bobby :Behave\r\n"}, {"Kick(bobby|alice|#dyn|Behave)"}, ""},
      {{":alice!~alice@127.0.0.1 KICK #dyn me :alice\r\n"}, {"Kicked(alice|#dyn|alice)"}, ""},
      {{":alice!~alice@127.0.0.1 TOPIC #dyn :Fresh topic with  two spaces\r\n"},
       {"Topic(#dyn|alice|Fresh topic with  two spaces)"},
       ""},
      {{":irc.test.local 332 me #test :Predefined test channel topic\r\n"},
       {"Topic(#test|The nick is unavailable|Predefined test channel topic)"},
       ""},
      {{":irc.test.local 333 me #test -Server- 1797088484\r\n"}, {}, ""},
      {{":alice!~alice@127.0.0.1 MODE #dyn +t\r\n"}, {"Mode(alice|#dyn|+t)"}, ""},
      {{":alice!~alice@127.0.0.1 MODE #dyn +o bobby\r\n"}, {"Mode(alice|#dyn|bobby)"}, ""},
      {{":me!~me@127.0.0.1 MODE me :+i\r\n"}, {"Mode(me|me|+i)"}, ""},
      {{"MODE #dyn +t\r\n"}, {}, ""},
      {{":irc.test.local 324 me #dyn +\r\n"}, {"Mode(irc.test.local|me|)"}, ""},
      {{":irc.test.local 329 me #dyn 1797088488\r\n"}, {"Mode(irc.test.local|me|1797088488)"}, ""},
      {{":bob!~bob@127.0.0.1 NOTICE me :private notice\r\n"}, {"Notice(bob|private notice)"}, ""},
      {{"NOTICE * :*** Looking up your hostname\r\n"}, {}, ""},
      {{":alice!~alice@127.0.0.1 INVITE me #dyn\r\n"}, {"Invite(alice|#dyn)"}, ""},
      {{":irc.test.local 353 me = #dyn :bob @alice\r\n"}, {"Names(bob,@alice|#dyn)"}, ""},
      {{":irc.test.local 353 me = #dyn bob\r\n"}, {"Names(#dyn,bob|)"}, ""},
      {{":irc.test.local 366 me #dyn :End of NAMES list\r\n"}, {}, ""},
      {{":irc.test.local 321 me Channel :Users  Name\r\n"}, {"List(Channel|Users  Name|0|false)"}, ""},
      {{":irc.test.local 322 me #dyn 2 :allowed, new channels have no +t\r\n"},
       {"List(#dyn|allowed, new channels have no +t|2|false)"},
       ""},
      {{":irc.test.local 322 me #other 1 :\r\n"}, {"List(#other||1|false)"}, ""},
      {{":srv 322 me #chan abc :topic\r\n"}, {"List(#chan|topic|0|false)"}, ""},
      {{":irc.test.local 323 me :End of LIST\r\n"}, {"List(||0|true)"}, ""},
      {{":irc.test.local 311 me bobby ~bob 127.0.0.1 * :Bob Test\r\n"}, {"Whois(~bob 127.0.0.1 * :Bob Test|false)"}, ""},
      {{":irc.test.local 319 me bobby :@#other +#dyn #test\r\n"}, {"Whois(@#other +#dyn #test|false)"}, ""},
      {{":irc.test.local 318 me bobby :End of WHOIS list\r\n"}, {"Whois(End of WHOIS list|true)"}, ""},
      {{":irc.test.local 352 me #dyn ~bob 127.0.0.1 irc.test.local bobby H+ :0 Bob Test\r\n"},
       {"Who(~bob 127.0.0.1 irc.test.local bobby H+ :0 Bob Test|false)"},
       ""},
      {{":irc.test.local 315 me #dyn :End of WHO list\r\n"}, {"Who(|true)"}, ""},
      {{":irc.test.local 372 me :- Welcome\r\n"}, {"MOTD(- Welcome|false)"}, ""},
      {{":irc.test.local 376 me :End of MOTD command\r\n"}, {"MOTD(End of MOTD command|true)"}, ""},
      {{":srv 001 me :hi\r\n", ":srv 0376 me :x\r\n", ":srv 401 me x :No such nick\r\n", ":srv 303 me :a b\r\n"},
       {},
       ""},
      {{"ERROR :Closing Link\r\n"}, {"ServerError(ERROR :Closing Link)"}, ""},
      {{"\r\n", "   \r\n", ":onlyprefix\r\n", ":n!u@h\r\n", "\x01\x02\x03\r\n"}, {}, ""},
  };
  // Expected onServer lines are each input trimmed on the right; a line that trims to nothing is
  // left out.
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.lines.front().toStdString());
    Registered r;
    Events serverLines;
    for (const QByteArray& line : c.lines) {
      r.engine.handleServerLine(line);
      const QByteArray full = irc::trimRight(line);
      if (!full.isEmpty()) serverLines.push_back(full.toStdString());
    }
    EXPECT_EQ(r.log.events(), c.events);
    EXPECT_EQ(r.engine.sent, c.sent);
    EXPECT_EQ(r.log.serverLines(), serverLines);
  }
}

TEST(IrcClient, OwnNickChangeIsFollowed) {
  Registered r;
  // After the change the engine takes "second" as itself, so the later line from "me" is another
  // user's Join.
  r.engine.handleServerLine(":me!u@h NICK :second\r\n");
  EXPECT_EQ(r.engine.ircNick, "second");
  EXPECT_EQ(r.engine.currentNick(), "second");
  r.engine.handleServerLine(":second!u@h NICK :third\r\n");
  r.engine.handleServerLine(":me!u@h JOIN :#chan\r\n");  // no longer us
  EXPECT_EQ(r.log.events(), (Events{"NickChanged(second|me)", "NickChanged(third|second)", "Join(me|u@h|#chan)"}));
}

TEST(IrcClient, Commands) {
  RecordingIrcClient e;
  // The command words are written exactly as the engine spells them, "Join" and "part" included; a
  // blank or empty quit reason becomes a fixed default, while " x" is kept as given.
  const std::pair<std::function<void()>, QByteArray> cases[] = {
      {[&] { e.sendLine("MODE #c +t"); }, "MODE #c +t\r\n"},
      {[&] { e.privMsg("#c", "hi there"); }, "PRIVMSG #c :hi there\r\n"},
      {[&] { e.whois("n", ""); }, "WHOIS n\r\n"},
      {[&] { e.whois("n", "s"); }, "WHOIS n s\r\n"},
      {[&] { e.join("#a", ""); }, "Join #a\r\n"},
      {[&] { e.join("#a", "k"); }, "Join #a :k\r\n"},
      {[&] { e.part("#a", ""); }, "part #a\r\n"},
      {[&] { e.part("#a", "bye"); }, "part #a :bye\r\n"},
      {[&] { e.quit("bye"); }, "QUIT :bye\r\n"},
      {[&] { e.quit("   "); }, "QUIT :powered by RurudE ZUZ\r\n"},
      {[&] { e.quit(""); }, "QUIT :powered by RurudE ZUZ\r\n"},
      {[&] { e.quit(" x"); }, "QUIT : x\r\n"},
      {[&] { e.ctcpReply("n", "VERSION x"); }, "NOTICE n :\x01VERSION x\x01\r\n"},
      {[&] { e.changeNick("new"); }, "NICK new\r\n"},
      {[&] { e.disconnectFromServer(false, "later"); }, "QUIT :later\r\n"},
      // Line ends and NUL inside a line never leave: no second command.
      {[&] { e.sendLine(bytes("PRIVMSG #a :x\r\nQUIT\0y\n")); }, "PRIVMSG #a :xQUITy\r\n"},
      {[&] { e.privMsg("#a", "one\rQUIT"); }, "PRIVMSG #a :oneQUIT\r\n"},
  };
  // One engine serves every case; sent is cleared first so each command is compared alone.
  for (const auto& [command, bytes] : cases) {
    e.sent.clear();
    command();
    EXPECT_EQ(e.sent, bytes);
  }
}

struct CtcpCase {
  QByteArray line;
  bool replyToCtcp;
  Events events;
  QByteArray sent;
};

TEST(IrcClient, CtcpRequests) {
  // CTCP words match in any case and the closing \x01 is optional; text after it is ignored. PING
  // without an argument gets no reply, and "PINGER" is echoed back. With replyToCtcp false even
  // VERSION gives no event, yet ACTION and DCC still do. An ACTION without text is a plain Ctcp,
  // an empty request gives nothing, an invalid DCC offer gives no event at all, and RESUME is
  // reported as a Ctcp.
  const CtcpCase cases[] = {
      {":n!u@h PRIVMSG me :\x01VERSION\x01\r\n",
       true,
       {"Ctcp(n|VERSION|me)"},
       "NOTICE n :\x01VERSION Daveda - v2.0\x01\r\n"},
      {":n!u@h PRIVMSG me :\x01version\r\n",
       true,
       {"Ctcp(n|version|me)"},
       "NOTICE n :\x01VERSION Daveda - v2.0\x01\r\n"},
      {":n!u@h PRIVMSG me :\x01PING 12345\x01\r\n", true, {"Ctcp(n|PING 12345|me)"}, "NOTICE n :\x01PING 12345\x01\r\n"},
      {":n!u@h PRIVMSG me :\x01PING\x01\r\n", true, {"Ctcp(n|PING|me)"}, ""},
      {":n!u@h PRIVMSG me :\x01PINGER\x01\r\n", true, {"Ctcp(n|PINGER|me)"}, "NOTICE n :\x01PINGER\x01\r\n"},
      {":n!u@h PRIVMSG me :\x01"
       "FINGER\x01\r\n",
       true,
       {"Ctcp(n|FINGER|me)"},
       "NOTICE n :\x01"
       "FINGER Are you trying to seduce me? - Perv!\x01\r\n"},
      {":n!u@h PRIVMSG me :\x01"
       "CLIENTINFO\x01\r\n",
       true,
       {"Ctcp(n|CLIENTINFO|me)"},
       "NOTICE n :\x01"
       "CLIENTINFO Daveda engine 2 0 - IRC component for Qt 6\x01\r\n"},
      {":n!u@h PRIVMSG me :\x01VERSION\x01 and more\r\n",
       true,
       {"Ctcp(n|VERSION|me)"},
       "NOTICE n :\x01VERSION Daveda - v2.0\x01\r\n"},
      {":n!u@h PRIVMSG #c :\x01SOUND x\x01\r\n", true, {"Ctcp(n|SOUND x|#c)"}, ""},
      {":n!u@h PRIVMSG me :\x01VERSION\x01\r\n", false, {}, ""},
      {":n!u@h PRIVMSG #c :\x01"
       "ACTION waves\x01\r\n",
       false,
       {"Action(n| waves|#c)"},
       ""},
      {":n!u@h PRIVMSG #c :\x01"
       "action waves\x01\r\n",
       true,
       {"Action(n| waves|#c)"},
       ""},
      {":n!u@h PRIVMSG #c :\x01"
       "ACTION\x01\r\n",
       true,
       {"Ctcp(n|ACTION|#c)"},
       ""},
      {":n!u@h PRIVMSG me :\x01\r\n", true, {}, ""},
      {":n!u@h PRIVMSG me :\x01\x01\r\n", true, {}, ""},
      {":n!u@h PRIVMSG me :\x01"
       "DCC CHAT chat 258 5000\x01\r\n",
       false,
       {"DCCChat(n|5000|0.0.1.2)"},
       ""},
      {":n!u@h PRIVMSG me :\x01"
       "DCC SEND \"my file.txt\" 2130706433 5000 1234\x01\r\n",
       true,
       {"DCCFileReceive(n|5000|127.0.0.1|my file.txt|1234)"},
       ""},
      {":n!u@h PRIVMSG me :\x01"
       "DCC SEND f 10.0.0.1 5000 1\x01\r\n",
       true,
       {},
       ""},
      {":n!u@h PRIVMSG me :\x01"
       "DCC CHAT chat\x01\r\n",
       true,
       {},
       ""},
      {":n!u@h PRIVMSG me :\x01"
       "DCC RESUME f 5000 0\x01\r\n",
       true,
       {"Ctcp(n|DCC RESUME f 5000 0|me)"},
       ""},
  };
  for (const CtcpCase& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    Registered r;
    // Set before the line arrives, since the reply is chosen while the line is handled.
    r.engine.replyToCtcp = c.replyToCtcp;
    r.engine.handleServerLine(c.line);
    EXPECT_EQ(r.log.events(), c.events);
    EXPECT_EQ(r.engine.sent, c.sent);
  }
}

TEST(IrcClient, CtcpTimeUsesTheLocale) {
  Registered r;
  r.engine.replyToCtcp = true;
  r.engine.handleServerLine(":n!u@h PRIVMSG me :\x01TIME\x01\r\n");
  // The reply is the system locale's short date, a blank, then the time; only the date prefix and
  // a minimum length are checked, since the clock moves on.
  const QByteArray start = "NOTICE n :\x01TIME ";
  ASSERT_TRUE(r.engine.sent.startsWith(start)) << r.engine.sent.toStdString();
  ASSERT_TRUE(r.engine.sent.endsWith("\x01\r\n"));
  // chopped(3) drops the closing \x01 and the CRLF.
  const QString stamp = QString::fromUtf8(r.engine.sent.mid(start.size()).chopped(3));
  const QLocale locale = QLocale::system();
  const QString date = locale.toString(QDate::currentDate(), QLocale::ShortFormat);
  // The date is today's (a run across midnight is the one exception).
  EXPECT_TRUE(stamp.startsWith(date + ' ') ||
              stamp.startsWith(locale.toString(QDate::currentDate().addDays(-1), QLocale::ShortFormat)))
      << stamp.toStdString();
  EXPECT_GT(stamp.size(), date.size() + 5);
}

TEST(IrcClient, CtcpPingCannotInjectACommand) {
  Registered r;
  r.engine.replyToCtcp = true;
  // The PING argument is echoed with its CRs removed, so the reply stays one line instead of
  // three.
  r.engine.handleServerLine(":evil!u@h PRIVMSG me :\x01PING 1\rQUIT :pwned\rJOIN #x\x01\r\n");
  EXPECT_EQ(r.engine.sent, "NOTICE evil :\x01PING 1QUIT :pwnedJOIN #x\x01\r\n");
  EXPECT_EQ(r.engine.sentLines(), 1);
  r.engine.sent.clear();
  // bytes() keeps the NUL inside the literal; NUL and LF are removed from the echo the same way.
  r.engine.handleServerLine(bytes(":evil!u@h PRIVMSG me :\x01PING 2\0QUIT\nNICK x\x01\r\n"));
  EXPECT_EQ(r.engine.sent, "NOTICE evil :\x01PING 2QUITNICK x\x01\r\n");
}

TEST(IrcClient, CtcpFloodGetsFewReplies) {
  Registered r;
  r.engine.replyToCtcp = true;
  // Sixty lines arrive at once: 20 VERSION, 20 PING and 20 ACTION; ACTION is never answered, and
  // the flood guard caps the other replies.
  for (int i = 0; i < 20; ++i) {
    r.engine.handleServerLine(":f!u@h PRIVMSG me :\x01VERSION\x01\r\n");
    r.engine.handleServerLine(":f!u@h PRIVMSG me :\x01PING " + QByteArray::number(i) + "\x01\r\n");
    r.engine.handleServerLine(":f!u@h PRIVMSG #c :\x01"
                              "ACTION jumps\x01\r\n");
  }
  EXPECT_EQ(r.engine.sentLines(), CtcpFloodGuard::MaxReplies);
  // Every request is still reported, every action too.
  EXPECT_EQ(r.log.count("Ctcp("), 40);
  EXPECT_EQ(r.log.count("Action("), 20);
}

TEST(IrcClient, CtcpFloodGuardWindow) {
  CtcpFloodGuard guard;
  // Times in milliseconds: three replies fit in a 10000 ms window, and refused calls take no place
  // in it. At 10000 the reply from 0 has left the window, so one more passes; at 10001 the one
  // from 1 leaves, and so on; by 30000 every earlier reply has expired.
  const std::pair<qint64, bool> steps[] = {
      {0, true},      {1, true},     {2, true},      {3, false},    {9999, false},
      {10000, true},  // the first reply left the window
      {10000, false}, {10001, true}, {10001, false}, {10002, true}, {30000, true},
  };
  for (const auto& [now, allowed] : steps) EXPECT_EQ(guard.allow(now), allowed) << now;
}

// Bad input of every kind: events of the handlers or nothing, never a crash.
TEST(IrcClient, SurvivesGarbage) {
  const QList<QByteArray> pieces = {":",       " ",
                                    "\x01",    "!",
                                    "@",       "#",
                                    "PRIVMSG", "NOTICE",
                                    "JOIN",    "PART",
                                    "KICK",    "NICK",
                                    "MODE",    "353",
                                    "322",     "321",
                                    "001",     "376",
                                    "433",     "PING",
                                    "ERROR",   "me",
                                    "DCC",     "SEND",
                                    "CHAT",    "\"",
                                    "258",     "-1",
                                    "ACTION",  "VERSION",
                                    "\r",      "\n",
                                    "\0",      "\xff",
                                    "n!u@h",   "::",
                                    "0",       "99999999999999999999"};
  // A fixed seed makes each run feed the same lines, so a crash can be reproduced.
  QRandomGenerator random(12345);
  Registered r;
  r.engine.replyToCtcp = true;
  // An engine that never registered, so the registration handler gets the same lines.
  RecordingIrcClient registering;
  IrcClientEventLog registeringLog(registering);
  for (int i = 0; i < 20000; ++i) {
    QByteArray line;
    // From 0 to 11 pieces, so empty lines are fed too.
    const int words = random.bounded(12);
    for (int w = 0; w < words; ++w) line += pieces[random.bounded(pieces.size())];
    r.engine.handleServerLine(line + "\r\n");
    registering.handleRegistrationLine(line + "\n");
  }
  // Every byte value once, in one line without a line end.
  QByteArray binary;
  for (int b = 0; b < 256; ++b) binary.append(char(b));
  r.engine.handleServerLine(binary);
  // Very long lines: 64 KiB without any blank, and a 64 KiB prefix ending in a DCC offer with an
  // unclosed quote.
  r.engine.handleServerLine(QByteArray(65536, 'x'));
  r.engine.handleServerLine(":" + QByteArray(65536, '!') +
                            " PRIVMSG me :\x01"
                            "DCC SEND \"");
  registering.handleRegistrationLine(binary);
  // Whatever came, every line the engine sent is one clean line.
  for (const QByteArray& line : r.engine.sent.split('\n')) {
    EXPECT_FALSE(line.chopped(line.endsWith('\r') ? 1 : 0).contains('\r'));
    EXPECT_FALSE(line.contains('\0'));
  }
}

}  // namespace
