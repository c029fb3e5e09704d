// The plain socket: lifecycle and states, connect checks and name
// resolution, property rules, sending, listening and accepting, errors.
#include "ClientSocket.h"
#include "RealPeers.h"
#include "ScriptedPeer.h"
#include "SocketErrors.h"
#include "SocketProbe.h"
#include "SocketResolver.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace sockpeers;

namespace {

// Points a closed socket at the scripted peer on the loopback address; callers use it only before
// open, since the setters refuse new values on a socket that is not closed.
void target(ClientSocket& s, const ScriptedPeer& peer) {
  s.setAddr("127.0.0.1");
  s.setPort(peer.portText());
}

}  // namespace

// Takes one connection from closed through connect, one line of data and the peer's close,
// checking the defaults before open and which settings a close clears and which it keeps.
TEST(AsyncSocket, LifecycleStatesAndDefaultsAfterClose) {
  ScriptedPeer peer;
  ClientSocket s;
  SocketProbe probe(s);
  QStringList states;
  // Transitions are recorded as "from>to" with the numeric values of SocketState, so the expected
  // list further down depends on those values.
  s.onChangeState = [&](AsyncSocket*, SocketState from, SocketState to) {
    states << QStringLiteral("%1>%2").arg(from).arg(to);
  };
  EXPECT_EQ(s.state(), wsClosed);
  EXPECT_EQ(s.proto(), "tcp");
  EXPECT_EQ(s.localAddr(), "0.0.0.0");
  EXPECT_EQ(s.localPort(), "0");
  EXPECT_EQ(s.lineEnd(), "\r\n");
  EXPECT_EQ(s.lineLimit(), 65536);
  EXPECT_EQ(s.lingerOnOff(), wsLingerOn);
  EXPECT_EQ(s.flushTimeout(), 60);

  s.setAddr("  127.0.0.1 ");  // trimmed
  EXPECT_EQ(s.addr(), "127.0.0.1");
  s.setPort(peer.portText());
  // Set before open so that, after the close, the usercode can be seen to survive while addr and
  // port are cleared.
  s.setSocksUsercode("keep");
  s.setLineMode(true);
  s.open();
  ASSERT_TRUE(peer.accept());
  ASSERT_TRUE(probe.waitFor("connected 0"));
  EXPECT_EQ(s.state(), wsConnected);

  // The line is sent before the close, so the probe must list its data event between connected and
  // closed.
  peer.send("bye\r\n");
  peer.close();
  ASSERT_TRUE(probe.waitFor("closed 0"));
  EXPECT_EQ(probe.events, QStringList({"connected 0", "data bye\r\n", "closed 0"}));
  EXPECT_EQ(states, QStringList({"7>1", "1>3", "3>4", "4>7"}));
  EXPECT_EQ(s.state(), wsClosed);
  EXPECT_EQ(s.hSocket(), -1);
  // Every close resets the connection settings; the line settings stay.
  EXPECT_EQ(s.addr(), "");
  EXPECT_EQ(s.port(), "");
  EXPECT_EQ(s.socksUsercode(), "keep");
  EXPECT_TRUE(s.lineMode());
  // Without onError a failure is raised rather than reported. The close cleared the port, so open
  // fails on the port check before anything else.
  s.onError = nullptr;
  EXPECT_EQ(raised([&] { s.open(); }), "Connect: No Port Specified");
}

TEST(AsyncSocket, SocketOptionsAreApplied) {
  // The options are read right after open, without waiting for the peer to accept, so they must
  // already be on the handle by then. TCP_NODELAY is checked both with and without wsoTcpNoDelay.
  for (const bool noDelay : {false, true}) {
    SCOPED_TRACE(noDelay);
    ScriptedPeer peer;
    ClientSocket s;
    if (noDelay) s.setComponentOptions(wsoTcpNoDelay);
    target(s, peer);
    s.open();
    // Reads one int option from the live handle; the value stays -1 if getsockopt fails, and every
    // comparison below then fails.
    const auto option = [&](int level, int name) {
      int value = -1;
      socklen_t len = sizeof value;
      ::getsockopt(s.hSocket(), level, name, &value, &len);
      return value;
    };
    EXPECT_EQ(option(SOL_SOCKET, SO_REUSEADDR), 1);
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_NODELAY), noDelay ? 1 : 0);
    // Linger on with a zero timeout is the lingerOnOff default checked in the lifecycle test; with
    // these values a close of the handle resets the connection rather than waiting for unsent
    // data.
    linger li{};
    socklen_t len = sizeof li;
    ::getsockopt(s.hSocket(), SOL_SOCKET, SO_LINGER, &li, &len);
    EXPECT_EQ(li.l_onoff, 1);
    EXPECT_EQ(li.l_linger, 0);
  }
}

// The socket is destroyed while "pending" may still be queued. The peer must see the connection
// end, but the onSessionClosed handler installed just before must never run.
TEST(AsyncSocket, DestroyingAConnectedSocketClosesItSilently) {
  ScriptedPeer peer;
  auto s = std::make_unique<ClientSocket>();
  SocketProbe probe(*s);
  QStringList events;
  target(*s, peer);
  s->open();
  ASSERT_TRUE(peer.accept());
  ASSERT_TRUE(probe.waitFor("connected 0"));
  s->sendText("pending");
  s->onSessionClosed = [&](AsyncSocket*, quint16) { events << "closed"; };
  s.reset();
  EXPECT_TRUE(peer.waitClosed());
  EXPECT_TRUE(events.isEmpty());
}

TEST(AsyncSocket, ConnectChecksAndResolverMessages) {
  struct Case {
    QByteArray addr, port, proto;
    QString message;  // exact, or a prefix when it ends in '#'
  };
  // One character longer than 256, which the resolver rejects as a host name before any lookup.
  const QByteArray longName(257, 'a');
  const Case cases[] = {
      {"127.0.0.1", "", "tcp", "Connect: No Port Specified"},
      {"", "6667", "tcp", "Connect: No IP Address Specified"},
      {"127.0.0.1", "6667", "", "Connect: No Protocol Specified"},
      {longName, "6667", "tcp", "connect: ResolveHost: '" + longName + "' Invalid Hostname."},
      {"1.2.3.256", "6667", "tcp", "connect: ResolveHost: '1.2.3.256' Invalid IP address."},
      {"10.0.0.1.5", "6667", "tcp", "connect: ResolveHost: '10.0.0.1.5' Invalid IP address."},
      {"no-such-host.invalid", "6667", "tcp",
       "connect: ResolveHost: Cannot convert host address 'no-such-host.invalid', Error #"},
      {"127.0.0.1", "no-such-service", "tcp",
       "connect: ResolvePort: Cannot convert port 'no-such-service', Error #11004"},
      {"127.0.0.1", "99999", "tcp", "connect: ResolvePort: Invalid Port."},
      {"127.0.0.1", QByteArray(32, '1'), "tcp", "connect: ResolvePort: Invalid Port."},
      {"127.0.0.1", "6667", "nosuchproto",
       "connect: ResolveProto: Cannot convert protocol 'nosuchproto', Error #11004"},
      {"127.0.0.1", "6667", "udp", "connect: ResolveProto: Invalid Protocol."},
  };
  // Each case opens a fresh socket twice: first with no onError, so the message is raised, then
  // with a handler, which must receive the same failure instead.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    ClientSocket s;
    s.setAddr(c.addr);
    s.setPort(c.port);
    s.setProto(c.proto);
    const QString text = raised([&] { s.open(); });
    // For messages ending in '#', only the text up to and including '#' is compared; the number
    // after it is not checked.
    if (c.message.endsWith('#'))
      EXPECT_TRUE(text.startsWith(c.message)) << text.toStdString();
    else
      EXPECT_EQ(text, c.message);
    // A failed check must leave no handle behind and the state unchanged.
    EXPECT_EQ(s.state(), wsClosed);
    EXPECT_EQ(s.hSocket(), -1);

    // With onError the handler is called instead, and the error the socket
    // found itself leaves lastError alone.
    int calls = 0, seen = -1;
    s.onError = [&](AsyncSocket* sender) {
      ++calls;
      seen = sender->lastError();
    };
    s.open();
    // The handler runs once per open. lastError stays 0 because these failures come from the
    // socket's own checks, not from a failing system call.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, 0);
  }
}

TEST(AsyncSocket, ServiceNameAndHostNameAreResolved) {
  // "ircd" is the service name of 6667/tcp; "localhost" a host name.
  ScriptedPeer peer;
  ClientSocket s;
  SocketProbe probe(s);
  s.setAddr("localhost");
  s.setPort("ircd");
  // Opening only starts the connect, so wsConnecting here shows that both the host name and the
  // service name were resolved.
  s.open();  // nobody there, but resolution succeeded
  EXPECT_EQ(s.state(), wsConnecting);
  s.abort();
  // The abort closed the socket and so cleared addr and port; both must be set again before the
  // second open.
  s.setAddr("localhost");
  s.setPort(peer.portText());
  s.open();
  EXPECT_TRUE(peer.accept());
  EXPECT_TRUE(probe.waitFor("connected 0"));
}

TEST(AsyncSocket, RefusedConnectReportsCodeThenCloses) {
  for (const bool sendFromHandler : {false, true}) {
    SCOPED_TRACE(sendFromHandler);
    // freePort yields a port with no listener, so the connect is refused and the connected event
    // carries 10061 instead of 0.
    const quint16 port = freePort();  // nobody listens there
    ClientSocket s;
    SocketProbe probe(s);
    if (sendFromHandler)  // as the chat does in its connected step
      s.onSessionConnected = [&](AsyncSocket*, quint16 e) {
        probe.add("connected", e);
        probe.add("sent", s.sendText("NICK x\r\n"));
      };
    s.setAddr("127.0.0.1");
    s.setPort(QByteArray::number(port));
    s.open();
    ASSERT_TRUE(waitFor([&] { return s.state() == wsClosed; }));
    // A send from the connected handler on a refused socket closes it with 10057, then reports the
    // error, and only then returns -1; the probe recorded "connected" before calling sendText, so
    // it comes first.
    if (sendFromHandler)
      EXPECT_EQ(probe.events, QStringList({"connected 10061", "closed 10057", "error 10057", "sent -1"}));
    else
      EXPECT_EQ(probe.events, QStringList({"connected 10061", "closed 0"}));
    EXPECT_EQ(s.state(), wsClosed);
  }
}

TEST(AsyncSocket, PropertiesRefuseChangesUnlessClosed) {
  ScriptedPeer peer;
  ClientSocket s;
  target(s, peer);
  // Level 4 is set before open so that the SocksLevel case has a non-default value that must
  // survive the refused change.
  s.setSocksLevel("4");
  s.open();
  ASSERT_TRUE(peer.accept());
  struct Case {
    const char* name;
    std::function<void()> change, same;
    std::function<QByteArray()> get;
    QByteArray before;
    QString message;
  };
  const Case cases[] = {
      {"Addr", [&] { s.setAddr("10.0.0.1"); }, [&] { s.setAddr("127.0.0.1"); }, [&] { return s.addr(); }, "127.0.0.1",
       "Cannot change Addr if not closed"},
      {"Port", [&] { s.setPort("1"); }, [&] { s.setPort(peer.portText()); }, [&] { return s.port(); }, peer.portText(),
       "Cannot change Port if not closed"},
      {"Proto", [&] { s.setProto("udp"); }, [&] { s.setProto("tcp"); }, [&] { return s.proto(); }, "tcp",
       "Cannot change Proto if not closed"},
      {"LocalAddr", [&] { s.setLocalAddr("127.0.0.1"); }, [&] { s.setLocalAddr("0.0.0.0"); },
       [&] { return s.localAddr(); }, "0.0.0.0", "Cannot change LocalAddr if not closed"},
      {"LocalPort", [&] { s.setLocalPort("5000"); }, [&] { s.setLocalPort("0"); }, [&] { return s.localPort(); }, "0",
       "Cannot change LocalPort if not closed"},
      {"SocksServer", [&] { s.setSocksServer("proxy"); }, [&] { s.setSocksServer(""); },
       [&] { return s.socksServer(); }, "", "Can't change socks server if not closed"},
      {"SocksPort", [&] { s.setSocksPort("1080"); }, [&] { s.setSocksPort(""); }, [&] { return s.socksPort(); }, "",
       "Can't change socks port if not closed"},
      {"SocksLevel", [&] { s.setSocksLevel("5"); }, [&] { s.setSocksLevel("4"); }, [&] { return s.socksLevel(); }, "4",
       "Can't change socks level if not closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each change on the open socket must raise its exact message and leave the getter's value as
    // it was.
    EXPECT_EQ(raised(c.change), c.message);
    EXPECT_EQ(c.get(), c.before);
    EXPECT_EQ(raised(c.same), "");  // the same value is always accepted
  }
  // Once closed, the setters no longer refuse but validate: a local address outside the IPv4 range
  // and a socks level other than 4, 4A or 5 raise. "4a" is stored as "4A".
  s.close();
  EXPECT_EQ(raised([&] { s.setLocalAddr("300.1.1.1"); }), "SetLocalAddr(): Invalid IP address");
  EXPECT_EQ(raised([&] { s.setSocksLevel("6"); }), "Invalid socks level. Must be 4, 4A or 5.");
  s.setSocksLevel("4a");
  EXPECT_EQ(s.socksLevel(), "4A");
}

TEST(AsyncSocket, SendWhenNotConnectedIsError10057) {
  for (const bool withHandler : {false, true}) {
    SCOPED_TRACE(withHandler);
    ClientSocket s;
    // With withHandler the failure shows up as an "error 10057" event and sendText returns -1;
    // without a handler sendText raises the formatted message. lastError is 10057 in both cases.
    SocketProbe probe(s, withHandler);
    int result = 0;
    const QString text = raised([&] { result = s.sendText("PRIVMSG x\r\n"); });
    if (withHandler) {
      EXPECT_EQ(text, "");
      EXPECT_EQ(result, -1);
      EXPECT_EQ(probe.events, QStringList({"error 10057"}));
    } else {
      EXPECT_EQ(text, "Error 10057 in function Send\r\nSocket is not connected");
    }
    EXPECT_EQ(s.lastError(), 10057);
  }
}

TEST(AsyncSocket, LargeSendArrivesIntactAndDataSentFiresOnceEmptied) {
  ScriptedPeer peer;
  ClientSocket s;
  SocketProbe probe(s);
  int dataSent = 0;
  s.onDataSent = [&](AsyncSocket*, quint16 e) {
    EXPECT_EQ(e, 0);
    ++dataSent;
  };
  target(s, peer);
  s.open();
  ASSERT_TRUE(peer.accept());
  ASSERT_TRUE(probe.waitFor("connected 0"));

  // More than the system buffers hold while the peer does not read.
  QByteArray payload;
  // Comma-separated counting numbers up to 16 MiB, so any lost, repeated or reordered byte changes
  // the bytes received.
  for (int i = 0; payload.size() < 16 * 1024 * 1024; ++i) payload += QByteArray::number(i) + ',';
  EXPECT_EQ(s.sendText(payload.left(1000)), 1000);
  // sendText reports every byte as accepted even though most cannot leave yet; the rest waits in
  // the socket's buffer.
  EXPECT_EQ(s.sendText(payload.mid(1000)), payload.size() - 1000);
  EXPECT_GT(s.bufferedByteCount(), 0);
  EXPECT_EQ(dataSent, 0);

  EXPECT_EQ(peer.receive(payload.size()), payload);
  ASSERT_TRUE(waitFor([&] { return dataSent > 0; }));
  EXPECT_EQ(s.bufferedByteCount(), 0);
  // onDataSent fires once when the whole buffer has drained, not once per send or per block.
  EXPECT_EQ(dataSent, 1);
}

// Closing after sending: the socket is closed for its user at once, and
// what was still queued reaches the peer before the connection ends.
TEST(AsyncSocket, CloseAfterSendingDeliversTheQueueThenEnds) {
  ScriptedPeer peer;
  ClientSocket s;
  SocketProbe probe(s);
  target(s, peer);
  s.open();
  ASSERT_TRUE(peer.accept());
  ASSERT_TRUE(probe.waitFor("connected 0"));

  QByteArray payload;
  for (int i = 0; payload.size() < 4 * 1024 * 1024; ++i) payload += QByteArray::number(i) + ',';
  EXPECT_EQ(s.sendText(payload), payload.size());
  EXPECT_GT(s.bufferedByteCount(), 0);
  // The state and the closed event change at once, and the buffer reads as empty to the user, yet
  // the peer must still receive the full payload before the connection ends.
  s.closeAfterSending(20000);
  EXPECT_EQ(s.state(), wsClosed);
  EXPECT_TRUE(probe.has("closed 0"));
  EXPECT_EQ(s.bufferedByteCount(), 0);

  EXPECT_EQ(peer.receive(payload.size()), payload);
  EXPECT_TRUE(peer.waitClosed());
}

TEST(AsyncSocket, SendBufferKeepsFixedBlocks) {
  // Blocks of 1460 bytes: 3000 bytes fill 1460 + 1460 + 80, hence three blocks.
  SendBuffer list(1460);
  QByteArray data(3000, 'x');
  list.write(data.constData(), 3000);
  EXPECT_EQ(list.blockCount(), 3);
  EXPECT_EQ(list.first()->size(), 1460);
  EXPECT_EQ(list.unsent(), 3000);
  // After 1000 of the first block's 1460 bytes, 460 remain unread in it.
  list.remove(1000);  // partly sent: the block stays
  EXPECT_EQ(list.first()->unread(), 460);
  // Removing 460 drops the first block and removing 1460 drops the second, leaving only the 80
  // bytes in the last one.
  list.remove(460);
  list.remove(1460);
  EXPECT_EQ(list.blockCount(), 1);  // the last block is kept and reset
  // Taking the final 80 leaves the buffer empty, and first() then gives nullptr.
  list.remove(80);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.first(), nullptr);
  // A size of zero or less falls back to a block of 1514 bytes.
  EXPECT_EQ(SendBlock(0).size(), 1514);
  EXPECT_EQ(SendBlock(-3).size(), 1514);
}

TEST(AsyncSocket, ListenAcceptDupAnswersLikeTheIdentResponder) {
  ClientSocket listener;
  const quint16 port = freePort();
  listener.setAddr("127.0.0.1");
  listener.setPort(QByteArray::number(port));
  std::unique_ptr<ClientSocket> query;
  QList<QByteArray> asked;
  // Each incoming connection gets a fresh line-mode socket that takes over the accepted handle
  // through dup; replacing query destroys the previous round's socket.
  listener.onSessionAvailable = [&](AsyncSocket* sender, quint16) {
    query = std::make_unique<ClientSocket>();
    query->setLineMode(true);
    // Answers the one question line by echoing it with a fixed reply, then closes, so the client
    // sees the answer followed by end of stream.
    query->onDataAvailable = [&](AsyncSocket* q, quint16) {
      const QByteArray line = q->receiveText();
      asked << line;
      q->sendText(line.trimmed() + " : USERID : UNIX : davo\r\n");
      q->close();
    };
    query->dup(sender->accept());
    EXPECT_EQ(query->state(), wsConnected);
  };
  listener.listen();
  EXPECT_EQ(listener.state(), wsListening);

  for (int round = 0; round < 2; ++round) {  // the listener keeps listening
    const int client = connectLoopback(port);
    ASSERT_NE(client, -1);
    const QByteArray question = "6667, 4711\r\n";
    ASSERT_EQ(::send(client, question.constData(), question.size(), 0), question.size());
    QByteArray answer;
    ASSERT_TRUE(waitFor([&] {
      char buf[256];
      const ssize_t n = ::recv(client, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) answer.append(buf, n);
      // The non-blocking recv polls until the server side closes (0) or a real error occurs;
      // EAGAIN means nothing has arrived yet and keeps the wait going.
      return n == 0 || (n < 0 && errno != EAGAIN);
    }));
    ::close(client);
    EXPECT_EQ(answer, "6667, 4711 : USERID : UNIX : davo\r\n");
    EXPECT_EQ(asked.value(round), question);
  }
}

TEST(AsyncSocket, ListenAcceptAndDupErrors) {
  ClientSocket s;
  s.setAddr("0.0.0.0");
  // A listen with no port fails before any system call and sets lastError to 10022, the code that
  // EINVAL maps to.
  EXPECT_EQ(raised([&] { s.listen(); }), "listen: port not assigned");
  EXPECT_EQ(s.lastError(), 10022);

  ScriptedPeer busy;  // port in use
  s.setAddr("127.0.0.1");
  s.setPort(busy.portText());
  // The failed bind must leave no handle and the state closed, as the connect checks do.
  EXPECT_EQ(raised([&] { s.listen(); }), "Error 10048 in function Bind\r\nAddress already in use");
  EXPECT_EQ(s.state(), wsClosed);
  EXPECT_EQ(s.hSocket(), -1);

  EXPECT_EQ(raised([&] { s.accept(); }), "Error 10022 in function not a listening socket\r\nInvalid argument");
  EXPECT_EQ(raised([&] { s.dup(-1); }), "Error 10022 in function Dup\r\nInvalid argument");

  // A socks server makes listen fail even with a port set.
  s.setSocksServer("127.0.0.1");
  s.setPort("4000");
  EXPECT_EQ(raised([&] { s.listen(); }), "Listening is not supported thru socks server");
}

TEST(AsyncSocket, PeerResetIsReportedAsClosedWith10054) {
  ScriptedPeer peer;
  ClientSocket s;
  SocketProbe probe(s);
  s.setLineMode(true);
  target(s, peer);
  s.open();
  ASSERT_TRUE(peer.accept());
  ASSERT_TRUE(probe.waitFor("connected 0"));
  // The peer resets after a whole line and a half line; both must be delivered as data before the
  // close, which carries 10054 instead of 0.
  peer.send("whole\r\nhalf");
  peer.reset();
  ASSERT_TRUE(probe.waitFor("closed 10054"));
  EXPECT_EQ(probe.events, QStringList({"connected 0", "data whole\r\n", "data half", "closed 10054"}));
  EXPECT_EQ(s.state(), wsClosed);
}

TEST(AsyncSocket, ExceptionsFromHandlersGoToBgExceptionOrEndReading) {
  for (const bool canClose : {true, false}) {
    SCOPED_TRACE(canClose);
    ScriptedPeer peer;
    ClientSocket s;
    SocketProbe probe(s);
    QString seen;
    // The thrown exception goes to onBgException, whose close flag decides whether the socket
    // closes or stays connected.
    s.onSessionConnected = [&](AsyncSocket*, quint16) { throw std::runtime_error("handler failed"); };
    s.onBgException = [&](AsyncSocket*, const std::exception& e, bool& close) {
      seen = e.what();
      close = canClose;
    };
    target(s, peer);
    s.open();
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(waitFor([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, "handler failed");
    EXPECT_EQ(s.state(), canClose ? wsClosed : wsConnected);
  }

  // A throwing data handler only ends that round of reading: the line it
  // was given is not offered again, and the lines behind it in the same
  // read come in order with the next read, or before the close.
  struct Case {
    const char* name;
    QByteArray chunk;
    bool close;  // the peer closes instead of sending more
    QList<QByteArray> lines;
  };
  const Case cases[] = {
      {"alone", "boom\r\n", false, {"boom\r\n", "next\r\n"}},
      {"lines behind it", "boom\r\nsecond\r\nthird\r\n", false, {"boom\r\n", "second\r\n", "third\r\n", "next\r\n"}},
      {"lines behind it, then the close",
       "boom\r\nsecond\r\nthird\r\nhalf",
       true,
       {"boom\r\n", "second\r\n", "third\r\n", "half"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPeer peer;
    ClientSocket s;
    SocketProbe probe(s);
    s.setLineMode(true);
    bool bgCalled = false;
    // A throwing data handler must not reach onBgException; bgCalled checks that.
    s.onBgException = [&](AsyncSocket*, const std::exception&, bool&) { bgCalled = true; };
    probe.onData = [](const QByteArray& line) {
      if (line.startsWith("boom")) throw std::runtime_error("bad line");
    };
    target(s, peer);
    s.open();
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(probe.waitFor("connected 0"));
    ASSERT_TRUE(peer.sendChunk(c.chunk, s.hSocket()));
    // With a close, the lines left behind the throwing one and the half line must all arrive
    // before the closed event.
    if (c.close) {
      peer.close();
      ASSERT_TRUE(probe.waitFor("closed 0"));
    } else {
      peer.send("next\r\n");
      ASSERT_TRUE(probe.waitData(c.lines.size()));
      EXPECT_EQ(s.state(), wsConnected);
    }
    EXPECT_EQ(probe.data, c.lines);
    EXPECT_FALSE(bgCalled);
  }
}

TEST(AsyncSocket, ErrorNumbersAndTexts) {
  struct Case {
    int err, code;
    const char* desc;
  };
  // Each errno maps to its WinSock number, and that number maps to the description used in the
  // formatted messages.
  const Case cases[] = {
      {ECONNREFUSED, 10061, "Connection refused"},     {ENOTCONN, 10057, "Socket is not connected"},
      {ECONNRESET, 10054, "Connection reset by peer"}, {EADDRINUSE, 10048, "Address already in use"},
      {ETIMEDOUT, 10060, "Connection timed out"},      {EWOULDBLOCK, 10035, "Operation would block"},
      {EHOSTUNREACH, 10065, "No route to host"},       {EINVAL, 10022, "Invalid argument"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wSocketErrorFromErrno(c.err), c.code);
    EXPECT_EQ(wSocketErrorDesc(c.code), c.desc);
  }
  EXPECT_EQ(wSocketErrorDesc(0), "No Error");
  EXPECT_EQ(wSocketErrorDesc(11001), "Host not found");
  // Numbers outside the known table get a fixed fallback description.
  EXPECT_EQ(wSocketErrorDesc(12345), "Not a WinSock error");
  // Resolver failures have their own mapping, apart from errno.
  EXPECT_EQ(wSocketErrorFromResolver(EAI_NONAME), 11001);
  EXPECT_EQ(wSocketErrorMsg(10061, "Connect"), "Error 10061 in function Connect\r\nConnection refused");
}

TEST(AsyncSocket, LocalIPListGivesDottedAddresses) {
  // Every entry must be a dotted four-part address, so the list holds only IPv4 addresses; it must
  // not be empty.
  const QStringList list = localIpList();
  ASSERT_FALSE(list.isEmpty());
  for (const QString& ip : list)
    EXPECT_TRUE(QRegularExpression(R"(^\d+\.\d+\.\d+\.\d+$)").match(ip).hasMatch()) << ip.toStdString();
}
