// Whole-process CPU time (user + system) and peak memory of playing an MP3
// stream from a local ICY server for 60 s (or $DAVOZAZU_BENCH_SECONDS) at
// 32 kbps (22.05 kHz mono, resampled by every player), 128 and 320 kbps:
// davozazu-probe, and side by side ffplay, mpv and GStreamer's gst-launch
// on the same stream when they are installed. davozazu-probe and ffplay
// write their sound through the SDL disk driver to /dev/null; mpv uses its
// null output and GStreamer a fake sink that keeps the clock.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "EncodedTone.h"
#include "IcyServer.h"

extern char** environ;

namespace {

int seconds() {
  const char* value = std::getenv("DAVOZAZU_BENCH_SECONDS");
  return value ? std::max(1, std::atoi(value)) : 60;
}

// The stream of one bitrate: /32, /128 or /320.
struct Bitrate {
  int kbps;
  const char* encoding;
};
constexpr Bitrate kBitrates[] = {{32, "-ac 1 -ar 22050 -c:a libmp3lame -b:a 32k"},
                                 {128, "-ac 2 -c:a libmp3lame -b:a 128k"},
                                 {320, "-ac 2 -c:a libmp3lame -b:a 320k"}};

IcyServer& server() {
  static IcyServer* instance = [] {
    auto* s = new IcyServer;
    s->listen();
    for (const Bitrate& bitrate : kBitrates) {
      const std::string kbps = std::to_string(bitrate.kbps);
      IcyResponse response;
      response.head = "ICY 200 OK\r\nicy-name:Bench\r\ncontent-type:audio/mpeg\r\nicy-metaint:16000\r\nicy-br:" + kbps +
                      "\r\n\r\n";
      response.audio = encodedTone(60, std::string(bitrate.encoding) + " -write_xing 0 -id3v2_version 0 -f mp3");
      response.loop = true;
      response.metaint = 16000;
      response.metadata = [](uint64_t i) {
        return i % 20 == 0 ? "StreamTitle='Bench - Part " + std::to_string(i / 20) + "';" : std::string();
      };
      response.bytesPerSecond = bitrate.kbps * 1000 / 8;
      response.burst = 64 * 1024;  // like icecast's burst on connect
      s->route("/" + kbps, response);
    }
    return s;
  }();
  return *instance;
}

bool installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs the player to its end; CPU seconds and peak RSS in MB as counters.
void measure(benchmark::State& state, std::vector<std::string> arguments) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  for (auto _ : state) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
      return state.SkipWithError("cannot start the player");
    // A player that does not end by itself after its time is asked to.
    auto deadline = start + std::chrono::seconds(seconds() + 1);
    int status = 0;
    rusage usage{};
    bool stopped = false;
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGTERM);
        stopped = true;
        deadline += std::chrono::seconds(10);
      }
      usleep(20000);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    if (!stopped && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) return state.SkipWithError("the player failed");
    state.counters["cpu_s"] = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
    // Players stopped by a signal ran a little longer: compare the shares.
    state.counters["cpu_pct"] = 100.0 * state.counters["cpu_s"] / elapsed;
  }
}

// The command that plays url for the benchmark's time.
using Player = std::vector<std::string> (*)(const std::string& url);

std::vector<std::string> probe(const std::string& url) {
  return {(std::filesystem::canonical("/proc/self/exe").parent_path() / "davozazu-probe").string(), "--seconds",
          std::to_string(seconds()), url};
}

std::vector<std::string> ffplay(const std::string& url) {
  return {"ffplay", "-nodisp", "-autoexit", "-loglevel", "quiet", "-t", std::to_string(seconds()), url};
}

std::vector<std::string> mpv(const std::string& url) {
  return {"mpv", "--no-video", "--really-quiet", "--ao=null", "--length=" + std::to_string(seconds()), url};
}

std::vector<std::string> gstreamer(const std::string& url) {
  return {"gst-launch-1.0", "-q", "souphttpsrc", "location=" + url, "!", "decodebin", "!", "audioconvert", "!",
          "audioresample",  "!",  "fakesink",    "sync=true"};
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const struct {
    const char* name;
    const char* program;
    Player player;
  } players[] = {{"davozazu-probe", nullptr, probe},
                 {"ffplay -nodisp", "ffplay", ffplay},
                 {"mpv --no-video", "mpv", mpv},
                 {"gst-launch fakesink", "gst-launch-1.0", gstreamer}};
  for (const Bitrate& bitrate : kBitrates)
    for (const auto& player : players) {
      if (player.program && !installed(player.program)) continue;
      const std::string name = std::string(player.name) + "/" + std::to_string(bitrate.kbps) + "kbps";
      benchmark::RegisterBenchmark(name.c_str(),
                                   [player = player.player, kbps = bitrate.kbps](benchmark::State& state) {
                                     measure(state, player(server().url("/" + std::to_string(kbps))));
                                   })
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kSecond);
    }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
