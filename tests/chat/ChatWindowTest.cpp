// The chat window without a server: its creation from the settings, the
// settings written at its end, how lines look, the input line's helpers,
// the colour-code window, saving the chat and failed connects.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAccessible>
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
#include "ColourCodeHelp.h"
#include "IrcClient.h"
#include "IrcFormatting.h"
#include "ScriptedPeer.h"

using sockpeers::ScriptedPeer;

namespace {

TEST(ChatWindow, FirstStartNickCaptionBannerAndTheKeysWrittenAtTheEnd) {
  // The file holds only SOCKS and size keys, so nick, channel and port must come from the window's
  // defaults. The nick default is built from the effective user's login name.
  writeConfig("[Chat]\nSOCKS-Server=proxy\nSOCKS-Port=1080\n[Fenster]\nCh_hoch=300\nCh_breit=600\n");
  auto chat = std::make_unique<ChatWindow>("Radio X");
  EXPECT_EQ(chat->windowTitle(), "Chat - Radio X");
  EXPECT_EQ(chat->irc->ircNick, "vo-Ze|" + QByteArray(getpwuid(geteuid())->pw_name));
  EXPECT_EQ(chat->irc->socksServer, "proxy");
  EXPECT_EQ(chat->chatChannel(), "#quillradio");
  EXPECT_EQ(viewLines(*chat), QStringList{"daVozazu softwareIRC-Client"});
  EXPECT_EQ(chat->size(), QSize(600, 300));
  EXPECT_TRUE(chat->isWindow());
  EXPECT_EQ(chat->parentWidget(), nullptr);  // its own taskbar entry

  // The first showing without a stored place centres the window with its
  // saved size.
  chat->show();
  // The expected place comes from the primary screen's available area. For a 1920×1040 area and a
  // 600×300 window, QRect::moveCenter gives the top-left (959−299, 519−149) = (660, 370).
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(chat->geometry().size(), QSize(600, 300));
  QRect centred(QPoint(), chat->size());
  centred.moveCenter(available.center());
  EXPECT_EQ(chat->pos(), centred.topLeft());
  chat->move(20, 30);
  chat->resize(640, 320);
  const QPoint where = chat->pos();
  // The window is closed and then destroyed by reset. The configuration checks below run only
  // after the destruction.
  chat->close();
  EXPECT_FALSE(chat->isVisible());
  chat.reset();

  EXPECT_EQ(configValue("Chat", "Nick"), "vo-Ze|" + QByteArray(getpwuid(geteuid())->pw_name));
  EXPECT_EQ(configValue("Chat", "Channel"), "#quillradio");
  // Channel, nick and port were never in the file, so these values are the defaults, stored back
  // at the end.
  EXPECT_EQ(configValue("Chat", "Port"), "6667");
  EXPECT_TRUE(configValue("Chat", "Server").has_value());
  EXPECT_EQ(configValue("Fenster", "Ch_x"), QByteArray::number(where.x()));
  EXPECT_EQ(configValue("Fenster", "Ch_y"), QByteArray::number(where.y()));
  EXPECT_EQ(configValue("Fenster", "Ch_hoch"), "320");
  EXPECT_EQ(configValue("Fenster", "Ch_breit"), "640");

  // The next start shows the window where it was left.
  ChatWindow again("Radio X");
  again.show();
  EXPECT_EQ(again.pos(), where);
  EXPECT_EQ(again.size(), QSize(640, 320));
  // The SOCKS server keeps the value from the file written at the start. SOCKS-PW was never
  // written and is still absent.
  EXPECT_EQ(configValue("Chat", "SOCKS-Server"), "proxy");  // as it was
  EXPECT_FALSE(configValue("Chat", "SOCKS-PW").has_value());

  // An existing key is used as it stands, also when empty.
  writeConfig("[Chat]\nNick=\n");
  // "Nick=" is a present key with an empty value, so the default nick is not put in its place.
  EXPECT_EQ(ChatWindow("x").irc->ircNick, "");
}

TEST(ChatWindow, LinesKeepTheirColoursBehindMultiByteText) {
  writeConfig("[Chat]\nNick=me\n");
  ChatWindow chat("x");
  // UTF-8 text with control codes: a colour code with digits 4,1 before "rot", a closing colour
  // code, and a bold code before "fett". The codes are not shown, which leaves "äö rot fett".
  chat.addChatLine("\xc3\xa4\xc3\xb6 \0034,1rot\x03 \002fett");
  const QTextBlock block = chat.chatView->document()->lastBlock();
  const QString text = block.text();
  ASSERT_TRUE(text.endsWith(QString::fromUtf8("äö rot fett"))) << text;
  const auto formatAt = [&](int fromEnd) {
    QTextCursor cursor(block);
    // fromEnd counts back from the block's end. The +1 is needed because charFormat reports the
    // character before the cursor. fromEnd 8 in "…rot fett" lands just after "r".
    cursor.setPosition(block.position() + int(text.size()) - fromEnd + 1);
    return cursor.charFormat();
  };
  EXPECT_EQ(formatAt(8).foreground().color(), QColor(255, 0, 0));  // "r" of rot
  EXPECT_EQ(formatAt(8).background().color(), QColor(0, 0, 0));
  // fromEnd 9 is the blank before "rot". It has no background brush, so the colour starts exactly
  // at "r".
  EXPECT_EQ(formatAt(9).background().style(), Qt::NoBrush);  // the blank before it
  EXPECT_EQ(formatAt(4).fontWeight(), QFont::Bold);          // "fett"
  EXPECT_EQ(formatAt(5).fontWeight(), QFont::Normal);

  // The view's text is what the accessibility interface reads.
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(chat.chatView);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->textInterface(), nullptr);
  // The whole range of the accessible text interface must equal the view's plain text.
  EXPECT_EQ(view->textInterface()->text(0, view->textInterface()->characterCount()), chat.chatView->toPlainText());
}

TEST(ChatWindow, ABurstOfLinesIsInTheViewAtOnceAndShownAtItsEnd) {
  writeConfig("[Chat]\nNick=me\n");
  ChatWindow chat("x");
  chat.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chat));
  QScrollBar* bar = chat.chatView->verticalScrollBar();

  QStringList written;
  // Each line starts with a colour code, so the formatting path runs 500 times without returning
  // to the event loop.
  for (int i = 0; i < 500; ++i) {
    written << QStringLiteral("line %1").arg(i);
    chat.addChatLine("\0034,1line " + QByteArray::number(i));
  }
  // mid(1) skips the banner line the view starts with. The check runs before any events are
  // processed.
  EXPECT_EQ(viewLines(chat).mid(1), written);  // before the view is laid out
  // QTRY polls while processing events until layout has grown the scroll range. After that the
  // view must stand at the bottom.
  QTRY_VERIFY(bar->maximum() > 400);
  EXPECT_EQ(bar->value(), bar->maximum());

  // A line of a later pass lands below and is scrolled to as well.
  const int maximum = bar->maximum();
  chat.addChatLine("*** last");
  EXPECT_EQ(viewLines(chat).last(), "*** last");
  // QPlainTextEdit's scroll bar counts lines, so one more line raises the maximum by exactly one.
  // The view must follow it to the end.
  QTRY_COMPARE(bar->maximum(), maximum + 1);
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(ChatWindow, EveryControlHasAnAccessibleName) {
  writeConfig("[Chat]\nNick=me\n");
  ChatWindow chat("x");
  chat.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chat));
  const QStringList unnamed = unnamedControls(chat);
  // The failure message lists each control that has no accessible name.
  EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
  QStringList toolNames;
  for (QAction* action : chat.toolBar->actions())
    if (!action->isSeparator()) toolNames << action->text() + " / " + action->toolTip();
  EXPECT_EQ(toolNames, QStringList({"Verbinden / Verbindung zum IRC Server aufbauen",
                                    "Verbindung unterbrechen / Verbindung zu IRC beenden",
                                    "Query-Fenster anzeigen / Query-Fenster anzeigen",
                                    "Player-Fenster anzeigen / daVozazu Hauptfenster anzeigen"}));
}

TEST(ChatWindow, InputHelpersAndTheColourCodeWindow) {
  writeConfig("[Chat]\nNick=me\n");
  ChatWindow chat("x");
  ColourCodeHelp codes;
  QObject::connect(&chat, &ChatWindow::colorCodeHelpRequested, &codes, &ColourCodeHelp::showAt);
  QObject::connect(&chat, &ChatWindow::colorCodeHelpDismissed, &codes, &QWidget::hide);
  chat.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chat));

  chat.inputLine->setText("ab");
  // The caret is at the start, yet each code action appends at the end. After three codes the
  // caret is at position 5, after "ab" plus three characters.
  chat.inputLine->setCursorPosition(0);
  chat.boldCodeAction->trigger();
  chat.underlineCodeAction->trigger();
  chat.colourCodeAction->trigger();
  EXPECT_EQ(chat.inputLine->text(), "ab\x02\x1F\x03");
  EXPECT_EQ(chat.inputLine->cursorPosition(), 5);
  EXPECT_FALSE(codes.isVisible());  // the menu item does not open the help

  // Ctrl+K appends another colour code and, unlike the menu action, requests the help. The help is
  // placed at the window's left edge, just below its frame.
  QTest::keyClick(chat.inputLine, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(chat.inputLine->text(), "ab\x02\x1F\x03\x03");
  ASSERT_TRUE(codes.isVisible());
  EXPECT_EQ(codes.pos(), QPoint(chat.x(), chat.y() + chat.frameGeometry().height()));

  // Enter while offline: refused, the help goes, Up brings the line back.
  QTest::keyClick(chat.inputLine, Qt::Key_Return);
  // Offline, the line is not sent. The view reports the refusal, and the input is cleared but kept
  // for recall.
  EXPECT_EQ(viewLines(chat).last(), QString::fromUtf8("***OFFLINE! Befehl kann nicht ausgeführt werden!"));
  EXPECT_EQ(chat.inputLine->text(), "");
  EXPECT_FALSE(codes.isVisible());
  QTest::keyClick(chat.inputLine, Qt::Key_Up);
  EXPECT_EQ(chat.inputLine->text(), "ab\x02\x1F\x03\x03");

  // Panels are numbered from 1 and show colour numbers 0 to 15, each with that colour as its
  // background. The text colour differs per panel, as the four checks below pin down.
  for (int i = 1; i <= 16; ++i) {
    QLabel* panel = codes.panel(i);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), QString::number(i - 1));
    EXPECT_EQ(panel->palette().color(QPalette::Window), irc::ircColor(i - 1));
  }
  EXPECT_EQ(codes.panel(1)->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  EXPECT_EQ(codes.panel(2)->palette().color(QPalette::WindowText), QColor(255, 255, 255));
  EXPECT_EQ(codes.panel(15)->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  EXPECT_EQ(codes.panel(5)->palette().color(QPalette::WindowText), QColor(0, 255, 255));
  EXPECT_EQ(codes.windowTitle(), "IRC-Farbcodes");
  EXPECT_TRUE(codes.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(ChatWindow, KeysOfTheInputLine) {
  writeConfig("[Chat]\nNick=me\n");
  ChatWindow chat("x");
  ColourCodeHelp codes;
  QObject::connect(&chat, &ChatWindow::colorCodeHelpRequested, &codes, &ColourCodeHelp::showAt);
  chat.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chat));

  // Each control key appends its character at the end, wherever the caret
  // is; the line edit's own Ctrl+K, Ctrl+U and Ctrl+W deleting never run.
  struct Key {
    Qt::Key key;
    const char* appended;
  };
  // The caret starts at 2, inside "ab cd". After one character is appended to five, the caret is
  // at 6, the end.
  for (const Key& k : {Key{Qt::Key_B, "\x02"}, Key{Qt::Key_U, "\x1F"}, Key{Qt::Key_K, "\x03"}}) {
    chat.inputLine->setText("ab cd");
    chat.inputLine->setCursorPosition(2);
    QTest::keyClick(chat.inputLine, k.key, Qt::ControlModifier);
    EXPECT_EQ(chat.inputLine->text(), QString("ab cd") + k.appended) << k.appended;
    EXPECT_EQ(chat.inputLine->cursorPosition(), 6);
  }
  EXPECT_TRUE(codes.isVisible());  // Ctrl+K shows the colour codes
  EXPECT_TRUE(chat.inputLine->hasFocus() || !chat.isActiveWindow());

  // Ctrl+W and Ctrl+Q without a selected user change nothing.
  chat.inputLine->setText("ab cd");
  chat.inputLine->setCursorPosition(3);
  QTest::keyClick(chat.inputLine, Qt::Key_W, Qt::ControlModifier);
  QTest::keyClick(chat.inputLine, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(chat.inputLine->text(), "ab cd");

  // With a user selected they prepare a command, the status character gone.
  auto* user = new QListWidgetItem("@bob");
  // The UserRole data holds the nick with its status character. The commands below must contain
  // "bob" without the "@".
  user->setData(Qt::UserRole, QByteArray("@bob"));
  chat.userList->addItem(user);
  chat.userList->setCurrentItem(user);
  // Ctrl+Q puts "/msg bob " (9 characters) before "ab cd", giving a length of 14 with the caret at
  // the end.
  QTest::keyClick(chat.inputLine, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(chat.inputLine->text(), "/msg bob ab cd");
  EXPECT_EQ(chat.inputLine->cursorPosition(), 14);
  // Ctrl+W replaces the whole text with the whois command instead of prefixing it.
  QTest::keyClick(chat.inputLine, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(chat.inputLine->text(), "/whois bob");
  // The whois action matches Ctrl+W, so the line stays the same. The private message action
  // prefixes the text as Ctrl+Q does.
  chat.whoisAction->trigger();
  EXPECT_EQ(chat.inputLine->text(), "/whois bob");
  chat.inputLine->setText("hi");
  chat.privateMessageAction->trigger();
  EXPECT_EQ(chat.inputLine->text(), "/msg bob hi");

  // Enter sends (refused offline), Up recalls, Enter on nothing does nothing.
  chat.inputLine->setText(QString::fromUtf8("grüße"));
  QTest::keyClick(chat.inputLine, Qt::Key_Return);
  EXPECT_EQ(chat.inputLine->text(), "");
  const QStringList lines = viewLines(chat);
  // The input is empty now, so Enter must add nothing to the view.
  QTest::keyClick(chat.inputLine, Qt::Key_Return);
  EXPECT_EQ(viewLines(chat), lines);
  chat.inputLine->setText("x");
  chat.inputLine->setCursorPosition(0);
  // Up replaces "x" with the last sent line and puts the caret at its end, 5 for "grüße".
  QTest::keyClick(chat.inputLine, Qt::Key_Up);
  EXPECT_EQ(chat.inputLine->text(), QString::fromUtf8("grüße"));
  EXPECT_EQ(chat.inputLine->cursorPosition(), 5);
}

TEST(ChatWindow, SaveChatAppendsRtfAndReportsAFailedWrite) {
  writeConfig("[Chat]\nNick=me\n");
  ChatWindow chat("x");
  QTemporaryDir dir;
  // A path without an extension is saved with ".rtf" added.
  ASSERT_TRUE(chat.saveChat(dir.filePath("log")));
  EXPECT_TRUE(QFile::exists(dir.filePath("log.rtf")));

  const QString before = chat.chatView->toPlainText();
  QString shown;
  // The failing save opens a modal box. A zero timer fires inside the box's event loop, reads its
  // text and clicks Ok, so saveChat can return.
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->button(QMessageBox::Ok)->click();
    }
  });
  EXPECT_FALSE(chat.saveChat(dir.filePath("missing/log.rtf")));
  EXPECT_TRUE(shown.contains(dir.filePath("missing/log.rtf"))) << shown;
  // A failed save adds no line to the view.
  EXPECT_EQ(chat.chatView->toPlainText(), before);
}

TEST(ChatWindow, ARefusedConnectShowsTheErrorAndNoConnection) {
  ScriptedPeer closed;
  // Once listening stops, nothing answers on the peer's port, so the connect is refused.
  closed.stopListening();
  writeConfig("[Chat]\nNick=me\nServer=127.0.0.1\nPort=" + closed.portText() + "\n");
  ChatWindow chat("x");
  chat.connectAction->trigger();
  // The error appears in the view with its number, while the connected line and the connection
  // itself never appear.
  EXPECT_TRUE(waitForLine(chat, "*** Fehler: #10061")) << viewLines(chat).join("\n");
  EXPECT_FALSE(viewLines(chat).contains("*** Verbindung mit IRC aufgebaut"));
  EXPECT_FALSE(chat.irc->connected());
}

TEST(ChatWindow, AProxyThatRefusesShowsItsCode) {
  ScriptedPeer proxy;
  // The test plays the proxy by hand. It checks the chat's three opening bytes, answers with two,
  // reads a ten-byte request and replies with a refusal.
  writeConfig("[Chat]\nNick=me\nServer=127.0.0.1\nPort=6667\nSOCKS-Server=127.0.0.1\nSOCKS-Port=" + proxy.portText() +
              "\n");
  ChatWindow chat("x");
  chat.connectAction->trigger();
  ASSERT_TRUE(proxy.accept());
  EXPECT_EQ(proxy.receive(3), QByteArray("\x05\x01\x00", 3));
  proxy.send(QByteArray("\x05\x00", 2));
  proxy.receive(10);
  proxy.send(QByteArray::fromHex("05050001000000000000"));
  // The refusal's code must appear in the view as an error line, and no connected line may follow.
  EXPECT_TRUE(waitForLine(chat, "*** Fehler: #20008")) << viewLines(chat).join("\n");
  EXPECT_FALSE(viewLines(chat).contains("*** Verbindung mit IRC aufgebaut"));
}

}  // namespace
