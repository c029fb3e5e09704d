// The chat window against servers that fail: the IRC server killed and
// started again while connected, a server that takes the connection and
// never answers, a SOCKS proxy that closes after the greeting. Each shows in
// the view as a line, and "Verbinden" connects again afterwards.
#include "ChatWindowFixture.h"
#include "NgircdServer.h"
#include "ScriptedPeer.h"
#include "Waiting.h"
#include "IrcClient.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

using ircpeer::NgircdServer;
using sockpeers::ScriptedPeer;

const QString kConnected = "*** Verbindung mit IRC aufgebaut";
const QString kInterrupted = "*** Verbindung mit IRC unterbrochen";
const QString kMotdEnd = "*** Ende der MOTD";

// Waits until the view holds line `count` times.
bool WaitForCount(const ChatWindow& chat, const QString& line, int count) {
  return waitUntil([&] { return ViewLines(chat).count(line) >= count; }, 20000);
}

// Plays a server that welcomes the client (nick "me") without a MOTD.
void Welcome(ScriptedPeer& server) {
  EXPECT_TRUE(server.receiveUntil("NICK me\r\n").endsWith("NICK me\r\n"));
  server.send(":srv 001 me :Welcome\r\n:srv 422 me :MOTD File is missing\r\n");
}

TEST(ChatFaults, ServerKilledAndStartedAgainWhileConnected) {
  NgircdServer server;
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  WriteConfig("[Chat]\nNick=alice\nChannel=#chat\nServer=127.0.0.1\nPort=" + server.portText() + "\n");
  ChatWindow chat("x");
  chat.Verbinden1->trigger();
  ASSERT_TRUE(WaitForLine(chat, "*** #chat: @alice")) << ViewLines(chat).join("\n").toStdString();

  server.crash();
  ASSERT_TRUE(WaitForLine(chat, kInterrupted)) << ViewLines(chat).join("\n").toStdString();
  EXPECT_FALSE(chat.irc->Connected());

  ASSERT_TRUE(server.restart()) << server.error().toStdString();
  chat.Verbinden1->trigger();
  EXPECT_TRUE(WaitForCount(chat, "*** #chat: @alice", 2)) << ViewLines(chat).join("\n").toStdString();
  EXPECT_TRUE(chat.irc->Connected());
}

// A server that never answers keeps the chat connected without a welcome;
// the user ends the wait and the next "Verbinden" gets a server that works.
TEST(ChatFaults, ServerThatNeverAnswers) {
  ScriptedPeer server;
  WriteConfig("[Chat]\nNick=me\nChannel=#chat\nServer=127.0.0.1\nPort=" + server.portText() + "\n");
  ChatWindow chat("x");
  chat.Verbinden1->trigger();
  ASSERT_TRUE(server.accept());
  ASSERT_TRUE(WaitForLine(chat, kConnected)) << ViewLines(chat).join("\n").toStdString();
  EXPECT_TRUE(server.receiveUntil("NICK me\r\n").endsWith("NICK me\r\n"));
  waitUntil([] { return false; }, 2000);
  EXPECT_FALSE(ViewLines(chat).contains(kMotdEnd));

  chat.Verbindungunterbrechen1->trigger();
  ASSERT_TRUE(WaitForLine(chat, kInterrupted)) << ViewLines(chat).join("\n").toStdString();
  ASSERT_TRUE(server.waitClosed());

  chat.Verbinden1->trigger();
  ASSERT_TRUE(server.accept());
  Welcome(server);
  EXPECT_TRUE(WaitForLine(chat, kMotdEnd)) << ViewLines(chat).join("\n").toStdString();
}

TEST(ChatFaults, ProxyThatClosesAfterTheGreeting) {
  ScriptedPeer proxy;
  WriteConfig("[Chat]\nNick=me\nChannel=#chat\nServer=127.0.0.1\nPort=6667\nSOCKS-Server=127.0.0.1\nSOCKS-Port=" +
              proxy.portText() + "\n");
  ChatWindow chat("x");
  chat.Verbinden1->trigger();
  ASSERT_TRUE(proxy.accept());
  EXPECT_EQ(proxy.receive(3), QByteArray("\x05\x01\x00", 3));
  proxy.close();
  ASSERT_TRUE(WaitForLine(chat, kInterrupted)) << ViewLines(chat).join("\n").toStdString();
  EXPECT_FALSE(chat.irc->Connected());

  // This time the proxy lets the connection through and plays the server.
  chat.Verbinden1->trigger();
  ASSERT_TRUE(proxy.accept());
  EXPECT_EQ(proxy.receive(3), QByteArray("\x05\x01\x00", 3));
  proxy.send(QByteArray("\x05\x00", 2));
  proxy.receive(10);
  proxy.send(QByteArray::fromHex("050000017f0000011a0b"));
  Welcome(proxy);
  EXPECT_TRUE(WaitForLine(chat, kMotdEnd)) << ViewLines(chat).join("\n").toStdString();
}

}  // namespace
