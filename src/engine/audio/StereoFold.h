// Planar samples of any channel count to 16-bit interleaved audio of one
// or two channels: mono and stereo as they are, more channels folded to
// stereo by where each speaker stands (centre and surround at -3 dB, the
// low-frequency channel left out), scaled so that the fold cannot clip
// more than its loudest channel.
#pragma once

#include <cstdint>
#include <vector>

class StereoFold {
 public:
  // Where a format puts its channels when it has more than two.
  enum class Order { Vorbis, Flac };

  StereoFold(int channels, Order order);
  int outputChannels() const { return channels_ <= 1 ? 1 : 2; }

  // Each plane's samples times `scale` are full scale at ±1. The result
  // stays valid until the next call.
  const int16_t* fold(const float* const* planes, int frames);
  const int16_t* fold(const int32_t* const* planes, int frames, float scale);

 private:
  template <typename Sample>
  const int16_t* apply(const Sample* const* planes, int frames, float scale);

  int channels_;
  std::vector<float> left_;   // each channel's share of the left output
  std::vector<float> right_;  // and of the right one
  std::vector<int16_t> out_;
};
