// The player in a Wayland session: Debian's weston (headless back end)
// with Xwayland, as a desktop runs it. The player asks for X11 there (its
// shaped window places and moves itself), so it must show its window on
// the compositor's Xwayland, play, chat and end as on X11.
#include "../player/PlayerFixture.h"
#include "../player/RealProgram.h"
#include "Bob.h"
#include "NgircdServer.h"
#include "ResidentMemory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>

namespace {

// weston on its headless back end with Xwayland, on a socket and a runtime
// folder of its own. Xwayland starts at the first X client.
class Weston {
 public:
  explicit Weston(const QString& runtime) : runtime_(runtime) {
    // Xwayland puts its socket there; an X server that is the first on the
    // machine must make the folder.
    if (!QDir("/tmp/.X11-unix").exists() && QDir().mkpath("/tmp/.X11-unix"))
      QFile::setPermissions("/tmp/.X11-unix", QFileDevice::Permissions(0x7777));
    socket_ = QString("davozazu-test-%1").arg(QCoreApplication::applicationPid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime_);
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start("weston", {"--backend=headless-backend.so", "--xwayland", "--no-config", "--idle-time=0",
                              "--width=1280", "--height=800", "--socket=" + socket_, "--log=" + log()});
    // The log names the X display once Xwayland's socket listens.
    QDeadlineTimer deadline(kWaitMs);
    const QRegularExpression listening("xserver listening on display (:\\d+)");
    while (display_.isEmpty() && process_.state() != QProcess::NotRunning && !deadline.hasExpired()) {
      process_.waitForFinished(100);
      const auto match = listening.match(logText());
      if (match.hasMatch()) display_ = match.captured(1);
    }
  }
  ~Weston() {
    process_.terminate();
    if (!process_.waitForFinished(kWaitMs)) process_.kill();
  }
  QString socket() const { return socket_; }
  QString display() const { return display_; }
  bool running() const { return process_.state() == QProcess::Running; }
  QString log() const { return runtime_ + "/weston.log"; }
  QString logText() const {
    QFile file(log());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

 private:
  QString runtime_;
  QString socket_;
  QString display_;
  QProcess process_;
};

TEST(WaylandSession, ThePlayerShowsItsWindowThroughXwaylandPlaysChatsAndEndsCleanly) {
  ASSERT_TRUE(qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
      << "run this program through tests/support/atspi/atspi-run-test";
  ScratchFolder folder;
  ASSERT_TRUE(folder.made());
  // With Qt's Wayland plugin installed Qt itself would take the Wayland
  // display: the player must still choose X11.
  ASSERT_TRUE(QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so"))
      << "qt6-wayland is needed";
  Weston weston(folder.runtime());
  ASSERT_FALSE(weston.display().isEmpty()) << "weston with Xwayland did not come up:\n" << weston.logText();

  IcyServer server;
  server.route("/dsl", station("ICY 200 OK\r\nicy-name:Wayland\r\nicy-br:128\r\ncontent-type:audio/mpeg\r\n\r\n"));
  ASSERT_TRUE(server.listen());
  ircpeer::NgircdServer irc;
  ASSERT_TRUE(irc.start()) << irc.error().toStdString();
  ircpeer::Bob other(irc.portText());
  ASSERT_TRUE(other.enter("#wayland"));

  ASSERT_EQ(QProcess::execute("cp", {"-r", binDir() + "/skins", folder.home()}), 0);
  folder.write("kvurls.ini", "[Stream]\nDSL=" + QByteArray::fromStdString(server.url("/dsl")) + "\nModem=\n");
  folder.write("kvconfig.ini", "[Radio]\nname=Wayland\nplayer-name=Wayland-Player\n[Programm]\nStream_Auto_Play=0\n"
                               "[Chat]\nNick=carol\nChannel=#wayland\nServer=127.0.0.1\nPort=" +
                                   irc.portText() + "\n");

  // The session as a Wayland desktop sets it up: no platform chosen.
  QProcessEnvironment env = folder.nextStartEnvironment(weston.display());
  env.remove("QT_QPA_PLATFORM");
  env.insert("XDG_SESSION_TYPE", "wayland");
  env.insert("WAYLAND_DISPLAY", weston.socket());
  Program player;
  QElapsedTimer sinceStart;
  sinceStart.start();
  launchProgram(player, env);
  ASSERT_TRUE(player.waitForStarted(kWaitMs));

  // The window appears on the compositor's Xwayland with the skin's size.
  QString window;
  ASSERT_TRUE(waitUntil(
      [&] {
        window = runXdotool(weston.display(), {"search", "--onlyvisible", "--name", "^davozazu$"}).section('\n', 0, 0);
        return !window.isEmpty();
      },
      kWaitMs));
  const qint64 windowMs = sinceStart.elapsed();
  const QString geometry = runXdotool(weston.display(), {"getwindowgeometry", window});
  EXPECT_TRUE(geometry.contains("Geometry: 300x110")) << geometry;

  ASSERT_TRUE(waitUntil([&] { return playsTheTone(folder.audio(1)); }, kWaitMs));
  const long playingKb = residentKilobytes(player.processId());

  const QString chat = "Chat - Wayland-Player";
  ASSERT_TRUE(runAtspiDriver("press", player.processId(), {"davozazu", "Chat"}));
  ASSERT_TRUE(runAtspiDriver("wait-window", player.processId(), {chat}));
  ASSERT_TRUE(runAtspiDriver("press", player.processId(), {chat, "Verbinden"}));
  ASSERT_TRUE(other.saw("join carol"));
  std::printf("wayland: window after %lld ms, resident memory %ld kB while playing\n", windowMs, playingKb);

  player.terminate();
  ASSERT_TRUE(player.waitForFinished(kWaitMs));
  EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(player.exitCode(), 0);
  EXPECT_TRUE(other.saw("part carol #wayland -- daVozazu Chat System --"));
  EXPECT_TRUE(weston.running()) << weston.logText();
}

}  // namespace
