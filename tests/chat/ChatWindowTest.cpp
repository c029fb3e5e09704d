// The chat window without a server: its creation from the settings, the
// settings written at its end, how lines look, the input line's helpers,
// the colour-code window, saving the chat and failed connects.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QAccessible>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>

#include "ChatWindowFixture.h"
#include "ScriptedPeer.h"
#include "IrcClient.h"
#include "IrcFormatting.h"
#include "ColourCodeHelp.h"

using sockpeers::ScriptedPeer;

namespace {

TEST(ChatWindow, FirstStartNickCaptionBannerAndTheKeysWrittenAtTheEnd) {
  WriteConfig("[Chat]\nSOCKS-Server=proxy\nSOCKS-Port=1080\n[Fenster]\nCh_hoch=300\nCh_breit=600\n");
  auto chat = std::make_unique<ChatWindow>("Radio X");
  EXPECT_EQ(chat->windowTitle(), "Chat - Radio X");
  EXPECT_EQ(chat->irc->IrcNick, "vo-Ze|" + QByteArray(getpwuid(geteuid())->pw_name));
  EXPECT_EQ(chat->irc->SocksServer, "proxy");
  EXPECT_EQ(chat->ChatChannel(), "#quillradio");
  EXPECT_EQ(ViewLines(*chat), QStringList{"daVozazu softwareIRC-Client"});
  EXPECT_EQ(chat->size(), QSize(600, 300));
  EXPECT_TRUE(chat->isWindow());
  EXPECT_EQ(chat->parentWidget(), nullptr);  // its own taskbar entry

  // The first showing without a stored place centres the window with its
  // saved size.
  chat->show();
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(chat->geometry().size(), QSize(600, 300));
  QRect centred(QPoint(), chat->size());
  centred.moveCenter(available.center());
  EXPECT_EQ(chat->pos(), centred.topLeft());
  chat->move(20, 30);
  chat->resize(640, 320);
  const QPoint where = chat->pos();
  chat->close();
  EXPECT_FALSE(chat->isVisible());
  chat.reset();

  EXPECT_EQ(ConfigValue("Chat", "Nick"), "vo-Ze|" + QByteArray(getpwuid(geteuid())->pw_name));
  EXPECT_EQ(ConfigValue("Chat", "Channel"), "#quillradio");
  EXPECT_EQ(ConfigValue("Chat", "Port"), "6667");
  EXPECT_TRUE(ConfigValue("Chat", "Server").has_value());
  EXPECT_EQ(ConfigValue("Fenster", "Ch_x"), QByteArray::number(where.x()));
  EXPECT_EQ(ConfigValue("Fenster", "Ch_y"), QByteArray::number(where.y()));
  EXPECT_EQ(ConfigValue("Fenster", "Ch_hoch"), "320");
  EXPECT_EQ(ConfigValue("Fenster", "Ch_breit"), "640");

  // The next start shows the window where it was left.
  ChatWindow again("Radio X");
  again.show();
  EXPECT_EQ(again.pos(), where);
  EXPECT_EQ(again.size(), QSize(640, 320));
  EXPECT_EQ(ConfigValue("Chat", "SOCKS-Server"), "proxy");  // as it was
  EXPECT_FALSE(ConfigValue("Chat", "SOCKS-PW").has_value());

  // An existing key is used as it stands, also when empty.
  WriteConfig("[Chat]\nNick=\n");
  EXPECT_EQ(ChatWindow("x").irc->IrcNick, "");
}

TEST(ChatWindow, LinesKeepTheirColoursBehindMultiByteText) {
  WriteConfig("[Chat]\nNick=me\n");
  ChatWindow chat("x");
  chat.AddChatLine("\xc3\xa4\xc3\xb6 \x03" "4,1rot\x03 \x02" "fett");
  const QTextBlock block = chat.l_chat->document()->lastBlock();
  const QString text = block.text();
  ASSERT_TRUE(text.endsWith(QString::fromUtf8("äö rot fett"))) << text;
  const auto formatAt = [&](int fromEnd) {
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + int(text.size()) - fromEnd + 1);
    return cursor.charFormat();
  };
  EXPECT_EQ(formatAt(8).foreground().color(), QColor(255, 0, 0));  // "r" of rot
  EXPECT_EQ(formatAt(8).background().color(), QColor(0, 0, 0));
  EXPECT_EQ(formatAt(9).background().style(), Qt::NoBrush);       // the blank before it
  EXPECT_EQ(formatAt(4).fontWeight(), QFont::Bold);                // "fett"
  EXPECT_EQ(formatAt(5).fontWeight(), QFont::Normal);

  // The view's text is what the accessibility interface reads.
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(chat.l_chat);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->textInterface(), nullptr);
  EXPECT_EQ(view->textInterface()->text(0, view->textInterface()->characterCount()),
            chat.l_chat->toPlainText());
}

TEST(ChatWindow, ABurstOfLinesIsInTheViewAtOnceAndShownAtItsEnd) {
  WriteConfig("[Chat]\nNick=me\n");
  ChatWindow chat("x");
  chat.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chat));
  QScrollBar* bar = chat.l_chat->verticalScrollBar();

  QStringList written;
  for (int i = 0; i < 500; ++i) {
    written << QStringLiteral("line %1").arg(i);
    chat.AddChatLine("\x03" "4,1line " + QByteArray::number(i));
  }
  EXPECT_EQ(ViewLines(chat).mid(1), written);  // before the view is laid out
  QTRY_VERIFY(bar->maximum() > 400);
  EXPECT_EQ(bar->value(), bar->maximum());

  // A line of a later pass lands below and is scrolled to as well.
  const int maximum = bar->maximum();
  chat.AddChatLine("*** last");
  EXPECT_EQ(ViewLines(chat).last(), "*** last");
  QTRY_COMPARE(bar->maximum(), maximum + 1);
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(ChatWindow, EveryControlHasAnAccessibleName) {
  WriteConfig("[Chat]\nNick=me\n");
  ChatWindow chat("x");
  chat.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chat));
  const QStringList unnamed = UnnamedControls(chat);
  EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
  QStringList toolNames;
  for (QAction* action : chat.ToolBar1->actions())
    if (!action->isSeparator()) toolNames << action->text() + " / " + action->toolTip();
  EXPECT_EQ(toolNames, QStringList({"Verbinden / Verbindung zum IRC Server aufbauen",
                                    "Verbindung unterbrechen / Verbindung zu IRC beenden",
                                    "Query-Fenster anzeigen / Query-Fenster anzeigen",
                                    "Player-Fenster anzeigen / daVozazu Hauptfenster anzeigen"}));
}

TEST(ChatWindow, InputHelpersAndTheColourCodeWindow) {
  WriteConfig("[Chat]\nNick=me\n");
  ChatWindow chat("x");
  ColourCodeHelp codes;
  QObject::connect(&chat, &ChatWindow::ColorCodeHelpRequested, &codes, &ColourCodeHelp::ShowAt);
  QObject::connect(&chat, &ChatWindow::ColorCodeHelpDismissed, &codes, &QWidget::hide);
  chat.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chat));

  chat.e_chat->setText("ab");
  chat.e_chat->setCursorPosition(0);
  chat.FettSteuerzeichen1->trigger();
  chat.UnterstreichenSteuerzeichen1->trigger();
  chat.FarbeSteuerzeichen1->trigger();
  EXPECT_EQ(chat.e_chat->text(), "ab\x02\x1F\x03");
  EXPECT_EQ(chat.e_chat->cursorPosition(), 5);
  EXPECT_FALSE(codes.isVisible());  // the menu item does not open the help

  QTest::keyClick(chat.e_chat, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(chat.e_chat->text(), "ab\x02\x1F\x03\x03");
  ASSERT_TRUE(codes.isVisible());
  EXPECT_EQ(codes.pos(), QPoint(chat.x(), chat.y() + chat.frameGeometry().height()));

  // Enter while offline: refused, the help goes, Up brings the line back.
  QTest::keyClick(chat.e_chat, Qt::Key_Return);
  EXPECT_EQ(ViewLines(chat).last(), QString::fromUtf8("***OFFLINE! Befehl kann nicht ausgeführt werden!"));
  EXPECT_EQ(chat.e_chat->text(), "");
  EXPECT_FALSE(codes.isVisible());
  QTest::keyClick(chat.e_chat, Qt::Key_Up);
  EXPECT_EQ(chat.e_chat->text(), "ab\x02\x1F\x03\x03");

  for (int i = 1; i <= 16; ++i) {
    QLabel* panel = codes.Panel(i);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), QString::number(i - 1));
    EXPECT_EQ(panel->palette().color(QPalette::Window), irc::IrcColor(i - 1));
  }
  EXPECT_EQ(codes.Panel(1)->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  EXPECT_EQ(codes.Panel(2)->palette().color(QPalette::WindowText), QColor(255, 255, 255));
  EXPECT_EQ(codes.Panel(15)->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  EXPECT_EQ(codes.Panel(5)->palette().color(QPalette::WindowText), QColor(0, 255, 255));
  EXPECT_EQ(codes.windowTitle(), "IRC-Farbcodes");
  EXPECT_TRUE(codes.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(ChatWindow, KeysOfTheInputLine) {
  WriteConfig("[Chat]\nNick=me\n");
  ChatWindow chat("x");
  ColourCodeHelp codes;
  QObject::connect(&chat, &ChatWindow::ColorCodeHelpRequested, &codes, &ColourCodeHelp::ShowAt);
  chat.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chat));

  // Each control key appends its character at the end, wherever the caret
  // is; the line edit's own Ctrl+K, Ctrl+U and Ctrl+W deleting never run.
  struct Key {
    Qt::Key key;
    const char* appended;
  };
  for (const Key& k : {Key{Qt::Key_B, "\x02"}, Key{Qt::Key_U, "\x1F"}, Key{Qt::Key_K, "\x03"}}) {
    chat.e_chat->setText("ab cd");
    chat.e_chat->setCursorPosition(2);
    QTest::keyClick(chat.e_chat, k.key, Qt::ControlModifier);
    EXPECT_EQ(chat.e_chat->text(), QString("ab cd") + k.appended) << k.appended;
    EXPECT_EQ(chat.e_chat->cursorPosition(), 6);
  }
  EXPECT_TRUE(codes.isVisible());  // Ctrl+K shows the colour codes
  EXPECT_TRUE(chat.e_chat->hasFocus() || !chat.isActiveWindow());

  // Ctrl+W and Ctrl+Q without a selected user change nothing.
  chat.e_chat->setText("ab cd");
  chat.e_chat->setCursorPosition(3);
  QTest::keyClick(chat.e_chat, Qt::Key_W, Qt::ControlModifier);
  QTest::keyClick(chat.e_chat, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(chat.e_chat->text(), "ab cd");

  // With a user selected they prepare a command, the status character gone.
  auto* user = new QListWidgetItem("@bob");
  user->setData(Qt::UserRole, QByteArray("@bob"));
  chat.l_user->addItem(user);
  chat.l_user->setCurrentItem(user);
  QTest::keyClick(chat.e_chat, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(chat.e_chat->text(), "/msg bob ab cd");
  EXPECT_EQ(chat.e_chat->cursorPosition(), 14);
  QTest::keyClick(chat.e_chat, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(chat.e_chat->text(), "/whois bob");
  chat.Whois1->trigger();
  EXPECT_EQ(chat.e_chat->text(), "/whois bob");
  chat.e_chat->setText("hi");
  chat.PrivateNachrichtschreiben1->trigger();
  EXPECT_EQ(chat.e_chat->text(), "/msg bob hi");

  // Enter sends (refused offline), Up recalls, Enter on nothing does nothing.
  chat.e_chat->setText(QString::fromUtf8("grüße"));
  QTest::keyClick(chat.e_chat, Qt::Key_Return);
  EXPECT_EQ(chat.e_chat->text(), "");
  const QStringList lines = ViewLines(chat);
  QTest::keyClick(chat.e_chat, Qt::Key_Return);
  EXPECT_EQ(ViewLines(chat), lines);
  chat.e_chat->setText("x");
  chat.e_chat->setCursorPosition(0);
  QTest::keyClick(chat.e_chat, Qt::Key_Up);
  EXPECT_EQ(chat.e_chat->text(), QString::fromUtf8("grüße"));
  EXPECT_EQ(chat.e_chat->cursorPosition(), 5);
}

TEST(ChatWindow, SaveChatAppendsRtfAndReportsAFailedWrite) {
  WriteConfig("[Chat]\nNick=me\n");
  ChatWindow chat("x");
  QTemporaryDir dir;
  ASSERT_TRUE(chat.SaveChat(dir.filePath("log")));
  EXPECT_TRUE(QFile::exists(dir.filePath("log.rtf")));

  const QString before = chat.l_chat->toPlainText();
  QString shown;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->button(QMessageBox::Ok)->click();
    }
  });
  EXPECT_FALSE(chat.SaveChat(dir.filePath("missing/log.rtf")));
  EXPECT_TRUE(shown.contains(dir.filePath("missing/log.rtf"))) << shown;
  EXPECT_EQ(chat.l_chat->toPlainText(), before);
}

TEST(ChatWindow, ARefusedConnectShowsTheErrorAndNoConnection) {
  ScriptedPeer closed;
  closed.stopListening();
  WriteConfig("[Chat]\nNick=me\nServer=127.0.0.1\nPort=" + closed.portText() + "\n");
  ChatWindow chat("x");
  chat.Verbinden1->trigger();
  EXPECT_TRUE(WaitForLine(chat, "*** Fehler: #10061")) << ViewLines(chat).join("\n");
  EXPECT_FALSE(ViewLines(chat).contains("*** Verbindung mit IRC aufgebaut"));
  EXPECT_FALSE(chat.irc->Connected());
}

TEST(ChatWindow, AProxyThatRefusesShowsItsCode) {
  ScriptedPeer proxy;
  WriteConfig("[Chat]\nNick=me\nServer=127.0.0.1\nPort=6667\nSOCKS-Server=127.0.0.1\nSOCKS-Port=" +
              proxy.portText() + "\n");
  ChatWindow chat("x");
  chat.Verbinden1->trigger();
  ASSERT_TRUE(proxy.accept());
  EXPECT_EQ(proxy.receive(3), QByteArray("\x05\x01\x00", 3));
  proxy.send(QByteArray("\x05\x00", 2));
  proxy.receive(10);
  proxy.send(QByteArray::fromHex("05050001000000000000"));
  EXPECT_TRUE(WaitForLine(chat, "*** Fehler: #20008")) << ViewLines(chat).join("\n");
  EXPECT_FALSE(ViewLines(chat).contains("*** Verbindung mit IRC aufgebaut"));
}

}  // namespace
