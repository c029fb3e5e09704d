/*
 * Builds one weight per input channel for each of the two outputs, then applies those weights
 * frame by frame to planar float or 32-bit samples, producing interleaved 16-bit output. Mono and
 * stereo skip the weights and are copied channel for channel. For three to eight channels, the
 * speaker table gives each channel's place. The weights are then divided by the larger of the two
 * per-side sums, so a frame at full scale on every channel still fits. Each call to fold reuses
 * the same output buffer.
 */
#include "StereoFold.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The places a channel may have; the constructor turns each into a left and a right weight.
enum Speaker { Left, Right, Centre, Lfe, LeftSurround, RightSurround, BackCentre };

// The speakers of 3 to 8 channels, in each format's order.
const std::vector<Speaker>& speakers(StereoFold::Order order, int channels) {
  // Indexed by channels - 3, so the first row is the three-channel layout and the last the
  // eight-channel one.
  static const std::vector<Speaker> kVorbis[] = {
      {Left, Centre, Right},
      {Left, Right, LeftSurround, RightSurround},
      {Left, Centre, Right, LeftSurround, RightSurround},
      {Left, Centre, Right, LeftSurround, RightSurround, Lfe},
      {Left, Centre, Right, LeftSurround, RightSurround, BackCentre, Lfe},
      {Left, Centre, Right, LeftSurround, RightSurround, LeftSurround, RightSurround, Lfe},
  };
  static const std::vector<Speaker> kFlac[] = {
      {Left, Right, Centre},
      {Left, Right, LeftSurround, RightSurround},
      {Left, Right, Centre, LeftSurround, RightSurround},
      {Left, Right, Centre, Lfe, LeftSurround, RightSurround},
      {Left, Right, Centre, Lfe, BackCentre, LeftSurround, RightSurround},
      {Left, Right, Centre, Lfe, LeftSurround, RightSurround, LeftSurround, RightSurround},
  };
  // Returned for counts outside 3 to 8, so that every channel of such a stream takes the centre
  // weights.
  static const std::vector<Speaker> kUnknown;
  if (channels < 3 || channels > 8) return kUnknown;
  return (order == StereoFold::Order::Vorbis ? kVorbis : kFlac)[channels - 3];
}

}  // namespace

// Both weight vectors start at zero with one entry per channel; a negative count gives empty
// vectors.
StereoFold::StereoFold(int channels, Order order)
    : channels_(channels), left_(size_t(std::max(channels, 0))), right_(left_) {
  // Mono and stereo need no weights, since apply copies them channel for channel.
  if (channels_ <= 2) return;
  const float half = std::sqrt(0.5f);  // -3 dB
  const std::vector<Speaker>& layout = speakers(order, channels_);
  for (int c = 0; c < channels_; ++c) {
    // A channel of an order we do not know counts as centre.
    const Speaker speaker = size_t(c) < layout.size() ? layout[size_t(c)] : Centre;
    switch (speaker) {
      case Left: left_[c] = 1; break;
      case Right: right_[c] = 1; break;
      case Centre: left_[c] = right_[c] = half; break;
      case Lfe: break;
      case LeftSurround: left_[c] = half; break;
      case RightSurround: right_[c] = half; break;
      case BackCentre: left_[c] = right_[c] = 0.5f; break;
    }
  }
  // For six Vorbis channels (L C R LS RS LFE), each side sums to 1 + 0.707 + 0.707 = 2.414, so L
  // ends at 0.414 and C and LS at 0.293, while the LFE stays at 0.
  const float loudest =
      std::max(std::accumulate(left_.begin(), left_.end(), 0.0f), std::accumulate(right_.begin(), right_.end(), 0.0f));
  for (int c = 0; c < channels_; ++c) {
    left_[c] /= loudest;
    right_[c] /= loudest;
  }
}

const int16_t* StereoFold::fold(const float* const* planes, int frames) { return apply(planes, frames, 1.0f); }

const int16_t* StereoFold::fold(const int32_t* const* planes, int frames, float scale) {
  return apply(planes, frames, scale);
}

template <typename Sample>
const int16_t* StereoFold::apply(const Sample* const* planes, int frames, float scale) {
  const int outputs = outputChannels();
  out_.resize(size_t(std::max(frames, 0)) * size_t(outputs));
  const float full = 32768.0f * scale;
  // Rounds to the nearest integer and clamps to 16 bits, so an input of exactly +1 (32768) becomes
  // 32767.
  auto sample = [full](float value) { return int16_t(std::clamp(std::lrint(value * full), -32768L, 32767L)); };
  for (int f = 0; f < frames; ++f) {
    if (channels_ <= 2) {
      for (int c = 0; c < outputs; ++c) out_[size_t(f) * outputs + c] = sample(float(planes[c][f]));
      continue;
    }
    float left = 0, right = 0;
    for (int c = 0; c < channels_; ++c) {
      left += left_[c] * float(planes[c][f]);
      right += right_[c] * float(planes[c][f]);
    }
    out_[size_t(f) * 2] = sample(left);
    out_[size_t(f) * 2 + 1] = sample(right);
  }
  return out_.data();
}
