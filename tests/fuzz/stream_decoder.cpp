// The stream decoder on any bytes: no fault, audio of the output's format,
// and the same audio whatever sizes the bytes arrive in.
//
// Input: one byte seeding the read sizes, one byte whose low bit asks for
// a stretch, then the stream.
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "FuzzSupport.h"
#include "StreamDecoder.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;

struct Decoded {
  bool opened = false;
  std::vector<int16_t> samples;
  uint64_t bytesDecoded = 0;
};

// Decodes the stream in reads whose sizes come from sizeOf(requested).
template <class SizeOf>
Decoded decode(const uint8_t* stream, size_t size, bool stretch, SizeOf sizeOf) {
  size_t at = 0;
  StreamDecoder decoder(
      [&](uint8_t* buffer, size_t requested) {
        const size_t n = std::min(sizeOf(requested), size - at);
        std::memcpy(buffer, stream + at, n);
        at += n;
        return n;
      },
      kRate, kChannels);
  if (stretch) decoder.setStretch(0.01);
  Decoded out;
  out.opened = decoder.open();
  if (out.opened) {
    const auto sink = [&](const int16_t* samples, int frames) {
      FUZZ_CHECK(frames > 0);
      out.samples.insert(out.samples.end(), samples, samples + size_t(frames) * kChannels);
      return true;
    };
    while (decoder.decodeNext(sink)) {
    }
    FUZZ_CHECK(decoder.producedAudio() == !out.samples.empty());
  }
  out.bytesDecoded = decoder.bytesDecoded();
  FUZZ_CHECK(out.bytesDecoded <= size);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::minstd_rand sizes(data[0] + 1);
  const bool stretch = data[1] & 1;
  const uint8_t* stream = data + 2;
  size -= 2;

  const Decoded whole = decode(stream, size, stretch, [](size_t requested) { return requested; });
  const Decoded pieces = decode(stream, size, stretch, [&](size_t requested) {
    return std::uniform_int_distribution<size_t>(1, requested)(sizes);
  });
  FUZZ_CHECK(whole.opened == pieces.opened);
  FUZZ_CHECK(whole.samples == pieces.samples);
  return 0;
}
