// Audio for the tests, encoded at test time with the ffmpeg tool, and
// analysis of what the SDL disk driver played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A sine tone of `frequency` Hz and amplitude 1/8 on every channel, `seconds` long, in one
// of the formats "mp3", "mp3-22k-mono", "aac", "vorbis", "opus", "flac";
// encoded once per process. Empty when ffmpeg fails.
std::string encodeTone(const std::string& format, double frequency, double seconds);
// White noise, different on each of two channels (format "flac-stereo"):
// the most bytes a lossless format can take.
std::string encodeNoise(const std::string& format, double seconds);
// RMS (full scale 32768) of the middle of that tone as the ffmpeg tool
// decodes it: lossy codecs change the level a little.
double referenceRms(const std::string& format, double frequency, double seconds);
// The Content-Type a server gives each of those formats.
std::string contentTypeOf(const std::string& format);

// A free TCP port on 127.0.0.1 (bound and released).
uint16_t freeLoopbackPort();

// 16-bit interleaved samples written by the SDL disk driver to
// SDL_DISKAUDIOFILE.
class DiskOutput {
 public:
  explicit DiskOutput(std::string path) : path_(std::move(path)) {}
  // Bytes written so far.
  uint64_t size() const;
  // The first channel's samples from byte `from` on.
  std::vector<int16_t> leftChannel(uint64_t from, int channels) const;

 private:
  std::string path_;
};

struct ToneMeasure {
  double frequency = 0;  // by zero crossings
  double rms = 0;        // of the samples, full scale = 32768
  size_t samples = 0;    // in the sounding part
};
// Measures the sounding part of samples (leading and trailing silence and
// the first and last `trim` samples of the sound left out).
ToneMeasure measureTone(const std::vector<int16_t>& samples, int rate, size_t trim);
// RMS of consecutive windows of `window` samples.
std::vector<double> windowRms(const std::vector<int16_t>& samples, size_t window);
