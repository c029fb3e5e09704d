// The decoders of the formats a stream may have: each pulls the stream's
// bytes through a ByteReader and hands out 16-bit interleaved audio of one
// or two channels (more are folded to two), at the stream's own rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "AudioFormat.h"

// read(buffer, size) → bytes read, 0 at the end of the stream.
using ByteReader = std::function<size_t(uint8_t*, size_t)>;

struct PcmBlock {
  const int16_t* samples = nullptr;  // valid until the next call
  int frames = 0;
  int rate = 0;
  int channels = 0;        // 1 or 2
  int streamChannels = 0;  // as the stream has them, before folding
};

class CodecDecoder {
 public:
  virtual ~CodecDecoder() = default;
  // The next block of audio; false at the end of the stream. Broken
  // frames are skipped.
  virtual bool next(PcmBlock& block) = 0;
};

// The decoder of `format`, after it read the stream's headers; nullptr
// when they are not what the format needs.
std::unique_ptr<CodecDecoder> openMpegDecoder(ByteReader read);
std::unique_ptr<CodecDecoder> openAdtsDecoder(ByteReader read);
std::unique_ptr<CodecDecoder> openVorbisDecoder(ByteReader read);
std::unique_ptr<CodecDecoder> openOpusDecoder(ByteReader read);
std::unique_ptr<CodecDecoder> openFlacDecoder(ByteReader read, bool inOgg);

inline std::unique_ptr<CodecDecoder> openCodecDecoder(AudioFormat format, ByteReader read) {
  switch (format) {
    case AudioFormat::Mpeg: return openMpegDecoder(std::move(read));
    case AudioFormat::Adts: return openAdtsDecoder(std::move(read));
    case AudioFormat::OggVorbis: return openVorbisDecoder(std::move(read));
    case AudioFormat::OggOpus: return openOpusDecoder(std::move(read));
    case AudioFormat::OggFlac: return openFlacDecoder(std::move(read), true);
    case AudioFormat::Flac: return openFlacDecoder(std::move(read), false);
  }
  return nullptr;
}
