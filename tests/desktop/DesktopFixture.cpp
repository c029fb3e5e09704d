/*
 * Gives desktop tests a local ICY station, a player window whose DSL and Modem URLs both point at
 * that station, and a way to run desktop tools while the event loop keeps running.
 */
#include "DesktopFixture.h"

#include <QDBusConnection>
#include <QProcess>

void DesktopTest::SetUp() {
  PlayerTest::SetUp();
  // The player's media controls and notifications need a session bus, so a missing bus fails here
  // with its cause named.
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session: no session bus";
}

void DesktopTest::TearDown() {
  PlayerTest::TearDown();
  // The window is torn down first, while the server still answers.
  server_.stop();
}

void DesktopTest::serveStation(const QStringList& titles) {
  IcyResponse response = station("ICY 200 OK\r\nicy-name:Rock & Pop\r\nicy-br:128\r\ncontent-type:audio/mpeg\r\n"
                                 "icy-metaint:4096\r\n\r\n",
                                 "-");
  // 16000 bytes a second, one title block per 4096 bytes.
  response.metadata = [titles](uint64_t block) {
    // At 16000 bytes a second and 4096 bytes a block, 12 blocks last about 3 s. Block 25 gives
    // index 2, which is clamped to the last title.
    const qsizetype index = std::min<qsizetype>(qsizetype(block / 12), titles.size() - 1);
    return "StreamTitle='" + titles[index].toStdString() + "';";
  };
  server_.route("/stream", response);
  ASSERT_TRUE(server_.listen());
}

PlayerWindow& DesktopTest::createPlayer(const QByteArray& programSettings) {
  const QByteArray url = QByteArray::fromStdString(server_.url("/stream"));
  writeFile("kvurls.ini", "[Stream]\nDSL=" + url + "\nModem=" + url + "\n");
  writeFile("kvconfig.ini", "[Programm]\nPlayKlick=0\n" + programSettings);
  return createForm();
}

QString DesktopTest::run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // Polls instead of waitForFinished so the event loop runs and the player can answer the bus,
  // with a 20 s limit.
  const bool ended = waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
  const QString output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  EXPECT_TRUE(ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
      << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
      << process.readAllStandardError().toStdString();
  return output;
}

QString DesktopTest::playerctl(const QStringList& arguments) {
  return run(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=davozazu")} + arguments);
}

int DesktopTest::requestsForStream() const {
  int count = 0;
  // Each GET of /stream is one new connection to the stream.
  for (const std::string& request : server_.requests()) count += request.starts_with("GET /stream ");
  return count;
}
