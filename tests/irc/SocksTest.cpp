// SOCKS negotiation against a scripted proxy: the exact request bytes,
// every reply and error, replies split anywhere, data behind the reply.
#include "ClientSocket.h"
#include "ScriptedPeer.h"
#include "SocketProbe.h"

#include <gtest/gtest.h>

using namespace sockpeers;

namespace {

// Builds bytes from hex text; QByteArray::fromHex skips characters that are not hex digits, so the
// spaces in the constants below only group the bytes.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// A socket set up to reach Target:6667 through the scripted proxy.
struct SocksSession {
  // The probe is declared after the socket, so it is built once the socket exists and watches it
  // from the first event; the proxy, declared first, already has its port when the body passes it
  // on. The port 6667 goes out as the two bytes 1a0b, since 0x1a0b = 26 * 256 + 11.
  explicit SocksSession(const QByteArray& level = "5", const QByteArray& target = "hosta") : probe(s) {
    s.setLineMode(true);
    s.setLineEnd("\n");
    s.setAddr(target);
    s.setPort("6667");
    s.setSocksServer("127.0.0.1");
    s.setSocksPort(proxy.portText());
    s.setSocksLevel(level);
  }
  // Every negotiation below starts with these two steps: the socket opens, then the proxy takes
  // the connection.
  void start() {
    s.open();
    ASSERT_TRUE(proxy.accept());
  }
  // Method selection without login done; the connect request is next.
  void startToRequest() {
    start();
    // The greeting offers one method, no login, and the proxy picks it; the request is 7 bytes
    // plus the name (five of header, the name, two of port), so 12 for hosta, and only its first
    // five bytes are checked here.
    ASSERT_EQ(proxy.receive(3), hex("050100"));
    proxy.send(hex("0500"));
    ASSERT_EQ(proxy.receive(7 + s.addr().size()).left(5), hex("0501000305"));
  }
  void chunks(const QList<QByteArray>& chunks) {
    // Each chunk goes out as a separate piece; the first one that fails ends the loop through the
    // ASSERT.
    for (const QByteArray& c : chunks) ASSERT_TRUE(proxy.sendChunk(c, s.hSocket()));
  }
  bool connectedReported() const {
    // True for a connect outcome with any code, success or error.
    for (const QString& e : probe.events)
      if (e.startsWith("connected")) return true;
    return false;
  }

  ScriptedPeer proxy;
  ClientSocket s;
  SocketProbe probe;
};

// Ten bytes: version, success, reserved, address type 1 with four address bytes, then the port.
const QByteArray kReplyV4 = hex("0500000101020304 1a0b");  // bound 1.2.3.4:6667

}  // namespace

// Splits at two and at four end inside the fixed header, before the address type is known, so the
// client has to keep what it has and wait for more.
TEST(Socks, Socks5RequestBytesAndReplySplitAnywhere) {
  struct Case {
    const char* name;
    QList<QByteArray> reply;  // chunks after the method reply
    QByteArray boundAddr, boundPort;
  };
  // In the domain case the length byte 0b gives the 11 characters of proxy.local and 0050 gives
  // port 80; each case expects the bound address and port as text.
  const Case cases[] = {
      {"whole", {kReplyV4}, "1.2.3.4", "6667"},
      {"two bytes, then the rest", {kReplyV4.left(2), kReplyV4.mid(2)}, "1.2.3.4", "6667"},
      {"four, then the rest", {kReplyV4.left(4), kReplyV4.mid(4)}, "1.2.3.4", "6667"},
      {"byte by byte",
       [] {
         QList<QByteArray> l;
         // One chunk per byte, ten in all.
         for (char c : kReplyV4) l << QByteArray(1, c);
         return l;
       }(),
       "1.2.3.4", "6667"},
      {"domain name", {hex("05000003"), hex("0b") + "proxy.local" + hex("0050")}, "proxy.local", "80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocksSession t;
    t.start();
    EXPECT_EQ(t.proxy.receive(3), hex("050100"));
    // The method reply also comes in two reads, version first.
    t.chunks({hex("05"), hex("00")});
    EXPECT_EQ(t.proxy.receive(12), hex("0501000305") + "hosta" + hex("1a0b"));
    for (int i = 0; i < c.reply.size(); ++i) {
      // Only the last chunk completes the reply, so no connect outcome may show up earlier.
      EXPECT_FALSE(t.connectedReported()) << "before chunk " << i;
      t.chunks({c.reply[i]});
    }
    ASSERT_TRUE(t.probe.waitFor("connected 0"));
    EXPECT_EQ(t.s.boundAddr(), c.boundAddr);
    EXPECT_EQ(t.s.boundPort(), c.boundPort);
    // From here on the connection carries the application's bytes.
    t.s.sendText("NICK x\r\n");
    EXPECT_EQ(t.proxy.receive(8), "NICK x\r\n");
    t.proxy.send(":srv 001 x :hi\n");
    ASSERT_TRUE(t.probe.waitFor("data :srv 001 x :hi\n"));
    // Nothing beyond the NICK line was sent, so no SOCKS byte trails the negotiation.
    EXPECT_EQ(t.proxy.available(), 0);
  }
}

// Lines that arrive in the same read as the reply are split in line mode and reported after the
// connect, in order.
TEST(Socks, DataBehindTheReplyReachesLineModeFirst) {
  SocksSession t;
  t.startToRequest();
  t.chunks({kReplyV4 + ":srv NOTICE * :first\nsecond\n"});
  ASSERT_TRUE(t.probe.waitData(2));
  EXPECT_EQ(t.probe.events, QStringList({"connected 0", "data :srv NOTICE * :first\n", "data second\n"}));
}

// Reply code n ends in error 20003 + n with its message, 01 giving 20004 and 09 giving 20012; most
// cases send only version and code, so the client has to act on the code without waiting for the
// bound address. Each failure reports the error, then the connect outcome and the close, all with
// the same code.
TEST(Socks, Socks5ErrorsEndTheNegotiationAndClose) {
  struct Case {
    const char* name;
    QByteArray methodReply;  // empty: the standard 05 00
    QByteArray reply;
    int code;
    QString message;
  };
  // A reply version other than 5, junk included, gives 20002; address type 4 gives 20011 like code
  // 08; a name length of 0xff = 255 gives 20014 at once, before the name's bytes come.
  const Case cases[] = {
      {"general failure", {}, hex("0501000100000000 0000"), 20004, "general SOCKS server failure"},
      {"ruleset", {}, hex("0502"), 20005, "connection not allowed by ruleset"},
      {"network", {}, hex("0503"), 20006, "network unreachable"},
      {"host", {}, hex("0504"), 20007, "host unreachable"},
      {"refused", {}, hex("0505000100000000 0000"), 20008, "connection refused"},
      {"ttl", {}, hex("0506"), 20009, "time to live expired"},
      {"command", {}, hex("0507"), 20010, "command not supported"},
      {"address type code", {}, hex("0508"), 20011, "address type not supported"},
      {"unassigned", {}, hex("0509"), 20012, "unassigned error #9"},
      {"reply version", {}, hex("04"), 20002, "socks version error"},
      {"junk", {}, "HTTP/1.0 400 Bad Request\r\n", 20002, "socks version error"},
      {"IPv6 bound address", {}, hex("0500000400"), 20011, "address type not supported"},
      {"name longer than the reply buffer", {}, hex("05000003ff") + "abc", 20014, "reply too long"},
      {"method version", hex("0400"), {}, 20002, "socks version error"},
      {"no acceptable method", hex("05ff"), {}, 20003, "authentification method not acceptable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocksSession t;
    // An empty method reply means the standard one, which startToRequest sends.
    if (c.methodReply.isEmpty()) {
      t.startToRequest();
      t.proxy.send(c.reply);
    } else {
      t.start();
      // The greeting is read and dropped; the faulty method reply follows.
      t.proxy.receive(3);
      t.proxy.send(c.methodReply);
    }
    const QString closed = QStringLiteral("closed %1").arg(c.code);
    ASSERT_TRUE(t.probe.waitFor(closed));
    EXPECT_EQ(t.probe.events, QStringList({QStringLiteral("socks-error %1 %2").arg(c.code).arg(c.message),
                                           QStringLiteral("connected %1").arg(c.code), closed}));
    EXPECT_EQ(t.s.state(), wsClosed);
    // The client closes its side towards the proxy as well.
    EXPECT_TRUE(t.proxy.waitClosed());
  }
}

// The greeting offers only the login method, 02; with method 00 the proxy asks for no login, so no
// login message goes out and only auth 3 is reported.
TEST(Socks, UserNameLogin) {
  struct Case {
    const char* name;
    QByteArray methodReply, authReply;
    QStringList events;  // up to the first connect outcome
    bool requestFollows;
  };
  const Case cases[] = {
      {"accepted", hex("0502"), hex("0100"), {"auth 0", "auth 1"}, true},
      {"refused",
       hex("0502"),
       hex("0101"),
       {"auth 0", "socks-error 20015 socks authentication failed", "connected 20015", "closed 20015"},
       false},
      {"wrong version",
       hex("0502"),
       hex("0500"),
       {"auth 0", "socks-error 20002 socks version error", "connected 20002", "closed 20002"},
       false},
      {"too much",
       hex("0502"),
       hex("010000"),
       {"auth 0", "socks-error 20001 too much data availaible", "connected 20001", "closed 20001"},
       false},
      {"not required", hex("0500"), {}, {"auth 3"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocksSession t;
    t.s.setSocksAuthentication(socksAuthenticateUsercode);
    t.s.setSocksUsercode("socksuser");
    t.s.setSocksPassword("s3cret");
    t.start();
    EXPECT_EQ(t.proxy.receive(3), hex("050102"));
    t.proxy.send(c.methodReply);
    // In the too much case the first byte passes and two more follow, three in all against a
    // two-byte reply; wrong version fails on its first byte 05, so its second chunk is never sent.
    if (!c.authReply.isEmpty()) {
      // Version 1, a length byte and the user, a length byte and the password: 1 + 1 + 9 + 1 + 6 =
      // 18 bytes.
      EXPECT_EQ(t.proxy.receive(18), hex("0109") + "socksuser" + hex("06") + "s3cret");
      // In two reads; a reply wrong from its first byte ends it at once.
      if (t.proxy.sendChunk(c.authReply.left(1), t.s.hSocket())) t.proxy.sendChunk(c.authReply.mid(1), t.s.hSocket());
    }
    if (c.requestFollows) {
      EXPECT_EQ(t.proxy.receive(12), hex("0501000305") + "hosta" + hex("1a0b"));
      t.proxy.send(kReplyV4);
      ASSERT_TRUE(t.probe.waitFor("connected 0"));
      EXPECT_EQ(t.probe.events, c.events + QStringList{"connected 0"});
    } else {
      // A failed login ends with the close event that ends the list.
      ASSERT_TRUE(t.probe.waitFor(c.events.last()));
      EXPECT_EQ(t.probe.events, c.events);
    }
  }
}

// The cases show a request limit of 128 bytes: SOCKS 5 with 7 + 121 = 128 passes and 7 + 122 = 129
// is refused; login 3 + 100 + 25 = 128 passes and one byte more does not; SOCKS 4 needs 8 + 120 +
// 1 = 129 and 4A 8 + 60 + 1 + 60 + 1 = 130.
TEST(Socks, NamesThatDoNotFitTheRequestAreRefused) {
  struct Case {
    const char* name;
    QByteArray level, target, user, password;
    bool login;
    int requestSize;  // 0: refused with 20014 before anything is sent
  };
  const Case cases[] = {
      {"SOCKS 5 name of 121 bytes", "5", QByteArray(121, 'n'), "", "", false, 128},
      {"SOCKS 5 name of 122 bytes", "5", QByteArray(122, 'n'), "", "", false, 0},
      {"login of 125 bytes", "5", "hosta", QByteArray(100, 'u'), QByteArray(25, 'p'), true, 128},
      {"login of 126 bytes", "5", "hosta", QByteArray(100, 'u'), QByteArray(26, 'p'), true, 0},
      {"SOCKS 4 user too long", "4", "127.0.0.1", QByteArray(120, 'u'), "", false, 0},
      {"SOCKS 4A name and user too long", "4A", QByteArray(60, 'n'), QByteArray(60, 'u'), "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocksSession t(c.level, c.target);
    t.s.setSocksUsercode(c.user);
    t.s.setSocksPassword(c.password);
    if (c.login) t.s.setSocksAuthentication(socksAuthenticateUsercode);
    t.start();
    // Only SOCKS 5 has the method step; SOCKS 4 and 4A send the request right away.
    if (c.level == "5") {
      EXPECT_EQ(t.proxy.receive(3).size(), 3);
      t.proxy.send(c.login ? hex("0502") : hex("0500"));
    }
    if (c.requestSize) {
      EXPECT_EQ(t.proxy.receive(c.requestSize).size(), c.requestSize);
      // A request that fits arrives whole; nothing more of the case is checked.
      continue;
    }
    ASSERT_TRUE(t.probe.waitFor("closed 20014"));
    EXPECT_TRUE(t.proxy.waitClosed());
    EXPECT_EQ(t.proxy.available(), 0);  // no truncated request went out
    EXPECT_TRUE(t.probe.has("connected 20014"));
  }
}

TEST(Socks, Socks4And4ARequestsAndReplies) {
  struct Case {
    const char* name;
    QByteArray level, target, reply;
    QByteArray request;
    QString outcome;  // "connected 0" or the SOCKS error event
  };
  const QByteArray v4Request = hex("04011a0b7f000001") + "ci" + hex("00");
  const QByteArray v4aRequest = hex("04011a0b00000001") + "ci" + hex("00") + "localhost" + hex("00");
  const Case cases[] = {
      {"granted", "4", "127.0.0.1", hex("005a1a0b7f000001"), v4Request, "connected 0"},
      {"4A granted", "4a", "localhost", hex("005a000000000000"), v4aRequest, "connected 0"},
      {"name resolved locally", "4", "localhost", hex("005a1a0b7f000001"), v4Request, "connected 0"},
      {"rejected", "4", "127.0.0.1", hex("005b1a0b7f000001"), v4Request,
       "socks-error 20016 request rejected or failed"},
      {"refused", "4", "127.0.0.1", hex("005c000000000000"), v4Request, "socks-error 20008 connection refused"},
      {"ident failed", "4A", "localhost", hex("005d000000000000"), v4aRequest,
       "socks-error 20015 authentification failed"},
      {"unassigned", "4", "127.0.0.1", hex("005e000000000000"), v4Request, "socks-error 20012 unassigned error #94"},
      {"answered as SOCKS 5", "4", "127.0.0.1", hex("05ff") + hex("000000000000"), v4Request,
       "socks-error 20002 socks version error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocksSession t(c.level, c.target);
    t.s.setSocksUsercode("ci");
    t.start();
    EXPECT_EQ(t.proxy.receive(c.request.size()), c.request);
    // The reply in two reads, with a line right behind it.
    t.chunks({c.reply.left(3), c.reply.mid(3) + "hello\n"});
    ASSERT_TRUE(t.probe.waitFor(c.outcome));
    // On success the line behind the reply becomes a data event; on failure it must never reach
    // the application.
    if (c.outcome == "connected 0") {
      ASSERT_TRUE(t.probe.waitFor("data hello\n"));
      EXPECT_EQ(t.probe.events, QStringList({"connected 0", "data hello\n"}));
    } else {
      ASSERT_TRUE(waitFor([&] { return t.s.state() == wsClosed; }));
      EXPECT_FALSE(t.probe.events.join('|').contains("data"));
    }
  }
}

// With SOCKS 4 the client has to resolve the name itself, so a name that does not resolve fails
// with 20017, and that error is the first event.
TEST(Socks, Socks4TargetThatCannotBeResolvedIs20017) {
  SocksSession t("4", "no-such-host.invalid");
  t.start();
  ASSERT_TRUE(waitFor([&] { return t.s.state() == wsClosed; }));
  ASSERT_FALSE(t.probe.events.isEmpty());
  EXPECT_TRUE(t.probe.events.first().startsWith(
      "socks-error 20017 EAsyncSocketError ResolveHost: Cannot convert host address"));
  EXPECT_TRUE(t.probe.has("connected 20017"));
}

// The proxy reads only the greeting, so the bytes the client sends later stay unread. A close
// gives closed 0 and a reset gives closed 10054, with no socks-error; in the last case the reply
// promises a 0x20 = 32 byte name but only abc comes before the close.
TEST(Socks, ProxyThatClosesOrResetsDuringNegotiation) {
  struct Case {
    const char* name;
    bool login;
    QList<QByteArray> before;  // what the proxy answers before it goes, read by read
    int requestBytes;          // what it waits for first
    bool reset;
    QStringList events;
  };
  const Case cases[] = {
      {"closes after greeting", false, {}, 3, false, {"closed 0"}},
      {"resets after greeting", false, {}, 3, true, {"closed 10054"}},
      {"closes while login is checked", true, {hex("0502")}, 3, false, {"auth 0", "auth 2", "closed 0"}},
      {"resets while login is checked", true, {hex("0502")}, 3, true, {"auth 0", "auth 2", "closed 10054"}},
      {"resets after the request", false, {hex("0500")}, 3, true, {"closed 10054"}},
      {"name length beyond the bytes sent", false, {hex("0500"), hex("0500000320") + "abc"}, 3, false, {"closed 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocksSession t;
    if (c.login) t.s.setSocksAuthentication(socksAuthenticateUsercode);
    t.start();
    t.proxy.receive(c.requestBytes);
    for (const QByteArray& chunk : c.before) ASSERT_TRUE(t.proxy.sendChunk(chunk, t.s.hSocket()));
    c.reset ? t.proxy.reset() : t.proxy.close();
    ASSERT_TRUE(t.probe.waitFor(c.events.last()));
    EXPECT_EQ(t.probe.events, c.events);
    EXPECT_EQ(t.s.state(), wsClosed);
  }
}

// With no listener the failure comes through onSocksConnected as 10061 and as the connect event,
// and the close that follows carries 0.
TEST(Socks, ProxyThatRefusesTheConnection) {
  SocksSession t;
  QList<int> socksConnected;
  t.s.onSocksConnected = [&](AsyncSocket*, quint16 e) { socksConnected << e; };
  t.proxy.stopListening();
  t.s.open();
  ASSERT_TRUE(t.probe.waitFor("closed 0"));
  EXPECT_EQ(socksConnected, QList<int>({10061}));
  EXPECT_EQ(t.probe.events, QStringList({"connected 10061", "closed 0"}));
}

// A server of only spaces is trimmed to none, so the socket connects straight to the target and
// the first bytes it sends are the application's.
TEST(Socks, WithoutServerNoSocksByteIsSentAndSettingsResetOnClose) {
  ScriptedPeer target;
  ClientSocket s;
  SocketProbe probe(s);
  s.setAddr("127.0.0.1");
  s.setPort(target.portText());
  s.setSocksServer("  ");  // trimmed to empty: no proxy
  s.setSocksUsercode("user");
  s.setSocksPassword("pw");
  s.setSocksAuthentication(socksAuthenticateUsercode);
  s.open();
  ASSERT_TRUE(target.accept());
  ASSERT_TRUE(probe.waitFor("connected 0"));
  s.sendText("first");
  EXPECT_EQ(target.receive(5), "first");

  // Closing resets the address, proxy server, port and level, the level going back from 4A to 5,
  // while user, password and login method stay, as the first socket shows.
  s.close();
  SocksSession t("4A");
  t.start();
  t.s.close();
  EXPECT_EQ(t.s.addr(), "");
  EXPECT_EQ(t.s.socksServer(), "");
  EXPECT_EQ(t.s.socksPort(), "");
  EXPECT_EQ(t.s.socksLevel(), "5");
  EXPECT_EQ(s.socksUsercode(), "user");
  EXPECT_EQ(s.socksPassword(), "pw");
  EXPECT_EQ(s.socksAuthentication(), socksAuthenticateUsercode);

  ClientSocket u;
  u.setAddr("hosta");
  u.setPort("6667");
  u.setProto("udp");
  u.setSocksServer("127.0.0.1");
  u.setSocksPort("1080");
  // Only TCP may go through a proxy; open raises this text for UDP.
  EXPECT_EQ(raised([&] { u.open(); }), "tcp is the only protocol supported thru socks server");
}
