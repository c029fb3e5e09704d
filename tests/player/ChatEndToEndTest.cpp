// The chat of the real program on Xvfb with a system tray, a notification
// server of the test's own on the session bus and a second client on the
// real ngircd: a line naming the user while the chat is in the background
// marks the tray icon and comes as a notification until the chat is looked
// at, and a link in a line opens in the built-in browser on a click.
#include "HttpPeer.h"
#include "IcyServer.h"
#include "IrcClient.h"
#include "NgircdServer.h"
#include "NotificationServer.h"
#include "PlayerFixture.h"
#include "RealProgram.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QString kPlayer = "davozazu";
const QString kChat = "Chat - E2E-Player";

class ChatEndToEndTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        << "run this program through tests/support/atspi/atspi-run-test";
    ASSERT_FALSE(xvfb_.display().isEmpty()) << "Xvfb is needed";
    ASSERT_TRUE(waitUntil([&] { return !xdotool({"getdisplaygeometry"}).isEmpty(); }, kWaitMs));
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("home")));
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("runtime")));
    QFile(dir_.filePath("runtime")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", xvfb_.display());
    tray_.setProcessEnvironment(env);
    tray_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tray_.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
    ASSERT_TRUE(tray_.waitForStarted(kWaitMs));
  }

  void write(const QString& name, const QByteArray& bytes) {
    QFile file(dir_.filePath("home/" + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  void start(QProcess& process) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", xvfb_.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DAVOZAZU_HOME", dir_.filePath("home"));
    env.insert("XDG_RUNTIME_DIR", dir_.filePath("runtime"));
    env.insert("SDL_AUDIODRIVER", "disk");
    env.insert("SDL_DISKAUDIOFILE", dir_.filePath("audio.raw"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(binDir() + "/davozazu", QStringList());
    ASSERT_TRUE(process.waitForStarted(kWaitMs));
  }

  QString xdotool(const QStringList& arguments) { return runXdotool(xvfb_.display(), arguments); }
  testing::AssertionResult atspi(const QString& command, const QProcess& process, const QStringList& arguments,
                                 QString* output = nullptr) {
    return runAtspiDriver(command, process.processId(), arguments, output);
  }
  QString xWindow(const QString& caption) {
    QString id;
    waitUntil(
        [&] {
          return !(id = xdotool({"search", "--name", "^" + caption + "$"}).section('\n', 0, 0)).isEmpty();
        },
        kWaitMs);
    return id;
  }

  // The pixels of the X window (or "root": the screen) as the screen shows them.
  QImage shot(const QString& window) {
    const QString file = dir_.filePath("shot.png");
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

  Xvfb xvfb_;
  QTemporaryDir dir_;
  ircpeer::NgircdServer irc_;
  IcyServer server_;
  Program tray_;
};

TEST_F(ChatEndToEndTest, ALineNamingTheUserInTheBackgroundAndALinkInIt) {
  NotificationServer notifications;
  Program player;
  start(player);
  ASSERT_TRUE(atspi("press", player, {kPlayer, "Chat"}));
  ASSERT_TRUE(atspi("wait-window", player, {kChat}));
  ASSERT_TRUE(atspi("press", player, {kChat, "Verbinden"}));
  ASSERT_TRUE(atspi("text", player, {kChat, "text:0", ".*\\*\\*\\* #e2e: @dora.*"}));

  IrcClient bob;
  bool bobJoined = false;
  bob.ircServer = "127.0.0.1";
  bob.ircPort = irc_.portText();
  bob.ircNick = "bob";
  bob.ircUser = "bob";
  bob.ircName = "bob";
  bob.onMotd = [&](const QByteArray&, bool end) {
    if (end) bob.join("#e2e", "");
  };
  bob.onJoined = [&](const QByteArray&) { bobJoined = true; };
  bob.connectToServer();
  ASSERT_TRUE(waitUntil([&] { return bobJoined; }, kWaitMs));
  ASSERT_TRUE(atspi("text", player, {kChat, "text:0", ".*bob \\(~bob@127.0.0.1\\) ist beigetreten.*"}));
  ASSERT_TRUE(trayMarked(false));

  // The player window has the keyboard: the chat is in the background.
  xdotool({"windowfocus", "--sync", xWindow(kPlayer)});
  // The program has handled the focus change before bob's line can reach it.
  ASSERT_TRUE(atspi("wait-active", player, {kPlayer}));
  const QByteArray address = QByteArray::fromStdString(server_.url("/linked"));
  bob.privMsg("#e2e", "dora: schau " + address + ", ja?");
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
