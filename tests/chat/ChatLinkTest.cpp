// Links and highlights in the chat window against the real ngircd, and
// links in the query window: what the view shows, as formats and on the
// screen, and what a click on a link asks for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include "ChatWindowFixture.h"
#include "IrcClient.h"
#include "IrcFormatting.h"
#include "QueryWindow.h"
#include "ScriptedPeer.h"

using sockpeers::waitFor;

namespace {

// The last block of view whose text ends with ending.
QTextBlock blockEndingWith(const QPlainTextEdit& view, const QString& ending) {
  for (QTextBlock block = view.document()->lastBlock(); block.isValid(); block = block.previous())
    if (block.text().endsWith(ending)) return block;
  return {};
}

// The format of the character at index within block.
QTextCharFormat formatAt(const QTextBlock& block, int index) {
  QTextCursor cursor(block);
  cursor.setPosition(block.position() + index + 1);
  return cursor.charFormat();
}

// Where the middle of the text piece of block stands in view's viewport.
QPoint pointOf(QPlainTextEdit& view, const QTextBlock& block, const QString& piece) {
  const int index = int(block.text().indexOf(piece));
  QTextCursor cursor(block);
  cursor.setPosition(block.position() + index + int(piece.size()) / 2);
  return view.cursorRect(cursor).center();
}

// The view's pixels of block as the screen shows them.
QImage shotOf(QPlainTextEdit& view, const QTextBlock& block) {
  QTextCursor cursor(block);
  const QRect line = view.cursorRect(cursor);
  return view.viewport()->grab(QRect(0, line.top(), view.viewport()->width(), line.height())).toImage();
}

int pixelsOf(const QImage& image, const QColor& colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y).rgb() == colour.rgb();
  return count;
}

TEST(ChatLinks, ALinkInAnotherUsersLineKeepsItsColoursAndOpensItsAddress) {
  ChannelMeeting meeting;
  ASSERT_TRUE(meeting.meet());
  ChatWindow& chat = *meeting.chat;
  Bob& bob = *meeting.bob;
  QSignalSpy opened(&chat, &ChatWindow::linkOpened);

  const QString plainUrl = QStringLiteral("http://127.0.0.1:1/plain?a=1&b=%41");
  const QString redUrl = QStringLiteral("https://example.org/(rot)");
  bob.engine.privMsg("#chat", "siehe " + plainUrl.toUtf8() + ", oder \0034" + redUrl.toUtf8() + "\x03 javascript:x");
  const QString shown = "bob > siehe " + plainUrl + ", oder " + redUrl + " javascript:x";
  ASSERT_TRUE(waitForLine(chat, shown)) << viewLines(chat).join("\n").toStdString();
  QApplication::processEvents();  // the batch laid out
  const QTextBlock block = blockEndingWith(*chat.chatView, shown);
  const QString text = block.text();

  const int plainAt = int(text.indexOf(plainUrl));
  const int redAt = int(text.indexOf(redUrl));
  for (const auto& [at, url, colour] :
       {std::tuple{plainAt, plainUrl, QColor(0, 0, 0)}, std::tuple{redAt, redUrl, QColor(255, 0, 0)}}) {
    SCOPED_TRACE(url.toStdString());
    for (const int index : {at, at + int(url.size()) - 1}) {
      const QTextCharFormat format = formatAt(block, index);
      EXPECT_TRUE(format.isAnchor());
      EXPECT_EQ(format.anchorHref(), url);
      EXPECT_EQ(format.foreground().color(), colour);
      EXPECT_TRUE(format.fontUnderline());
    }
    EXPECT_FALSE(formatAt(block, at - 1).isAnchor());
    EXPECT_FALSE(formatAt(block, at + int(url.size())).isAnchor());  // the "," or the blank after it
  }
  EXPECT_FALSE(formatAt(block, int(text.indexOf("javascript"))).isAnchor());
  // On the screen: the red link in red on the view's own blue.
  const QImage shot = shotOf(*chat.chatView, block);
  EXPECT_GT(pixelsOf(shot, QColor(255, 0, 0)), 20);
  EXPECT_GT(pixelsOf(shot, QColor(166, 202, 240)), shot.width() * shot.height() / 2);

  QTest::mouseClick(chat.chatView->viewport(), Qt::LeftButton, {}, pointOf(*chat.chatView, block, plainUrl));
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened.at(0).at(0).toByteArray(), plainUrl.toUtf8());
  QTest::mouseClick(chat.chatView->viewport(), Qt::LeftButton, {}, pointOf(*chat.chatView, block, redUrl));
  ASSERT_EQ(opened.count(), 2);
  EXPECT_EQ(opened.at(1).at(0).toByteArray(), redUrl.toUtf8());
  // Beside a link, and in the word that is no link, a click opens nothing.
  QTest::mouseClick(chat.chatView->viewport(), Qt::LeftButton, {}, pointOf(*chat.chatView, block, "siehe"));
  QTest::mouseClick(chat.chatView->viewport(), Qt::LeftButton, {}, pointOf(*chat.chatView, block, "javascript"));
  EXPECT_EQ(opened.count(), 2);
  EXPECT_TRUE(blockEndingWith(*chat.chatView, shown).isValid());  // the view stayed as it was

  // From the keyboard: the caret moved onto the link, Return opens it; on
  // other text Return does nothing.
  QTextCursor caret(block);
  caret.setPosition(block.position() + plainAt - 1);
  chat.chatView->setTextCursor(caret);
  QTest::keyClick(chat.chatView, Qt::Key_Return);
  EXPECT_EQ(opened.count(), 2);
  QTest::keyClick(chat.chatView, Qt::Key_Right);
  QTest::keyClick(chat.chatView, Qt::Key_Return);
  ASSERT_EQ(opened.count(), 3);
  EXPECT_EQ(opened.at(2).at(0).toByteArray(), plainUrl.toUtf8());
}

TEST(ChatLinks, ALineNamingTheUserIsMarkedAndReportedWhileTheChatIsInTheBackground) {
  ChannelMeeting meeting;
  ASSERT_TRUE(meeting.meet());
  ChatWindow& chat = *meeting.chat;
  Bob& bob = *meeting.bob;
  QSignalSpy highlighted(&chat, &ChatWindow::highlighted);
  QSignalSpy activated(&chat, &ChatWindow::activated);

  QWidget other;
  other.setWindowTitle(QStringLiteral("anderes Fenster"));
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  bob.engine.privMsg("#chat", "hallo \002ALICE\x02!");
  bob.engine.privMsg("#chat", "hallo alicebob");
  ASSERT_TRUE(waitForLine(chat, "bob > hallo alicebob"));
  QApplication::processEvents();
  const QTextBlock named = blockEndingWith(*chat.chatView, "bob > hallo ALICE!");
  const QTextBlock unnamed = blockEndingWith(*chat.chatView, "bob > hallo alicebob");
  EXPECT_EQ(named.blockFormat().background().color(), irc::highlightBackground());
  EXPECT_EQ(unnamed.blockFormat().background().style(), Qt::NoBrush);
  EXPECT_EQ(formatAt(named, int(named.text().indexOf("hallo"))).foreground().color(), QColor(0, 0, 0));
  const QImage namedShot = shotOf(*chat.chatView, named);
  const QImage unnamedShot = shotOf(*chat.chatView, unnamed);
  EXPECT_GT(pixelsOf(namedShot, irc::highlightBackground()), namedShot.width() * namedShot.height() / 2);
  EXPECT_EQ(pixelsOf(unnamedShot, irc::highlightBackground()), 0);
  EXPECT_GT(pixelsOf(namedShot, QColor(0, 0, 0)), 20);  // the text in its own colour

  ASSERT_EQ(highlighted.count(), 1);
  EXPECT_EQ(highlighted.at(0).at(0).toString(), "bob in #chat");
  EXPECT_EQ(highlighted.at(0).at(1).toString(), "hallo ALICE!");

  // Looked at: reported as seen; a line then is marked but not reported.
  activated.clear();
  chat.activateWindow();
  ASSERT_TRUE(waitFor([&] { return activated.count() > 0; }));
  bob.engine.privMsg("#chat", "alice: noch da?");
  ASSERT_TRUE(waitForLine(chat, "bob > alice: noch da?"));
  QApplication::processEvents();
  EXPECT_EQ(blockEndingWith(*chat.chatView, "bob > alice: noch da?").blockFormat().background().color(),
            irc::highlightBackground());
  EXPECT_EQ(highlighted.count(), 1);

  // Switched off: neither marked nor reported.
  writeConfig(aliceSettings(meeting.server.portText()) + "Hervorheben=0\n");
  chat.loadChatSettings();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  bob.engine.privMsg("#chat", "alice?");
  ASSERT_TRUE(waitForLine(chat, "bob > alice?"));
  QApplication::processEvents();
  EXPECT_EQ(blockEndingWith(*chat.chatView, "bob > alice?").blockFormat().background().style(), Qt::NoBrush);
  EXPECT_EQ(highlighted.count(), 1);
}

TEST(ChatLinks, ALinkInAQueryOpensItsAddress) {
  IrcClient engine;
  QueryWindow query(&engine);
  QSignalSpy opened(&query, &QueryWindow::linkOpened);
  query.openQuery("bob", "schau <http://example.org/q?x=1>");
  query.addQueryMessage("carol", "hi");  // another tab, then back: the line drawn again
  query.tabList->setCurrentRow(0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&query));
  const QTextBlock block = blockEndingWith(*query.messageView, "bob > schau <http://example.org/q?x=1>");
  ASSERT_TRUE(block.isValid()) << query.messageView->toPlainText().toStdString();
  const int at = int(block.text().indexOf("http"));
  EXPECT_EQ(formatAt(block, at).anchorHref(), "http://example.org/q?x=1");
  EXPECT_FALSE(formatAt(block, at - 1).isAnchor());
  EXPECT_FALSE(formatAt(block, int(block.text().size()) - 1).isAnchor());  // ">"
  QTest::mouseClick(query.messageView->viewport(), Qt::LeftButton, {}, pointOf(*query.messageView, block, "example"));
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened.at(0).at(0).toByteArray(), "http://example.org/q?x=1");
}

}  // namespace
