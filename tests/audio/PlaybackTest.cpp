// What reaches the sound output, read back from the SDL disk driver's
// file: the tone's frequency and level for every format, the volume, and
// the spectrum of what is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AudioEngine.h"
#include "AudioTestSupport.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr uint64_t kBytesPerSecond = kRate * kChannels * 2;

class Playback : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.listen()); }

  // Plays path, calls during() once `seconds` of it were written, then
  // again as long (if given), stops and returns the left channel written.
  std::vector<int16_t> play(const std::string& path, int volume, double seconds,
                            const std::function<void(AudioHandle)>& during = {}) {
    DiskOutput& output = testOutput();
    AudioHandle handle = streamOpenUrl(server_.url(path).c_str(), 0, STREAM_OPEN_METADATA, nullptr);
    EXPECT_NE(handle, 0u) << audioLastError();
    if (!handle) return {};
    uint64_t from = output.size();
    streamPlay(handle, true, 0);
    channelSetVolume(handle, 0, volume, 0);
    auto played = [&](double s) {
      return waitUntil([&] { return output.size() >= from + uint64_t(s * kBytesPerSecond); });
    };
    EXPECT_TRUE(played(seconds));
    if (during) {
      during(handle);
      EXPECT_TRUE(played(2 * seconds));
    }
    EXPECT_NE(channelFirstOutputNanos(handle), 0);
    channelStop(handle);
    streamFree(handle);
    return output.leftChannel(from, kChannels);
  }

  IcyServer server_;
};

}  // namespace

TEST_F(Playback, EveryFormatPlaysTheToneAtItsVolume) {
  struct Case {
    std::string format;
    int volume;
  };
  for (const Case& c : {Case{"mp3", 100}, Case{"aac", 50}, Case{"vorbis", 25}, Case{"opus", 100}, Case{"flac", 50}}) {
    SCOPED_TRACE(c.format);
    server_.route("/" + c.format, toneResponse(c.format));
    ToneMeasure tone = measureTone(play("/" + c.format, c.volume, 1.2), kRate, 4096);
    EXPECT_GT(tone.samples, size_t(kRate * 0.8));
    EXPECT_NEAR(tone.frequency, 440.0, 2.0);
    EXPECT_NEAR(tone.rms / (referenceRms(c.format, 440, 20) * c.volume / 100), 1.0, 0.02);
  }
}

// Stations label streams wrongly, let listeners join in the middle of a
// frame and put tags or junk among the frames: the bytes tell the format.
// More than two channels are folded to stereo.
TEST_F(Playback, StreamsPlayAsTheirBytesSay) {
  const std::string mp3 = encodeTone("mp3", 440, 20);
  // An ID3v2.3 tag of 3000 bytes of padding.
  const std::string id3 = std::string("ID3\x03\x00\x00\x00\x00\x17\x38", 10) + std::string(3000, '\0');
  std::string junk = pattern(5000);
  std::string junkInside = mp3;
  junkInside.insert(mp3.size() / 200, junk);  // after a tenth of a second
  // The centre of 5.1 to both sides at -3 dB, scaled so that front,
  // centre and surround together cannot clip.
  const double centreShare = std::sqrt(0.5) / (1 + 2 * std::sqrt(0.5));
  struct Case {
    std::string name;
    std::string format;  // the stereo encoding whose level is the reference
    std::string contentType;
    std::string audio;
    double level;
    double measuredFrom = 0;  // seconds into the output
  };
  const std::vector<Case> cases = {
      {"ID3 tag, no type", "mp3", "", id3 + mp3, 1},
      {"AAC sent as MP3", "aac", "audio/mpeg", encodeTone("aac", 440, 20), 1},
      {"Opus as bytes", "opus", "application/octet-stream", encodeTone("opus", 440, 20), 1},
      {"joined in mid-frame", "mp3", "audio/mpeg", mp3.substr(1001), 1},
      // The frame the junk cut and the next one, which refers back into it,
      // are lost; what comes after plays.
      {"junk between frames", "mp3", "audio/mpeg", junkInside, 1, 0.4},
      {"Vorbis 5.1", "vorbis", "audio/ogg", encodeTone("vorbis-5.1", 440, 20), centreShare},
      {"FLAC 5.1", "flac", "audio/flac", encodeTone("flac-5.1", 440, 20), centreShare},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> headers{"icy-name:Test Tone"};
    if (!c.contentType.empty()) headers.push_back("content-type:" + c.contentType);
    server_.route("/bytes", response(responseHead("ICY 200 OK", headers), c.audio));
    std::vector<int16_t> played = play("/bytes", 100, 1.2);
    played.erase(played.begin(), played.begin() + std::min(played.size(), size_t(c.measuredFrom * kRate)));
    ToneMeasure tone = measureTone(played, kRate, 4096);
    EXPECT_GT(tone.samples, size_t(kRate * (0.75 - c.measuredFrom)));
    EXPECT_NEAR(tone.frequency, 440.0, 2.0);
    EXPECT_NEAR(tone.rms / (referenceRms(c.format, 440, 20) * c.level), 1.0, 0.02);
  }
}

TEST_F(Playback, VolumeChangesWhilePlaying) {
  server_.route("/tone", toneResponse("mp3"));
  std::vector<int16_t> left =
      play("/tone", 100, 0.8, [](AudioHandle handle) { EXPECT_TRUE(channelSetVolume(handle, 0, 25, 0)); });
  std::vector<double> windows = windowRms(left, 2048);
  // leading and trailing silence out
  auto sounding = [](double rms) { return rms > 50; };
  auto first = std::find_if(windows.begin(), windows.end(), sounding);
  auto last = std::find_if(windows.rbegin(), windows.rend(), sounding).base();
  ASSERT_GT(last - first, 20);
  double full = referenceRms("mp3", 440, 20);
  EXPECT_NEAR(*(first + 3) / full, 1.0, 0.02);
  EXPECT_NEAR(*(last - 3) / full, 0.25, 0.005);
}

TEST_F(Playback, SpectrumOfTheToneBeingHeard) {
  server_.route("/tone", toneResponse("mp3"));
  float spectrum[2048];
  std::vector<float> heard;
  play("/tone", 30, 0.5, [&](AudioHandle handle) {
    ASSERT_TRUE(channelGetSpectrum(handle, spectrum, SPECTRUM_FFT2048));
    heard.assign(spectrum, spectrum + 1024);
    channelStop(handle);
    EXPECT_FALSE(channelGetSpectrum(handle, spectrum, SPECTRUM_FFT2048));
    EXPECT_EQ(std::count(spectrum, spectrum + 1024, 0.0f), 1024);
  });
  ASSERT_EQ(heard.size(), 1024u);
  // 440 Hz lies between bins 20 and 21 (21.5 Hz each); amplitude 1/8.
  size_t peak = size_t(std::max_element(heard.begin(), heard.end()) - heard.begin());
  EXPECT_TRUE(peak == 20 || peak == 21) << peak;
  EXPECT_GT(heard[peak], 0.08f);
  EXPECT_LT(heard[peak], 0.13f);
  EXPECT_LT(heard[100], 0.001f);
}
