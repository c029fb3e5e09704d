// Whole-process CPU time (user + system) and peak memory of playing a
// 128 kbps MP3 stream from a local ICY server for 60 s (or
// $DAVOZAZU_BENCH_SECONDS): davozazu-probe, and side by side ffplay and
// mpv on the same stream when they are installed. Every player writes its
// sound through the SDL disk driver to /dev/null (ffplay uses SDL too);
// mpv uses its null output.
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

IcyServer& server() {
  static IcyServer* instance = [] {
    auto* s = new IcyServer;
    s->listen();
    IcyResponse response;
    response.head =
        "ICY 200 OK\r\nicy-name:Bench\r\ncontent-type:audio/mpeg\r\nicy-metaint:16000\r\nicy-br:128\r\n\r\n";
    response.audio = EncodedTone(60, "-ac 2 -c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0 -f mp3");
    response.loop = true;
    response.metaint = 16000;
    response.metadata = [](uint64_t i) {
      return i % 20 == 0 ? "StreamTitle='Bench - Part " + std::to_string(i / 20) + "';" : std::string();
    };
    response.bytesPerSecond = 16000;
    response.burst = 64 * 1024;  // like icecast's burst on connect
    s->route("/stream", response);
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
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!stopped && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
      return state.SkipWithError("the player failed");
    state.counters["cpu_s"] = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
  }
}

void BM_Davozazu(benchmark::State& state) {
  std::string probe = (std::filesystem::canonical("/proc/self/exe").parent_path() / "davozazu-probe").string();
  measure(state, {probe, "--seconds", std::to_string(seconds()), server().url("/stream")});
}

void BM_Ffplay(benchmark::State& state) {
  measure(state, {"ffplay", "-nodisp", "-autoexit", "-loglevel", "quiet", "-t", std::to_string(seconds()),
                  server().url("/stream")});
}

void BM_Mpv(benchmark::State& state) {
  measure(state, {"mpv", "--no-video", "--really-quiet", "--ao=null", "--length=" + std::to_string(seconds()),
                  server().url("/stream")});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto add = [](const char* name, void (*function)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, function)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
  };
  add("davozazu-probe", BM_Davozazu);
  if (installed("ffplay")) add("ffplay -nodisp", BM_Ffplay);
  if (installed("mpv")) add("mpv --no-video", BM_Mpv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
