// The chat window's login on InspIRCd with the Anope services: the line it
// writes for a login (over TLS too) and for a refused one, after which it is
// connected and in its channel all the same; and the time prefix of a line
// the server dated, in the chat and in a query.
#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimeZone>
#include <memory>

#include "ChatWindowFixture.h"
#include "InspircdServer.h"
#include "IrcFormatting.h"
#include "NgircdServer.h"  // TrustedCertificate
#include "QueryWindow.h"
#include "ScriptedPeer.h"

using ircpeer::InspircdOptions;
using ircpeer::InspircdServer;

namespace {

class ChatSasl : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new InspircdServer(InspircdOptions{.services = true, .tls = true});
    registered_ = server_->start() && server_->registerAccount("radiofan", "s3cret");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(registered_) << server_->error().toStdString() << "\n" << server_->servicesLog().toStdString();
  }
  // A chat window (each test with a nick of its own: the server may not
  // have let go of the last one yet) that connects and logs in.
  static std::unique_ptr<ChatWindow> openChat(const QByteArray& nick, const QByteArray& password, bool tls = false) {
    writeConfig("[Chat]\nNick=" + nick + "\nChannel=#chat\nServer=127.0.0.1\nPort=" +
                (tls ? server_->tlsPortText() + "\nTLS=1" : server_->portText()) +
                "\nSASL-Account=radiofan\nSASL-Passwort=" + password + "\n");
    auto chat = std::make_unique<ChatWindow>("Radio X");
    chat->show();
    chat->connectAction->trigger();
    return chat;
  }
  static InspircdServer* server_;
  static bool registered_;
};
InspircdServer* ChatSasl::server_ = nullptr;
bool ChatSasl::registered_ = false;

TEST_F(ChatSasl, LoggedInWithTheAccount) {
  const auto chat = openChat("fan", "s3cret");
  ASSERT_TRUE(waitForLine(*chat, "*** #chat: @fan")) << viewLines(*chat).join("\n").toStdString();
  EXPECT_TRUE(viewLines(*chat).contains("*** Beim Server angemeldet als radiofan"));
  EXPECT_TRUE(
      sockpeers::waitFor([] { return server_->servicesLog().contains("identified to account radiofan using SASL"); }));
}

TEST_F(ChatSasl, LoggedInOverTls) {
  const ircpeer::TrustedCertificate trust(server_->certificateFile());
  const auto chat = openChat("secure", "s3cret", true);
  ASSERT_TRUE(waitForLine(*chat, "*** #chat: @secure")) << viewLines(*chat).join("\n").toStdString();
  EXPECT_TRUE(viewLines(*chat).contains("*** Beim Server angemeldet als radiofan"));
}

TEST_F(ChatSasl, AWrongPasswordLeavesTheChatConnectedWithoutAccount) {
  const auto chat = openChat("alice", "wrong");
  ASSERT_TRUE(waitForLine(*chat, "*** #chat: @alice")) << viewLines(*chat).join("\n").toStdString();
  const QStringList lines = viewLines(*chat);
  EXPECT_TRUE(lines.contains("*** Anmeldung beim Server fehlgeschlagen, weiter ohne Konto"));
  EXPECT_FALSE(lines.filter("angemeldet als").size());
  EXPECT_TRUE(lines.contains("** Channel #chat beigetreten!"));
  EXPECT_TRUE(chat->irc->connected());
  // Still talking: another client in the channel hears the chat.
  Bob bob(server_->portText());
  ASSERT_TRUE(bob.enter("#chat"));
  chat->irc->privMsg("#chat", "noch da");
  EXPECT_TRUE(bob.saw("msg alice noch da"));
}

TEST_F(ChatSasl, ADatedLineShowsTheServersTimeInLocalTime) {
  const auto chat = openChat("dated", "s3cret");
  ASSERT_TRUE(waitForLine(*chat, "*** #chat: @dated")) << viewLines(*chat).join("\n").toStdString();
  // A line the server kept and dated long ago, as a channel history sends it.
  const QDateTime sent(QDate(2001, 2, 3), QTime(4, 5, 6, 789), QTimeZone::utc());
  chat->irc->handleServerLine("@time=2001-02-03T04:05:06.789Z;msgid=x :bob!b@h PRIVMSG #chat :alte Nachricht\r\n");
  const QString last = chat->chatView->document()->lastBlock().text();
  EXPECT_EQ(last, irc::chatTimePrefix(sent.toLocalTime().time()) + "bob > alte Nachricht");
  // A dated private message too, in the query window.
  QueryWindow query(chat->irc);
  QObject::connect(chat.get(), &ChatWindow::queryMessage, &query, &QueryWindow::addQueryMessage);
  chat->irc->handleServerLine("@time=2001-02-03T04:05:06.789Z :bob!b@h PRIVMSG dated :psst\r\n");
  EXPECT_EQ(query.messageView->document()->lastBlock().text(),
            irc::chatTimePrefix(sent.toLocalTime().time()) + "bob > psst");
  // Undated lines keep the time they are written.
  chat->irc->handleServerLine(":bob!b@h PRIVMSG #chat :neu\r\n");
  EXPECT_NE(chat->chatView->document()->lastBlock().text(),
            irc::chatTimePrefix(sent.toLocalTime().time()) + "bob > neu");
}

}  // namespace
