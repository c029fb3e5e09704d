#include "StreamTags.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// A header list as the audio library hands it out: each string NUL-ended,
// the list ended by an empty string.
QByteArray tagList(std::initializer_list<const char*> strings) {
  QByteArray list;
  for (const char* s : strings) list.append(s).append('\0');
  return list.append('\0');
}

// A stream as the poll sees it, from fixed bytes.
struct FixedSource : TagSource {
  std::optional<QByteArray> icy, http, meta;
  int active = 1;
  uint32_t bytes = 0;
  // 44.1 kHz stereo 16-bit
  float rate = 176400.0f;
  float seconds(uint64_t n) const { return float(n) / rate; }

  const char* icyTags() override { return icy ? icy->constData() : nullptr; }
  const char* httpTags() override { return http ? http->constData() : nullptr; }
  const char* metaTags() override { return meta ? meta->constData() : nullptr; }
  int isActive() override { return active; }
  uint32_t bytesRead() override { return bytes; }
  float bytesToSeconds(uint64_t n) override { return seconds(n); }
};

TEST(JoinTagList, JoinsEveryStringWithASemicolon) {
  EXPECT_EQ(joinTagList(nullptr), "");
  EXPECT_EQ(joinTagList(tagList({}).constData()), ";");
  EXPECT_EQ(joinTagList(tagList({"a", "b"}).constData()), "a;b;");
  EXPECT_EQ(joinTagList(tagList({"ICY 200 OK", "icy-br:128"}).constData()), "ICY 200 OK;icy-br:128;");
  // An empty first string ends the list.
  EXPECT_EQ(joinTagList(tagList({"", "b"}).constData()), ";");
}

struct ParseCase {
  const char* text;
  char separator;
  TagKeys expected;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
  PrintTo(QByteArray(c.text), out);
  *out << " split at '" << c.separator << "'";
}

class ParseTagsTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTagsTable, Pairs) {
  const ParseCase& c = GetParam();
  TagKeys keys{{"old", "pair"}};
  SCOPED_TRACE(testing::PrintToString(c));
  parseTags(c.text, keys, c.separator, true, ';');
  ASSERT_EQ(keys.size(), c.expected.size());
  for (qsizetype i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].name, c.expected[i].name) << "pair " << i;
    EXPECT_EQ(keys[i].value, c.expected[i].value) << "pair " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTagsTable,
    testing::Values(
        ParseCase{"", ':', {}}, ParseCase{";", ':', {}},
        // the status line is skipped
        ParseCase{"ICY 200 OK;icy-name:Radio X;icy-br:128;", ':', {{"icy-name", "Radio X"}, {"icy-br", "128"}}},
        ParseCase{"HTTP/1.0 200 OK;junk;a:1;", ':', {{"a", "1"}}},
        // a blank after the separator stays in the value
        ParseCase{"icy-name: Radio X;", ':', {{"icy-name", " Radio X"}}},
        // blank values and names are dropped
        ParseCase{"icy-genre:   ;icy-br:64;", ':', {{"icy-br", "64"}}}, ParseCase{":value;", ':', {}},
        // only the first separator counts
        ParseCase{"icy-url:http://host:8000/x;", ':', {{"icy-url", "http://host:8000/x"}}},
        // quotes: the outer pair only; two quotes make it empty; one stays
        ParseCase{"StreamTitle='A - B';StreamUrl='';", '=', {{"StreamTitle", "A - B"}}},
        ParseCase{"t=''x'';", '=', {{"t", "'x'"}}}, ParseCase{"t=';", '=', {{"t", "'"}}},
        // a terminator inside a value ends it; the rest reads as a name
        ParseCase{"StreamTitle='Rock; Roll';", '=', {{"StreamTitle", "'Rock"}}},
        // an entry whose separator lies past its terminator
        ParseCase{"a:1;b;c:2;", ':', {{"a", "1"}, {"b;c", "2"}}},
        // text after the last terminator is not a pair
        ParseCase{"a:1;b:2", ':', {{"a", "1"}}}));

TEST(ParseTags, AppendsWithoutClearing) {
  TagKeys keys{{"icy-name", "N"}};
  parseTags("StreamTitle='T';", keys, '=', false, ';');
  ASSERT_EQ(keys.size(), 2);
  EXPECT_EQ(keys[1].value, "T");
}

TEST(FindTag, MatchesNamesWithoutRegardToCase) {
  const TagKeys keys{{"ICY-NAME", "first"}, {"icy-name", "second"}};
  EXPECT_EQ(findTag("icy-name", keys).value, "first");
  // only ASCII letters fold: Latin-1 and UTF-8 umlauts keep their case
  const TagKeys umlauts{{"\xC4", "latin1"}, {"\xC3\x84", "utf8"}};
  EXPECT_TRUE(findTag("\xE4", umlauts).value.isEmpty());
  EXPECT_TRUE(findTag("\xC3\xA4", umlauts).value.isEmpty());
  EXPECT_EQ(findTag("\xC4", umlauts).value, "latin1");
  const TagKey none = findTag("icy-genre", keys);
  EXPECT_TRUE(none.name.isEmpty());
  EXPECT_TRUE(none.value.isEmpty());
}

TEST(ShortUrl, DropsSchemeAndOneSlash) {
  const std::pair<const char*, const char*> cases[] = {{"http://www.radio.de/", "www.radio.de"},
                                                       {"http://www.radio.de//", "www.radio.de/"},
                                                       {"HTTP://www.radio.de/", "HTTP://www.radio.de"},
                                                       {"https://x.de", "https://x.de"},
                                                       {"", ""},
                                                       {"http://", ""},
                                                       {"/", ""}};
  for (const auto& [url, expected] : cases) EXPECT_EQ(shortUrl(url), expected) << url;
}

TEST(FormatElapsed, CountsStreamBytesTimesTen) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "00:00:00"},
      {1000000, "00:00:57"},      // 5.669 s, times ten
      {63504000, "01:00:00"},     // 360 s, times ten
      {4294967295u, "67:37:59"},  // hours are not cut to two digits
  };
  for (const auto& [bytes, expected] : cases) {
    FixedSource source;
    source.bytes = bytes;
    EXPECT_EQ(formatElapsed(source), expected) << bytes;
  }
}

TEST(FormatElapsed, AFailedConversionShowsNoTime) {
  // a stream without a known format converts to infinity, or to not a
  // number for no bytes; an unknown channel to -1
  const std::pair<float, uint32_t> cases[] = {{0.0f, 1000000}, {0.0f, 0}, {-1000000.0f, 1000000}};
  for (const auto& [rate, bytes] : cases) {
    FixedSource source;
    source.rate = rate;
    source.bytes = bytes;
    EXPECT_EQ(formatElapsed(source), "00:00:00") << rate << " " << bytes;
  }
}

struct TickCase {
  const char* name;
  std::optional<QByteArray> icy, http, meta;
  int visuMode;
  const char* info;
  const char* progress;
  const char* dump;
  int active = 1;  // channelIsActive
  const char* status = "abspielen";
};

void PrintTo(const TickCase& c, std::ostream* out) { *out << c.name; }

// The case's name as a test name: letters and digits, the rest "_".
std::string caseName(const testing::TestParamInfo<TickCase>& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

// A stream that has sent the case's tags and 1,000,000 bytes.
FixedSource sourceOf(const TickCase& c) {
  FixedSource source;
  source.icy = c.icy;
  source.http = c.http;
  source.meta = c.meta;
  source.active = c.active;
  source.bytes = 1000000;
  return source;
}

class TickTable : public testing::TestWithParam<TickCase> {};

TEST_P(TickTable, PlayingStream) {
  const TickCase& c = GetParam();
  SCOPED_TRACE(c.name);
  FixedSource source = sourceOf(c);
  StreamTagPoll poll;
  const TagTick tick = poll.tick(source, c.visuMode);
  EXPECT_TRUE(tick.playing);
  EXPECT_EQ(tick.status, QByteArray(c.status));
  EXPECT_EQ(poll.infoText, QByteArray(c.info));
  EXPECT_EQ(tick.progress, QByteArray(c.progress));
  EXPECT_EQ(poll.bitrateText, QByteArray(c.progress));
  EXPECT_EQ(tick.elapsed, "00:00:57");
  if (c.dump) {
    EXPECT_EQ(poll.tagDump, QByteArray(c.dump));
  }
}

const std::vector<TickCase> kTickCases{
    TickCase{"icy",
             tagList({"ICY 200 OK", "icy-name:Radio X", "icy-genre:Pop", "icy-br:128"}),
             {},
             QByteArray("StreamTitle='A - B';StreamUrl='';"),
             2,
             "Radio X * Pop * A - B",
             "128 kbps - (Visu #3)",
             "icy-name = Radio X\r\nicy-genre = Pop\r\nicy-br = 128\r\nStreamTitle = A - B\r\n"},
    TickCase{"visu off", tagList({"ICY 200 OK", "icy-br:128"}), {}, {}, -1, " *  * ", "128 kbps", nullptr},
    TickCase{"visu 6", tagList({"icy-br:56"}), {}, {}, 6, " *  * ", "56 kbps - (Visu #7)", nullptr},
    TickCase{"name only", tagList({"icy-name:N", "icy-genre:  "}), {}, {}, -1, "N *  * ", " kbps", nullptr},
    TickCase{"upper-case names", tagList({"ICY-NAME:N", "ICY-BR:32"}), {}, {}, -1, "N *  * ", "32 kbps", nullptr},
    TickCase{"audiocast",
             {},
             tagList({"HTTP/1.0 200 OK", "x-audiocast-name:N", "x-audiocast-description:D", "x-audiocast-genre:G",
                      "x-audiocast-bitrate:64"}),
             {},
             -1,
             "N * D * G",
             "64 kbps",
             nullptr},
    // an ICY list without headers is still an ICY stream
    TickCase{"empty icy list", tagList({}), tagList({"x-audiocast-name:N"}), {}, -1, " *  * ", " kbps", ""},
    TickCase{"no tags at all", {}, {}, {}, -1, " *  * ", " kbps", ""},
    TickCase{"metadata only", {}, {}, QByteArray("StreamTitle='T';"), -1, " *  * ", " kbps", "StreamTitle = T\r\n"},
    // a paused stream keeps the word its pause set; a stalled one plays on
    TickCase{"paused",
             tagList({"icy-name:N", "icy-br:128"}),
             {},
             QByteArray("StreamTitle='T';"),
             -1,
             "N *  * T",
             "128 kbps",
             nullptr,
             kChannelPaused,
             "pausiert"},
    TickCase{"stalled", tagList({"icy-name:N"}), {}, {}, -1, "N *  * ", " kbps", nullptr, 2, "abspielen"}};

INSTANTIATE_TEST_SUITE_P(Cases, TickTable, testing::ValuesIn(kTickCases), caseName);

// One poll of a stream whose tags change between ticks, back and forth,
// answers each tick as a fresh poll does.
TEST(StreamTagPoll, ChangingTagsGiveWhatAFreshPollGives) {
  std::vector<TickCase> ticks = kTickCases;
  ticks.insert(ticks.end(), kTickCases.rbegin(), kTickCases.rend());
  TickCase emptyTitle = kTickCases.front();
  emptyTitle.meta = QByteArray();
  ticks.insert(ticks.begin() + 1, {emptyTitle, kTickCases.front(), emptyTitle});
  StreamTagPoll poll;
  for (const TickCase& c : ticks) {
    SCOPED_TRACE(c.name);
    FixedSource source = sourceOf(c);
    StreamTagPoll fresh;
    const TagTick tick = poll.tick(source, c.visuMode);
    const TagTick expected = fresh.tick(source, c.visuMode);
    EXPECT_EQ(tick.progress, expected.progress);
    EXPECT_EQ(poll.infoText, fresh.infoText);
    EXPECT_EQ(poll.tagDump, fresh.tagDump);
    EXPECT_EQ(poll.rawTagText, fresh.rawTagText);
    EXPECT_EQ(poll.isAudiocast, fresh.isAudiocast);
  }
}

TEST(StreamTagPoll, IdleShowsCreditAndHomepageAndKeepsTheRest) {
  FixedSource source;
  source.icy = tagList({"icy-name:Radio X"});
  StreamTagPoll poll;
  poll.playerName = "Mein Player";
  poll.homepage = "http://www.radio.de/";
  poll.tick(source, 2);
  ASSERT_EQ(poll.bitrateText, " kbps - (Visu #3)");

  source.active = 0;
  const TagTick tick = poll.tick(source, 2);
  EXPECT_FALSE(tick.playing);
  EXPECT_EQ(tick.status, "bereit");
  EXPECT_EQ(tick.progress, "www.radio.de");
  EXPECT_TRUE(tick.elapsed.isEmpty());
  EXPECT_EQ(poll.infoText, "[ Mein Player ] powered & coded by www.davozazu.de");
  EXPECT_EQ(poll.bitrateText, " kbps - (Visu #3)");
  // the tags are still read while idle
  EXPECT_EQ(poll.tagDump, "icy-name = Radio X\r\n");
}

}  // namespace
