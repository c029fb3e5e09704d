// The player as a user meets it: time from launching davozazu to its visible
// main window (splash fades included), and the resident memory of the idle
// and of the playing player after 5 s. It runs the real program on its own
// Xvfb display against a local 128 kbps MP3 station, with SDL's disk output
// written to /dev/null. Needs Xvfb, xdotool and ffmpeg.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <memory>

#include "IcyServer.h"
#include "ResidentMemory.h"

namespace {

// Cap in milliseconds, 20 s, for every wait on Xvfb, the player, its stop and xdotool.
constexpr int kWaitMs = 20000;

// DAVOZAZU_BIN_DIR, when set and not empty, names the folder holding davozazu; otherwise this
// benchmark's own folder is used.
QString binDir() {
  const QString dir = qEnvironmentVariable("DAVOZAZU_BIN_DIR");
  return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

// Set up once and shared by both benchmarks: the X display, a temporary folder with the player's
// home and runtime folders, and the local station.
struct Session {
  QProcess xvfb;
  QString display;
  QTemporaryDir dir;
  IcyServer station;

  Session() {
    // With -displayfd 1 Xvfb picks a free display number and writes it to standard output, which
    // the next two lines read.
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
    xvfb.waitForReadyRead(kWaitMs);
    display = ":" + QString::fromLatin1(xvfb.readLine().trimmed());
    // A 20 s stereo 128 kbps tone written into the temporary folder, which the station then loops.
    QProcess::execute("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                 "sine=frequency=440:duration=20", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k",
                                 "-write_xing", "0", "-id3v2_version", "0", dir.filePath("tone.mp3")});
    QFile mp3(dir.filePath("tone.mp3"));
    mp3.open(QIODevice::ReadOnly);
    IcyResponse response;
    // No icy-metaint header and no metaint, so the stream carries audio only.
    response.head = "ICY 200 OK\r\nicy-name:Bench\r\ncontent-type:audio/mpeg\r\nicy-br:128\r\n\r\n";
    response.audio = mp3.readAll().toStdString();
    response.loop = true;
    // 128 kbps / 8 = 16000 bytes per second; the 32000-byte burst is 2 s of audio at connect.
    response.bytesPerSecond = 16000;
    response.burst = 32000;
    station.route("/dsl", response);
    station.listen();
    QDir().mkpath(dir.filePath("home"));
    QDir().mkpath(dir.filePath("runtime"));
    // Owner-only access, which the XDG base directory rules require of a runtime folder.
    QFile(dir.filePath("runtime")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile urls(dir.filePath("home/kvurls.ini"));
    urls.open(QIODevice::WriteOnly);
    // The player's link file, pointing its DSL entry at the local station.
    urls.write("[Stream]\nDSL=" + QByteArray::fromStdString(station.url("/dsl")) + "\n");
  }
  ~Session() {
    xvfb.terminate();
    xvfb.waitForFinished(kWaitMs);
  }

  // Rewrites the whole config before each benchmark; the benchmarks pass -1 for the idle player
  // and 0 for the playing one.
  void configure(int autoPlay) {
    QFile config(dir.filePath("home/kvconfig.ini"));
    config.open(QIODevice::WriteOnly | QIODevice::Truncate);
    config.write("[Programm]\nStream_Auto_Play=" + QByteArray::number(autoPlay) + "\n");
  }

  // The player gets the private display, home and runtime folders and silent SDL output;
  // everything else comes from this process's environment.
  void start(QProcess& player) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DAVOZAZU_HOME", dir.filePath("home"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    env.insert("SDL_AUDIODRIVER", "disk");
    env.insert("SDL_DISKAUDIOFILE", "/dev/null");
    player.setProcessEnvironment(env);
    player.start(binDir() + "/davozazu", QStringList());
    player.waitForStarted(kWaitMs);
  }

  // Blocks until the player's main window is mapped.
  void waitVisible(const QProcess& player) {
    QProcess search;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    search.setProcessEnvironment(env);
    // --sync makes xdotool wait until a visible window of this process, named exactly davozazu,
    // exists.
    search.start("xdotool", {"search", "--sync", "--all", "--onlyvisible", "--pid", QString::number(player.processId()),
                             "--name", "^davozazu$"});
    search.waitForFinished(kWaitMs);
  }

  static void stop(QProcess& player) {
    player.terminate();
    player.waitForFinished(kWaitMs);
  }
};

// Global so that main can end the session explicitly once the benchmarks have run.
std::unique_ptr<Session> g_session;

Session& session() {
  // Created on first use, so Xvfb and the station start only when a benchmark needs them.
  if (!g_session) g_session = std::make_unique<Session>();
  return *g_session;
}

void bmStartupToVisibleWindow(benchmark::State& state) {
  Session& s = session();
  s.configure(-1);
  for (auto _ : state) {
    QProcess player;
    // Timing starts before the launch, so process start, splash and window mapping all count.
    const auto begin = std::chrono::steady_clock::now();
    s.start(player);
    s.waitVisible(player);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    Session::stop(player);
  }
}
BENCHMARK(bmStartupToVisibleWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// arg 0: idle; 1: playing the DSL stream from the start
void bmResidentMemoryAfter5s(benchmark::State& state) {
  Session& s = session();
  // Arg 1 writes 0 and arg 0 writes -1 into Stream_Auto_Play.
  s.configure(state.range(0) ? 0 : -1);
  for (auto _ : state) {
    QProcess player;
    s.start(player);
    s.waitVisible(player);
    // Memory is read 5 s after the window appears.
    QThread::sleep(5);
    state.counters["rss_kB"] = double(residentKilobytes(player.processId()));
    Session::stop(player);
  }
}
BENCHMARK(bmResidentMemoryAfter5s)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // Must exist before binDir, which reads applicationDirPath from the application object.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_session.reset();  // stops the display and the station
  return 0;
}
