// The real program against faults from outside: two copies started at the
// same instant, a kill while it writes its settings, update and link
// servers that never answer. Its program folder lies on a path with blanks
// and umlauts throughout.
#include "IcyServer.h"
#include "RealProgram.h"
#include "Waiting.h"

#include <QLocalSocket>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>

namespace {

// Takes connections and reads what comes, but never answers.
class SilentServer : public QTcpServer {
 public:
  SilentServer() {
    connect(this, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* peer = nextPendingConnection()) {
        connect(peer, &QTcpSocket::readyRead, [this, peer] { received += peer->readAll(); });
        open << peer;
      }
    });
    listen(QHostAddress::LocalHost);
  }
  QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(serverPort()) + "/"; }
  QList<QTcpSocket*> open;
  QByteArray received;
};

class FaultTest : public RealProgramTest {
 protected:
  FaultTest() : RealProgramTest(QStringLiteral("Eigene Dateien/Müßiggang Ö/daVozazu Radio")) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealProgramTest::SetUp());
    write("kvurls.ini", "[Stream]\r\nDSL=\r\nModem=\r\n[News]\r\nurl=http://127.0.0.1:9/\r\n");
    write("kvconfig.ini", kConfig);
  }

  // Started without waiting for it: two copies start at the same instant.
  void launch(Program& program, const QString& updateUrl = "http://127.0.0.1:9/") {
    RealProgramTest::launch(program, {{"SDL_DISKAUDIOFILE", "/dev/null"}, {"DAVOZAZU_UPDATE_URL", updateUrl}});
  }

  static constexpr char kConfig[] =
      "[Radio]\r\nname=Fault FM\r\n[Programm]\r\nStream_Auto_Play=-1\r\nPlayKlick=0\r\nUpdateID=abc\r\n"
      "[Chat]\r\nNick=carol\r\n";
};

TEST_F(FaultTest, OfTwoCopiesStartedAtTheSameInstantExactlyOneRuns) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    Program copies[2];
    launch(copies[0]);
    launch(copies[1]);
    ASSERT_TRUE(copies[0].waitForStarted(kWaitMs) && copies[1].waitForStarted(kWaitMs));
    ASSERT_TRUE(waitUntil(
        [&] { return lockHolder() == copies[0].processId() || lockHolder() == copies[1].processId(); }, kWaitMs))
        << lockHolder();
    Program& first = copies[lockHolder() == copies[0].processId() ? 0 : 1];
    Program& second = copies[lockHolder() == copies[0].processId() ? 1 : 0];
    ASSERT_TRUE(atspi("press", second, {"daVozazu", "OK"}));
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, kWaitMs));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(atspi("wait-window", first, {"davozazu"}));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(lockHolder(), first.processId());
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(read("kvconfig.ini").contains("Volume=95")) << "the settings are written at the end";
  }
}

// Killed at random moments of its exit, while it writes the settings, and
// once right after the options dialog's OK: kvconfig.ini is always whole,
// with every key it had.
TEST_F(FaultTest, KilledWhileWritingItsSettingsLeavesWholeFiles) {
  const auto expectWhole = [this] {
    const QByteArray config = read("kvconfig.ini");
    for (const char* line : {"[Radio]\r\nname=Fault FM\r\n", "Stream_Auto_Play=", "UpdateID=abc\r\n", "Nick=carol\r\n"})
      EXPECT_TRUE(config.contains(line)) << line << " missing in\n" << config.constData();
    EXPECT_TRUE(config.endsWith("\r\n")) << config.constData();
    EXPECT_TRUE(read("kvurls.ini").endsWith("[News]\r\nurl=http://127.0.0.1:9/\r\n"));
  };
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    Program player;
    launch(player);
    ASSERT_TRUE(atspi("wait-window", player, {"davozazu"}));
    player.terminate();
    QThread::usleep(QRandomGenerator::global()->bounded(30000));
    player.kill();
    ASSERT_TRUE(player.waitForFinished(kWaitMs));
    expectWhole();
  }

  Program player;
  launch(player);
  ASSERT_TRUE(atspi("press", player, {"davozazu", "Konfiguration / Einstellungen"}));
  ASSERT_TRUE(atspi("press", player, {"Optionen", "OK"}));
  player.kill();
  ASSERT_TRUE(player.waitForFinished(kWaitMs));
  expectWhole();
}

// The update check and the link update at start-up ask servers that take
// the connection and never answer: the window is there and the program ends
// on a signal while both requests still wait.
TEST_F(FaultTest, UpdateAndLinkServersThatNeverAnswerDelayNeitherStartNorEnd) {
  SilentServer update;
  SilentServer links;
  ASSERT_TRUE(update.isListening() && links.isListening());
  write("kvconfig.ini", "[Radio]\r\nname=Fault FM\r\nupdate-url=" + links.url() +
                            "kvurls.ini\r\nupdate-at-startup=1\r\n[Programm]\r\nStream_Auto_Play=-1\r\n");
  Program player;
  launch(player, update.url());
  ASSERT_TRUE(atspi("wait-window", player, {"davozazu"}));
  ASSERT_TRUE(
      waitUntil([&] { return update.received.contains("\r\n\r\n") && links.received.contains("\r\n\r\n"); }, kWaitMs))
      << "update: " << update.received.constData() << "\nlinks: " << links.received.constData();

  player.terminate();
  EXPECT_TRUE(player.waitForFinished(kWaitMs)) << "the end waits for a server";
  EXPECT_EQ(player.exitCode(), 0);
  EXPECT_TRUE(read("kvurls.ini").endsWith("[News]\r\nurl=http://127.0.0.1:9/\r\n")) << "the link file is untouched";
}

// The station's address is a playlist filling its 64 KiB with entries to a
// server that takes every connection and never answers. The player plays
// it at its start; while that open hangs the window answers, Stop gives it
// up, and SIGTERM ends the player at once with its settings written.
TEST_F(FaultTest, AHangingPlaylistOpenFreezesNothingAndSigtermEndsThePlayer) {
  IcyServer silent;
  IcyResponse nothing;
  nothing.stallAfter = 0;
  std::string playlist = "[playlist]\n";
  ASSERT_TRUE(silent.listen());
  for (int n = 1;; ++n) {
    const std::string path = "/dead" + std::to_string(n);
    const std::string line = "File" + std::to_string(n) + "=" + silent.url(path) + "\n";
    if (playlist.size() + line.size() > 64 * 1024) break;
    silent.route(path, nothing);
    playlist += line;
  }
  IcyServer lists;
  lists.route("/station.pls", IcyResponse{"HTTP/1.0 200 OK\r\nContent-Type: audio/x-scpls\r\nContent-Length: " +
                                              std::to_string(playlist.size()) + "\r\n\r\n",
                                          playlist});
  ASSERT_TRUE(lists.listen());
  write("kvurls.ini", "[Stream]\r\nDSL=" + QByteArray::fromStdString(lists.url("/station.pls")) + "\r\nModem=\r\n");
  write("kvconfig.ini", "[Programm]\r\nStream_Auto_Play=0\r\nPlayKlick=0\r\n");

  const QString status = "label:1";
  const QString socket = runtime() + "/daVozazu.socket";
  // The show request to the single-instance socket, answered or not.
  const auto showAnswered = [&] {
    QLocalSocket client;
    client.connectToServer(socket);
    if (!client.waitForConnected(kWaitMs)) return false;
    client.write("show\n");
    client.waitForBytesWritten(kWaitMs);
    return waitUntil([&] { return client.canReadLine(); }, kWaitMs) && client.readLine() == "ok\n";
  };
  for (const bool stopFirst : {true, false}) {
    SCOPED_TRACE(stopFirst ? "Stop, then SIGTERM" : "SIGTERM while the open hangs");
    const size_t before = silent.requests().size();
    Program player;
    launch(player);
    ASSERT_TRUE(atspi("wait-window", player, {"davozazu"}));
    ASSERT_TRUE(waitUntil([&] { return silent.requests().size() > before; }, kWaitMs))
        << "the playlist's entry is not asked";
    ASSERT_TRUE(atspi("text", player, {"davozazu", status, "Verbinde..."}));
    EXPECT_TRUE(showAnswered()) << "the window does not answer while the stream opens";
    if (stopFirst)
      ASSERT_TRUE(
          atspi("press", player, {"davozazu", "Stopp - Verbindung unterbrechen", status, "gestoppt", "bereit"}));

    player.terminate();
    EXPECT_TRUE(player.waitForFinished(10000)) << "SIGTERM did not end the player";
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
    const QByteArray config = read("kvconfig.ini");
    EXPECT_TRUE(config.contains("Volume=") && config.contains("UpdateID=")) << config.constData();
    EXPECT_EQ(silent.requests().size(), before + 1) << "more entries were tried after the end";
    write("kvconfig.ini", "[Programm]\r\nStream_Auto_Play=0\r\nPlayKlick=0\r\n");
  }
  silent.release();
}

}  // namespace
