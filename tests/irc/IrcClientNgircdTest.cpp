// Engines against the real ngircd on loopback: registration, channel life
// between two engines, nick collisions, a server without MOTD, and ident.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include "ClientSocket.h"
#include "IrcClient.h"
#include "IrcClientEventLog.h"
#include "NgircdServer.h"
#include "RealPeers.h"
#include "ScriptedIrcServer.h"
#include "ScriptedPeer.h"

using ircpeer::NgircdOptions;
using ircpeer::NgircdServer;
using sockpeers::waitFor;

namespace {

// Joins every logged event, two blanks in and one per line, so a failed assertion prints the whole
// history an engine saw.
std::string dump(const IrcClientEventLog& log) {
  std::string text;
  for (const std::string& e : log.all) text += "  " + e + "\n";
  return text;
}

// One engine of the test with what it saw.
struct Chatter {
  // The log is built from the engine, so this member must stay above it: members are initialised
  // in declaration order.
  IrcClient engine;
  IrcClientEventLog log{engine};

  // Nick, user and real name all come from the one nick, so each test can predict the user part of
  // the masks the server sends back from the nick alone.
  Chatter(const NgircdServer& server, const QByteArray& nick) {
    engine.ircServer = "127.0.0.1";
    engine.ircPort = server.portText();
    engine.ircNick = nick;
    engine.ircUser = nick;
    engine.ircName = "Test " + nick;
  }
  // Waits until the event was seen.
  [[nodiscard]] testing::AssertionResult saw(const std::string& event) {
    // Polls through waitFor until the log holds exactly this event text; if waitFor gives up, the
    // failure names the engine and lists everything it did see.
    if (waitFor([&] { return log.has(event); })) return testing::AssertionSuccess();
    return testing::AssertionFailure() << engine.ircNick.toStdString() << " never saw " << event << ", only:\n"
                                       << dump(log);
  }
  // Registration counts as done only at the end-of-MOTD event with true, not at the welcome
  // numeric, so commands sent afterwards meet a registered connection.
  [[nodiscard]] testing::AssertionResult registers() {
    engine.connectToServer();
    return saw("MOTD(End of MOTD command|true)");
  }
};

// The steps build on each other: from the nick change on bob is "bobby", and the later Part, Join
// and Quit texts expect that name, so reordering the steps changes what must be awaited.
TEST(IrcClientNgircd, TwoEnginesTalk) {
  NgircdServer server;
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  Chatter alice(server, "alice");
  Chatter bob(server, "bob");
  ASSERT_TRUE(alice.registers());
  EXPECT_TRUE(alice.log.has("Connect()"));
  // Checked with has rather than saw, because the welcome and the first MOTD line arrive before
  // the end-of-MOTD event that registers() already waited for.
  EXPECT_TRUE(alice.log.has("MOTD(Welcome to the Internet Relay Network alice!~alice@127.0.0.1|false)"));
  EXPECT_TRUE(
      alice.log.has("Server(:irc.test.local 372 alice :- " + NgircdServer::motdLines().first().toStdString() + ")"));
  // The server name is the prefix of the welcome line.
  EXPECT_EQ(alice.engine.serverName(), "irc.test.local");
  ASSERT_TRUE(bob.registers());

  alice.engine.join("#test", "");
  ASSERT_TRUE(alice.saw("Joined(#test)"));
  // The 332 reply names no setter, so the event carries the fixed text "The nick is unavailable"
  // in that place.
  EXPECT_TRUE(alice.saw("Topic(#test|The nick is unavailable|Predefined test channel topic)"));
  EXPECT_TRUE(alice.saw("Names(alice|#test)"));
  bob.engine.join("#test", "");
  // The names list keeps the order the server sends, the joining nick first.
  EXPECT_TRUE(bob.saw("Names(bob,alice|#test)"));
  EXPECT_TRUE(alice.saw("Join(bob|~bob@127.0.0.1|#test)"));

  alice.engine.privMsg("#test", "hello channel");
  EXPECT_TRUE(bob.saw("ChannelMsg(#test|hello channel|alice|~alice|127.0.0.1)"));
  alice.engine.privMsg("bob", "hello bob, private");
  EXPECT_TRUE(bob.saw("PrivMsg(alice|~alice|127.0.0.1|hello bob, private)"));
  // The literal is split because a hex escape takes every hex digit that follows: "\x01ACTION"
  // would read as the single escape \x01A.
  bob.engine.privMsg("#test", "\x01"
                              "ACTION waves\x01");
  // The action text keeps the blank that followed the word ACTION.
  EXPECT_TRUE(alice.saw("Action(bob| waves|#test)"));
  bob.engine.sendLine("NOTICE alice :a notice");
  EXPECT_TRUE(alice.saw("Notice(bob|a notice)"));

  // Automatic CTCP replies travel back as notices.
  bob.engine.replyToCtcp = true;
  // Only bob has replyToCtcp set, so his VERSION reply comes back to alice as a notice; the
  // closing \x01 is missing because trailing control characters are cut when a line is tokenised.
  alice.engine.privMsg("bob", "\x01VERSION\x01");
  EXPECT_TRUE(bob.saw("Ctcp(alice|VERSION|bob)"));
  EXPECT_TRUE(alice.saw("Notice(bob|\x01VERSION Daveda - v2.0)"));

  bob.engine.changeNick("bobby");
  EXPECT_TRUE(bob.saw("NickChanged(bobby|bob)"));
  EXPECT_TRUE(alice.saw("NickChange(bob|bobby)"));
  EXPECT_EQ(bob.engine.currentNick(), "bobby");
  // Alice still holds this nick, so the server refuses it and bob stays "bobby" for the steps
  // below.
  bob.engine.changeNick("alice");
  EXPECT_TRUE(bob.saw("NickInUse(alice)"));

  bob.engine.part("#test", "Gone for tea");
  EXPECT_TRUE(bob.saw("Parted(#test)"));
  // A Part event carries only the host after '@', not ident and host.
  EXPECT_TRUE(alice.saw("Part(bobby|127.0.0.1|#test|Gone for tea)"));

  // A fresh channel makes its first member operator, who may kick.
  alice.engine.join("#dyn", "");
  // The '@' in the names list shows alice as operator of the new channel, which the TOPIC, MODE
  // and KICK below rely on.
  EXPECT_TRUE(alice.saw("Names(@alice|#dyn)"));
  bob.engine.join("#dyn", "");
  EXPECT_TRUE(alice.saw("Join(bobby|~bob@127.0.0.1|#dyn)"));
  alice.engine.sendLine("TOPIC #dyn :fresh topic");
  EXPECT_TRUE(bob.saw("Topic(#dyn|alice|fresh topic)"));
  alice.engine.sendLine("MODE #dyn +t");
  EXPECT_TRUE(bob.saw("Mode(alice|#dyn|+t)"));
  alice.engine.sendLine("KICK #dyn bobby :Behave");
  EXPECT_TRUE(bob.saw("Kicked(alice|#dyn|Behave)"));
  EXPECT_TRUE(alice.saw("Kick(bobby|alice|#dyn|Behave)"));

  // Bob rejoins a channel alice is in, otherwise she would get no Quit line for him.
  bob.engine.join("#test", "");
  EXPECT_TRUE(alice.saw("Join(bobby|~bob@127.0.0.1|#test)"));
  // The server puts the reason in quotes, both in the Quit alice sees and in the ERROR line that
  // closes bob's link.
  bob.engine.disconnectFromServer(false, "Bye bye");
  // connected() is already false on return, before the Disconnect event is awaited.
  EXPECT_FALSE(bob.engine.connected());
  EXPECT_TRUE(alice.saw("Quit(bobby|\"Bye bye\")"));
  EXPECT_TRUE(bob.saw("ServerError(ERROR :\"Bye bye\")"));
  EXPECT_TRUE(bob.saw("Disconnect()"));
}

// A second engine asking for a taken nick gets NickInUse before registration; changeNick then
// finishes registration, and both ircNick and currentNick follow the new nick.
TEST(IrcClientNgircd, NickInUseBeforeRegistration) {
  NgircdServer server;
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  Chatter first(server, "alice");
  ASSERT_TRUE(first.registers());
  Chatter second(server, "alice");
  second.engine.connectToServer();
  ASSERT_TRUE(second.saw("NickInUse(alice)"));
  second.engine.changeNick("alice2");
  ASSERT_TRUE(second.saw("MOTD(End of MOTD command|true)"));
  EXPECT_EQ(second.engine.ircNick, "alice2");
  EXPECT_EQ(second.engine.currentNick(), "alice2");
}

TEST(IrcClientNgircd, ServerWithoutMotd) {
  // Without a MOTD the server answers 422, which the engine treats like 376: the MOTD event with
  // true ends registration.
  NgircdServer server({.motd = false});
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  Chatter alice(server, "nomotd");
  alice.engine.connectToServer();
  ASSERT_TRUE(alice.saw("MOTD(MOTD file is missing|true)"));
  // Registration is over: channel lines are understood.
  alice.engine.join("#test", "");
  EXPECT_TRUE(alice.saw("Joined(#test)"));
}

TEST(IrcClientNgircd, RegistersThroughSocks5) {
  NgircdServer server;
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  sockpeers::DanteServer proxy;
  ASSERT_TRUE(proxy.start(false)) << proxy.error().toStdString();
  Chatter alice(server, "alice");
  alice.engine.socksServer = "127.0.0.1";
  alice.engine.socksPort = proxy.portText();
  ASSERT_TRUE(alice.registers());
  // The bound port is filled from the proxy's reply, so a non-empty value shows the link really
  // went through the proxy.
  EXPECT_FALSE(alice.engine.client()->boundPort().isEmpty());  // the proxy's reply
  alice.engine.join("#test", "");
  EXPECT_TRUE(alice.saw("Joined(#test)"));

  // A target the proxy cannot reach is the proxy's error, then the close.
  Chatter nobody(server, "nobody");
  // Only the IRC port changes to the refusing one, so the proxy itself is reachable and the
  // failure comes from its connect to the target.
  const ircpeer::RefusingPort refusing;
  nobody.engine.ircPort = refusing.portText();
  nobody.engine.socksServer = "127.0.0.1";
  nobody.engine.socksPort = proxy.portText();
  nobody.engine.connectToServer();
  ASSERT_TRUE(nobody.saw("Disconnect()"));
  // The log must hold exactly these two events: no Connect() or MOTD comes before the error.
  EXPECT_EQ(nobody.log.all, (std::vector<std::string>{"Error(20008)", "Disconnect()"}));
}

// ngircd asks port 113 of the client's address, which is the same port for
// every program on the machine: the test runs again in a network namespace
// of its own, where the engine's responder has the port to itself.
TEST(IrcClientNgircd, IdentAnswersTheServer) {
  // The parent run: re-executes this binary under unshare with only this test selected and the
  // marker variable set, so the child takes the branch below; "ip link set lo up" is needed
  // because loopback starts down in a new network namespace.
  if (qEnvironmentVariableIsEmpty("DAVOZAZU_OWN_NETWORK")) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DAVOZAZU_OWN_NETWORK", "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("unshare",
                {"--net", "--", "sh", "-c", "ip link set lo up && exec \"$0\" \"$@\"",
                 QCoreApplication::applicationFilePath(), "--gtest_filter=IrcClientNgircd.IdentAnswersTheServer"});
    // Two minutes for the whole child run, server start included.
    ASSERT_TRUE(child.waitForFinished(120000)) << "the namespaced run did not finish";
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Exit code 0 alone would also hold if the filter matched no test; the PASSED line proves the
    // test actually ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return;
  }
  NgircdServer server({.motd = true, .ident = true});
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  Chatter alice(server, "alice");
  alice.engine.ircUser = "identuser";
  alice.engine.identServer = true;
  // loaded() must follow the identServer setting, since identListening is checked straight after
  // it; with identServer false loaded() starts no listener.
  alice.engine.loaded();
  ASSERT_TRUE(alice.engine.identListening());
  ASSERT_TRUE(alice.registers());
  EXPECT_TRUE(alice.log.has("MOTD(Welcome to the Internet Relay Network alice!identuser@localhost|false)"))
      << dump(alice.log);

  // Bob checks that other clients see the ident-derived user in alice's join mask too.
  Chatter bob(server, "bob");
  ASSERT_TRUE(bob.registers());
  bob.engine.join("#test", "");
  ASSERT_TRUE(bob.saw("Joined(#test)"));
  alice.engine.join("#test", "");
  EXPECT_TRUE(bob.saw("Join(alice|identuser@localhost|#test)"));
}

}  // namespace
