#include "RateConverter.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>

namespace {

// Four of the library's eleven steps: a 64-tap filter that keeps what a
// radio stream carries and costs little.
constexpr int kQuality = SPEEX_RESAMPLER_QUALITY_DEFAULT;
constexpr int kStretchUnit = 10000;

}  // namespace

RateConverter::RateConverter(int channels, int inRate, int outRate)
    : channels_(channels),
      inRate_(inRate),
      outRate_(outRate),
      state_(speex_resampler_init(spx_uint32_t(channels), spx_uint32_t(inRate), spx_uint32_t(outRate), kQuality,
                                  nullptr)) {
  // Without this the output would start with the filter's delay as silence.
  if (state_) speex_resampler_skip_zeros(state_);
}

RateConverter::~RateConverter() {
  if (state_) speex_resampler_destroy(state_);
}

void RateConverter::setStretch(int tenThousandths) {
  if (!state_ || tenThousandths == stretch_) return;
  stretch_ = tenThousandths;
  // A stretched output counts as a slightly higher output rate, in whole
  // hertz (steps of 0.0023 % at 44.1 kHz): the library's position
  // arithmetic overflows with ratios of larger numbers.
  const auto stretched = spx_uint32_t(std::lround(double(outRate_) * (kStretchUnit + stretch_) / kStretchUnit));
  speex_resampler_set_rate(state_, spx_uint32_t(inRate_), stretched);
}

const int16_t* RateConverter::convert(const int16_t* samples, int& frames) {
  if (!state_) {
    frames = 0;
    return nullptr;
  }
  const size_t capacity =
      size_t(int64_t(frames) * outRate_ * (kStretchUnit + stretch_) / (int64_t(inRate_) * kStretchUnit)) + 64;
  out_.resize(capacity * size_t(channels_));
  size_t done = 0;
  spx_uint32_t left = spx_uint32_t(frames);
  while (left > 0 && done < capacity) {
    spx_uint32_t in = left, out = spx_uint32_t(capacity - done);
    speex_resampler_process_interleaved_int(state_, samples, &in, out_.data() + done * size_t(channels_), &out);
    if (in == 0 && out == 0) break;
    samples += size_t(in) * size_t(channels_);
    left -= in;
    done += out;
  }
  frames = int(done);
  return out_.data();
}
