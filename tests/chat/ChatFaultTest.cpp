// The chat window against servers that fail: the IRC server killed and
// started again while connected, a server that takes the connection and
// never answers, a SOCKS proxy that closes after the greeting. Each shows in
// the view as a line, and "Verbinden" connects again afterwards.
#include "ChatWindowFixture.h"
#include "IrcClient.h"
#include "NgircdServer.h"
#include "ScriptedPeer.h"
#include "Waiting.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

using ircpeer::NgircdServer;
using sockpeers::ScriptedPeer;

const QString kConnected = "*** Verbindung mit IRC aufgebaut";
const QString kInterrupted = "*** Verbindung mit IRC unterbrochen";
const QString kMotdEnd = "*** Ende der MOTD";

// Waits until the view holds line `count` times.
bool waitForCount(const ChatWindow& chat, const QString& line, int count) {
  return waitUntil([&] { return viewLines(chat).count(line) >= count; }, 20000);
}

// Plays a server that welcomes the client (nick "me") without a MOTD.
void welcome(ScriptedPeer& server) {
  EXPECT_TRUE(server.receiveUntil("NICK me\r\n").endsWith("NICK me\r\n"));
  server.send(":srv 001 me :Welcome\r\n:srv 422 me :MOTD File is missing\r\n");
}

TEST(ChatFaults, ServerKilledAndStartedAgainWhileConnected) {
  NgircdServer server;
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  writeConfig(aliceSettings(server.portText()));
  ChatWindow chat("x");
  chat.connectAction->trigger();
  ASSERT_TRUE(waitForLine(chat, "*** #chat: @alice")) << viewLines(chat).join("\n").toStdString();

  server.crash();
  ASSERT_TRUE(waitForLine(chat, kInterrupted)) << viewLines(chat).join("\n").toStdString();
  EXPECT_FALSE(chat.irc->connected());

  ASSERT_TRUE(server.restart()) << server.error().toStdString();
  chat.connectAction->trigger();
  EXPECT_TRUE(waitForCount(chat, "*** #chat: @alice", 2)) << viewLines(chat).join("\n").toStdString();
  EXPECT_TRUE(chat.irc->connected());
}

// A server that never answers keeps the chat connected without a welcome;
// the user ends the wait and the next "Verbinden" gets a server that works.
TEST(ChatFaults, ServerThatNeverAnswers) {
  ScriptedPeer server;
  writeConfig("[Chat]\nNick=me\nChannel=#chat\nServer=127.0.0.1\nPort=" + server.portText() + "\n");
  ChatWindow chat("x");
  chat.connectAction->trigger();
  ASSERT_TRUE(server.accept());
  ASSERT_TRUE(waitForLine(chat, kConnected)) << viewLines(chat).join("\n").toStdString();
  EXPECT_TRUE(server.receiveUntil("NICK me\r\n").endsWith("NICK me\r\n"));
  waitUntil([] { return false; }, 2000);
  EXPECT_FALSE(viewLines(chat).contains(kMotdEnd));

  chat.disconnectAction->trigger();
  ASSERT_TRUE(waitForLine(chat, kInterrupted)) << viewLines(chat).join("\n").toStdString();
  ASSERT_TRUE(server.waitClosed());

  chat.connectAction->trigger();
  ASSERT_TRUE(server.accept());
  welcome(server);
  EXPECT_TRUE(waitForLine(chat, kMotdEnd)) << viewLines(chat).join("\n").toStdString();
}

TEST(ChatFaults, ProxyThatClosesAfterTheGreeting) {
  ScriptedPeer proxy;
  writeConfig("[Chat]\nNick=me\nChannel=#chat\nServer=127.0.0.1\nPort=6667\nSOCKS-Server=127.0.0.1\nSOCKS-Port=" +
              proxy.portText() + "\n");
  ChatWindow chat("x");
  chat.connectAction->trigger();
  ASSERT_TRUE(proxy.accept());
  EXPECT_EQ(proxy.receive(3), QByteArray("\x05\x01\x00", 3));
  proxy.close();
  ASSERT_TRUE(waitForLine(chat, kInterrupted)) << viewLines(chat).join("\n").toStdString();
  EXPECT_FALSE(chat.irc->connected());

  // This time the proxy lets the connection through and plays the server.
  chat.connectAction->trigger();
  ASSERT_TRUE(proxy.accept());
  EXPECT_EQ(proxy.receive(3), QByteArray("\x05\x01\x00", 3));
  proxy.send(QByteArray("\x05\x00", 2));
  proxy.receive(10);
  proxy.send(QByteArray::fromHex("050000017f0000011a0b"));
  welcome(proxy);
  EXPECT_TRUE(waitForLine(chat, kMotdEnd)) << viewLines(chat).join("\n").toStdString();
}

}  // namespace
