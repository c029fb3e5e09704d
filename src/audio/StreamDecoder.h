// Decodes a non-seekable byte stream with FFmpeg (custom I/O, a demuxer
// chosen from the Content-Type when it names one, no stream-info probing)
// and resamples it to 16-bit interleaved samples of the output format.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

class StreamDecoder {
 public:
  // read(buffer, size) → bytes read, 0 at the end of the stream.
  using Read = std::function<size_t(uint8_t*, size_t)>;
  // sink(samples, frames) → false to stop decoding.
  using Sink = std::function<bool(const int16_t*, int)>;

  // Bytes the demuxer may read without the decoder producing a first
  // frame before the stream counts as not decodable.
  static constexpr uint64_t kMaxBytesBeforeAudio = 256 * 1024;

  StreamDecoder(Read read, int outRate, int outChannels);
  ~StreamDecoder();
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  // Opens the demuxer and the first audio stream's decoder; false when the
  // bytes are not a known audio format.
  bool open(const std::string& contentType);
  // Reads one packet and hands its decoded samples to sink; false at the
  // end of the stream, when sink refused or when no audio came in time.
  bool decodeNext(const Sink& sink);

  // Plays the following audio this fraction longer (0.01: 1 % more output
  // samples, a little lower in pitch) until changed; 0 plays it as sent.
  // Lets the output's clock run a little faster than the station's.
  void setStretch(double fraction);

  // Sum of the sizes of the packets handed to the decoder.
  uint64_t bytesDecoded() const { return bytesDecoded_; }
  bool producedAudio() const { return producedAudio_; }
  // Rate and channel count of the decoded (not the resampled) audio.
  int sourceRate() const { return sourceRate_; }
  int sourceChannels() const { return sourceChannels_; }

  // FFmpeg demuxer name for a Content-Type, nullptr when it names none.
  static const char* formatForContentType(const std::string& contentType);

 private:
  static int readPacket(void* self, uint8_t* buffer, int size);
  bool resampleAndSend(const Sink& sink);

  Read read_;
  int outRate_;
  int outChannels_;
  uint64_t bytesIn_ = 0;
  uint64_t bytesDecoded_ = 0;
  bool producedAudio_ = false;
  int sourceRate_ = 0;
  int sourceChannels_ = 0;

  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwrContext* swr_ = nullptr;
  int streamIndex_ = -1;
  // Input format the resampler was built for.
  int swrRate_ = 0;
  int swrFormat_ = -1;
  uint64_t swrLayoutKey_ = 0;
  int stretchDelta_ = 0;   // output samples added per kStretchDistance
  int appliedDelta_ = 0;   // what the resampler was last told
  int sinceApplied_ = 0;   // output samples since then
  int16_t* out_ = nullptr;
  int outCapacity_ = 0;
};
