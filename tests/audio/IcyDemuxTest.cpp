/*
 * Checks the splitter of an ICY body, which is fed in chunks and hands audio bytes and each
 * non-empty metadata block to two callbacks. For every chunk size the joined audio must equal the
 * source audio, and the blocks must arrive in order. The body comes from the test support's
 * icyBody, so the encoding the scripted server uses and this decoding are checked against each
 * other. Metaint 0 passes everything through as audio, and a block of NUL bytes yields no
 * metadata.
 */
#include "IcyDemux.h"

#include <gtest/gtest.h>

#include <vector>

#include "AudioTestSupport.h"

namespace {

struct Demuxed {
  std::string audio;
  std::vector<std::string> metadata;
};

// Feeds the body in pieces of chunk bytes, with a shorter last piece. Audio is appended and blocks
// are collected in order.
Demuxed demux(uint32_t metaint, const std::string& body, size_t chunk) {
  IcyDemux demux(metaint);
  Demuxed out;
  for (size_t at = 0; at < body.size(); at += chunk)
    demux.feed(
        body.data() + at, std::min(chunk, body.size() - at),
        [&](const char* data, size_t size) { out.audio.append(data, size); },
        [&](std::string block) { out.metadata.push_back(std::move(block)); });
  return out;
}

}  // namespace

// Every split of the body gives the same audio and metadata: length bytes
// 0 (no change) to 255, quotes, semicolons and 8-bit bytes in the text.
TEST(IcyDemux, SplitsAudioAndMetadataAtEveryChunkSize) {
  const std::vector<std::string> blocks = {
      "StreamTitle='A - B';StreamUrl='';",
      "",
      "StreamTitle='It''s \"quoted\"; semi;colons';",
      std::string("StreamTitle='Caf\xe9 \xc3\xbc';"),
      std::string(255 * 16, 'x'),
      "StreamTitle='0123456789abcd';",  // exactly 32 bytes: no padding
  };
  for (uint32_t metaint : {1u, 16u, 1000u}) {
    IcyResponse response;
    // metaint * 6 + 5 bytes give one full interval for each of the six blocks, plus 5 trailing
    // audio bytes that end before any further length byte.
    response.audio = pattern(metaint * blocks.size() + 5);
    response.metaint = metaint;
    response.metadata = [&](uint64_t i) { return i < blocks.size() ? blocks[i] : std::string(); };
    std::string body = icyBody(response, SIZE_MAX);
    // Chunks of 1, 2, 15 and 17 bytes cut length bytes and blocks at many offsets. 4081 is one
    // more than the largest block, and body.size() feeds the whole body at once.
    for (size_t chunk : {size_t(1), size_t(2), size_t(15), size_t(17), size_t(4081), body.size()}) {
      SCOPED_TRACE("metaint " + std::to_string(metaint) + ", chunk " + std::to_string(chunk));
      Demuxed out = demux(metaint, body, chunk);
      EXPECT_EQ(out.audio, response.audio);
      std::vector<std::string> expected;
      for (const std::string& block : blocks)
        if (!block.empty()) expected.push_back(block);
      EXPECT_EQ(out.metadata, expected);
    }
  }
}

TEST(IcyDemux, WithoutMetaintEverythingIsAudio) {
  std::string body = pattern(10000);
  EXPECT_EQ(demux(0, body, 333).audio, body);
}

TEST(IcyDemux, AllNulBlockIsNoMetadata) {
  // Length byte 2 announces 2 * 16 = 32 bytes, all NUL. With metaint 2 the body is two audio
  // bytes, the length byte, the block, then two more audio bytes.
  std::string body = "ab" + std::string(1, '\x02') + std::string(32, '\0') + "cd";
  Demuxed out = demux(2, body, 1);
  EXPECT_EQ(out.audio, "abcd");
  EXPECT_TRUE(out.metadata.empty());
}
