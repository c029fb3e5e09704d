// The chat of the real program on Xvfb with a system tray, a notification
// server of the test's own on the session bus and a second client on the
// real ngircd: a line naming the user while the chat is in the background
// marks the tray icon and comes as a notification until the chat is looked
// at, and a link in a line opens in the built-in browser on a click.
#include "Bob.h"
#include "HttpPeer.h"
#include "IcyServer.h"
#include "NgircdServer.h"
#include "NotificationServer.h"
#include "PlayerFixture.h"
#include "RealProgram.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>

namespace {

const QString kPlayer = "davozazu";
const QString kChat = "Chat - E2E-Player";

class ChatEndToEndTest : public RealProgramTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealProgramTest::SetUp());
    ASSERT_TRUE(irc_.start()) << irc_.error().toStdString();
    server_.route("/linked",
                  httpAnswer("200 OK", "<html><head><title>Verlinkt</title></head><body>Verlinkt</body></html>",
                             BodyLength::Given, "Content-Type: text/html\r\n"));
    server_.route("/dsl", station("ICY 200 OK\r\nicy-name:E2E\r\nicy-br:128\r\ncontent-type:audio/mpeg\r\n\r\n"));
    ASSERT_TRUE(server_.listen());
    write("kvurls.ini", "[Stream]\nDSL=" + QByteArray::fromStdString(server_.url("/dsl")) + "\nModem=\n");
    write("kvconfig.ini", "[Radio]\nname=E2E\nplayer-name=E2E-Player\n[Programm]\nStream_Auto_Play=0\nTitelMeldung=1\n"
                          // A chat window tall enough for every line: the view is not scrolled, where
                          // the places of its characters over AT-SPI would not follow.
                          "[Fenster]\nCh_x=0\nCh_y=30\nCh_breit=1100\nCh_hoch=740\n"
                          "[Chat]\nNick=dora\nChannel=#e2e\nServer=127.0.0.1\nPort=" +
                              irc_.portText() + "\n");
    startTray();
  }

  // The pixels of the X window (or "root": the screen) as the screen shows them.
  QImage shot(const QString& window) {
    const QString file = filePath("shot.png");
    QProcess import;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", xvfb_.display());
    import.setProcessEnvironment(env);
    import.start("import", {"-window", window, file});
    EXPECT_TRUE(import.waitForFinished(kWaitMs) && import.exitCode() == 0) << import.readAllStandardError().constData();
    return QImage(file);
  }
  QImage trayShot() { return shot(xWindow("panel")); }
  // The tray icon's mark: its orange dot.
  static int markPixels(const QImage& shot) {
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        count += c.red() > 220 && c.green() > 90 && c.green() < 170 && c.blue() < 60;
      }
    return count;
  }
  testing::AssertionResult trayMarked(bool marked) {
    int seen = 0;
    if (waitUntil([&] { return ((seen = markPixels(trayShot())) > 20) == marked; }, kWaitMs))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "tray icon " << (marked ? "without" : "with") << " its mark (" << seen
                                       << " orange pixels)";
  }

  ircpeer::NgircdServer irc_;
  IcyServer server_;
};

TEST_F(ChatEndToEndTest, ALineNamingTheUserInTheBackgroundAndALinkInIt) {
  NotificationServer notifications;
  Program player;
  start(player);
  ASSERT_TRUE(atspi("press", player, {kPlayer, "Chat"}));
  ASSERT_TRUE(atspi("wait-window", player, {kChat}));
  ASSERT_TRUE(atspi("press", player, {kChat, "Verbinden"}));
  ASSERT_TRUE(atspi("text", player, {kChat, "text:0", ".*\\*\\*\\* #e2e: @dora.*"}));

  ircpeer::Bob bob(irc_.portText());
  ASSERT_TRUE(bob.enter("#e2e"));
  ASSERT_TRUE(atspi("text", player, {kChat, "text:0", ".*bob \\(~bob@127.0.0.1\\) ist beigetreten.*"}));
  ASSERT_TRUE(trayMarked(false));

  // The player window has the keyboard: the chat is in the background.
  xdotool({"windowfocus", "--sync", xWindow(kPlayer)});
  // The program has handled the focus change before bob's line can reach it.
  ASSERT_TRUE(atspi("wait-active", player, {kPlayer}));
  const QByteArray address = QByteArray::fromStdString(server_.url("/linked"));
  bob.engine.privMsg("#e2e", "dora: schau " + address + ", ja?");
  ASSERT_TRUE(atspi("text", player,
                    {kChat, "text:0", ".*bob > dora: schau " + QRegularExpression::escape(address) + ", ja\\?"}));
  ASSERT_TRUE(waitUntil([&] { return !notifications.received.isEmpty(); }, kWaitMs));
  ASSERT_EQ(notifications.received.size(), 1);
  EXPECT_EQ(notifications.received[0].summary, "bob in #e2e");
  EXPECT_EQ(notifications.received[0].body, "dora: schau " + address + ", ja?");
  EXPECT_TRUE(trayMarked(true));

  // The line is marked on the screen; a click on its address opens it in
  // the built-in browser. AT-SPI places the address's characters across,
  // the mark gives the line's height on the screen.
  QString box;
  ASSERT_TRUE(atspi("text-extents", player, {kChat, "text:0", "/linked"}, &box));
  const QImage screen = shot("root");
  QList<int> markedRows;
  for (int y = 0; y < screen.height(); ++y) {
    int marked = 0;
    for (int x = 0; x < screen.width(); ++x) marked += screen.pixelColor(x, y) == QColor(255, 228, 160);
    if (marked > 400) markedRows << y;
  }
  ASSERT_GE(markedRows.size(), 10) << "no marked line on the screen";
  EXPECT_EQ(markedRows.last() - markedRows.first() + 1, markedRows.size()) << "more than one marked line";
  const int x = box.section(' ', 0, 0).toInt() + box.section(' ', 2, 2).toInt() / 2;
  xdotool({"mousemove", "--sync", QString::number(x), QString::number((markedRows.first() + markedRows.last()) / 2)});
  xdotool({"click", "1"});
  ASSERT_TRUE(atspi("wait-window", player, {"Browser - " + QRegularExpression::escape(address)}));
  EXPECT_TRUE(waitUntil(
      [&] {
        for (const std::string& request : server_.requests())
          if (request.rfind("GET /linked ", 0) == 0) return true;
        return false;
      },
      kWaitMs));

  // Looking at the chat takes the mark away.
  xdotool({"windowfocus", "--sync", xWindow(kChat)});
  EXPECT_TRUE(trayMarked(false));
  EXPECT_EQ(notifications.received.size(), 1);

  player.terminate();
  ASSERT_TRUE(waitUntil([&] { return player.state() == QProcess::NotRunning; }, kWaitMs));
  EXPECT_EQ(player.exitCode(), 0);
}

}  // namespace

#include "ChatEndToEndTest.moc"
