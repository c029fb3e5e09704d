// davozazu-demo-station [PORT]: a small radio station on 127.0.0.1:PORT
// (default 8008) with two endless streams of a generated tune, /dsl (MP3
// 128 kbps) and /modem (MP3 32 kbps), ICY headers and a title that changes
// every 15 seconds. The tune is made once with the ffmpeg tool and kept in
// the cache folder.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "IcyServer.h"

namespace {

constexpr uint32_t kMetaint = 8192;
constexpr double kTitleSeconds = 15.0;

const char* const kTitles[] = {
    "Demo Station - Loopback Serenade",
    "Die Testtöne - Sinus am Abend",
    "Pentatonic Friends - Echo Garden",
    "daVozazu Allstars - Zweiunddreißig Sekunden",
};

// A pentatonic arpeggio over a walking bass, with an echo.
const char* const kTune =
    "aevalsrc=exprs='"
    "0.22*sin(2*PI*t*440*pow(2,(floor(mod(floor(t*4)*5+floor(t/2)*3,8)*2.4+0.5)"
    "+if(eq(mod(floor(t/2),4),1),5,if(eq(mod(floor(t/2),4),2),7,if(eq(mod(floor(t/2),4),3),3,0))))/12))"
    "*exp(-9*mod(t,0.25))"
    "+0.18*sin(2*PI*t*110*pow(2,if(eq(mod(floor(t/2),4),1),5,if(eq(mod(floor(t/2),4),2),7,"
    "if(eq(mod(floor(t/2),4),3),3,0)))/12))*(0.6+0.4*exp(-2*mod(t,0.5)))'"
    ":s=44100:d=32,aecho=0.8:0.7:250:0.3,volume=2.5";

struct Quality {
  const char* path;
  const char* file;
  int kbps;
  QStringList encoding;
};

// The tune in one quality, encoded at the first start; empty on failure.
std::string tune(const QString& folder, const Quality& quality) {
  QString file = folder + "/" + quality.file;
  if (!QFile::exists(file)) {
    QStringList arguments{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", kTune};
    arguments << quality.encoding << "-c:a"
              << "libmp3lame"
              << "-b:a" << QString("%1k").arg(quality.kbps) << "-write_xing"
              << "0"
              << "-id3v2_version"
              << "0"
              << "-f"
              << "mp3" << file + ".part";
    std::fprintf(stderr, "demo-station: encoding %s\n", quality.file);
    if (QProcess::execute("ffmpeg", arguments) != 0 || !QFile::rename(file + ".part", file)) return {};
  }
  QFile input(file);
  if (!input.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = input.readAll();
  return std::string(bytes.constData(), size_t(bytes.size()));
}

IcyResponse station(const Quality& quality, std::string audio) {
  IcyResponse response;
  response.head = std::string("ICY 200 OK\r\n") +
                  "icy-notice1:<BR>This stream plays a tune made for the daVozazu demo station<BR>\r\n"
                  "icy-name:daVozazu Demo Station (" +
                  quality.path +
                  ")\r\n"
                  "icy-genre:Chiptune Ambient\r\n"
                  "icy-url:http://127.0.0.1/\r\n"
                  "content-type:audio/mpeg\r\n"
                  "icy-pub:0\r\n"
                  "icy-metaint:" +
                  std::to_string(kMetaint) +
                  "\r\n"
                  "icy-br:" +
                  std::to_string(quality.kbps) + "\r\n\r\n";
  response.audio = std::move(audio);
  response.loop = true;
  response.metaint = kMetaint;
  response.bytesPerSecond = uint64_t(quality.kbps) * 1000 / 8;
  response.burst = response.bytesPerSecond * 2;  // like a real station: two seconds at once
  // A title block when the title changes (every 15 s of audio), else none.
  double blockSeconds = double(kMetaint) / double(response.bytesPerSecond);
  response.metadata = [blockSeconds](uint64_t index) {
    auto title = [&](uint64_t i) { return uint64_t(double(i) * blockSeconds / kTitleSeconds); };
    if (index > 0 && title(index) == title(index - 1)) return std::string();
    return "StreamTitle='" + std::string(kTitles[title(index) % std::size(kTitles)]) + "';StreamUrl='';";
  };
  return response;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  long port = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 8008;
  if (argc > 2 || port <= 0 || port > 65535) {
    std::fprintf(stderr, "usage: davozazu-demo-station [PORT]\n");
    return 2;
  }
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/davozazu-demo-station";
  QDir().mkpath(folder);

  const Quality qualities[] = {
      {"/dsl", "dsl-128k.mp3", 128, {"-ac", "2", "-ar", "44100"}},
      {"/modem", "modem-32k.mp3", 32, {"-ac", "1", "-ar", "22050"}},
  };
  IcyServer server;
  for (const Quality& quality : qualities) {
    std::string audio = tune(folder, quality);
    if (audio.empty()) {
      std::fprintf(stderr, "demo-station: cannot make the tune with ffmpeg in %s\n", qPrintable(folder));
      return 1;
    }
    server.route(quality.path, station(quality, std::move(audio)));
  }

  // SIGINT/SIGTERM end the station; they are taken by sigwait below.
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGINT);
  sigaddset(&endSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
  if (!server.listen(uint16_t(port))) {
    std::fprintf(stderr, "demo-station: cannot listen on 127.0.0.1:%ld\n", port);
    return 1;
  }
  std::printf("demo-station: %s and %s\n", server.url("/dsl").c_str(), server.url("/modem").c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&endSignals, &signal);
  server.stop();
  return 0;
}
