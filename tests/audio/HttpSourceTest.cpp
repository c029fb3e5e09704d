// The network side against the scripted server: the exact audio bytes
// with the metadata taken out, the request, the header lists.
#include "HttpSource.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"

namespace {

// Drains the source with reads of up to 3000 bytes and stops at the first read that returns 0. The
// result is every audio byte in order, so a test can compare it with the whole body in one check.
std::string readAll(HttpSource& source) {
  std::string audio;
  uint8_t buffer[3000];
  while (size_t n = source.read(buffer, sizeof buffer)) audio.append(reinterpret_cast<char*>(buffer), n);
  return audio;
}

}  // namespace

// Each case gives the server a metadata interval, the size of the pieces it writes in, and the
// blocks to put after each interval. Metaint 0 sends no blocks. Metaint 1 with chunk 3 puts a
// length byte after every audio byte and splits the bytes across writes.
TEST(HttpSource, DeliversExactlyTheAudioBytesAndTheLastMetadata) {
  struct Case {
    uint32_t metaint;
    size_t chunk;
    std::vector<std::string> blocks;
  };
  // The second case mixes an empty block, a block of the largest size (255 * 16 = 4080 bytes) and
  // two titles. The last title is the one expected, because the empty blocks between them must not
  // clear it.
  const std::vector<Case> cases = {
      {0, 8192, {}},
      {100, 7, {"StreamTitle='One';", "", std::string(255 * 16, 'm'), "StreamTitle='Two';StreamUrl='';"}},
      {16000, 1000, {"StreamTitle='A - B';"}},
      {1, 3, {"", "StreamTitle='x';", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("metaint " + std::to_string(c.metaint));
    IcyServer server;
    ASSERT_TRUE(server.listen());
    IcyResponse response;
    response.head = responseHead("ICY 200 OK", {"content-type:audio/mpeg", "icy-metaint:" + std::to_string(c.metaint)});
    response.audio = pattern(40000);
    response.metaint = c.metaint;
    response.chunk = c.chunk;
    // Block i is the case's i-th entry. Past the end of the list it is empty, so only the listed
    // blocks carry text however many intervals 40000 bytes make.
    response.metadata = [&](uint64_t i) { return i < c.blocks.size() ? c.blocks[i] : std::string(); };
    server.route("/s", response);

    // The true asks for metadata. The request test shows that this flag decides whether the
    // Icy-MetaData request header is sent.
    HttpSource source(server.url("/s"), true, {});
    ASSERT_TRUE(source.waitForBody());
    EXPECT_EQ(readAll(source), response.audio);
    EXPECT_EQ(source.error(), AUDIO_OK);
    // The expected tag is the last non-empty block. With no such block the optional stays empty,
    // which is what the metaint-0 case checks.
    std::optional<std::string> last;
    for (const std::string& block : c.blocks)
      if (!block.empty()) last = block;
    EXPECT_EQ(source.tags().metadata, last);
  }
}

// A negative, absurd or garbled icy-metaint is no metadata interval.
TEST(HttpSource, InvalidMetaintMeansNoMetadata) {
  IcyServer server;
  ASSERT_TRUE(server.listen());
  // The values are negative, zero, beyond 2^32, followed by letters, and empty. For each one the
  // whole 5000-byte body must come back as audio, so no byte was taken as a length byte.
  for (const char* metaint : {"-5", "0", "99999999999", "12abc", ""}) {
    SCOPED_TRACE(metaint);
    server.route(
        "/s", response(responseHead("ICY 200 OK", {"content-type:audio/mpeg", std::string("icy-metaint:") + metaint}),
                       pattern(5000)));
    HttpSource source(server.url("/s"), true, {});
    ASSERT_TRUE(source.waitForBody());
    EXPECT_EQ(readAll(source), pattern(5000));
  }
}

TEST(HttpSource, SendsTheRequestHeaders) {
  IcyServer server;
  ASSERT_TRUE(server.listen());
  // The path has no route, so each request is sent and then fails. Only the text of the two
  // requests is checked, and waitForBody's result is ignored.
  for (bool metadata : {true, false}) {
    HttpSource source(server.url("/missing"), metadata, {});
    source.waitForBody();
  }
  std::vector<std::string> requests = server.requests();
  // The index checks rely on the requests being recorded in arrival order: first the one with
  // metadata, then the one without.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].find("GET /missing HTTP/1.1\r\n"), std::string::npos);
  // Each header is matched with its exact case and with CRLF on both sides, so the text only
  // counts as a whole header line.
  EXPECT_NE(requests[0].find("\r\nUser-Agent: daVozazu 1.1a\r\n"), std::string::npos);
  EXPECT_NE(requests[0].find("\r\nIcy-MetaData: 1\r\n"), std::string::npos);
  EXPECT_EQ(requests[1].find("Icy-MetaData"), std::string::npos);
}

// Header lines stay as received (8-bit bytes, blanks, odd case), the
// status line first; after redirects only the final response counts.
TEST(HttpSource, KeepsTheFinalResponsesHeaderLinesByteForByte) {
  // The chain goes from /first (relative Location) to /hop (absolute URL) to /final. The expected
  // lines are the final 200 response's alone, so none of the redirects' lines may appear.
  IcyServer server;
  ASSERT_TRUE(server.listen());
  const std::vector<std::string> lines = {"HTTP/1.0 200 OK", "Content-Type: audio/mpeg",
                                          std::string("icy-name:Caf\xe9 \xc3\xbc Radio"), "ICY-GENRE:  Pop  ",
                                          "x-audiocast-bitrate:64"};
  IcyResponse final;
  // lines[0] is the status line and the rest are headers. The same vector is then the expected tag
  // list, status line included.
  final.head = responseHead(lines[0], {lines.begin() + 1, lines.end()});
  final.audio = "abc";
  server.route("/final", final);
  IcyResponse hop;
  hop.head = responseHead("HTTP/1.1 302 Found", {"Location: " + server.url("/final"), "Content-Length: 0"});
  server.route("/hop", hop);
  IcyResponse first;
  first.head = responseHead("HTTP/1.1 301 Moved Permanently", {"Location: /hop", "Content-Length: 0"});
  server.route("/first", first);

  HttpSource source(server.url("/first"), true, {});
  ASSERT_TRUE(source.waitForBody());
  EXPECT_EQ(source.tags().headerLines, lines);
  EXPECT_EQ(readAll(source), "abc");
}

// The 64 KiB header limit lies between the two heads: a 60000-byte filler stays under it and a
// 66000-byte filler goes over it. The large head makes waitForBody fail with the no-internet code
// instead of being cut short.
TEST(HttpSource, HeaderBlockLimit) {
  IcyServer server;
  ASSERT_TRUE(server.listen());
  auto head = [](size_t size) {
    std::string filler = "X-Filler: " + std::string(size, 'f');
    return responseHead("ICY 200 OK", {"content-type:audio/mpeg", filler});
  };
  IcyResponse fits = response(head(60000), "audio");
  IcyResponse tooLarge = response(head(66000), "audio");
  server.route("/fits", fits);
  server.route("/large", tooLarge);

  HttpSource ok(server.url("/fits"), true, {});
  EXPECT_TRUE(ok.waitForBody());
  EXPECT_EQ(readAll(ok), "audio");
  HttpSource large(server.url("/large"), true, {});
  EXPECT_FALSE(large.waitForBody());
  EXPECT_EQ(large.error(), AUDIO_ERROR_NO_INTERNET);
}

// An abort from another thread ends a read that waits on a silent server.
TEST(HttpSource, AbortEndsAWaitingRead) {
  IcyServer server;
  ASSERT_TRUE(server.listen());
  IcyResponse silent = response(responseHead("ICY 200 OK", {"content-type:audio/mpeg"}), pattern(100));
  // The test expects the server to send only the first 10 of the 100 body bytes and then hold the
  // connection. The first read returns exactly those 10, and the second read has to wait.
  silent.stallAfter = 10;
  server.route("/silent", silent);
  HttpSource source(server.url("/silent"), true, {});
  ASSERT_TRUE(source.waitForBody());
  uint8_t buffer[100];
  EXPECT_EQ(source.read(buffer, sizeof buffer), 10u);
  // The abort may land before the second read or during it. Either way that read must return 0,
  // and aborted() must report the abort.
  std::thread stopper([&] {
    std::this_thread::yield();
    source.abort();
  });
  EXPECT_EQ(source.read(buffer, sizeof buffer), 0u);
  stopper.join();
  EXPECT_TRUE(source.aborted());
}
