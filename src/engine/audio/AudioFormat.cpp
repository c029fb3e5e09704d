#include "AudioFormat.h"

#include <cstring>
#include <tuple>

namespace {

// A frame header: its length in bytes (0: no header) and what stays the
// same from frame to frame of one stream.
struct FrameHeader {
  size_t length = 0;
  uint32_t key = 0;
};

// MPEG-1/2/2.5 audio, layers I to III.
FrameHeader mpegHeader(const uint8_t* b) {
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return {};
  const int version = (b[1] >> 3) & 3;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
  const int layer = (b[1] >> 1) & 3;    // 1: III, 2: II, 3: I, 0: reserved
  const int bitrateIndex = b[2] >> 4;
  const int rateIndex = (b[2] >> 2) & 3;
  if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 || (b[3] & 3) == 2)
    return {};
  static const int kKbps[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2/2.5 layer I
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2/2.5 layers II, III
  };
  static const int kRates[3] = {44100, 48000, 32000};
  const bool mpeg1 = version == 3;
  const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  const int table = mpeg1 ? 3 - layer : layer == 3 ? 3 : 4;
  const int bitsPerSecond = kKbps[table][bitrateIndex] * 1000;
  const int padding = (b[2] >> 1) & 1;
  size_t length;
  if (layer == 3)
    length = size_t(12 * bitsPerSecond / rate + padding) * 4;
  else
    length = size_t((layer == 1 && !mpeg1 ? 72 : 144) * bitsPerSecond / rate + padding);
  return {length, uint32_t(b[1] & 0x1E) << 8 | (b[2] & 0x0C)};
}

FrameHeader adtsHeader(const uint8_t* b) {
  const AdtsHeader header = readAdtsHeader(b);
  return {header.length, header.config};
}

enum class Chain { No, Yes, NeedMore };

// Whether frames of one stream follow one another from `at`: three of
// them, or at least two that run to the end of a complete stream.
Chain frameChain(std::span<const uint8_t> bytes, size_t at, bool complete, FrameHeader (*header)(const uint8_t*),
                 size_t headerSize) {
  uint32_t key = 0;
  for (int frame = 0; frame < 3; ++frame) {
    if (at + headerSize > bytes.size())
      return complete && frame >= 2 ? Chain::Yes : complete ? Chain::No : Chain::NeedMore;
    const FrameHeader h = header(bytes.data() + at);
    if (h.length == 0 || (frame > 0 && h.key != key)) return Chain::No;
    key = h.key;
    at += h.length;
  }
  return Chain::Yes;
}

bool startsWith(std::span<const uint8_t> bytes, size_t at, const char* text, size_t length) {
  return at + length <= bytes.size() && std::memcmp(bytes.data() + at, text, length) == 0;
}

// An Ogg stream's first page: the codec from its first packet.
std::optional<AudioFormat> oggCodec(std::span<const uint8_t> bytes, size_t at) {
  if (!startsWith(bytes, at, "OggS\0", 5) || at + 27 > bytes.size() || !(bytes[at + 5] & 0x02)) return {};
  const size_t packet = at + 27 + bytes[at + 26];
  if (startsWith(bytes, packet, "\x01vorbis", 7)) return AudioFormat::OggVorbis;
  if (startsWith(bytes, packet, "OpusHead", 8)) return AudioFormat::OggOpus;
  if (startsWith(bytes, packet, "\177FLAC", 5)) return AudioFormat::OggFlac;
  return {};
}

// "fLaC" and the STREAMINFO block that must come first.
bool flacStart(std::span<const uint8_t> bytes, size_t at) {
  return startsWith(bytes, at, "fLaC", 4) && at + 8 <= bytes.size() && (bytes[at + 4] & 0x7F) == 0 &&
         bytes[at + 5] == 0 && bytes[at + 6] == 0 && bytes[at + 7] == 34;
}

// The end of the ID3v2 tags at the start of an MP3 stream.
size_t afterId3Tags(std::span<const uint8_t> bytes) {
  size_t at = 0;
  while (startsWith(bytes, at, "ID3", 3) && at + 10 <= bytes.size()) {
    const uint8_t* b = bytes.data() + at;
    if (b[3] == 0xFF || b[4] == 0xFF || ((b[6] | b[7] | b[8] | b[9]) & 0x80)) break;
    const size_t size = size_t(b[6]) << 21 | size_t(b[7]) << 14 | size_t(b[8]) << 7 | b[9];
    at += 10 + size + ((b[5] & 0x10) ? 10 : 0);  // a footer repeats the header
  }
  return at;
}

}  // namespace

AdtsHeader readAdtsHeader(const uint8_t* b) {
  if (b[0] != 0xFF || (b[1] & 0xF6) != 0xF0) return {};
  if (((b[2] >> 2) & 0xF) >= 13) return {};  // sampling frequency index
  const size_t length = size_t(b[3] & 3) << 11 | size_t(b[4]) << 3 | size_t(b[5] >> 5);
  const size_t headerLength = (b[1] & 1) ? 7 : 9;  // 9 with a CRC
  if (length <= headerLength) return {};
  // MPEG version, profile, rate and channels; not the private bit.
  return {length, uint32_t(b[1] & 0x08) << 16 | uint32_t(b[2] & 0xFD) << 8 | (b[3] >> 6)};
}

std::optional<AudioFormatMatch> detectAudioFormat(std::span<const uint8_t> bytes, bool complete) {
  for (size_t at = afterId3Tags(bytes); at < bytes.size(); ++at) {
    if (bytes[at] == 'O') {
      if (auto codec = oggCodec(bytes, at)) return AudioFormatMatch{*codec, at};
    } else if (bytes[at] == 'f') {
      if (flacStart(bytes, at)) return AudioFormatMatch{AudioFormat::Flac, at};
    } else if (bytes[at] == 0xFF) {
      for (auto [format, header, size] : {std::tuple{AudioFormat::Mpeg, &mpegHeader, size_t(4)},
                                          std::tuple{AudioFormat::Adts, &adtsHeader, size_t(7)}}) {
        switch (frameChain(bytes, at, complete, header, size)) {
          case Chain::Yes: return AudioFormatMatch{format, at};
          case Chain::NeedMore: return {};  // not yet known whether the stream starts here
          case Chain::No: break;
        }
      }
    }
  }
  return {};
}
