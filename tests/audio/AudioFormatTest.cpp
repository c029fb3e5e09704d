// Telling a stream's format from its first bytes, where the stream is cut
// short and where bytes only look like a frame header.
#include <gtest/gtest.h>

#include <random>

#include "AudioFormat.h"
#include "TestAudio.h"

namespace {

// Keeps only the detected format, so cases can compare it with std::nullopt.
std::optional<AudioFormat> formatOf(const std::string& bytes, bool complete) {
  auto match = detectAudioFormat({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, complete);
  return match ? std::optional(match->format) : std::nullopt;
}

}  // namespace

TEST(AudioFormat, FramesMustFollowOneAnother) {
  const std::string mp3 = encodeTone("mp3", 440, 1);  // frames of 417 and 418 bytes
  const std::string aac = encodeTone("aac", 440, 1);
  // A fixed seed makes the noise the same on every run.
  std::mt19937 random(3);
  std::string noise(64 * 1024, '\0');
  for (char& c : noise) c = char(random());
  struct Case {
    const char* name;
    std::string bytes;
    bool complete;
    std::optional<AudioFormat> format;
  };
  // 1300 bytes hold three MP3 frames (417+418+418 = 1253) and 836 hold two (418+418). Two frames
  // count only when the stream is known to end there, and one frame plus two bytes never counts.
  const Case cases[] = {
      {"three MP3 frames", mp3.substr(0, 1300), false, AudioFormat::Mpeg},
      {"two MP3 frames, more to come", mp3.substr(0, 836), false, std::nullopt},
      {"two MP3 frames, then the end", mp3.substr(0, 836), true, AudioFormat::Mpeg},
      {"one MP3 frame, then the end", mp3.substr(0, 420), true, std::nullopt},
      {"ADTS", aac, true, AudioFormat::Adts},
      {"noise", noise, true, std::nullopt},
      {"Ogg without a known codec", std::string("OggS\0\x02", 6) + std::string(21, '\0') + "\x01x" + "Speex   ", true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(formatOf(c.bytes, c.complete), c.format);
  }
}
