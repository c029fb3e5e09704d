// The chat window against the real ngircd, with a second client (a bare
// engine) in the channel: what the view and the user list show for each
// kind of traffic, what the other client sees of the chat's lines and
// commands, queries both ways, its disconnect and its end.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>

#include "ChatWindowFixture.h"
#include "NgircdServer.h"
#include "ScriptedPeer.h"
#include "IrcClient.h"
#include "QueryWindow.h"

using ircpeer::NgircdServer;
using sockpeers::waitFor;

namespace {

TEST(ChatNgircd, AConversationInTheChannel) {
  NgircdServer server;
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  WriteConfig("[Chat]\nNick=alice\nChannel=#chat\nServer=127.0.0.1\nPort=" + server.portText() + "\n");
  auto chat = std::make_unique<ChatWindow>("Radio X");
  chat->show();
  chat->Verbinden1->trigger();
  ASSERT_TRUE(WaitForLine(*chat, "*** Joine Channel...")) << ViewLines(*chat).join("\n").toStdString();
  ASSERT_TRUE(WaitForLine(*chat, "*** #chat: @alice"));
  const QStringList start = ViewLines(*chat);
  EXPECT_EQ(start.mid(1, 2), QStringList({"*** Baue Verbindung mit IRC auf... [bitte warten]",
                                          "*** Verbindung mit IRC aufgebaut"}));
  EXPECT_TRUE(start.contains("** Welcome to the Internet Relay Network alice!~kvplusr@127.0.0.1"));
  EXPECT_TRUE(start.contains("*** Ende der MOTD"));
  EXPECT_TRUE(start.contains("** Channel #chat beigetreten!"));
  EXPECT_EQ(ShownUsers(*chat), QStringList{"@alice"});
  EXPECT_TRUE(chat->e_chat->hasFocus() || !chat->isActiveWindow());

  Bob bob(server.portText());
  bob.engine.Connect();
  ASSERT_TRUE(bob.saw("registered"));
  bob.engine.Join("#chat", "");
  ASSERT_TRUE(WaitForLine(*chat, "** #chat: bob (~bob@127.0.0.1) ist beigetreten"));
  EXPECT_EQ(ShownUsers(*chat), QStringList({"@alice", "bob"}));

  // A coloured message: the colours sit on the right characters.
  bob.engine.PrivMsg("#chat", "\xc3\xa4 \x03" "4,1rot\x03 normal");
  ASSERT_TRUE(WaitForLine(*chat, QString::fromUtf8("bob > ä rot normal")));
  {
    const QTextBlock block = chat->l_chat->document()->lastBlock();
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + int(block.text().indexOf("rot")) + 1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(cursor.charFormat().background().color(), QColor(0, 0, 0));
  }

  // A real action once; a message with the word ACTION once, as itself.
  bob.engine.PrivMsg("#chat", "\x01" "ACTION winkt\x01");
  bob.engine.PrivMsg("#chat", "the ACTION starts");
  ASSERT_TRUE(WaitForLine(*chat, "bob > the ACTION starts"));
  EXPECT_EQ(ViewLines(*chat).count("** bob winkt"), 1);
  EXPECT_EQ(ViewLines(*chat).filter("starts").size(), 1);

  bob.engine.SendLine("NOTICE alice :psst");
  EXPECT_TRUE(WaitForLine(*chat, "** bob -> psst"));

  chat->DebugAusgaben1->trigger();
  bob.engine.PrivMsg("#chat", "debug");
  EXPECT_TRUE(WaitForLine(*chat, "*** SERVER: :bob!~bob@127.0.0.1 PRIVMSG #chat :debug"));
  chat->DebugAusgaben1->trigger();

  bob.engine.ChangeNick("bobby");
  ASSERT_TRUE(WaitForLine(*chat, QString::fromUtf8("*** bob heißt jetzt bobby")));
  EXPECT_EQ(ShownUsers(*chat), QStringList({"@alice", "bobby"}));

  // Enter sends a plain channel message, echoed with the own nick.
  chat->e_chat->setText(QString::fromUtf8("hallo \x02" "w\xc3\xb6rld"));
  QTest::keyClick(chat->e_chat, Qt::Key_Return);
  EXPECT_TRUE(bob.saw(QString::fromUtf8("msg alice hallo \x02w\xc3\xb6rld")));
  EXPECT_TRUE(WaitForLine(*chat, QString::fromUtf8("alice > hallo wörld")));

  // A kicked user stays listed; a part takes one entry away.
  chat->irc->SendLine("KICK #chat bobby :Benimm dich");
  ASSERT_TRUE(WaitForLine(*chat, "** bobby aus Channel #chat gekickt (Benimm dich) - alice"));
  EXPECT_EQ(ShownUsers(*chat), QStringList({"@alice", "bobby"}));
  bob.engine.Join("#chat", "");
  ASSERT_TRUE(WaitForLine(*chat, "** #chat: bobby (~bob@127.0.0.1) ist beigetreten"));
  EXPECT_EQ(ShownUsers(*chat), QStringList({"@alice", "bobby", "bobby"}));
  bob.engine.Part("#chat", "Tee");
  ASSERT_TRUE(waitFor([&] { return !ViewLines(*chat).filter(QString::fromUtf8("verlässt #chat! (Tee)")).isEmpty(); }));
  EXPECT_EQ(ShownUsers(*chat), QStringList({"@alice", "bobby"}));

  // "Verbindung unterbrechen": the other client sees the part, the names stay.
  bob.engine.Join("#chat", "");
  ASSERT_TRUE(WaitForLine(*chat, "** #chat: bobby (~bob@127.0.0.1) ist beigetreten"));
  chat->Verbindungunterbrechen1->trigger();
  EXPECT_TRUE(bob.saw("part alice #chat da-Vozazu Chat System"));
  EXPECT_TRUE(WaitForLine(*chat, "*** Verbindung mit IRC unterbrochen"));
  EXPECT_TRUE(WaitForLine(*chat, "*** " + QString(58, u'-')));
  EXPECT_FALSE(ShownUsers(*chat).isEmpty());

  // Again in, then the program's end parts with its own reason.
  chat->Verbinden1->trigger();
  ASSERT_TRUE(bob.saw("join alice"));
  // Emptied on joining, filled by the names; alice joined a channel that
  // was there, so she is no operator now.
  ASSERT_TRUE(waitFor([&] { return ShownUsers(*chat) == QStringList({"alice", "bobby"}); }))
      << ShownUsers(*chat).join(",").toStdString();

  bob.engine.Quit("Ciao");
  ASSERT_TRUE(waitFor([&] { return !ViewLines(*chat).filter("bobby hat IRC verlassen!").isEmpty(); }));
  EXPECT_EQ(ShownUsers(*chat), QStringList{"alice"});

  Bob carol(server.portText());
  carol.engine.IrcNick = "carol";
  carol.engine.Connect();
  ASSERT_TRUE(carol.saw("registered"));
  carol.engine.Join("#chat", "");
  ASSERT_TRUE(carol.saw("joined #chat"));
  const QPoint where = chat->pos();
  chat.reset();
  EXPECT_TRUE(carol.saw("part alice #chat -- daVozazu Chat System --")) << carol.seen.join("\n").toStdString();
  EXPECT_EQ(ConfigValue("Chat", "Nick"), "alice");
  EXPECT_EQ(ConfigValue("Chat", "Channel"), "#chat");
  EXPECT_EQ(ConfigValue("Chat", "Server"), "127.0.0.1");
  EXPECT_EQ(ConfigValue("Chat", "Port"), server.portText());
  EXPECT_EQ(ConfigValue("Fenster", "Ch_x"), QByteArray::number(where.x()));
  EXPECT_FALSE(ConfigValue("Chat", "SOCKS-Server").has_value());
}

TEST(ChatNgircd, CommandsFromTheInputLineAndQueries) {
  NgircdServer server;
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  WriteConfig("[Chat]\nNick=alice\nChannel=#chat\nServer=127.0.0.1\nPort=" + server.portText() + "\n");
  ChatWindow chat("Radio X");
  QueryWindow query(chat.irc);
  QObject::connect(&chat, &ChatWindow::QueryMessage, &query, &QueryWindow::AddQueryMessage);
  QObject::connect(&chat, &ChatWindow::QueryOpened, &query, &QueryWindow::OpenQuery);
  Bob bob(server.portText());
  ASSERT_TRUE(MeetInTheChannel(chat, bob));

  const auto type = [&](const QString& line) {
    chat.e_chat->setText(line);
    QTest::keyClick(chat.e_chat, Qt::Key_Return);
  };
  type(QString::fromUtf8("/me winkt fröhlich"));
  EXPECT_TRUE(bob.saw(QString::fromUtf8("action alice #chat winkt fröhlich"))) << bob.seen.join("\n").toStdString();
  EXPECT_TRUE(WaitForLine(chat, QString::fromUtf8("** alice winkt fröhlich")));

  type("/msg bob psst");
  EXPECT_TRUE(bob.saw("private alice psst"));
  EXPECT_TRUE(WaitForLine(chat, "Query an bob > psst"));

  type("/nick alice2");
  EXPECT_TRUE(bob.saw("nick alice alice2"));
  EXPECT_TRUE(WaitForLine(chat, QString::fromUtf8("*** alice heißt jetzt alice2")));

  // "Query öffnen..." on the user list opens bob's tab; a private message
  // lands there, and a line typed there reaches the sender.
  const QList<QListWidgetItem*> bobItems = chat.l_user->findItems("bob", Qt::MatchExactly);
  ASSERT_EQ(bobItems.size(), 1);
  chat.l_user->setCurrentItem(bobItems[0]);
  chat.Queryffnen1->trigger();
  ASSERT_TRUE(query.isVisible());
  EXPECT_TRUE(query.m_text->toPlainText().endsWith(QString::fromUtf8(") bob > Querry geöffnet!")));
  bob.engine.PrivMsg("alice2", "hallo du");
  ASSERT_TRUE(waitFor([&] { return query.m_text->toPlainText().contains("hallo du"); }));
  ASSERT_EQ(query.t_user->count(), 1);
  EXPECT_EQ(query.t_user->item(0)->text(), "bob");
  EXPECT_TRUE(query.m_text->toPlainText().endsWith(") bob > hallo du"));
  query.e_chat->setText("na?");
  QTest::keyClick(query.e_chat, Qt::Key_Return);
  EXPECT_TRUE(bob.saw("private alice2 na?"));
  EXPECT_TRUE(query.m_text->toPlainText().endsWith(") alice2 > na?"));

  // "/join" moves the chat to the other channel.
  type("/join #other");
  EXPECT_TRUE(WaitForLine(chat, "** Channel #other beigetreten!"));
  EXPECT_TRUE(waitFor([&] { return !bob.seen.filter(QRegularExpression("^part alice2 #chat")).isEmpty(); }));
  EXPECT_EQ(chat.ChatChannel(), "#other");
  bob.engine.Join("#other", "");
  ASSERT_TRUE(bob.saw("joined #other"));
  type("hier");
  EXPECT_TRUE(bob.saw("msg alice2 hier"));
}

// Tab in the input line completes a nick of the channel; a word that no
// nick begins stays as it is.
TEST(ChatNgircd, TabCompletesANickOfTheChannel) {
  NgircdServer server;
  ASSERT_TRUE(server.start()) << server.error().toStdString();
  WriteConfig("[Chat]\nNick=alice\nChannel=#chat\nServer=127.0.0.1\nPort=" + server.portText() + "\n");
  ChatWindow chat("Radio X");
  Bob bob(server.portText());
  ASSERT_TRUE(MeetInTheChannel(chat, bob));

  chat.e_chat->clear();
  QTest::keyClicks(chat.e_chat, "BO");
  QTest::keyClick(chat.e_chat, Qt::Key_Tab);
  QTest::keyClicks(chat.e_chat, "hi");
  EXPECT_EQ(chat.e_chat->text(), "bob: hi");
  QTest::keyClick(chat.e_chat, Qt::Key_Return);
  EXPECT_TRUE(bob.saw("msg alice bob: hi")) << bob.seen.join("\n").toStdString();

  QTest::keyClicks(chat.e_chat, "zed");
  QTest::keyClick(chat.e_chat, Qt::Key_Tab);
  EXPECT_EQ(chat.e_chat->text(), "zed");
}

}  // namespace
