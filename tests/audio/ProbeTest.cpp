// davozazu-probe against the scripted server and a real icecast2 fed by
// ffmpeg: its records show what the servers sent.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <csignal>
#include <cstring>

#include "AudioTestSupport.h"
#include "IcecastPeer.h"

namespace {

// The probe is looked up in the folder named by DAVOZAZU_BIN_DIR. If that variable is unset, the
// path begins at the root.
QString probePath() { return qEnvironmentVariable("DAVOZAZU_BIN_DIR") + "/davozazu-probe"; }

// The probe plays through SDL's disk driver into /dev/null, so it needs no sound device and leaves
// no file behind.
QProcessEnvironment probeEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("SDL_AUDIODRIVER", "disk");
  environment.insert("SDL_DISKAUDIOFILE", "/dev/null");
  return environment;
}

struct ProbeRun {
  int exitCode = -1;
  QStringList lines;
};

// Runs the probe to its end, allowing 60 seconds. Its output is split into non-empty lines read as
// Latin-1. A timeout only fails the expectation, and the run is still returned.
ProbeRun runProbe(const QStringList& arguments) {
  QProcess probe;
  probe.setProcessEnvironment(probeEnvironment());
  probe.start(probePath(), arguments);
  EXPECT_TRUE(probe.waitForFinished(60000));
  return {probe.exitCode(), QString::fromLatin1(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)};
}

// Reads what the running probe prints into output until it printed line.
bool printsLine(QProcess& probe, QString& output, const QString& line) {
  // Polls in 10 ms waits and keeps everything read in output, so a later call for another line
  // still sees earlier text. Only a whole line matches, and the function returns false if
  // waitUntil gives up.
  return waitUntil([&] {
    probe.waitForReadyRead(10);
    output += QString::fromLatin1(probe.readAllStandardOutput());
    return output.split('\n').contains(line);
  });
}

}  // namespace

// The server sends a one-second 440 Hz tone, with a title in the first metadata block only. The
// probe is given 20 seconds, so the stream ends first, and its last three lines report the stop,
// the audio bytes read and their length in seconds.
TEST(Probe, RecordsWhatTheServerSent) {
  IcyServer server;
  ASSERT_TRUE(server.listen());
  IcyResponse tone = toneResponse("mp3", 440, 1);
  tone.head = responseHead(
      "ICY 200 OK", {"icy-name:Radio X", "icy-genre:Pop", "icy-br:128", "content-type:audio/mpeg", "icy-metaint:4000"});
  tone.metaint = 4000;
  tone.metadata = [](uint64_t i) { return i == 0 ? std::string("StreamTitle='A - B';StreamUrl='';") : std::string(); };
  server.route("/radio", tone);

  ProbeRun run = runProbe({"--seconds", "20", "--volume", "10", QString::fromStdString(server.url("/radio"))});
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_GE(run.lines.size(), 8);
  EXPECT_TRUE(run.lines[0].startsWith("open 1 ")) << run.lines[0].toStdString();
  // The icy line joins the status line and every header in the order sent, each followed by a
  // semicolon. An ICY status has no HTTP list, so the next line shows a dash.
  EXPECT_EQ(run.lines[1], "icy ICY 200 OK;icy-name:Radio X;icy-genre:Pop;icy-br:128;content-type:audio/mpeg;"
                          "icy-metaint:4000;");
  EXPECT_EQ(run.lines[2], "http -");
  EXPECT_TRUE(run.lines.contains("meta StreamTitle='A - B';StreamUrl='';"));
  // the one-second stream plays, ends and stops
  EXPECT_TRUE(run.lines.contains("state 1"));
  EXPECT_EQ(run.lines[run.lines.size() - 3], "state 0");
  EXPECT_EQ(run.lines[run.lines.size() - 2], QString("bytes %1").arg(tone.audio.size()));
  // The seconds line must equal the byte count divided by 44100 * 4, printed to three decimals.
  // For example, 176400 bytes would read 1.000.
  EXPECT_EQ(run.lines.last(), QString("seconds %1").arg(tone.audio.size() / (44100.0 * 4), 0, 'f', 3));
}

TEST(Probe, ReportsAnErrorCode) {
  IcyServer server;
  ASSERT_TRUE(server.listen());
  // The path has no route, so the open fails. The probe prints one error line and nothing else.
  ProbeRun run = runProbe({QString::fromStdString(server.url("/nothing"))});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.lines, QStringList{"error 31 no internet connection could be opened"});
}

TEST(Probe, PlaysARealIcecastServerAndShowsItsTitle) {
  QTemporaryDir folder;
  std::string file = folder.filePath("tone.mp3").toStdString();
  {
    std::string mp3 = encodeTone("mp3", 440, 20);
    ASSERT_FALSE(mp3.empty());
    QFile out(QString::fromStdString(file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(mp3.data(), qint64(mp3.size()));
  }
  IcecastPeer icecast;
  ASSERT_TRUE(icecast.start(file, "Ice Test", "Tones")) << icecast.error();

  // It plays until it is killed, however long this machine takes.
  QProcess probe;
  probe.setProcessEnvironment(probeEnvironment());
  probe.start(probePath(), {"--seconds", "600", QString::fromStdString(icecast.url())});
  QString output;
  // The title is set only after playback started, so the meta line shows a change reaching a
  // running stream, not a title sent at connect.
  ASSERT_TRUE(printsLine(probe, output, "state 1")) << output.toStdString();
  ASSERT_TRUE(icecast.setTitle("A - B"));
  EXPECT_TRUE(printsLine(probe, output, "meta StreamTitle='A - B';")) << output.toStdString();
  // Without the kill the probe would play for up to 600 seconds. output keeps everything read
  // before it.
  probe.kill();
  probe.waitForFinished();
  QStringList lines = output.split('\n');
  EXPECT_TRUE(lines[0].startsWith("open 1 "));
  EXPECT_TRUE(lines[1].startsWith("icy HTTP/1.0 200 OK;")) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].contains(";icy-name:Ice Test;")) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].contains(";icy-genre:Tones;")) << lines[1].toStdString();
  // For this HTTP response the http line must repeat the icy line's list after its "icy " prefix,
  // so both tag types hold the same header lines.
  EXPECT_EQ(lines[2], "http " + lines[1].mid(4));
}

// The station prints one line naming its two URLs once it is ready. The wait also ends if the
// process exits, and then the line check fails.
TEST(Probe, DemoStationServesBothQualities) {
  QProcess station;
  station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  uint16_t port = freeLoopbackPort();
  station.start(qEnvironmentVariable("DAVOZAZU_BIN_DIR") + "/davozazu-demo-station", {QString::number(port)});
  ASSERT_TRUE(waitUntil(
      [&] {
        station.waitForReadyRead(10);
        return station.canReadLine() || station.state() == QProcess::NotRunning;
      },
      std::chrono::seconds(60)));
  QString base = QString("http://127.0.0.1:%1").arg(port);
  EXPECT_EQ(station.readLine().trimmed(), "demo-station: " + base + "/dsl and " + base + "/modem");

  for (auto [path, bitrate] : {std::pair{"/dsl", "128"}, std::pair{"/modem", "32"}}) {
    SCOPED_TRACE(path);
    // It plays until its title came, however long this machine takes.
    QProcess probe;
    probe.setProcessEnvironment(probeEnvironment());
    probe.start(probePath(), {"--seconds", "600", base + path});
    QString output;
    // printsLine searches all output read so far. Waiting for the title first therefore does not
    // require the title to come before "state 1" in the output.
    EXPECT_TRUE(printsLine(probe, output, "meta StreamTitle='Demo Station - Loopback Serenade';StreamUrl='';"));
    EXPECT_TRUE(printsLine(probe, output, "state 1"));
    probe.kill();
    probe.waitForFinished();
    const QStringList lines = output.split('\n');
    // At least three lines must exist before index 1 is read.
    ASSERT_GE(lines.size(), 3) << output.toStdString();
    EXPECT_TRUE(lines[1].contains(QString(";icy-name:daVozazu Demo Station (%1);").arg(path)));
    EXPECT_TRUE(lines[1].contains(QString(";icy-br:%1;").arg(bitrate)));
  }
  station.terminate();
  EXPECT_TRUE(station.waitForFinished(10000));
  EXPECT_EQ(station.exitCode(), 0);
}

// The audio library leaves the signals to the program: the default action
// of SIGINT and SIGTERM ends the probe while it plays.
TEST(Probe, EndsOnAnExitSignalWhilePlaying) {
  IcyServer server;
  ASSERT_TRUE(server.listen());
  server.route("/long", toneResponse("mp3", 440, 30));
  // A crash exit status means the process died of the signal rather than returning from main.
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    QProcess probe;
    probe.setProcessEnvironment(probeEnvironment());
    probe.start(probePath(), {"--seconds", "60", QString::fromStdString(server.url("/long"))});
    QString output;
    ASSERT_TRUE(printsLine(probe, output, "state 1")) << output.toStdString();
    ::kill(pid_t(probe.processId()), signal);
    EXPECT_TRUE(probe.waitForFinished(5000));
    EXPECT_EQ(probe.exitStatus(), QProcess::CrashExit);
    // If the signal did not end the probe within 5 seconds, it is killed so that no probe is left
    // running into the next round.
    if (probe.state() != QProcess::NotRunning) {
      probe.kill();
      probe.waitForFinished();
    }
  }
}
