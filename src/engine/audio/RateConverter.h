// Converts 16-bit interleaved audio from a stream's sample rate to the
// output's, and on request plays it a little longer (a slightly lower rate
// of the stream, see StreamDecoder::setStretch), without a jump in the
// sound when that changes.
#pragma once

#include <cstdint>
#include <vector>

struct SpeexResamplerState_;

class RateConverter {
 public:
  RateConverter(int channels, int inRate, int outRate);
  ~RateConverter();
  RateConverter(const RateConverter&) = delete;
  RateConverter& operator=(const RateConverter&) = delete;

  bool converts(int channels, int inRate) const { return channels == channels_ && inRate == inRate_; }
  // The output lasts 1 + tenThousandths / 10000 times as long as the input.
  void setStretch(int tenThousandths);
  // The converted frames, valid until the next call; frames is set to
  // their count.
  const int16_t* convert(const int16_t* samples, int& frames);

 private:
  int channels_;
  int inRate_;
  int outRate_;
  int stretch_ = 0;
  SpeexResamplerState_* state_;
  std::vector<int16_t> out_;
};
