// Capability negotiation and the SASL login against real servers: InspIRCd
// without capabilities and ngircd (multi-prefix only) register the engine as
// ever, InspIRCd with the Anope services takes the login, dates its lines
// and lets a refused login go on without an account.
#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>

#include "InspircdServer.h"
#include "IrcClient.h"
#include "IrcClientEventLog.h"
#include "NgircdServer.h"
#include "QtPrinting.h"
#include "ScriptedIrcServer.h"
#include "ScriptedPeer.h"
#include "SocketResolver.h"

using ircpeer::InspircdOptions;
using ircpeer::InspircdServer;
using ircpeer::NgircdServer;
using sockpeers::waitFor;

namespace {

// An engine on a real server whose sent lines are kept as well.
class RecordingEngine : public IrcClient {
 public:
  QList<QByteArray> sent;

 protected:
  void transmit(const QByteArray& bytes) override {
    sent << bytes.chopped(2);
    IrcClient::transmit(bytes);
  }
};

struct Client {
  RecordingEngine engine;
  IrcClientEventLog log{engine};
  // Whether the server dated the end of the MOTD, and when.
  std::optional<QDateTime> motdEndTime;

  Client(quint16 port, const QByteArray& nick) {
    engine.ircServer = "127.0.0.1";
    engine.ircPort = QByteArray::number(port);
    engine.ircNick = engine.ircUser = nick;
    engine.ircName = "Test " + nick;
    const MotdHandler logMotd = engine.onMotd;
    engine.onMotd = [this, logMotd](const QByteArray& line, bool end) {
      if (end) motdEndTime = engine.lineTime();
      logMotd(line, end);
    };
  }
  [[nodiscard]] testing::AssertionResult saw(const std::string& event) {
    if (waitFor([&] { return log.has(event); })) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "never saw " << event << ", only:\n" << dump();
  }
  // Connects and waits for the end of the MOTD.
  [[nodiscard]] testing::AssertionResult registers() {
    engine.connectToServer();
    const auto ended = [&] {
      return std::ranges::any_of(log.all,
                                 [](const std::string& e) { return e.starts_with("MOTD(") && e.ends_with("|true)"); });
    };
    if (waitFor(ended)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "not registered, only:\n" << dump();
  }
  std::string dump() const {
    std::string all;
    for (const std::string& e : log.all) all += "  " + e + "\n";
    return all;
  }
  // The lines sent up to the end of registration.
  QList<QByteArray> registration() const {
    QList<QByteArray> lines;
    for (const QByteArray& line : engine.sent) {
      if (line.startsWith("Join") || line.startsWith("WHOIS") || line.startsWith("MODE")) break;
      lines << line;
    }
    return lines;
  }
  // The USER line as registration has always sent it.
  QByteArray user() const {
    return "USER " + engine.ircUser + ' ' + localIpList().value(0, "0").toLatin1() + " 127.0.0.1 :" + engine.ircName;
  }
};

TEST(IrcClientCapabilities, AServerWithoutCapabilitiesRegistersAsBefore) {
  InspircdServer server;
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  Client alice(server.port(), "alice");
  alice.engine.saslAccount = "alice";
  alice.engine.saslPassword = "never-sent";
  ASSERT_TRUE(alice.registers());
  // The specified USER and NICK, only preceded by the question the server
  // does not understand; no login is tried.
  EXPECT_EQ(alice.registration(), QList<QByteArray>({"CAP LS 302", alice.user(), "NICK alice"}));
  EXPECT_TRUE(alice.log.has("LoginFailed(0)"));
  EXPECT_FALSE(alice.motdEndTime);
  alice.engine.join("#chan", "");
  EXPECT_TRUE(alice.saw("Joined(#chan)"));
}

TEST(IrcClientCapabilities, NgircdOffersOnlyMultiPrefix) {
  NgircdServer server;
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  Client alice(server.port(), "alice");
  ASSERT_TRUE(alice.registers());
  EXPECT_EQ(alice.registration(),
            QList<QByteArray>({"CAP LS 302", alice.user(), "NICK alice", "CAP REQ :multi-prefix", "CAP END"}));
  EXPECT_TRUE(alice.log.has("MOTD(Welcome to the Internet Relay Network alice!~alice@127.0.0.1|false)"));
  // Both statuses of a user come in the names reply.
  alice.engine.join("#multi", "");
  ASSERT_TRUE(alice.saw("Names(@alice|#multi)"));
  alice.engine.sendLine("MODE #multi +v alice");
  alice.engine.sendLine("NAMES #multi");
  EXPECT_TRUE(alice.saw("Names(@+alice|#multi)"));
}

class IrcClientSasl : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new InspircdServer(InspircdOptions{.services = true});
    if (!server_->start()) return;
    registered_ = server_->registerAccount("radiofan", "s3cret");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(registered_) << server_->error().toStdString() << "\n" << server_->servicesLog().toStdString();
  }
  static InspircdServer* server_;
  static bool registered_;
};
InspircdServer* IrcClientSasl::server_ = nullptr;
bool IrcClientSasl::registered_ = false;

TEST_F(IrcClientSasl, TheServicesTakeTheLogin) {
  Client fan(server_->port(), "listener");
  fan.engine.saslAccount = "radiofan";
  fan.engine.saslPassword = "s3cret";
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
  ASSERT_TRUE(fan.registers());
  EXPECT_TRUE(fan.log.has("LoggedIn(radiofan)"));
  EXPECT_FALSE(fan.log.count("LoginFailed("));
  const QList<QByteArray> sent = fan.registration();
  ASSERT_GE(sent.size(), 7);
  EXPECT_EQ(sent.mid(0, 6),
            QList<QByteArray>({"CAP LS 302", fan.user(), "NICK listener", "CAP REQ :multi-prefix server-time sasl",
                               "AUTHENTICATE PLAIN",
                               "AUTHENTICATE " + QByteArray("radiofan\0radiofan\0s3cret", 24).toBase64()}));
  EXPECT_EQ(sent.value(6), "CAP END");
  EXPECT_TRUE(waitFor([&] { return server_->servicesLog().contains("identified to account radiofan using SASL"); }))
      << server_->servicesLog().toStdString();
  // The server dates its lines; the engine hands the time on with the event.
  ASSERT_TRUE(fan.motdEndTime);
  EXPECT_GE(*fan.motdEndTime, before);
  EXPECT_LE(*fan.motdEndTime, QDateTime::currentDateTimeUtc().addSecs(60));
  // The server tells everybody whose account it is.
  fan.engine.whois("listener", "");
  EXPECT_TRUE(fan.saw("Server(:irc.test.local 330 listener listener radiofan :is logged in as)"));
}

TEST_F(IrcClientSasl, AWrongPasswordGoesOnWithoutAccount) {
  Client fan(server_->port(), "guest");
  fan.engine.saslAccount = "radiofan";
  fan.engine.saslPassword = "wrong";
  ASSERT_TRUE(fan.registers());
  EXPECT_TRUE(fan.log.has("LoginFailed(904)"));
  EXPECT_FALSE(fan.log.count("LoggedIn("));
  EXPECT_EQ(fan.registration().value(6), "CAP END");
  fan.engine.join("#radio", "");
  EXPECT_TRUE(fan.saw("Joined(#radio)"));
  EXPECT_TRUE(fan.engine.connected());
}

// What real servers do not show on demand, from the scripted server: a
// capability list over two lines, a long password in pieces, the failure
// numerics and a refused request.
struct ScriptedSession {
  ircpeer::ScriptedIrcServer server;
  IrcClient engine;
  IrcClientEventLog log{engine};

  explicit ScriptedSession(const QByteArray& password) {
    engine.ircServer = "127.0.0.1";
    engine.ircPort = server.portText();
    engine.ircNick = engine.ircUser = "me";
    engine.saslAccount = "acc";
    engine.saslPassword = password;
  }
  [[nodiscard]] bool connect() {
    engine.connectToServer();
    return server.waitForClient() && server.waitForLines(3);
  }
  // Sends lines and returns the lines answered, once count have come.
  QList<QByteArray> answer(const QByteArray& lines, int count) {
    server.clearReceived();
    server.send(lines);
    if (!server.waitForLines(count)) return {"(only) " + server.received()};
    return server.receivedLines();
  }
};

TEST(IrcClientCapabilitiesScripted, ListOverTwoLinesAndALongPasswordInPieces) {
  const QByteArray password(400, 'p');
  ScriptedSession s(password);
  ASSERT_TRUE(s.connect());
  EXPECT_EQ(s.answer(":srv CAP * LS * :multi-prefix sasl=EXTERNAL,PLAIN\r\n:srv CAP * LS :server-time\r\n", 1),
            QList<QByteArray>{"CAP REQ :multi-prefix server-time sasl"});
  EXPECT_EQ(s.answer(":srv CAP me ACK :multi-prefix server-time sasl\r\n", 1), QList<QByteArray>{"AUTHENTICATE PLAIN"});
  const QByteArray payload = QByteArray("acc\0acc\0", 8).append(password).toBase64();  // 552 characters
  EXPECT_EQ(s.answer("AUTHENTICATE +\r\n", 2),
            QList<QByteArray>({"AUTHENTICATE " + payload.left(400), "AUTHENTICATE " + payload.mid(400)}));
  EXPECT_EQ(s.answer(":srv 908 me PLAIN :are available\r\n:srv 905 me :SASL message too long\r\n", 1),
            QList<QByteArray>{"CAP END"});
  EXPECT_TRUE(s.log.has("LoginFailed(905)"));
  s.server.send(":srv 001 me :Welcome\r\n:srv 422 me :No MOTD\r\n");
  EXPECT_TRUE(waitFor([&] { return s.log.has("MOTD(No MOTD|true)"); }));
  EXPECT_EQ(s.log.count("LoginFailed("), 1);
}

TEST(IrcClientCapabilitiesScripted, ARefusedRequestEndsWithoutLogin) {
  ScriptedSession s("pw");
  ASSERT_TRUE(s.connect());
  EXPECT_EQ(s.answer(":srv CAP * LS :sasl\r\n", 1), QList<QByteArray>{"CAP REQ :sasl"});
  EXPECT_EQ(s.answer(":srv CAP me NAK :sasl\r\n", 1), QList<QByteArray>{"CAP END"});
  EXPECT_TRUE(s.log.has("LoginFailed(0)"));
  // A late prompt after the end is no reason to send the password.
  s.server.clearReceived();
  s.server.send("AUTHENTICATE +\r\n:srv 001 me :Welcome\r\n:srv 422 me :No MOTD\r\n");
  ASSERT_TRUE(waitFor([&] { return s.log.has("MOTD(No MOTD|true)"); }));
  s.engine.sendLine("PING :mark");  // whatever was sent before it arrives first
  ASSERT_TRUE(s.server.waitForLines(1));
  EXPECT_EQ(s.server.received(), "PING :mark\r\n");
}

}  // namespace
