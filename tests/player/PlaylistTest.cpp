// Reading playlist texts and the pauses between reconnect attempts.
#include "Playlist.h"
#include "StreamReconnector.h"

#include <gtest/gtest.h>

namespace {

// The URL table expects a playlist only when the last path segment ends in .pls, .m3u or .m3u8, in
// any letter case and even with a query string after it. A bare "pls" segment, a trailing slash
// after the name, or a name that appears only inside the query is not a playlist.
TEST(PlaylistTest, PlaylistsAreKnownByNameOrByType) {
  const std::pair<const char*, bool> urls[] = {
      {"http://radio.example/live.pls", true},     {"http://radio.example/LIVE.M3U?sid=1", true},
      {"https://radio.example/a/b.m3u8", true},    {"http://radio.example/stream.mp3", false},
      {"http://radio.example/pls", false},         {"http://radio.example/list.pls/", false},
      {"http://radio.example/?file=x.pls", false},
  };
  for (const auto& [url, playlist] : urls) EXPECT_EQ(isPlaylistUrl(url), playlist) << url;

  // The type table expects letter case and anything after ';' to be ignored. audio/x-scpls,
  // audio/x-mpegurl and audio/mpegurl count as playlists; application/vnd.apple.mpegurl and the
  // empty type do not.
  const std::pair<const char*, bool> types[] = {
      {"audio/x-scpls", true}, {"Audio/X-MpegURL; charset=utf-8", true}, {"audio/mpegurl", true},
      {"audio/mpeg", false},   {"application/vnd.apple.mpegurl", false}, {"", false},
  };
  for (const auto& [type, playlist] : types) EXPECT_EQ(isPlaylistContentType(type), playlist) << type;
}

TEST(PlaylistTest, EntriesAreReadInOrderAndBadPlaylistsSayWhy) {
  // One expected reading: the bytes, the stream addresses in their expected order, and the error
  // text. The error defaults to empty, which is what a successful reading must report.
  struct Case {
    const char* name;
    QByteArray text;
    QList<QByteArray> urls;
    QString error = {};
  };
  const QString none = QStringLiteral("Die Wiedergabeliste nennt keine Stream-Adresse.");
  // The second case expects PLS entries to be ordered by their number, not by their position. For
  // a repeated number, only the first line is kept, so the second File1 is dropped. An empty text
  // and blank lines give "leer". Text with no usable http(s) line gives the shared none message. A
  // segment list and binary bytes are rejected even when a valid address follows them.
  const Case cases[] = {
      {"a station's PLS",
       "[playlist]\nNumberOfEntries=2\nFile1=http://a.example:8000/live\nTitle1=Radio A (128k)\nLength1=-1\n"
       "File2=http://b.example/stream.mp3\nTitle2=Radio A (64k)\nLength2=-1\nVersion=2\n",
       {"http://a.example:8000/live", "http://b.example/stream.mp3"}},
      {"PLS entries go by their number, keys in any case, CR LF lines",
       "[Playlist]\r\nfile3=http://c.example/\r\nFILE1=http://a.example/\r\nFile2 = http://b.example/\r\n"
       "File1=http://ignored.example/\r\n",
       {"http://a.example/", "http://b.example/", "http://c.example/"}},
      {"extended M3U with a byte order mark",
       "\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1,Radio A\nhttp://a.example/live\n\n#EXTINF:-1,Radio B\nhttps://b.example/\n",
       {"http://a.example/live", "https://b.example/"}},
      {"relative entries are taken from the playlist's address",
       "/live\nbackup/stream\n",
       {"http://radio.example/live", "http://radio.example/lists/backup/stream"}},
      {"lines that are no stream address are skipped",
       "C:\\Music\\song.mp3\nftp://files.example/x.mp3\n<html><body>\nhttp://a.example/live\n",
       {"http://a.example/live"}},
      {"empty", "", {}, QStringLiteral("Die Wiedergabeliste ist leer.")},
      {"blank lines only", "\r\n  \n", {}, QStringLiteral("Die Wiedergabeliste ist leer.")},
      {"comments only", "#EXTM3U\n#EXTINF:-1,Radio A\n", {}, none},
      {"PLS without files", "[playlist]\nNumberOfEntries=0\nVersion=2\n", {}, none},
      {"PLS with files of other schemes", "[playlist]\nFile1=file:///home/a.mp3\nFile2=mms://a.example/\n", {}, none},
      {"a segment list",
       "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nsegment1.aac\n#EXTINF:10,\nsegment2.aac\n",
       {},
       QStringLiteral("Die Wiedergabeliste teilt einen Stream in Stücke (#EXT-X-TARGETDURATION); solche Listen "
                      "werden nicht unterstützt.")},
      {"audio bytes",
       QByteArray("ID3\x04\0\0\0\0\0", 9) + "http://a.example/\n",
       {},
       QStringLiteral("Die Wiedergabeliste ist keine Textdatei.")},
  };
  for (const Case& c : cases) {
    const PlaylistEntries entries = readPlaylist(c.text, "http://radio.example/lists/x.m3u8");
    EXPECT_EQ(entries.urls, c.urls) << c.name;
    EXPECT_EQ(entries.error, c.error) << c.name;
  }
}

TEST(ReconnectScheduleTest, PausesGrowToThirtySecondsAndStartAgainAfterARestart) {
  ReconnectSchedule schedule;
  std::vector<int> pauses;
  // Nine pauses are taken so that the cap shows several times: each pause doubles the last, and 16
  // doubled to 32 is held at 30.
  for (int i = 0; i < 9; ++i) pauses.push_back(int(schedule.next().count()));
  EXPECT_EQ(pauses, (std::vector<int>{1, 2, 4, 8, 16, 30, 30, 30, 30}));
  // restart() drops back to the first pause, so the doubling starts again from 1 and then 2.
  schedule.restart();
  EXPECT_EQ(schedule.next().count(), 1);
  EXPECT_EQ(schedule.next().count(), 2);
}

}  // namespace
