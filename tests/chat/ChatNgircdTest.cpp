// The chat window against the real ngircd, with a second client (a bare
// engine) in the channel: what the view and the user list show for each
// kind of traffic, what the other client sees of the chat's lines and
// commands, queries both ways, its disconnect and its end.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>

#include "ChatWindowFixture.h"
#include "IrcClient.h"
#include "NgircdServer.h"
#include "QueryWindow.h"
#include "ScriptedPeer.h"

using ircpeer::NgircdServer;
using sockpeers::waitFor;

namespace {

TEST(ChatNgircd, AConversationInTheChannel) {
  NgircdServer server;
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  writeConfig(aliceSettings(server.portText()));
  auto chat = std::make_unique<ChatWindow>("Radio X");
  chat->show();
  chat->connectAction->trigger();
  ASSERT_TRUE(waitForLine(*chat, "*** Joine Channel...")) << viewLines(*chat).join("\n").toStdString();
  ASSERT_TRUE(waitForLine(*chat, "*** #chat: @alice"));
  const QStringList start = viewLines(*chat);
  EXPECT_EQ(start.mid(1, 2),
            QStringList({"*** Baue Verbindung mit IRC auf... [bitte warten]", "*** Verbindung mit IRC aufgebaut"}));
  EXPECT_TRUE(start.contains("** Welcome to the Internet Relay Network alice!~kvplusr@127.0.0.1"));
  EXPECT_TRUE(start.contains("*** Ende der MOTD"));
  EXPECT_TRUE(start.contains("** Channel #chat beigetreten!"));
  EXPECT_EQ(shownUsers(*chat), QStringList{"@alice"});
  EXPECT_TRUE(chat->inputLine->hasFocus() || !chat->isActiveWindow());

  Bob bob(server.portText());
  ASSERT_TRUE(bob.enter("#chat"));
  ASSERT_TRUE(waitForLine(*chat, "** #chat: bob (~bob@127.0.0.1) ist beigetreten"));
  EXPECT_EQ(shownUsers(*chat), QStringList({"@alice", "bob"}));

  // A coloured message: the colours sit on the right characters.
  bob.engine.privMsg("#chat", "\xc3\xa4 \0034,1rot\x03 normal");
  ASSERT_TRUE(waitForLine(*chat, QString::fromUtf8("bob > ä rot normal")));
  {
    const QTextBlock block = chat->chatView->document()->lastBlock();
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + int(block.text().indexOf("rot")) + 1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(cursor.charFormat().background().color(), QColor(0, 0, 0));
  }

  // A real action once; a message with the word ACTION once, as itself.
  bob.engine.privMsg("#chat", "\001ACTION winkt\x01");
  bob.engine.privMsg("#chat", "the ACTION starts");
  ASSERT_TRUE(waitForLine(*chat, "bob > the ACTION starts"));
  EXPECT_EQ(viewLines(*chat).count("** bob winkt"), 1);
  EXPECT_EQ(viewLines(*chat).filter("starts").size(), 1);

  bob.engine.sendLine("NOTICE alice :psst");
  EXPECT_TRUE(waitForLine(*chat, "** bob -> psst"));

  chat->debugOutputAction->trigger();
  bob.engine.privMsg("#chat", "debug");
  EXPECT_TRUE(waitForLine(*chat, "*** SERVER: :bob!~bob@127.0.0.1 PRIVMSG #chat :debug"));
  chat->debugOutputAction->trigger();

  bob.engine.changeNick("bobby");
  ASSERT_TRUE(waitForLine(*chat, QString::fromUtf8("*** bob heißt jetzt bobby")));
  EXPECT_EQ(shownUsers(*chat), QStringList({"@alice", "bobby"}));

  // Enter sends a plain channel message, echoed with the own nick.
  chat->inputLine->setText(QString::fromUtf8("hallo \x02"
                                             "w\xc3\xb6rld"));
  QTest::keyClick(chat->inputLine, Qt::Key_Return);
  EXPECT_TRUE(bob.saw(QString::fromUtf8("msg alice hallo \x02w\xc3\xb6rld")));
  EXPECT_TRUE(waitForLine(*chat, QString::fromUtf8("alice > hallo wörld")));

  // A kicked user stays listed; a part takes one entry away.
  chat->irc->sendLine("KICK #chat bobby :Benimm dich");
  ASSERT_TRUE(waitForLine(*chat, "** bobby aus Channel #chat gekickt (Benimm dich) - alice"));
  EXPECT_EQ(shownUsers(*chat), QStringList({"@alice", "bobby"}));
  bob.engine.join("#chat", "");
  ASSERT_TRUE(waitForLine(*chat, "** #chat: bobby (~bob@127.0.0.1) ist beigetreten"));
  EXPECT_EQ(shownUsers(*chat), QStringList({"@alice", "bobby", "bobby"}));
  bob.engine.part("#chat", "Tee");
  ASSERT_TRUE(waitFor([&] { return !viewLines(*chat).filter(QString::fromUtf8("verlässt #chat! (Tee)")).isEmpty(); }));
  EXPECT_EQ(shownUsers(*chat), QStringList({"@alice", "bobby"}));

  // "Verbindung unterbrechen": the other client sees the part, the names stay.
  bob.engine.join("#chat", "");
  ASSERT_TRUE(waitForLine(*chat, "** #chat: bobby (~bob@127.0.0.1) ist beigetreten"));
  chat->disconnectAction->trigger();
  EXPECT_TRUE(bob.saw("part alice #chat da-Vozazu Chat System"));
  EXPECT_TRUE(waitForLine(*chat, "*** Verbindung mit IRC unterbrochen"));
  EXPECT_TRUE(waitForLine(*chat, "*** " + QString(58, u'-')));
  EXPECT_FALSE(shownUsers(*chat).isEmpty());

  // Again in, then the program's end parts with its own reason.
  chat->connectAction->trigger();
  ASSERT_TRUE(bob.saw("join alice"));
  // Emptied on joining, filled by the names; alice joined a channel that
  // was there, so she is no operator now.
  ASSERT_TRUE(waitFor([&] {
    return shownUsers(*chat) == QStringList({"alice", "bobby"});
  })) << shownUsers(*chat).join(",").toStdString();

  bob.engine.quit("Ciao");
  ASSERT_TRUE(waitFor([&] { return !viewLines(*chat).filter("bobby hat IRC verlassen!").isEmpty(); }));
  EXPECT_EQ(shownUsers(*chat), QStringList{"alice"});

  Bob carol(server.portText());
  carol.engine.ircNick = "carol";
  ASSERT_TRUE(carol.enter("#chat"));
  const QPoint where = chat->pos();
  chat.reset();
  EXPECT_TRUE(carol.saw("part alice #chat -- daVozazu Chat System --")) << carol.seen.join("\n").toStdString();
  EXPECT_EQ(configValue("Chat", "Nick"), "alice");
  EXPECT_EQ(configValue("Chat", "Channel"), "#chat");
  EXPECT_EQ(configValue("Chat", "Server"), "127.0.0.1");
  EXPECT_EQ(configValue("Chat", "Port"), server.portText());
  EXPECT_EQ(configValue("Fenster", "Ch_x"), QByteArray::number(where.x()));
  EXPECT_FALSE(configValue("Chat", "SOCKS-Server").has_value());
}

TEST(ChatNgircd, CommandsFromTheInputLineAndQueries) {
  ChannelMeeting meeting;
  ASSERT_TRUE(meeting.meet());
  ChatWindow& chat = *meeting.chat;
  Bob& bob = *meeting.bob;
  QueryWindow query(chat.irc);
  QObject::connect(&chat, &ChatWindow::queryMessage, &query, &QueryWindow::addQueryMessage);
  QObject::connect(&chat, &ChatWindow::queryOpened, &query, &QueryWindow::openQuery);

  const auto type = [&](const QString& line) {
    chat.inputLine->setText(line);
    QTest::keyClick(chat.inputLine, Qt::Key_Return);
  };
  type(QString::fromUtf8("/me winkt fröhlich"));
  EXPECT_TRUE(bob.saw(QString::fromUtf8("action alice #chat winkt fröhlich"))) << bob.seen.join("\n").toStdString();
  EXPECT_TRUE(waitForLine(chat, QString::fromUtf8("** alice winkt fröhlich")));

  type("/msg bob psst");
  EXPECT_TRUE(bob.saw("private alice psst"));
  EXPECT_TRUE(waitForLine(chat, "Query an bob > psst"));

  type("/nick alice2");
  EXPECT_TRUE(bob.saw("nick alice alice2"));
  EXPECT_TRUE(waitForLine(chat, QString::fromUtf8("*** alice heißt jetzt alice2")));

  // "Query öffnen..." on the user list opens bob's tab; a private message
  // lands there, and a line typed there reaches the sender.
  const QList<QListWidgetItem*> bobItems = chat.userList->findItems("bob", Qt::MatchExactly);
  ASSERT_EQ(bobItems.size(), 1);
  chat.userList->setCurrentItem(bobItems[0]);
  chat.openQueryAction->trigger();
  ASSERT_TRUE(query.isVisible());
  EXPECT_TRUE(query.messageView->toPlainText().endsWith(QString::fromUtf8(") bob > Querry geöffnet!")));
  bob.engine.privMsg("alice2", "hallo du");
  ASSERT_TRUE(waitFor([&] { return query.messageView->toPlainText().contains("hallo du"); }));
  ASSERT_EQ(query.tabList->count(), 1);
  EXPECT_EQ(query.tabList->item(0)->text(), "bob");
  EXPECT_TRUE(query.messageView->toPlainText().endsWith(") bob > hallo du"));
  query.inputLine->setText("na?");
  QTest::keyClick(query.inputLine, Qt::Key_Return);
  EXPECT_TRUE(bob.saw("private alice2 na?"));
  EXPECT_TRUE(query.messageView->toPlainText().endsWith(") alice2 > na?"));

  // "/join" moves the chat to the other channel.
  type("/join #other");
  EXPECT_TRUE(waitForLine(chat, "** Channel #other beigetreten!"));
  EXPECT_TRUE(waitFor([&] { return !bob.seen.filter(QRegularExpression("^part alice2 #chat")).isEmpty(); }));
  EXPECT_EQ(chat.chatChannel(), "#other");
  bob.engine.join("#other", "");
  ASSERT_TRUE(bob.saw("joined #other"));
  type("hier");
  EXPECT_TRUE(bob.saw("msg alice2 hier"));
}

// Tab in the input line completes a nick of the channel; a word that no
// nick begins stays as it is.
TEST(ChatNgircd, TabCompletesANickOfTheChannel) {
  ChannelMeeting meeting;
  ASSERT_TRUE(meeting.meet());
  ChatWindow& chat = *meeting.chat;
  Bob& bob = *meeting.bob;

  chat.inputLine->clear();
  QTest::keyClicks(chat.inputLine, "BO");
  QTest::keyClick(chat.inputLine, Qt::Key_Tab);
  QTest::keyClicks(chat.inputLine, "hi");
  EXPECT_EQ(chat.inputLine->text(), "bob: hi");
  QTest::keyClick(chat.inputLine, Qt::Key_Return);
  EXPECT_TRUE(bob.saw("msg alice bob: hi")) << bob.seen.join("\n").toStdString();

  QTest::keyClicks(chat.inputLine, "zed");
  QTest::keyClick(chat.inputLine, Qt::Key_Tab);
  EXPECT_EQ(chat.inputLine->text(), "zed");
}

}  // namespace
