// Chat sessions through the real dante and microsocks servers to a real
// IRC server, and their refusals, all on loopback.
#include "ClientSocket.h"
#include "NgircdServer.h"
#include "RealPeers.h"
#include "SocketProbe.h"

#include <gtest/gtest.h>

using namespace sockpeers;

namespace {

// ensureSocksUser runs first, then the IRC server and each proxy in turn, stopping at the first
// failure. problem keeps that failure's error and stays empty only when all are up.
struct Servers {
  DanteServer dante, danteLogin;
  MicrosocksServer micro, microLogin;
  ircpeer::NgircdServer irc;
  QString problem;  // why the servers are not all up

  Servers() {
    problem = ensureSocksUser();
    if (!problem.isEmpty()) return;
    if (!irc.start())
      problem = irc.error();
    else if (!dante.start(false))
      problem = dante.error();
    else if (!danteLogin.start(true))
      problem = danteLogin.error();
    else if (!micro.start(false))
      problem = micro.error();
    else if (!microLogin.start(true))
      problem = microLogin.error();
  }
};

class SocksRealPeers : public testing::Test {
 protected:
  // gtest calls these once for the suite, so every test shares the same running servers.
  static void SetUpTestSuite() { servers = new Servers; }
  static void TearDownTestSuite() {
    delete servers;
    servers = nullptr;
  }
  // Each test stops at once, with the reason, when any server failed to start.
  void SetUp() override { ASSERT_TRUE(servers->problem.isEmpty()) << servers->problem.toStdString(); }

  // A socket set up as the chat sets up its connection: line mode with LF.
  static void prepare(ClientSocket& s, const RealServer& proxy, const QByteArray& level, const QByteArray& target,
                      const QByteArray& port, bool login = false, const QByteArray& password = kSocksPassword) {
    // Registration lines go out with LF ends, and the caller switches to CR LF afterwards. The
    // login settings are set only when login is true, so the "login required" case offers no user
    // name at all.
    s.setLineMode(true);
    s.setLineEnd("\n");
    s.setAddr(target);
    s.setPort(port);
    s.setSocksServer("127.0.0.1");
    s.setSocksPort(proxy.portText());
    s.setSocksLevel(level);
    if (login) {
      s.setSocksAuthentication(socksAuthenticateUsercode);
      s.setSocksUsercode(kSocksUser);
      s.setSocksPassword(password);
    }
  }

  static Servers* servers;
};

Servers* SocksRealPeers::servers = nullptr;

}  // namespace

TEST_F(SocksRealPeers, ChatSessionThroughEachProxy) {
  struct Case {
    const char* name;
    RealServer* proxy;
    QByteArray level, target;
    bool login;
  };
  const Case cases[] = {
      {"dante SOCKS 5", &servers->dante, "5", "localhost", false},
      {"dante SOCKS 5 with login", &servers->danteLogin, "5", "127.0.0.1", true},
      {"dante SOCKS 4", &servers->dante, "4", "127.0.0.1", false},
      {"microsocks", &servers->micro, "5", "localhost", false},
      {"microsocks with login", &servers->microLogin, "5", "localhost", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case registers under its own nick, sockstest1 to sockstest5.
    const QByteArray nick = "sockstest" + QByteArray::number(++n);
    ClientSocket s;
    SocketProbe probe(s);
    prepare(s, *c.proxy, c.level, c.target, servers->irc.portText(), c.login);
    // Only a zero code starts registration; any other code is only recorded.
    s.onSessionConnected = [&](AsyncSocket*, quint16 e) {
      probe.add("connected", e);
      if (e == 0) s.sendText("NICK " + nick + "\r\nUSER davo 0 * :daVozazu test\r\n");
    };
    s.open();
    ASSERT_TRUE(probe.waitText(" 001 " + nick + " :"));
    // Registration over: the chat switches to CR LF lines, as the engine does.
    s.setLineEnd("\r\n");
    s.sendText("JOIN #test\r\n");
    ASSERT_TRUE(probe.waitText(" 366 " + nick + " #test "));
    EXPECT_TRUE(probe.waitText("JOIN :#test\r\n"));
    EXPECT_TRUE(probe.waitText(" 332 " + nick + " #test :Predefined test channel topic\r\n"));
    s.sendText("PING :roundtrip\r\n");
    ASSERT_TRUE(probe.waitText("PONG irc.test.local :roundtrip\r\n"));
    s.sendText("QUIT :bye\r\n");
    // After QUIT the test waits for the close event with code 0.
    ASSERT_TRUE(probe.waitFor("closed 0"));
    EXPECT_TRUE(probe.has("connected 0")) << probe.events.join('|').toStdString();
    // Line mode hands over whole lines, each still ending in its newline.
    for (const QByteArray& line : probe.data) EXPECT_TRUE(line.endsWith('\n')) << line.data();
  }
}

TEST_F(SocksRealPeers, RefusalsOfTheRealProxies) {
  // freePort supplies the target port that the proxy's connect should find refused.
  const QByteArray closedPort = QByteArray::number(freePort());
  struct Case {
    const char* name;
    RealServer* proxy;
    QByteArray level, port;
    bool login;
    QByteArray password;
    int code;
  };
  // The codes match the reply table: a SOCKS 5 refusal gives 20008, a SOCKS 4 rejection 20016, a
  // refused login 20015 and a method the proxy will not accept 20003.
  const Case cases[] = {
      {"dante: target refuses", &servers->dante, "5", closedPort, false, kSocksPassword, 20008},
      {"dante SOCKS 4: target refuses", &servers->dante, "4", closedPort, false, kSocksPassword, 20016},
      {"dante: wrong password", &servers->danteLogin, "5", servers->irc.portText(), true, "wrong", 20015},
      {"dante: login required", &servers->danteLogin, "5", servers->irc.portText(), false, kSocksPassword, 20003},
      {"microsocks: wrong password", &servers->microLogin, "5", servers->irc.portText(), true, "wrong", 20015},
      {"microsocks: target refuses", &servers->micro, "5", closedPort, false, kSocksPassword, 20008},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientSocket s;
    SocketProbe probe(s);
    prepare(s, *c.proxy, c.level, "127.0.0.1", c.port, c.login, c.password);
    s.open();
    const QString connected = QStringLiteral("connected %1").arg(c.code);
    // The connect callback must carry the case's code, and the socket must then close without ever
    // reporting success.
    ASSERT_TRUE(probe.waitFor(connected)) << probe.events.join('|').toStdString();
    ASSERT_TRUE(waitFor([&] { return s.state() == wsClosed; }));
    EXPECT_FALSE(probe.has("connected 0"));
  }
}
