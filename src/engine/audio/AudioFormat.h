// Which audio format a stream is, told by its bytes alone: stations often
// send a Content-Type that does not match what they stream, and a stream
// may begin in the middle of a frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

enum class AudioFormat { Mpeg, Adts, OggVorbis, OggOpus, OggFlac, Flac };

struct AudioFormatMatch {
  AudioFormat format;
  size_t offset;  // where the format's first frame or header starts
};

// The format of the stream whose first bytes are `bytes`. MPEG audio and
// ADTS count only where three frames follow one another (fewer when the
// stream ends within them, `complete`). nullopt while nothing matched yet.
std::optional<AudioFormatMatch> detectAudioFormat(std::span<const uint8_t> bytes, bool complete);

// The ADTS frame header in the 7 bytes at `bytes`: the frame's length (0
// when there is none) and its profile, rate and channel configuration.
struct AdtsHeader {
  size_t length = 0;
  uint32_t config = 0;
};
AdtsHeader readAdtsHeader(const uint8_t* bytes);
