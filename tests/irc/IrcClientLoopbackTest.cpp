// The engine on a real socket against the scripted server on loopback:
// exact bytes out, chunked bytes in, connection life and the ident
// responder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "ClientSocket.h"
#include "IrcClient.h"
#include "IrcClientEventLog.h"
#include "NgircdServer.h"
#include "ScriptedIrcServer.h"
#include "ScriptedPeer.h"
#include "SocketResolver.h"

using ircpeer::ScriptedIrcServer;
using sockpeers::waitFor;

namespace {

using Events = std::vector<std::string>;

QByteArray firstLocalAddress() {
  const QStringList addresses = localIpList();
  return addresses.isEmpty() ? QByteArray("0") : addresses.first().toLatin1();
}

// An engine set up for the scripted server, connected and past USER/NICK.
struct Session {
  ScriptedIrcServer server;
  IrcClient engine;
  IrcClientEventLog log{engine};

  Session() {
    engine.ircServer = "127.0.0.1";
    engine.ircPort = server.portText();
    engine.ircNick = "me";
    engine.ircUser = "usr";
    engine.ircName = "Real Name";
  }
  bool connect() {
    engine.connectToServer();
    return server.waitForClient() && server.waitForLines(3) && waitFor([this] { return engine.connected(); });
  }
  bool registerAs(const QByteArray& nick) {
    if (!connect()) return false;
    server.send(":srv 001 " + nick + " :Welcome\r\n:srv 376 " + nick + " :End of MOTD\r\n");
    const bool done = waitFor([this] { return log.has("MOTD(End of MOTD|true)"); });
    server.clearReceived();
    log.clear();
    return done;
  }
  // Sends a line and waits until the engine has seen it.
  bool play(const QByteArray& bytes, int lines = 1) {
    const int before = static_cast<int>(log.serverLines().size());
    server.send(bytes);
    return waitFor([&] { return static_cast<int>(log.serverLines().size()) >= before + lines; });
  }
};

TEST(IrcClientLoopback, RegistersWithUserThenNick) {
  Session s;
  ASSERT_TRUE(s.connect());
  // The capability question first; a server that answers nothing to it
  // registers the engine as ever.
  EXPECT_EQ(s.server.received(), "CAP LS 302\r\nUSER usr " + firstLocalAddress() +
                                     " 127.0.0.1 :Real Name\r\n"
                                     "NICK me\r\n");
  EXPECT_EQ(s.log.all, Events{"Connect()"});
  EXPECT_EQ(s.engine.currentNick(), "me");

  // A second Connect on the open socket is refused as errors; the
  // connection stays as it was.
  s.engine.connectToServer();
  EXPECT_GT(s.log.count("Error("), 0);
  EXPECT_TRUE(s.engine.connected());
  s.log.clear();
  s.server.clearReceived();
  s.server.send("PING :still-here\r\n");
  ASSERT_TRUE(s.server.waitForLines(1));
  EXPECT_EQ(s.server.received(), "PONG :still-here\r\n");
}

// The welcome burst as a real server sent it, cut into small chunks: the
// line ends LF before the end of the MOTD and CR LF after it, and bytes
// behind the last registration line are kept.
TEST(IrcClientLoopback, RegistrationBurstInChunks) {
  Session s;
  ASSERT_TRUE(s.connect());
  const QByteArray burst =
      ":irc.test.local 001 alice :Welcome to the Internet Relay Network alice!~alice@127.0.0.1\r\n"
      ":irc.test.local 004 alice irc.test.local ngircd-26.1 abBcCFiIoqrRswx abehiIklmMnoOPqQrRstvVz\r\n"
      ":irc.test.local 005 alice NETWORK=TestNet :is my network name\r\n"
      "PING :lf-only\n"
      ":irc.test.local 251 alice :There are 1 users and 0 services on 1 servers\r\n"
      ":irc.test.local 254 alice 2 :channels formed\r\n"
      ":irc.test.local 375 alice :- irc.test.local message of the day\r\n"
      ":irc.test.local 372 alice :- Welcome to the CI test server.\r\n"
      ":irc.test.local 376 alice :End of MOTD command\r\n"
      "PING :one\nPING :two\r\n"
      ":bob!~bob@127.0.0.1 PRIVMSG #test :hi\r\n";
  for (qsizetype at = 0; at < burst.size(); at += 7) {
    s.server.send(burst.mid(at, 7));
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(waitFor([&] { return s.log.has("ChannelMsg(#test|hi|bob|~bob|127.0.0.1)"); }));
  EXPECT_EQ(s.log.events(),
            (Events{"Connect()", "MOTD(Welcome to the Internet Relay Network alice!~alice@127.0.0.1|false)",
                    "MOTD(irc.test.local ngircd-26.1 abBcCFiIoqrRswx abehiIklmMnoOPqQrRstvVz|false)",
                    "MOTD(NETWORK=TestNet is my network name|false)", "ServerPing()",
                    "MOTD(There are 1 users and 0 services on 1 servers|false)", "MOTD(2 channels formed|false)",
                    "MOTD(End of MOTD command|true)", "ServerPing()", "ChannelMsg(#test|hi|bob|~bob|127.0.0.1)"}));
  EXPECT_EQ(s.engine.ircNick, "alice");
  EXPECT_EQ(s.engine.serverName(), "irc.test.local");
  ASSERT_TRUE(s.server.waitForLines(5));
  // After registration a lone LF no longer ends a line: "PING :one\nPING
  // :two" is one line, answered as one clean line.
  EXPECT_EQ(s.server.receivedLines().mid(3), (QList<QByteArray>{"PONG :lf-only", "PONG onePING :two"}));
}

// "Verbinden" pressed again during a registered session: the refusals are
// reported and the chat goes on as before, with CR LF lines.
TEST(IrcClientLoopback, ConnectOnAnOpenSessionLeavesItRunning) {
  Session s;
  ASSERT_TRUE(s.registerAs("me"));
  s.engine.connectToServer();
  EXPECT_GT(s.log.count("Error("), 0);
  EXPECT_TRUE(s.engine.connected());
  s.log.clear();
  ASSERT_TRUE(s.play(":n!u@h PRIVMSG #c :one\ntwo\r\n"));
  EXPECT_EQ(s.log.events(), Events{"ChannelMsg(#c|one\ntwo|n|u|h)"});
}

TEST(IrcClientLoopback, ServerLinesSplitAndJoined) {
  Session s;
  ASSERT_TRUE(s.registerAs("me"));
  s.server.send(":n!u@h PRIVMSG #c :sp");
  QCoreApplication::processEvents();
  s.server.send("lit\r\n:n!u@h PRIVMSG me :two\r\n:n!u@h JOIN :#c\r");
  ASSERT_TRUE(waitFor([&] { return s.log.count("PrivMsg(") == 1; }));
  s.server.send("\n");
  ASSERT_TRUE(waitFor([&] { return s.log.count("Join(") == 1; }));
  EXPECT_EQ(s.log.events(), (Events{"ChannelMsg(#c|split|n|u|h)", "PrivMsg(n|u|h|two)", "Join(n|u@h|#c)"}));
}

// More than 64 KB without a line end is thrown away; what follows is read
// as usual.
TEST(IrcClientLoopback, OverlongLineIsDropped) {
  Session s;
  ASSERT_TRUE(s.registerAs("me"));
  s.server.send(":n!u@h PRIVMSG #c :" + QByteArray(70000, 'x'));
  s.server.send("\r\n:n!u@h PRIVMSG #c :after\r\n");
  ASSERT_TRUE(waitFor([&] { return s.log.has("ChannelMsg(#c|after|n|u|h)"); }));
  for (const std::string& event : s.log.all) EXPECT_LE(event.size(), 65536u);
}

TEST(IrcClientLoopback, ServerCloses) {
  Session s;
  ASSERT_TRUE(s.registerAs("me"));
  s.server.send("ERROR :Closing Link\r\n");
  s.server.closeClient();
  ASSERT_TRUE(waitFor([&] { return s.log.has("Disconnect()"); }));
  EXPECT_EQ(s.log.events(), (Events{"ServerError(ERROR :Closing Link)", "Disconnect()"}));
  EXPECT_FALSE(s.engine.connected());

  // A new connection starts with registration again.
  s.log.clear();
  s.server.clearReceived();
  ASSERT_TRUE(s.connect());
  ASSERT_TRUE(s.play(":srv 001 again :Welcome back\r\n"));
  EXPECT_EQ(s.log.events(), (Events{"Connect()", "MOTD(Welcome back|false)"}));
}

TEST(IrcClientLoopback, DisconnectWithForceClosesAtOnce) {
  Session s;
  ASSERT_TRUE(s.registerAs("me"));
  s.engine.part("#c", "da-Vozazu Chat System");
  s.engine.disconnectFromServer(true, "never sent");
  EXPECT_FALSE(s.engine.connected());
  EXPECT_EQ(s.log.events(), Events{"Disconnect()"});
  ASSERT_TRUE(s.server.waitForClientClosed());
  EXPECT_EQ(s.server.received(), "part #c :da-Vozazu Chat System\r\n");
}

TEST(IrcClientLoopback, DisconnectWithoutForceSendsQuit) {
  Session s;
  ASSERT_TRUE(s.registerAs("me"));
  s.engine.disconnectFromServer(false, "");
  EXPECT_FALSE(s.engine.connected());
  ASSERT_TRUE(s.server.waitForLines(1));
  EXPECT_EQ(s.server.received(), "QUIT :powered by RurudE ZUZ\r\n");
  EXPECT_TRUE(s.log.events().empty());  // open until the server closes
  s.server.closeClient();
  ASSERT_TRUE(waitFor([&] { return s.log.has("Disconnect()"); }));
}

// An exception out of an event handler reaches onBgException unchanged; the
// handler may keep the connection.
TEST(IrcClientLoopback, HandlerExceptionsReachOnBgException) {
  for (const bool keep : {false, true}) {
    Session s;
    std::string what;
    s.engine.onConnect = [] { throw std::runtime_error("handler failed"); };
    s.engine.onBgException = [&](AsyncSocket* sender, const std::exception& e, bool& canClose) {
      EXPECT_EQ(sender, s.engine.client());
      what = e.what();
      canClose = !keep;
    };
    s.engine.connectToServer();
    ASSERT_TRUE(waitFor([&] { return !what.empty(); }));
    EXPECT_EQ(what, "handler failed");
    EXPECT_EQ(s.engine.client()->state(), keep ? wsConnected : wsClosed);
  }
}

TEST(IrcClientLoopback, SendingWhileNotConnectedIsAnError) {
  IrcClient engine;
  IrcClientEventLog log(engine);
  engine.privMsg("#c", "lost");
  EXPECT_EQ(log.all, Events{"Error(10057)"});
}

// A refused connection is reported as the error it is, never as connected.
TEST(IrcClientLoopback, RefusedConnection) {
  IrcClient engine;
  IrcClientEventLog log(engine);
  engine.ircServer = "127.0.0.1";
  const ircpeer::RefusingPort refusing;
  engine.ircPort = refusing.portText();
  engine.connectToServer();
  ASSERT_TRUE(waitFor([&] { return log.has("Disconnect()"); }));
  EXPECT_EQ(log.all, (Events{"Error(10061)", "Disconnect()"}));
  EXPECT_FALSE(engine.connected());
}

TEST(IrcClientLoopback, ConnectNeedsAServer) {
  IrcClient engine;
  IrcClientEventLog log(engine);
  engine.ircServer = "   ";
  engine.ircPort = "";
  engine.connectToServer();
  EXPECT_EQ(engine.ircPort, "6667");
  EXPECT_EQ(engine.client()->state(), wsClosed);
  EXPECT_TRUE(log.all.empty());
}

// Connects to the ident port and reads until the responder closes; sends
// nothing, so a responder that waited for the query would never answer.
QByteArray askIdent(quint16 port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  QByteArray answer;
  bool closed = false;
  QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
  QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
  if (!waitFor([&] { return closed; })) return "(still open)";
  return answer;
}

TEST(IrcClientLoopback, IdentAnswersOnceAndCloses) {
  // A port found free may be taken by a parallel test before the engine
  // listens: then another engine tries another port.
  std::unique_ptr<IrcClient> engine;
  std::unique_ptr<IrcClientEventLog> log;
  for (int attempt = 0; attempt < 5 && !(engine && engine->identListening()); ++attempt) {
    engine = std::make_unique<IrcClient>();
    log = std::make_unique<IrcClientEventLog>(*engine);
    engine->identServer = true;
    engine->identPort = sockpeers::freePort();
    engine->ircPort = "6667";
    engine->ircUser = "kvplusr";
    engine->loaded();
  }
  ASSERT_TRUE(engine->identListening());
  EXPECT_EQ(askIdent(engine->identPort), "6667, 113 : USERID : UNIX : kvplusr\r\n");
  EXPECT_EQ(askIdent(engine->identPort), "6667, 113 : USERID : UNIX : kvplusr\r\n");
  engine->identServer = false;
  EXPECT_EQ(askIdent(engine->identPort), "6667, 113 : ERROR : NO-USER\r\n");
  EXPECT_EQ(log->all, Events{"Started()"});
}

TEST(IrcClientLoopback, IdentPortTakenMeansNoIdent) {
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
  IrcClient engine;
  IrcClientEventLog log(engine);
  engine.identServer = true;
  engine.identPort = holder.serverPort();
  engine.loaded();
  EXPECT_FALSE(engine.identListening());
  EXPECT_EQ(log.all, Events{"Started()"});
}

}  // namespace
