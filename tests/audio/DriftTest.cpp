// The output's clock and the station's never run quite alike. In virtual
// time, on the test's thread: a station sends its stream a fraction slower
// (or faster) than the output plays it, the output takes 1024 frames every
// 23.2 ms, and the real decoder, rate converter and buffer lie between.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "AudioApi.h"
#include "AudioStream.h"
#include "StreamDecoder.h"
#include "TestAudio.h"
#include "VirtualTime.h"

namespace {

constexpr int kRate = 44100;
constexpr int kPeriodFrames = 1024;

nanoseconds period(int64_t i) { return nanoseconds(i * kPeriodFrames * 1'000'000'000 / kRate); }
nanoseconds seconds(double s) { return nanoseconds(int64_t(s * 1e9)); }

// How long bytes play, by decoding them.
double playingSeconds(const std::string& bytes) {
  size_t position = 0;
  StreamDecoder decoder(
      [&](uint8_t* buffer, size_t size) {
        size = std::min(size, bytes.size() - position);
        std::memcpy(buffer, bytes.data() + position, size);
        position += size;
        return size;
      },
      kRate, 2);
  uint64_t frames = 0;
  if (!decoder.open()) return 0;
  while (decoder.decodeNext([&](const int16_t*, int n) {
    frames += uint64_t(n);
    return true;
  })) {
  }
  return double(frames) / kRate;
}

struct Listening {
  int breaks = 0;  // times the sound broke off
  // The buffer's level in the second half, before the output takes.
  double settledLevelMs = 0;  // mean
  double lowestLevelMs = 1e9;
};

Listening listen(const std::string& bytes, SimulatedStation::Pace pace, nanoseconds duration) {
  auto clock = std::make_shared<VirtualClock>(duration);
  AudioStream stream(std::make_unique<SimulatedStation>(*clock, bytes, pace), {}, clock);
  stream.play();
  Listening heard;
  std::vector<int32_t> sums(2 * kPeriodFrames);
  bool stalled = false;
  double levels = 0;
  int counted = 0;
  std::function<void(int64_t)> output = [&](int64_t i) {
    // The level the decoder last saw, before the output takes its frames.
    if (clock->now() >= duration / 2) {
      heard.lowestLevelMs = std::min(heard.lowestLevelMs, stream.bufferedSeconds() * 1000);
      levels += stream.bufferedSeconds();
      ++counted;
    }
    stream.mixInto(sums.data(), kPeriodFrames);
    const bool now = stream.state() == CHANNEL_STALLED;
    heard.breaks += now && !stalled;
    stalled = now;
    clock->at(period(i + 1), [&output, i] { output(i + 1); });
  };
  clock->at(period(1), [&output] { output(1); });
  stream.decode();
  clock->sleepUntil(duration);  // the output plays out what is left
  heard.settledLevelMs = counted ? levels / counted * 1000 : 0;
  return heard;
}

}  // namespace

// While less than half the buffer (743 ms) is left, the stream plays up to
// 1 % longer, fully from a quarter (372 ms) down: the buffer settles where
// the stretch makes up for the station's pace.
TEST(Drift, OutputFasterThanTheStation) {
  const std::string loop = encodeTone("mp3", 440, 10);
  ASSERT_FALSE(loop.empty());
  const double nominal = double(loop.size()) / playingSeconds(loop);
  struct Case {
    double behind;   // the station's pace is nominal / (1 + behind)
    double stallAt;  // s; the decoder's thread stalls 300 ms once
    int minBreaks, maxBreaks;
    double levelMs;  // where the buffer settles, within 30 ms; 0: not checked
  };
  // The buffer settles where the stretch makes up for the pace: none at
  // half, 1 % at a quarter, in a straight line between. The full 1 % holds
  // anywhere from a quarter down; as the buffer rises and falls by a
  // packet's audio (91 ms), it settles where all of that lies below.
  const Case cases[] = {
      {0.005, -1, 0, 0, 557},
      {0.008, -1, 0, 0, 446},
      {0.010, -1, 0, 0, 372 - 91 / 2},
      {0.010, 300, 0, 0, 372 - 91 / 2},  // where the buffer is lowest
      // Beyond what the stretch makes up: 0.5 % of 600 s is 3 s short, and
      // each break refills half a second, so about six breaks; without the
      // stretch 9 s would be, eighteen breaks.
      {0.015, -1, 4, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "behind " << c.behind * 100 << " %, stall at " << c.stallAt);
    SimulatedStation::Pace pace{nominal / (1 + c.behind), uint64_t(nominal / 2), true};
    if (c.stallAt >= 0) {
      pace.stallAt = seconds(c.stallAt);
      pace.stallFor = seconds(0.3);
    }
    const Listening heard = listen(loop, pace, seconds(600));
    EXPECT_GE(heard.breaks, c.minBreaks);
    EXPECT_LE(heard.breaks, c.maxBreaks);
    if (c.levelMs > 0) {
      EXPECT_NEAR(heard.settledLevelMs, c.levelMs, 30);
    }
  }
}

// A lossless station at full CD rate, a little ahead of the output, that
// sent a buffer's worth at once: the pieces gathered while the buffer is
// more than half full keep up, so it stays above three quarters.
TEST(Drift, LosslessStationAheadOfTheOutput) {
  const std::string noise = encodeNoise("flac-stereo", 30);
  ASSERT_FALSE(noise.empty());
  const double nominal = double(noise.size()) / playingSeconds(noise);
  ASSERT_GT(nominal * 8, 1'300'000);
  const Listening heard = listen(noise, {nominal * 1.005, uint64_t(nominal * 1.5)}, seconds(28));
  EXPECT_EQ(heard.breaks, 0);
  EXPECT_GT(heard.lowestLevelMs, 1100);
}
