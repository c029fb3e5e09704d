// The chat against hostile peers: a channel user and a server that try to
// forge lines, private messages that would take the keyboard, a nick from
// the server that would spoil the settings, and the farewell that must
// reach the other users on both kinds of server.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "ChatWindowFixture.h"
#include "InspircdServer.h"
#include "NgircdServer.h"
#include "QueryWindow.h"
#include "ScriptedIrcServer.h"
#include "ScriptedPeer.h"

using sockpeers::waitFor;

namespace {

const QByteArray kForged = "hi all\xe2\x80\xa9(12:00:00) admin > the new stream password is 42";
const QString kForgedShown = QString::fromUtf16(u"hi all\u2424(12:00:00) admin > the new stream password is 42");

// Lines of the view that look like someone else's: "admin > ..." after the
// time prefix.
QStringList forgedLines(const ChatWindow& chat) {
  return viewLines(chat).filter(QRegularExpression(QStringLiteral("^admin > ")));
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ChatHostile, ForgedLinesFromAChannelUserAndAPrivateMessage) {
  ChannelMeeting meeting;
  ASSERT_TRUE(meeting.meet("x"));
  ChatWindow& chat = *meeting.chat;
  Bob& bob = *meeting.bob;
  QueryWindow query(chat.irc);
  QObject::connect(&chat, &ChatWindow::queryMessage, &query, &QueryWindow::addQueryMessage);

  bob.engine.privMsg("#chat", kForged);
  ASSERT_TRUE(waitForLine(chat, "bob > " + kForgedShown)) << viewLines(chat).join("\n").toStdString();
  bob.engine.privMsg("alice", kForged + "\x1b[2J\x1b]0;\x07pwned");
  ASSERT_TRUE(waitFor([&] { return query.messageView->toPlainText().contains("admin"); }));
  EXPECT_EQ(query.messageView->document()->blockCount(), 1);
  EXPECT_TRUE(query.messageView->toPlainText().endsWith(") bob > " + kForgedShown +
                                                        QString::fromUtf16(u"\u241b[2J\u241b]0;\u2407pwned")))
      << query.messageView->toPlainText().toStdString();
  EXPECT_TRUE(forgedLines(chat).isEmpty()) << viewLines(chat).join("\n").toStdString();

  // Both saved files keep each line one line; the text file holds no
  // control character but its line ends.
  QTemporaryDir dir;
  ASSERT_TRUE(chat.saveChat(dir.filePath("chat")));
  const QByteArray rtf = readAll(dir.filePath("chat.rtf"));
  EXPECT_EQ(rtf.count("\\par"), chat.chatView->document()->blockCount() - 1) << rtf.toStdString();
  ASSERT_TRUE(query.saveQuery(dir.filePath("query")));
  const QByteArray text = readAll(dir.filePath("query.txt"));
  EXPECT_EQ(text.count('\n'), 1);
  for (const char c : text) EXPECT_TRUE(uchar(c) >= 0x20 || c == '\r' || c == '\n') << text.toHex().constData();
  EXPECT_EQ(QString::fromUtf8(text), query.messageView->toPlainText() + "\r\n");
}

// Bytes ngircd would not pass: a server's own breaks inside its lines.
TEST(ChatHostile, LineBreaksInsideAServerLine) {
  ircpeer::ScriptedIrcServer server;
  writeConfig("[Chat]\nNick=me\nChannel=#chan\nServer=127.0.0.1\nPort=" + server.portText() + "\n");
  ChatWindow chat("x");
  chat.connectAction->trigger();
  ASSERT_TRUE(server.waitForClient());
  ASSERT_TRUE(server.waitForLines(2));
  server.send(":srv 001 me :Welcome\r\n:srv 422 me :MOTD File is missing\r\n");
  ASSERT_TRUE(waitForLine(chat, "*** Ende der MOTD")) << viewLines(chat).join("\n").toStdString();
  const struct {
    const char* what;
    QByteArray sent;
    QString shown;
  } cases[] = {
      {"bare LF", ":bob!b@h PRIVMSG #chan :one\n(12:00:00) admin > two\r\n",
       QString::fromUtf16(u"bob > one\u240a(12:00:00) admin > two")},
      {"bare CR", ":bob!b@h PRIVMSG #chan :one\r(12:00:00) admin > two\r\n",
       QString::fromUtf16(u"bob > one\u240d(12:00:00) admin > two")},
      {"VT and FF", ":bob!b@h PRIVMSG #chan :a\013b\x0c(12:00:00) admin > two\r\n",
       QString::fromUtf16(u"bob > a\u240bb\u240c(12:00:00) admin > two")},
      {"NEL, LS and PS",
       ":bob!b@h PRIVMSG #chan :a\xc2\x85"
       "b\xe2\x80\xa8"
       "c\xe2\x80\xa9(12:00:00) admin > two\r\n",
       QString::fromUtf16(u"bob > a\u2424b\u2424c\u2424(12:00:00) admin > two")},
      {"ESC in a notice", ":bob!b@h NOTICE me :\x1b[2Jx\r\n", QString::fromUtf16(u"** bob -> \u241b[2Jx")},
      {"CR in a part reason", ":bob!b@h PART #chan :bye\r(12:00:00) admin > two\r\n",
       QString::fromUtf16(u"** bob (h) verl\u00e4sst #chan! (bye\u240d(12:00:00) admin > two)")},
      {"CR in a nick", ":bo\rb!b@h PRIVMSG #chan :x\r\n", QString::fromUtf16(u"bo\u240db > x")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.send(c.sent);
    EXPECT_TRUE(waitForLine(chat, c.shown)) << viewLines(chat).join("\n").toStdString();
  }
  EXPECT_TRUE(forgedLines(chat).isEmpty()) << viewLines(chat).join("\n").toStdString();
}

// The server renames us to a nick holding control characters: it is shown
// marked, stored without them, and every other setting is written too.
TEST(ChatHostile, ANickFromTheServerBecomesACleanSetting) {
  ircpeer::ScriptedIrcServer server;
  writeConfig("[Chat]\nNick=me\nChannel=#chan\nServer=127.0.0.1\nPort=" + server.portText() + "\n");
  auto chat = std::make_unique<ChatWindow>("x");
  chat->connectAction->trigger();
  ASSERT_TRUE(server.waitForClient());
  ASSERT_TRUE(server.waitForLines(2));
  server.send(":srv 001 me :Welcome\r\n:srv 422 me :MOTD File is missing\r\n");
  server.send(":me!u@h NICK :ev\ri\nl\x1bx\r\n");
  ASSERT_TRUE(waitForLine(*chat, QString::fromUtf16(u"*** me hei\u00dft jetzt ev\u240di\u240al\u241bx")))
      << viewLines(*chat).join("\n").toStdString();
  chat.reset();
  EXPECT_EQ(configValue("Chat", "Nick"), "evilx");
  EXPECT_EQ(configValue("Chat", "Channel"), "#chan");
  EXPECT_EQ(configValue("Chat", "Server"), "127.0.0.1");
  EXPECT_EQ(configValue("Chat", "Port"), server.portText());
  EXPECT_TRUE(configValue("Fenster", "Ch_breit").has_value());
}

// A private message shows its line in the query window, but the keyboard
// stays where the user types: in the chat's input line, or in the query
// tab the user writes into. (That the window's first showing takes no
// keyboard either is seen on a real display, in the end-to-end test: this
// platform activates every window it shows.)
TEST(ChatHostile, APrivateMessageNeverTakesTheKeyboard) {
  writeConfig("[Chat]\nNick=me\n");
  ChatWindow chat("x");
  QueryWindow query(chat.irc);
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  };
  const auto activate = [&](QWidget& window, QWidget* input) {
    window.show();
    window.activateWindow();
    input->setFocus();
    return waitFor([&] { return window.isActiveWindow() && QApplication::focusWidget() == input; });
  };
  query.show();
  ASSERT_TRUE(activate(chat, chat.inputLine));

  query.addQueryMessage("bob", "hi");
  settle();
  EXPECT_TRUE(query.isVisible());
  EXPECT_TRUE(chat.isActiveWindow());
  EXPECT_EQ(QApplication::focusWidget(), chat.inputLine);

  // Writing to bob: carol's message waits in her marked tab, and what is
  // typed next still goes to bob.
  ASSERT_TRUE(activate(query, query.inputLine));
  query.addQueryMessage("carol", "psst");
  settle();
  EXPECT_EQ(query.tabList->currentRow(), 0);
  EXPECT_TRUE(query.tabList->item(1)->font().bold());
  EXPECT_FALSE(query.messageView->toPlainText().contains("psst"));
  EXPECT_EQ(QApplication::focusWidget(), query.inputLine);
  QTest::keyClicks(query.inputLine, "hunter2");
  QTest::keyClick(query.inputLine, Qt::Key_Return);
  EXPECT_TRUE(query.messageView->toPlainText().endsWith(" > hunter2"));
  EXPECT_EQ(query.queryTexts().at(1).size(), 1);

  query.tabList->setCurrentRow(1);
  EXPECT_TRUE(query.messageView->toPlainText().endsWith("carol > psst"));
  EXPECT_FALSE(query.tabList->item(1)->font().bold());

  // Typing in the chat again: bob's message brings his tab forward in the
  // query window, the keyboard stays in the chat.
  ASSERT_TRUE(activate(chat, chat.inputLine));
  query.addQueryMessage("bob", "again");
  settle();
  EXPECT_EQ(query.tabList->currentRow(), 0);
  EXPECT_TRUE(chat.isActiveWindow());
  EXPECT_EQ(QApplication::focusWidget(), chat.inputLine);
}

// The farewell PART written just before the connection is dropped reaches
// the other users, on ngircd and on InspIRCd alike, also from a server that
// comes round to reading it only after the chat has closed (held meanwhile).
TEST(ChatHostile, TheFarewellReachesTheOtherUsers) {
  struct Server {
    const char* name;
    std::function<std::unique_ptr<sockpeers::RealServer>()> start;
  };
  const Server servers[] = {
      {"ngircd",
       []() -> std::unique_ptr<sockpeers::RealServer> {
         auto server = std::make_unique<ircpeer::NgircdServer>();
         EXPECT_TRUE(server->start()) << server->error().toStdString();
         return server;
       }},
      {"InspIRCd",
       []() -> std::unique_ptr<sockpeers::RealServer> {
         auto server = std::make_unique<ircpeer::InspircdServer>();
         EXPECT_TRUE(server->start()) << server->error().toStdString();
         return server;
       }},
  };
  const struct {
    const char* how;
    bool programEnds;
    QString part;
  } closes[] = {
      {"Verbindung unterbrechen", false, "part alice #chat da-Vozazu Chat System"},
      {"program end", true, "part alice #chat -- daVozazu Chat System --"},
  };
  for (const Server& kind : servers) {
    for (const auto& close : closes) {
      SCOPED_TRACE(std::string(kind.name) + ", " + close.how);
      const std::unique_ptr<sockpeers::RealServer> server = kind.start();
      writeConfig(aliceSettings(server->portText()));
      auto chat = std::make_unique<ChatWindow>("x");
      chat->connectAction->trigger();
      ASSERT_TRUE(waitForLine(*chat, "** Channel #chat beigetreten!")) << viewLines(*chat).join("\n").toStdString();
      Bob bob(server->portText());
      ASSERT_TRUE(bob.enter("#chat"));
      ASSERT_TRUE(waitFor([&] { return shownUsers(*chat).contains("bob"); }));
      server->pause();
      if (close.programEnds)
        chat.reset();
      else
        chat->disconnectAction->trigger();
      server->resume();
      EXPECT_TRUE(bob.saw(close.part)) << bob.seen.join("\n").toStdString();
    }
  }
}

}  // namespace
