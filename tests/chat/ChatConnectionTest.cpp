// The chat window's connection settings: without a server it says so and
// connects nowhere; with TLS on it joins a server whose certificate is
// trusted and tells why it refuses one whose certificate is not.
#include <gtest/gtest.h>

#include <QAction>

#include "ChatWindowFixture.h"
#include "ClientSocket.h"
#include "IrcClient.h"
#include "NgircdServer.h"

using ircpeer::NgircdServer;

namespace {

TEST(ChatConnection, WithoutAServerVerbindenSaysSoAndConnectsNowhere) {
  writeConfig("[Chat]\nNick=me\n");
  ChatWindow chat("x");
  chat.connectAction->trigger();
  EXPECT_EQ(viewLines(chat), QStringList({"daVozazu softwareIRC-Client",
                                          "*** Kein Chat-Server eingestellt (kvconfig.ini, Abschnitt [Chat], "
                                          "Server=...)."}));
  EXPECT_EQ(chat.irc->client()->state(), wsClosed);
}

TEST(ChatConnection, TlsJoinsATrustedServerAndRefusesAnUntrustedOne) {
  NgircdServer server({.motd = true, .ident = false, .tls = true});
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  writeConfig(aliceSettings(server.tlsPortText()) + "TLS=1\n");
  {
    const ircpeer::TrustedCertificate trust(server.certificateFile());
    ChatWindow chat("x");
    chat.connectAction->trigger();
    EXPECT_TRUE(waitForLine(chat, "*** #chat: @alice")) << viewLines(chat).join("\n").toStdString();
  }
  ChatWindow chat("x");
  chat.connectAction->trigger();
  ASSERT_TRUE(waitForLine(chat, "*** Verbindung mit IRC unterbrochen")) << viewLines(chat).join("\n").toStdString();
  EXPECT_EQ(viewLines(chat).mid(1, 4),
            QStringList({"*** Baue Verbindung mit IRC auf... [bitte warten]",
                         "*** TLS: Das Zertifikat des Servers wurde abgelehnt (self-signed certificate).",
                         "*** Fehler: #20101", "*** Verbindung mit IRC unterbrochen"}));
}

}  // namespace
