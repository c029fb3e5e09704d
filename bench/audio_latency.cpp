// Latency of the audio library on loopback: streamOpenUrl to the first
// sample handed to the output (from a server with an initial burst and
// from one that sends at the stream's pace only), the time of
// channelStop, and the hot paths (metadata demux, spectrum).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "AudioEngine.h"
#include "FftAnalyser.h"
#include "IcyDemux.h"
#include "IcyServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// 30 s of a 128 kbps MP3 tone, made once with the ffmpeg tool.
const std::string& mp3() {
  // Built on the first call and kept for the whole process, so ffmpeg runs at most once and every
  // later call returns the same bytes.
  static const std::string audio = [] {
    // The process id in the name keeps two runs at the same time from writing the same temporary
    // file.
    std::string file = "/tmp/davozazu-bench-" + std::to_string(getpid()) + ".mp3";
    std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=frequency=440:duration=30 "
                          "-ac 2 -c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0 " +
                          file;
    // If ffmpeg fails, the cached string stays empty, which both streaming benchmarks check before
    // skipping.
    if (std::system(command.c_str()) != 0) return std::string();
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The file is only the way to get the encoder's output, so it is removed as soon as its bytes
    // are in memory.
    std::remove(file.c_str());
    return bytes.str();
  }();
  return audio;
}

bool initOutput() {
  static bool ready = [] {
    // The last argument 0 keeps an SDL driver already chosen in the environment; otherwise output
    // goes to the disk driver with /dev/null as its file, so no sound device is needed.
    setenv("SDL_AUDIODRIVER", "disk", 0);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
    // Runs once; the result is cached, so a failed start is not retried by later benchmarks.
    return audioInit(AUDIO_DEFAULT_DEVICE, 44100, 0) && audioStart();
  }();
  return ready;
}

IcyServer& server() {
  // One server, created on first use and kept for the process, serves both routes to all streaming
  // benchmarks.
  static IcyServer* instance = [] {
    auto* s = new IcyServer;
    s->listen();
    IcyResponse response;
    response.head = "ICY 200 OK\r\ncontent-type:audio/mpeg\r\nicy-metaint:16000\r\nicy-br:128\r\n\r\n";
    response.audio = mp3();
    response.loop = true;
    // Matches the icy-metaint of the header; only block 0 carries a title, every later block is
    // empty.
    response.metaint = 16000;
    response.metadata = [](uint64_t i) { return i == 0 ? std::string("StreamTitle='Bench';") : std::string(); };
    // 128 kbps / 8 = 16000 bytes per second, the tone's own rate.
    response.bytesPerSecond = 16000;
    // 64 * 1024 = 65536 bytes, about 4.1 s of audio at 16000 bytes per second, handed at once to a
    // client of "/burst".
    response.burst = 64 * 1024;
    s->route("/burst", response);
    // "/paced" differs only by having no burst, so the player gets data at the stream's rate from
    // the first byte.
    response.burst = 0;
    s->route("/paced", response);
    return s;
  }();
  return *instance;
}

void bmOpenToFirstSample(benchmark::State& state, const char* path) {
  if (!initOutput() || mp3().empty()) return state.SkipWithError("no output or no ffmpeg");
  std::string url = server().url(path);
  for (auto _ : state) {
    auto start = Clock::now();
    // The clock starts before the open, so connecting, reading the head and buffering all fall
    // inside the measured time.
    AudioHandle handle = streamOpenUrl(url.c_str(), 0, STREAM_OPEN_METADATA, nullptr);
    if (!handle) return state.SkipWithError("open failed");
    streamPlay(handle, true, 0);
    while (channelFirstOutputNanos(handle) == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    // The stored nanoseconds are read as a steady_clock time since its epoch, which lets them be
    // subtracted from start.
    auto first = Clock::time_point(Clock::duration(channelFirstOutputNanos(handle)));
    // Manual time: only open to first output counts, not the polling delay after it or the free.
    state.SetIterationTime(std::chrono::duration<double>(first - start).count());
    streamFree(handle);
  }
}
BENCHMARK_CAPTURE(bmOpenToFirstSample, burst, "/burst")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(bmOpenToFirstSample, paced, "/paced")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void bmChannelStop(benchmark::State& state) {
  if (!initOutput() || mp3().empty()) return state.SkipWithError("no output or no ffmpeg");
  std::string url = server().url("/burst");
  for (auto _ : state) {
    AudioHandle handle = streamOpenUrl(url.c_str(), 0, STREAM_OPEN_METADATA, nullptr);
    if (!handle) return state.SkipWithError("open failed");
    streamPlay(handle, true, 0);
    while (channelFirstOutputNanos(handle) == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    // Output has already begun, so only stopping a channel that is really playing is timed.
    auto start = Clock::now();
    channelStop(handle);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    streamFree(handle);
  }
}
BENCHMARK(bmChannelStop)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

void bmIcyDemux(benchmark::State& state) {
  IcyResponse response;
  // 1 << 20 = 1048576 bytes of audio.
  response.audio = std::string(1 << 20, 'a');
  response.metaint = 16000;
  response.metadata = [](uint64_t) { return std::string("StreamTitle='Artist - Title';StreamUrl='';"); };
  std::string body = icyBody(response, SIZE_MAX);
  std::string audio;
  audio.reserve(body.size());
  for (auto _ : state) {
    // A fresh demuxer each pass, so every pass starts at the beginning of the first audio
    // interval.
    IcyDemux demux(16000);
    audio.clear();
    // Pieces of 16384 bytes do not line up with the 16000-byte interval, so metadata blocks fall
    // across piece boundaries; min keeps the last piece inside the body.
    for (size_t at = 0; at < body.size(); at += 16384)
      demux.feed(
          body.data() + at, std::min<size_t>(16384, body.size() - at),
          [&](const char* data, size_t n) { audio.append(data, n); },
          [](std::string block) { benchmark::DoNotOptimize(block); });
    benchmark::DoNotOptimize(audio.data());
  }
  // The whole body, metadata included, counts as processed.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(bmIcyDemux);

// Two windows in turn: every call transforms.
void bmSpectrum(benchmark::State& state) {
  SpectrumAnalyser analyser;
  std::vector<float> samples(2 * SpectrumAnalyser::kSize), magnitudes(SpectrumAnalyser::kBins);
  // 0.0627 radians per sample gives a period of about 100 samples (2π / 0.0627 ≈ 100.2).
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(std::sin(double(i) * 0.0627));
  size_t turn = 0;
  for (auto _ : state) {
    // turn++ % 2 alternates the window's offset between 0 and kSize.
    analyser.analyse(samples.data() + (turn++ % 2) * SpectrumAnalyser::kSize, magnitudes.data());
    benchmark::DoNotOptimize(magnitudes.data());
  }
}
BENCHMARK(bmSpectrum)->Unit(benchmark::kMicrosecond);

}  // namespace

// Provides main, which runs every benchmark registered above.
BENCHMARK_MAIN();
