/*
 * Reads the first bytes into head_ until a format is recognised, then feeds the codec those same
 * bytes followed by the live source, so nothing read during detection is lost. Each decodeNext
 * pulls one PCM block and resamples it when its rate differs from the output's or a stretch is
 * set. It then maps the block to the output's channel count and hands it to the sink. A cap on
 * bytes read before any audio ends streams that never decode.
 */
#include "StreamDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr size_t kReadSize = 4096;
// The upper bound on stretch, 1000 ten-thousandths; negative fractions clamp to 0, so audio is
// never shortened.
constexpr int kStretchLimit = 1000;  // ten-thousandths: 10 %

}  // namespace

StreamDecoder::StreamDecoder(Read read, int outRate, int outChannels)
    : read_(std::move(read)), outRate_(outRate), outChannels_(outChannels) {}

void StreamDecoder::setStretch(double fraction) {
  // For example, 0.0123 becomes 123, and 0.5 becomes 5000, which is clamped to 1000.
  stretch_ = std::clamp(int(std::lround(fraction * 10000)), 0, kStretchLimit);
}

size_t StreamDecoder::readSource(uint8_t* buffer, size_t size) {
  // Past 256 KiB without audio, every further read returns 0 as if at the end, and the flag lets
  // open tell this apart from a real end.
  if (!producedAudio_ && bytesIn_ >= kMaxBytesBeforeAudio) {
    limitReached_ = true;
    return 0;
  }
  const size_t n = read_(buffer, size);
  bytesIn_ += n;
  return n;
}

size_t StreamDecoder::readForCodec(uint8_t* buffer, size_t size) {
  size_t n;
  if (headPosition_ < head_.size()) {
    n = std::min(size, head_.size() - headPosition_);
    std::memcpy(buffer, head_.data() + headPosition_, n);
    headPosition_ += n;
    // Releases the detection bytes once the codec has taken them all.
    if (headPosition_ == head_.size()) {
      head_ = {};
      headPosition_ = 0;
    }
  } else {
    n = readSource(buffer, size);
  }
  bytesDecoded_ += n;
  return n;
}

bool StreamDecoder::open() {
  std::optional<AudioFormatMatch> match;
  for (bool complete = false; !match && !complete;) {
    const size_t had = head_.size();
    head_.resize(had + kReadSize);
    const size_t n = readSource(head_.data() + had, kReadSize);
    head_.resize(had + n);
    // Only a true end of the source lets detection decide on what it has; hitting the limit fails
    // at once.
    complete = n == 0 && !limitReached_;
    if (n == 0 && limitReached_) return false;
    match = detectAudioFormat(head_, complete);
  }
  if (!match) return false;
  headPosition_ = match->offset;  // what comes before is no audio
  codec_ = openCodecDecoder(match->format, [this](uint8_t* buffer, size_t size) { return readForCodec(buffer, size); });
  return codec_ != nullptr;
}

bool StreamDecoder::decodeNext(const Sink& sink) {
  PcmBlock block;
  if (!codec_ || !codec_->next(block)) return false;
  // Blocks that are empty, have no rate, or are not one or two channels are skipped, and true
  // keeps decoding going.
  if (block.frames <= 0 || block.rate <= 0 || block.channels < 1 || block.channels > 2) return true;
  sourceRate_ = block.rate;
  sourceChannels_ = block.streamChannels;
  const int16_t* samples = block.samples;
  int frames = block.frames;
  // Without a stretch a stream at the output's rate is not converted; once
  // converted, it stays so (a switch back would cut the filter's delay).
  const bool convert = block.rate != outRate_ || stretch_ != 0 ||
                       (converter_ && converter_->converts(block.channels, block.rate));
  if (!convert) {
    converter_.reset();
  } else {
    if (!converter_ || !converter_->converts(block.channels, block.rate))
      converter_ = std::make_unique<RateConverter>(block.channels, block.rate, outRate_);
    converter_->setStretch(stretch_);
    samples = converter_->convert(samples, frames);
    // A short block may be held back entirely in the resampler's filter, giving no frames yet.
    if (frames <= 0) return true;
  }
  producedAudio_ = true;
  return sink(toOutputChannels(samples, frames, block.channels), frames);
}

const int16_t* StreamDecoder::toOutputChannels(const int16_t* samples, int frames, int channels) {
  if (channels == outChannels_) return samples;
  mapped_.resize(size_t(frames) * size_t(outChannels_));
  int16_t* out = mapped_.data();
  for (int f = 0; f < frames; ++f, samples += channels, out += outChannels_) {
    if (outChannels_ == 1) {
      // Mono output averages the first and last channel; for example, 1000 and -2000 give -500.
      out[0] = int16_t((samples[0] + samples[channels - 1]) / 2);
      continue;
    }
    out[0] = samples[0];  // mono on both sides, stereo to the front pair
    out[1] = samples[channels - 1];
    // Output channels beyond the front pair are silent.
    std::fill_n(out + 2, outChannels_ - 2, int16_t(0));
  }
  return mapped_.data();
}
