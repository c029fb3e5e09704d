// Decodes a non-seekable byte stream: tells its format from the first
// bytes, decodes it with that format's decoder and converts the audio to
// 16-bit interleaved samples of the output's rate and channel count.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "CodecDecoder.h"
#include "RateConverter.h"

class StreamDecoder {
 public:
  using Read = ByteReader;
  // sink(samples, frames) → false to stop decoding.
  using Sink = std::function<bool(const int16_t*, int)>;

  // Bytes that may be read without a first frame of audio before the
  // stream counts as not decodable.
  static constexpr uint64_t kMaxBytesBeforeAudio = 256 * 1024;

  StreamDecoder(Read read, int outRate, int outChannels);
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  // Finds the format and reads its headers; false when the bytes are not
  // a known audio format.
  bool open();
  // Decodes the next piece of the stream and hands its samples to sink;
  // false at the end of the stream, when sink refused or when no audio
  // came in time.
  bool decodeNext(const Sink& sink);

  // Plays the following audio this fraction longer (0.01: 1 % more output
  // samples, a little lower in pitch) until changed; 0 plays it as sent.
  // Lets the output's clock run a little faster than the station's.
  void setStretch(double fraction);

  // Bytes handed to the format's decoder.
  uint64_t bytesDecoded() const { return bytesDecoded_; }
  bool producedAudio() const { return producedAudio_; }
  // Rate and channel count of the decoded (not the converted) audio.
  int sourceRate() const { return sourceRate_; }
  int sourceChannels() const { return sourceChannels_; }

 private:
  size_t readSource(uint8_t* buffer, size_t size);
  size_t readForCodec(uint8_t* buffer, size_t size);
  const int16_t* toOutputChannels(const int16_t* samples, int frames, int channels);

  Read read_;
  int outRate_;
  int outChannels_;
  uint64_t bytesIn_ = 0;
  bool limitReached_ = false;
  uint64_t bytesDecoded_ = 0;
  bool producedAudio_ = false;
  int sourceRate_ = 0;
  int sourceChannels_ = 0;

  std::vector<uint8_t> head_;  // read to tell the format; the decoder gets it first
  size_t headPosition_ = 0;
  std::unique_ptr<CodecDecoder> codec_;
  std::unique_ptr<RateConverter> converter_;
  int stretch_ = 0;  // in ten-thousandths
  std::vector<int16_t> mapped_;
};
