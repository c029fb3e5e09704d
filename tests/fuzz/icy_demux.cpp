// The ICY demux: the same audio bytes and metadata blocks whatever sizes
// the body arrives in.
//
// Input: two bytes metaint (big-endian, 0 = audio only), one byte seeding
// the read sizes, then the body.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "IcyDemux.h"

namespace {

struct Demuxed {
  std::string audio;
  std::vector<std::string> meta;
  bool operator==(const Demuxed&) const = default;
};

// Feeds body in reads whose sizes come from sizeOf(remaining).
template <class SizeOf>
Demuxed demux(uint32_t metaint, const std::string& body, SizeOf sizeOf) {
  IcyDemux demux(metaint);
  Demuxed out;
  for (size_t at = 0; at < body.size();) {
    const size_t n = sizeOf(body.size() - at);
    demux.feed(
        body.data() + at, n, [&](const char* audio, size_t size) { out.audio.append(audio, size); },
        [&](std::string block) { out.meta.push_back(std::move(block)); });
    at += n;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint32_t metaint = uint32_t(data[0]) << 8 | data[1];
  std::minstd_rand sizes(data[2] + 1);
  const std::string body(reinterpret_cast<const char*>(data + 3), size - 3);

  const Demuxed whole = demux(metaint, body, [](size_t left) { return left; });
  const Demuxed bytewise = demux(metaint, body, [](size_t) { return size_t(1); });
  const Demuxed random =
      demux(metaint, body, [&](size_t left) { return std::uniform_int_distribution<size_t>(1, left)(sizes); });
  FUZZ_CHECK(whole == bytewise);
  FUZZ_CHECK(whole == random);
  // Every metadata block is the whole block without its NUL padding.
  for (const std::string& block : whole.meta) FUZZ_CHECK(!block.empty() && block.back() != '\0');
  FUZZ_CHECK(whole.audio.size() <= body.size());
  return 0;
}
