// The engine over TLS against the real ngircd's TLS port: a trusted
// certificate gives a working chat (also through a SOCKS proxy beneath);
// an untrusted certificate, another host's name or a server that speaks
// no TLS ends the connect with the TLS error, the connect error and the
// close, and no line of the chat ever leaves; a record spoilt on the way
// ends a running session.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "ClientSocket.h"
#include "IrcClient.h"
#include "IrcClientEventLog.h"
#include "NgircdServer.h"
#include "RealPeers.h"
#include "ScriptedPeer.h"

#include <functional>
#include <optional>

using ircpeer::NgircdServer;
using ircpeer::TrustedCertificate;
using sockpeers::waitFor;

namespace {

// Puts each event on its own indented line, so a failure message lists the whole log.
std::string dump(const std::vector<std::string>& events) {
  std::string text;
  for (const std::string& e : events) text += "  " + e + "\n";
  return text;
}

// A TLS client for the chat. log is declared after engine because it is built from it, and members
// are constructed in declaration order.
struct TlsChatter {
  IrcClient engine;
  IrcClientEventLog log{engine};

  TlsChatter(const QByteArray& address, const QByteArray& port, const QByteArray& nick) {
    engine.ircServer = address;
    engine.ircPort = port;
    engine.ircNick = engine.ircUser = nick;
    engine.useTls = true;
  }
  // Passes as soon as the log holds event. If waitFor gives up, the failure lists every event
  // seen, to show what came instead.
  [[nodiscard]] testing::AssertionResult saw(const std::string& event) {
    if (waitFor([&] { return log.has(event); })) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "never saw " << event << ", only:\n" << dump(log.all);
  }
};

// The MOTD is on because the tests wait for its end before they join or send.
constexpr ircpeer::NgircdOptions kWithTls{.motd = true, .ident = false, .tls = true};

// What a plain client in #test receives, in order.
struct Listener {
  IrcClient engine;
  QList<QByteArray> messages;
  bool joined = false;

  // A plaintext client on the server's plain port. It joins #test only once the MOTD has ended, so
  // registration is done first.
  explicit Listener(const NgircdServer& server) {
    engine.ircServer = "127.0.0.1";
    engine.ircPort = server.portText();
    engine.ircNick = engine.ircUser = "plainbob";
    engine.onMotd = [this](const QByteArray&, bool end) {
      if (end) engine.join("#test", "");
    };
    engine.onJoined = [this](const QByteArray&) { joined = true; };
    // Keeps only the text, in arrival order, so the list can be compared line for line with what
    // alice sent.
    engine.onChannelMsg = [this](const QByteArray&, const QByteArray& text, const QByteArray&, const QByteArray&,
                                 const QByteArray&) { messages << text; };
  }
};

TEST(IrcClientTls, ATrustedServerChatsBothWays) {
  NgircdServer server(kWithTls);
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  const TrustedCertificate trust(server.certificateFile());
  Listener bob(server);
  bob.engine.connectToServer();
  // Waiting for bob's join first means every line of alice's burst has a listener in #test.
  ASSERT_TRUE(waitFor([&] { return bob.joined; }));

  TlsChatter alice("127.0.0.1", server.tlsPortText(), "tlsalice");
  alice.engine.connectToServer();
  ASSERT_TRUE(alice.saw("MOTD(End of MOTD command|true)"));
  EXPECT_EQ(alice.log.events().front(), "Connect()");
  alice.engine.join("#test", "");
  // The names list holds both nicks, so each side is now in the channel with the other.
  ASSERT_TRUE(alice.saw("Names(tlsalice,plainbob|#test)"));

  // A burst in both directions: lines split across records and reads
  // arrive whole and in order.
  QList<QByteArray> sent;
  for (int i = 0; i < 100; ++i) {
    sent << "line " + QByteArray::number(i) + ' ' + QByteArray(200, char('a' + i % 26));
    alice.engine.privMsg("#test", sent.last());
    bob.engine.privMsg("#test", sent.last());
  }
  // Waiting for at least the full count and then comparing the lists catches lost, extra, torn or
  // reordered lines alike.
  EXPECT_TRUE(waitFor([&] { return bob.messages.size() >= sent.size(); }));
  EXPECT_EQ(bob.messages, sent);
  // alice must log exactly one ChannelMsg per line bob sent, so none of her own lines may come
  // back to her and none of bob's may be lost.
  EXPECT_TRUE(waitFor([&] { return alice.log.count("ChannelMsg(") >= int(sent.size()); }));
  // The last line must carry bob's nick, user and loopback host as its source fields.
  EXPECT_TRUE(alice.log.has("ChannelMsg(#test|" + sent.last().toStdString() + "|plainbob|~plainbob|127.0.0.1)"));
  EXPECT_EQ(alice.log.count("ChannelMsg("), int(sent.size()));

  alice.engine.disconnectFromServer(false, "tschau");
  EXPECT_TRUE(alice.saw("Disconnect()"));
}

TEST(IrcClientTls, ThroughASocksProxyBeneath) {
  NgircdServer server(kWithTls);
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  const TrustedCertificate trust(server.certificateFile());
  sockpeers::DanteServer proxy;
  ASSERT_TRUE(proxy.start(false)) << proxy.error().toStdString();
  TlsChatter alice("127.0.0.1", server.tlsPortText(), "socksalice");
  alice.engine.socksServer = "127.0.0.1";
  alice.engine.socksPort = proxy.portText();
  // With a SOCKS server set as well as TLS, the TLS handshake runs over the connection the proxy
  // opens.
  alice.engine.connectToServer();
  ASSERT_TRUE(alice.saw("MOTD(End of MOTD command|true)"));
  EXPECT_FALSE(alice.engine.client()->boundPort().isEmpty());  // the proxy answered first
  alice.engine.join("#test", "");
  EXPECT_TRUE(alice.saw("Joined(#test)"));
}

TEST(IrcClientTls, ACertificateNotTrustedEndsTheConnect) {
  NgircdServer server(kWithTls);
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  struct Case {
    const char* name;
    bool trusted;
    QByteArray address;
    std::string reason;
  };
  const Case cases[] = {
      {"self-signed, not in the store", false, "127.0.0.1", "self-signed certificate"},
      // The certificate names 127.0.0.1 only.
      {"trusted, but for another name", true, "localhost", "hostname mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built only for the trusted case and destroyed at the end of its iteration, so the first case
    // runs with no TrustedCertificate at all.
    std::optional<TrustedCertificate> trust;
    if (c.trusted) trust.emplace(server.certificateFile());
    TlsChatter alice(c.address, server.tlsPortText(), "refused");
    alice.engine.connectToServer();
    ASSERT_TRUE(alice.saw("Disconnect()"));
    // Both cases expect the same code and differ only in the reason. The log must hold exactly
    // these three events: no MOTD and nothing between the TLS error and the close.
    EXPECT_EQ(alice.log.all,
              (std::vector<std::string>{"TlsError(20101|" + c.reason + ")", "Error(20101)", "Disconnect()"}));
    EXPECT_FALSE(alice.engine.connected());
    // Besides the engine, the underlying socket itself must end closed.
    EXPECT_EQ(alice.engine.client()->state(), wsClosed);
  }
}

TEST(IrcClientTls, AServerWithoutTls) {
  struct Case {
    const char* name;
    std::function<void(sockpeers::ScriptedPeer&)> server;
    std::string reason;  // empty: any
  };
  const Case cases[] = {
      {"answers in plain text", [](sockpeers::ScriptedPeer& p) { p.send("NOTICE AUTH :*** Hello\r\n"); }, ""},
      {"closes at once", [](sockpeers::ScriptedPeer& p) { p.close(); }, "connection closed during the handshake"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sockpeers::ScriptedPeer peer;
    TlsChatter alice("127.0.0.1", peer.portText(), "plain");
    alice.engine.connectToServer();
    // The peer accepts only after connectToServer, so the first bytes it reads are the client's.
    ASSERT_TRUE(peer.accept());
    // The client speaks first: its hello, never an IRC line.
    EXPECT_EQ(peer.receive(1), QByteArray(1, '\x16'));
    // The peer acts only now, after the client's first byte has been read.
    c.server(peer);
    ASSERT_TRUE(alice.saw("Disconnect()"));
    // Checked before the indexing below, so it stays in range.
    ASSERT_EQ(alice.log.all.size(), 3u) << dump(alice.log.all);
    // rfind at position 0 tests for a prefix. An empty reason leaves only "TlsError(20102|", so
    // any reason passes.
    EXPECT_EQ(alice.log.all[0].rfind("TlsError(20102|" + c.reason, 0), 0u) << alice.log.all[0];
    EXPECT_EQ(alice.log.all[1], "Error(20102)");
    // received() holds the client's bytes, and the engine must never have sent its NICK line in
    // clear.
    EXPECT_FALSE(peer.received().contains("NICK"));
  }
}

// Passes the bytes of one connection between the client and the server;
// once told to, it spoils every later byte from the server.
class SpoilingRelay {
 public:
  // Listens on a port the system picks. Each new connection opens the server side and forwards
  // everything the client sends unchanged.
  explicit SpoilingRelay(quint16 serverPort) : serverPort_(serverPort) {
    listener_.listen(QHostAddress::LocalHost);
    QObject::connect(&listener_, &QTcpServer::newConnection, [this] {
      // Sockets from nextPendingConnection are children of the QTcpServer, so listener_ owns
      // client_.
      client_ = listener_.nextPendingConnection();
      server_.connectToHost(QHostAddress::LocalHost, serverPort_);
      QObject::connect(client_, &QTcpSocket::readyRead, [this] { server_.write(client_->readAll()); });
    });
    QObject::connect(&server_, &QTcpSocket::readyRead, [this] {
      QByteArray bytes = server_.readAll();
      // Flips bits in the middle byte of each chunk read from the server: a 10-byte chunk has its
      // byte at index 5 changed. The length stays the same, so only the record's contents are
      // spoilt.
      if (spoil) bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
      client_->write(bytes);
    });
  }
  // The client connects here instead of to the server's TLS port.
  QByteArray portText() const { return QByteArray::number(listener_.serverPort()); }
  bool spoil = false;

 private:
  quint16 serverPort_;
  QTcpServer listener_;
  QTcpSocket* client_ = nullptr;
  QTcpSocket server_;
};

TEST(IrcClientTls, ASpoiltRecordEndsTheSession) {
  NgircdServer server(kWithTls);
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  const TrustedCertificate trust(server.certificateFile());
  SpoilingRelay relay(server.tlsPort());
  TlsChatter alice("127.0.0.1", relay.portText(), "spoilt");
  alice.engine.connectToServer();
  ASSERT_TRUE(alice.saw("MOTD(End of MOTD command|true)"));
  // Set only after the MOTD has ended, so the handshake and registration pass the relay untouched
  // and the first spoilt bytes belong to the answer to the join.
  relay.spoil = true;
  alice.engine.join("#test", "");
  ASSERT_TRUE(alice.saw("Disconnect()"));
  const std::vector<std::string> events = alice.log.events();
  ASSERT_GE(events.size(), 2u);
  // The TLS error must be the next-to-last event; its reason is not checked.
  EXPECT_EQ(events[events.size() - 2].rfind("TlsError(20103|", 0), 0u) << dump(events);
  // The join's answer arrived spoilt, so it must never be taken as a join.
  EXPECT_FALSE(alice.log.has("Joined(#test)"));
  EXPECT_EQ(alice.engine.client()->state(), wsClosed);
}

}  // namespace
