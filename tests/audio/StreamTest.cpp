// The calls of AudioApi.h against the scripted server: tags, errors, states,
// byte counts, and the faults a stream server can show.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <limits>
#include <random>
#include <thread>

#include "AudioEngine.h"
#include "AudioStream.h"
#include "AudioTestSupport.h"
#include "VirtualTime.h"

namespace {

// A tag list (NUL-terminated strings ended by an empty one) as a vector.
std::optional<std::vector<std::string>> tagList(const char* list) {
  // Null gives nullopt, which differs from an empty vector, so an absent tag type can be told
  // apart from a list without lines.
  if (!list) return std::nullopt;
  std::vector<std::string> lines;
  // Each string is read up to its NUL, then the pointer steps past that NUL, and the first empty
  // string ends the loop. For example, "a\0bc\0\0" gives {"a", "bc"}.
  for (const char* p = list; *p; p += std::strlen(p) + 1) lines.emplace_back(p);
  return lines;
}

// Limits shortened for the fault tests, restored afterwards.
class ShortLimits {
 public:
  // Only the two timeouts are changed on a default Limits, so every other field keeps its default.
  // The destructor passes a default Limits, which restores the defaults, not whatever was set
  // before.
  explicit ShortLimits(std::chrono::milliseconds connect, std::chrono::milliseconds silence) {
    HttpSource::Limits limits;
    limits.connectTimeout = connect;
    limits.silenceTimeout = silence;
    audioSetTransferLimits(limits);
  }
  ~ShortLimits() { audioSetTransferLimits({}); }
};

class Stream : public testing::Test {
 protected:
  // testOutput is called for its effect before any stream opens, and its return value is not used
  // here.
  void SetUp() override {
    testOutput();
    ASSERT_TRUE(server_.listen());
  }
  // Every stream in these tests is opened with metadata asked for.
  AudioHandle open(const std::string& path) {
    return streamOpenUrl(server_.url(path).c_str(), 0, STREAM_OPEN_METADATA, nullptr);
  }
  IcyServer server_;
};

}  // namespace

// By the cases below, an ICY status gives only the ICY list. An HTTP status gives the HTTP list,
// plus the ICY list when icy- headers are present. x-audiocast- headers alone do not make an ICY
// list. Each list that exists holds the status line, then the headers as sent.
TEST_F(Stream, TagListsByStatusLineAndHeaders) {
  struct Case {
    std::string status;
    std::vector<std::string> headers;
    bool icy, http;
  };
  const std::vector<Case> cases = {
      {"ICY 200 OK", {"icy-name:Radio X", "icy-genre:Pop", "icy-br:128", "content-type:audio/mpeg"}, true, false},
      {"HTTP/1.0 200 OK", {"Content-Type: audio/mpeg", "icy-name:Ice", "icy-metadata:1"}, true, true},
      {"HTTP/1.1 200 OK",
       {"Content-Type: audio/mpeg", "x-audiocast-name:N", "x-audiocast-genre:G", "x-audiocast-bitrate:64"},
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    IcyResponse tone = toneResponse("mp3");
    tone.head = responseHead(c.status, c.headers);
    server_.route("/tags", tone);
    AudioHandle handle = open("/tags");
    ASSERT_NE(handle, 0u) << audioLastError();
    std::vector<std::string> lines{c.status};
    lines.insert(lines.end(), c.headers.begin(), c.headers.end());
    auto none = std::optional<std::vector<std::string>>();
    EXPECT_EQ(tagList(streamTags(handle, TAGS_ICY)), c.icy ? lines : none);
    EXPECT_EQ(tagList(streamTags(handle, TAGS_HTTP)), c.http ? lines : none);
    EXPECT_EQ(streamTags(handle, TAGS_META), nullptr);  // no metadata in this stream
    // An unknown type gives null and leaves AUDIO_ERROR_ILLEGAL_TYPE as the last error.
    EXPECT_EQ(streamTags(handle, 7), nullptr);
    EXPECT_EQ(audioLastError(), AUDIO_ERROR_ILLEGAL_TYPE);
    EXPECT_TRUE(streamFree(handle));
  }
}

// Type 5 is null until the first block, then the last non-empty one.
TEST_F(Stream, MetadataFollowsTheStream) {
  IcyResponse tone = toneResponse("mp3");
  tone.head = responseHead("ICY 200 OK", {"content-type:audio/mpeg", "icy-metaint:8000"});
  tone.metaint = 8000;
  const std::vector<std::string> blocks = {"", std::string("StreamTitle='Caf\xe9 - \"A; B\"';StreamUrl='';"), "",
                                           "StreamTitle='Second';"};
  tone.metadata = [&](uint64_t i) { return i < blocks.size() ? blocks[i] : std::string(); };
  // The stall point covers two 8000-byte intervals, two length bytes, room for a title block of up
  // to 64 bytes, and 100 more bytes. That lies after the first title and well before the block
  // that carries "Second", so "Second" can only arrive after release.
  tone.stallAfter = 2 * 8000 + 1 + 1 + 4 * 16 + 100;  // after the first title
  server_.route("/meta", tone);
  AudioHandle handle = open("/meta");
  ASSERT_NE(handle, 0u) << audioLastError();
  ASSERT_TRUE(waitUntil([&] { return streamTags(handle, TAGS_META) != nullptr; }));
  EXPECT_STREQ(streamTags(handle, TAGS_META), blocks[1].c_str());
  // release lets the stalled server go on. The empty block after the first title must not clear
  // it, and then "Second" replaces it.
  server_.release();
  ASSERT_TRUE(waitUntil([&] { return streamTags(handle, TAGS_META) == std::string("StreamTitle='Second';"); }));
  streamFree(handle);
}

TEST_F(Stream, OpenFailuresGiveTheirErrorCodes) {
  IcyServer closed;
  ASSERT_TRUE(closed.listen());
  std::string refusedUrl = closed.url("/stream");
  // The URL was taken while the server listened, and that port no longer answers, so connecting to
  // it is refused.
  closed.stop();

  std::string noise(300000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
  // The head lacks the blank line that ends a header block, and nothing else is sent, so only the
  // connect limit can end the open.
  IcyResponse neverEnds = response("ICY 200 OK\r\ncontent-type:audio/mpeg\r\n", "");
  neverEnds.stallAfter = 0;
  IcyResponse trickle = response(responseHead("ICY 200 OK", {"content-type:audio/mpeg"}), encodeTone("mp3", 440, 5));
  // At one byte a second the stream cannot get far before the short connect limit.
  trickle.bytesPerSecond = 1;
  // Random bytes at the pace of a 256 kbps station after a burst of enough
  // to judge: far fewer arrive before the connect limit than the decoder
  // takes before it gives up.
  std::mt19937 random(7);
  std::string randomBytes(300000, '\0');
  for (char& c : randomBytes) c = char(random());
  IcyResponse slowNoise = response(responseHead("ICY 200 OK", {"content-type:audio/mpeg"}), randomBytes);
  slowNoise.bytesPerSecond = 32000;
  slowNoise.burst = 20000;
  slowNoise.chunk = 1000;
  // A complete header followed by no body byte at all, so the silence limit must end the open.
  IcyResponse silentBody = response(responseHead("ICY 200 OK", {"content-type:audio/mpeg"}), randomBytes);
  silentBody.stallAfter = 0;
  // The 70000-byte filler alone exceeds the 64 KiB header limit.
  IcyResponse hugeHead =
      response(responseHead("ICY 200 OK", {"content-type:audio/mpeg", "X-Filler: " + std::string(70000, 'f')}),
               encodeTone("mp3", 440, 5));

  struct Case {
    std::string name;
    IcyResponse response;
    int code;
    bool endsAtTheLimit = false;  // gets short limits, the others keep theirs
  };
  const std::vector<Case> cases = {
      {"not found", response("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", ""), AUDIO_ERROR_NO_INTERNET},
      {"server error", response("HTTP/1.0 500 Oops\r\n\r\n", ""), AUDIO_ERROR_NO_INTERNET},
      {"garbage status", response("GARBAGE\x01\x02 here\r\n\r\n", "more garbage"), AUDIO_ERROR_NO_INTERNET},
      {"header never ends", neverEnds, AUDIO_ERROR_NO_INTERNET, true},
      {"closed inside the header", response("ICY 200 OK\r\nicy-na", ""), AUDIO_ERROR_NO_INTERNET},
      {"header beyond 64 KiB", hugeHead, AUDIO_ERROR_NO_INTERNET},
      {"one byte a second", trickle, AUDIO_ERROR_NO_INTERNET, true},
      {"no body after the header", silentBody, AUDIO_ERROR_NO_INTERNET, true},
      {"random bytes at a stream's pace", slowNoise, AUDIO_ERROR_FORMAT, true},
      {"html page", response(responseHead("HTTP/1.0 200 OK", {"Content-Type: text/html"}), "<html>hi</html>"),
       AUDIO_ERROR_FORMAT},
      {"noise as audio/mpeg", response(responseHead("ICY 200 OK", {"content-type:audio/mpeg"}), noise),
       AUDIO_ERROR_FORMAT},
      {"noise without type", response(responseHead("HTTP/1.0 200 OK", {}), noise), AUDIO_ERROR_FORMAT},
      {"empty body", response(responseHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg"}), ""), AUDIO_ERROR_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ShortLimits> limits;
    // Only the cases that must wait for a limit get 1.5 s limits. The optional is reset every
    // round, and its destructor restores the defaults.
    if (c.endsAtTheLimit) limits.emplace(std::chrono::milliseconds(1500), std::chrono::milliseconds(1500));
    server_.route("/fail", c.response);
    EXPECT_EQ(open("/fail"), 0u);
    EXPECT_EQ(audioLastError(), c.code);
  }
  // A redirect loop ends after five hops.
  server_.route("/loop", response(responseHead("HTTP/1.1 302 Found", {"Location: /loop", "Content-Length: 0"}), ""));
  EXPECT_EQ(open("/loop"), 0u);
  EXPECT_EQ(audioLastError(), AUDIO_ERROR_NO_INTERNET);
  // A loop of five hops after the first request makes six requests for /loop. With one request per
  // failure case, the total is cases.size() + 6.
  EXPECT_EQ(server_.requests().size(), cases.size() + 6);

  EXPECT_EQ(streamOpenUrl(refusedUrl.c_str(), 0, STREAM_OPEN_METADATA, nullptr), 0u);
  EXPECT_EQ(audioLastError(), AUDIO_ERROR_NO_INTERNET);
  // A null URL is refused as an illegal parameter.
  EXPECT_EQ(streamOpenUrl(nullptr, 0, STREAM_OPEN_METADATA, nullptr), 0u);
  EXPECT_EQ(audioLastError(), AUDIO_ERROR_ILLEGAL_PARAMETER);
}

TEST_F(Stream, CallsWithAnInvalidHandle) {
  float spectrum[2048];
  // Handles 12345 and 0 are unknown here. Each call must fail or return its neutral value
  // (stopped, null, 0), and the last error stays AUDIO_ERROR_HANDLE.
  EXPECT_FALSE(streamPlay(12345, true, 0));
  EXPECT_EQ(audioLastError(), AUDIO_ERROR_HANDLE);
  EXPECT_FALSE(channelSetVolume(0, 0, 50, 0));
  EXPECT_EQ(audioLastError(), AUDIO_ERROR_HANDLE);
  EXPECT_FALSE(channelPause(0));
  EXPECT_FALSE(channelStop(0));
  EXPECT_EQ(channelIsActive(0), CHANNEL_STOPPED);
  EXPECT_EQ(streamTags(0, TAGS_ICY), nullptr);
  EXPECT_EQ(streamBytesRead(0, 0), 0u);
  EXPECT_FALSE(channelGetSpectrum(0, spectrum, SPECTRUM_FFT2048));
  EXPECT_FALSE(streamFree(0));
  EXPECT_EQ(audioLastError(), AUDIO_ERROR_HANDLE);
  // The output was already initialised for this test run, so a second audioInit is refused with
  // its own code.
  EXPECT_FALSE(audioInit(AUDIO_DEFAULT_DEVICE, 44100, 0));
  EXPECT_EQ(audioLastError(), AUDIO_ERROR_ALREADY_INITIALISED);
}

TEST_F(Stream, PlayPauseStop) {
  server_.route("/tone", toneResponse("mp3"));
  AudioHandle handle = open("/tone");
  ASSERT_NE(handle, 0u) << audioLastError();
  EXPECT_EQ(channelIsActive(handle), CHANNEL_STOPPED);  // not started yet
  EXPECT_TRUE(streamPlay(handle, true, 0));
  EXPECT_EQ(channelIsActive(handle), CHANNEL_PLAYING);
  EXPECT_TRUE(channelSetVolume(handle, 0, 40, 0));
  // 101 is refused while 100 is accepted elsewhere, so the volume range ends at 100.
  EXPECT_FALSE(channelSetVolume(handle, 0, 101, 0));
  EXPECT_EQ(audioLastError(), AUDIO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_TRUE(channelPause(handle));
  EXPECT_EQ(channelIsActive(handle), CHANNEL_PAUSED);
  EXPECT_TRUE(streamPlay(handle, true, 0));  // resumes
  EXPECT_EQ(channelIsActive(handle), CHANNEL_PLAYING);
  EXPECT_TRUE(channelStop(handle));
  EXPECT_EQ(channelIsActive(handle), CHANNEL_STOPPED);
  // The handle stays valid with its tags; the connection is gone.
  EXPECT_NE(streamTags(handle, TAGS_ICY), nullptr);
  // After the stop the connection is closed, so play cannot resume, though the tags are still
  // there.
  EXPECT_FALSE(streamPlay(handle, true, 0));
  EXPECT_EQ(audioLastError(), AUDIO_ERROR_NOT_PLAYING);
  EXPECT_TRUE(streamFree(handle));
  // The second free fails because the handle is gone after the first.
  EXPECT_FALSE(streamFree(handle));
}

// A stream that ends plays its buffer out, then the channel is stopped;
// every audio byte (none of the metadata) reached the decoder.
TEST_F(Stream, EndedStreamPlaysOutAndCountsItsBytes) {
  struct Case {
    std::string format;
    double secondsPerMillionBytes;
  };
  // A million bytes of 16-bit samples last 1e6 / (rate * channels * 2) seconds. That is about
  // 5.669 s for 44.1 kHz stereo and 22.676 s for 22.05 kHz mono.
  for (const Case& c : {Case{"mp3", 1e6 / (44100.0 * 4)}, Case{"mp3-22k-mono", 1e6 / (22050.0 * 2)}}) {
    SCOPED_TRACE(c.format);
    IcyResponse tone = toneResponse(c.format, 440, 1);
    tone.head = responseHead("ICY 200 OK", {"content-type:audio/mpeg", "icy-metaint:500"});
    tone.metaint = 500;
    // Every third block, starting with the first, has the largest size of 4080 bytes, and the
    // others are empty. The byte count must leave out many full-size blocks and their length
    // bytes.
    tone.metadata = [](uint64_t i) { return i % 3 ? std::string() : std::string(255 * 16, 'x'); };
    server_.route("/short", tone);
    AudioHandle handle = open("/short");
    ASSERT_NE(handle, 0u) << audioLastError();
    streamPlay(handle, true, 0);
    // The wait ends only once the buffer has played out and the channel has stopped by itself.
    ASSERT_TRUE(waitUntil([&] { return channelIsActive(handle) == CHANNEL_STOPPED; }));
    EXPECT_EQ(streamBytesRead(handle, 0), tone.audio.size());
    EXPECT_NEAR(channelBytesToSeconds(handle, 1000000), c.secondsPerMillionBytes, 0.001);
    streamFree(handle);
  }
}

// A format change in mid-stream (44.1 kHz stereo, then 22.05 kHz mono).
TEST_F(Stream, FormatChangeInMidStream) {
  IcyResponse tone = toneResponse("mp3", 440, 1);
  tone.audio += encodeTone("mp3-22k-mono", 440, 1);
  server_.route("/change", tone);
  AudioHandle handle = open("/change");
  ASSERT_NE(handle, 0u) << audioLastError();
  streamPlay(handle, true, 0);
  ASSERT_TRUE(waitUntil([&] { return channelIsActive(handle) == CHANNEL_STOPPED; }));
  EXPECT_EQ(streamBytesRead(handle, 0), tone.audio.size());
  // The conversion follows the last format, 22.05 kHz mono, where 22050 * 2 = 44100 bytes make one
  // second.
  EXPECT_NEAR(channelBytesToSeconds(handle, 44100), 1.0, 0.001);
  streamFree(handle);
}

// A server that stops sending leaves the channel stalled; it plays again
// when data comes.
TEST_F(Stream, StallAndResume) {
  IcyResponse tone = toneResponse("mp3");
  tone.stallAfter = 16000;  // one second of audio
  server_.route("/stall", tone);
  AudioHandle handle = open("/stall");
  ASSERT_NE(handle, 0u) << audioLastError();
  streamPlay(handle, true, 0);
  // STALLED is a state of its own while the server holds back. release brings the channel back to
  // PLAYING without another streamPlay.
  ASSERT_TRUE(waitUntil([&] { return channelIsActive(handle) == CHANNEL_STALLED; }));
  server_.release();
  ASSERT_TRUE(waitUntil([&] { return channelIsActive(handle) == CHANNEL_PLAYING; }));
  streamFree(handle);
}

// Silence past the limit, a close in the middle of a metadata block or a
// reset: the stream ends, its buffer plays out, the channel stops.
TEST_F(Stream, ServerFaultsEndTheStream) {
  // The 10 s connect limit leaves the opens alone, while 800 ms of silence ends the silent case
  // soon after its 8000 bytes.
  ShortLimits limits(std::chrono::seconds(10), std::chrono::milliseconds(800));
  IcyResponse silent = toneResponse("mp3");
  silent.stallAfter = 8000;
  IcyResponse midMeta = toneResponse("mp3");
  midMeta.head = responseHead("ICY 200 OK", {"content-type:audio/mpeg", "icy-metaint:8000"});
  midMeta.metaint = 8000;
  midMeta.metadata = [](uint64_t) { return std::string(255 * 16, 'y'); };
  // The close comes after 8000 audio bytes, the length byte and 100 bytes of the 4080-byte block,
  // so the block is cut and none of it counts.
  midMeta.closeAfter = 8000 + 1 + 100;
  for (const IcyResponse& fault : {silent, midMeta}) {
    server_.route("/fault", fault);
    AudioHandle handle = open("/fault");
    ASSERT_NE(handle, 0u) << audioLastError();
    streamPlay(handle, true, 0);
    ASSERT_TRUE(waitUntil([&] { return channelIsActive(handle) == CHANNEL_STOPPED; }));
    // Both faults stop after exactly 8000 audio bytes, so the same count holds for each.
    EXPECT_EQ(streamBytesRead(handle, 0), 8000u);
    streamFree(handle);
  }
}

TEST_F(Stream, SeveralStreamsAndFreeWhilePlaying) {
  server_.route("/a", toneResponse("mp3"));
  server_.route("/b", toneResponse("vorbis"));
  AudioHandle a = open("/a");
  AudioHandle b = open("/b");
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  streamPlay(a, true, 0);
  streamPlay(b, true, 0);
  // More than 20000 bytes read shows that a is really streaming before it is freed.
  ASSERT_TRUE(waitUntil([&] { return streamBytesRead(a, 0) > 20000; }));
  EXPECT_TRUE(streamFree(a));
  EXPECT_EQ(channelIsActive(b), CHANNEL_PLAYING);
  audioStop();  // stops every stream, the handle stays
  EXPECT_EQ(channelIsActive(b), CHANNEL_STOPPED);
  // audioStart must succeed after audioStop, while b is still a stopped handle that can be freed.
  EXPECT_TRUE(audioStart());
  EXPECT_TRUE(streamFree(b));
}

// Stopping while the server has not answered yet ends the open at once.
TEST_F(Stream, HaltDuringConnect) {
  // An empty head with stallAfter 0 makes the server accept the request and never answer.
  IcyResponse mute = response("", "");
  mute.stallAfter = 0;
  server_.route("/mute", mute);
  // AudioStream is used directly, so halt can be called from another thread while open blocks.
  AudioStream stream(server_.url("/mute"), true, {}, {});
  std::thread stopper([&] {
    // Halting only once the server has logged the request puts the halt inside open's wait for an
    // answer, not before the connect.
    waitUntil([&] { return server_.requests().size() == 1; });
    stream.halt();
  });
  // The 60 s limit is far longer than the test runs, so a failure here comes from the halt.
  EXPECT_NE(stream.open(std::chrono::seconds(60)), AUDIO_OK);
  stopper.join();
}

// The output asks for 2048 frames at a time; the analyser's window still
// moves on 1024 frames at a time while they are heard, and tells how long it
// holds: to its next step, then to the next callback.
TEST(AnalyserWindow, MovesOnWithinACallbackAndTellsHowLongItHolds) {
  // Time moves only through clock->sleepFor in this test, so each copyHistory call sees a chosen
  // moment.
  auto clock = std::make_shared<VirtualClock>(std::chrono::seconds(60));
  const std::string tone = encodeTone("mp3", 440, 1);
  AudioStream stream(std::make_unique<SimulatedStation>(*clock, tone, SimulatedStation::Pace{1, tone.size()}), {},
                     clock);
  stream.play();
  stream.decode();  // the whole tone came at once
  std::vector<int32_t> sums(2 * 2048);
  // Two callbacks of 2048 frames each. After them no further mix happens until the last step of
  // the test.
  stream.mixInto(sums.data(), 2048);
  stream.mixInto(sums.data(), 2048);
  const uint64_t mixes = stream.mixes();
  std::vector<float> first(SpectrumAnalyser::kSize), held(first.size()), later(first.size()), last(first.size());
  // The return value is the time until which the copied window stays as it is. It must lie within
  // one 1024-frame step, 1024 / 44100 s, about 23.2 ms.
  const int64_t firstUntil = stream.copyHistory(first.data());
  ASSERT_GT(firstUntil, stream.clockNanos());
  EXPECT_LE(firstUntil - stream.clockNanos(), 1024 * 1'000'000'000LL / 44100);
  // One nanosecond before that time the window must still be the same.
  clock->sleepFor(std::chrono::nanoseconds(firstUntil - stream.clockNanos() - 1));
  stream.copyHistory(held.data());
  EXPECT_EQ(first, held);
  clock->sleepFor(std::chrono::milliseconds(30));
  // 30 ms more passes the next step. With no further step in what the two callbacks gave, the hold
  // is reported as the largest int64, lasting until the next callback.
  EXPECT_EQ(stream.copyHistory(later.data()), std::numeric_limits<int64_t>::max());
  clock->sleepFor(std::chrono::milliseconds(30));
  stream.copyHistory(last.data());
  EXPECT_NE(first, later);
  // The old window from value 1024 on now starts the new one, a shift of exactly 1024 frames.
  EXPECT_TRUE(std::equal(first.begin() + 1024, first.end(), later.begin()));
  EXPECT_EQ(later, last);  // the end of what the callback gave
  // copyHistory never mixes: the count moves only with mixInto.
  EXPECT_EQ(stream.mixes(), mixes);
  stream.mixInto(sums.data(), 2048);
  EXPECT_EQ(stream.mixes(), mixes + 1);
}

TEST(AudioOutput, CallsBeforeInitAndWithoutDriver) {
  // The threadsafe style runs each death test in a fresh run of the binary, so the child starts
  // without the output that other tests set up.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // Before audioInit, both opening a stream and audioStart must fail with
  // AUDIO_ERROR_NOT_INITIALISED. The child exits 0 only if all four checks hold.
  EXPECT_EXIT(
      {
        bool opened = streamOpenUrl("http://127.0.0.1:1/", 0, STREAM_OPEN_METADATA, nullptr) != 0;
        std::exit(!opened && audioLastError() == AUDIO_ERROR_NOT_INITIALISED && !audioStart() &&
                          audioLastError() == AUDIO_ERROR_NOT_INITIALISED
                      ? 0
                      : 1);
      },
      testing::ExitedWithCode(0), "");
  // An unknown SDL driver makes initialisation fail with the driver code.
  EXPECT_EXIT(
      {
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        std::exit(!audioInit(AUDIO_DEFAULT_DEVICE, 44100, 0) && audioLastError() == AUDIO_ERROR_DRIVER ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  // With a working disk driver, 1000 Hz is refused as a sample rate and device 57 as a device,
  // each with its own code.
  EXPECT_EXIT(
      {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        bool rate = !audioInit(AUDIO_DEFAULT_DEVICE, 1000, 0) && audioLastError() == AUDIO_ERROR_SAMPLE_RATE;
        bool device = !audioInit(57, 44100, 0) && audioLastError() == AUDIO_ERROR_DEVICE;
        std::exit(rate && device ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// HTTPS against a real TLS server (openssl s_server) with its own
// certificate: trusted through CURL_CA_BUNDLE it plays, else it fails.
TEST_F(Stream, Https) {
  QTemporaryDir folder;
  auto path = [&](const char* name) { return folder.filePath(name); };
  ASSERT_EQ(QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                          "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                                          path("key.pem"), "-out", path("cert.pem")}),
            0);
  QFile tone(path("tone.mp3"));
  ASSERT_TRUE(tone.open(QIODevice::WriteOnly));
  std::string mp3 = encodeTone("mp3", 440, 1);
  tone.write(mp3.data(), qint64(mp3.size()));
  tone.close();

  // s_server cannot be given port 0: a free port may be taken by another
  // test before s_server binds it, and then s_server ends; try another.
  uint16_t port = 0;
  QProcess tls;
  tls.setWorkingDirectory(folder.path());
  for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
    const uint16_t candidate = freeLoopbackPort();
    tls.start("openssl", {"s_server", "-quiet", "-WWW", "-accept", QString("127.0.0.1:%1").arg(candidate), "-cert",
                          path("cert.pem"), "-key", path("key.pem")});
    ASSERT_TRUE(tls.waitForStarted());
    // A fresh server failing to bind the candidate port means s_server listens on it. The wait
    // also ends if s_server has exited.
    waitUntil([&] {
      IcyServer probe;  // the port is taken once s_server listens
      return tls.state() == QProcess::NotRunning || !probe.listen(candidate);
    });
    if (tls.state() == QProcess::Running) port = candidate;
  }
  ASSERT_NE(port, 0) << "openssl s_server does not listen";
  std::string url = "https://127.0.0.1:" + std::to_string(port) + "/tone.mp3";

  // With the certificate not trusted, the open fails with the no-internet code.
  EXPECT_EQ(streamOpenUrl(url.c_str(), 0, STREAM_OPEN_METADATA, nullptr), 0u);
  EXPECT_EQ(audioLastError(), AUDIO_ERROR_NO_INTERNET);

  // The variable is set only around this open and unset right after it, so later opens run without
  // it.
  setenv("CURL_CA_BUNDLE", qPrintable(path("cert.pem")), 1);
  AudioHandle handle = streamOpenUrl(url.c_str(), 0, STREAM_OPEN_METADATA, nullptr);
  unsetenv("CURL_CA_BUNDLE");
  ASSERT_NE(handle, 0u) << audioLastError();
  // In -WWW mode s_server answers with its own status line and type, and the HTTP list must hold
  // them exactly as sent.
  EXPECT_EQ(tagList(streamTags(handle, TAGS_HTTP)),
            (std::vector<std::string>{"HTTP/1.0 200 ok", "Content-type: text/plain"}));
  streamPlay(handle, true, 0);
  EXPECT_TRUE(waitUntil([&] { return channelIsActive(handle) == CHANNEL_STOPPED; }));
  // This response has no metadata interval, so every byte of the file must be counted.
  EXPECT_EQ(streamBytesRead(handle, 0), mp3.size());
  streamFree(handle);
  // s_server does not stop by itself, so it is killed and waited for.
  tls.kill();
  tls.waitForFinished();
}
