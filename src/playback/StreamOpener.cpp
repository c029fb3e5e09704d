#include "StreamOpener.h"

#include "CurlTransfer.h"
#include "ErrorMapping.h"
#include "Playlist.h"
#include "Version.h"

namespace {

// A playlist may name playlists, once; deeper ones are not followed, so
// that lists naming each other end.
constexpr int kMaxPlaylistDepth = 2;
// A playlist is a few lines; anything larger is no playlist (it may be the
// stream itself behind a playlist's name).
constexpr size_t kMaxPlaylistBytes = 64 * 1024;
constexpr long kConnectTimeoutMs = 10000;
constexpr long kTransferTimeoutMs = 20000;

struct FetchedPlaylist {
  int error = AUDIO_OK;
  QString detail;
  QByteArray contentType;
  QByteArray body;
};

size_t appendBody(char* data, size_t size, size_t count, void* target) {
  auto* body = static_cast<QByteArray*>(target);
  if (size_t(body->size()) + size * count > kMaxPlaylistBytes) return 0;  // ends the transfer
  body->append(data, qsizetype(size * count));
  return size * count;
}

FetchedPlaylist fetchPlaylist(const QByteArray& url) {
  FetchedPlaylist result;
  CURL* easy = newCurlTransfer(url.toStdString());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "daVozazu " DAVOZAZU_VERSION);
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, kTransferTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &result.body);
  const CURLcode code = curl_easy_perform(easy);
  const char* type = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) result.contentType = type;
  curl_easy_cleanup(easy);
  if (code == CURLE_WRITE_ERROR) {
    result.error = AUDIO_ERROR_FORMAT;
    result.detail = QStringLiteral("Die Wiedergabeliste ist größer als %1 KB.").arg(kMaxPlaylistBytes / 1024);
  } else if (code != CURLE_OK) {
    result.error = audioErrorFromCurl(code);
  }
  return result;
}

OpenedStream openAddress(const QByteArray& url, int depth);

OpenedStream openEntries(const FetchedPlaylist& playlist, const QByteArray& url, int depth) {
  const PlaylistEntries entries = ReadPlaylist(playlist.body, url);
  if (entries.urls.isEmpty()) return {0, AUDIO_ERROR_FORMAT, entries.error};
  OpenedStream last;
  for (const QByteArray& entry : entries.urls) {
    last = openAddress(entry, depth + 1);
    if (last.handle) break;
  }
  return last;
}

OpenedStream openAddress(const QByteArray& url, int depth) {
  const bool followPlaylists = depth < kMaxPlaylistDepth;
  if (followPlaylists && IsPlaylistUrl(url)) {
    const FetchedPlaylist playlist = fetchPlaylist(url);
    if (playlist.error != AUDIO_OK) return {0, playlist.error, playlist.detail};
    return openEntries(playlist, url, depth);
  }
  if (const AudioHandle handle = StreamOpenUrl(url.constData(), 0, STREAM_OPEN_METADATA, nullptr))
    return {handle, AUDIO_OK, {}};
  const int error = AudioLastError();
  // The server answered with something that is not audio: a playlist is
  // known by its type. This costs a second request only when the first
  // could not play.
  if (error == AUDIO_ERROR_FORMAT && followPlaylists) {
    const FetchedPlaylist playlist = fetchPlaylist(url);
    if (playlist.error == AUDIO_OK && IsPlaylistContentType(playlist.contentType))
      return openEntries(playlist, url, depth);
  }
  return {0, error, {}};
}

}  // namespace

OpenedStream OpenStream(const QByteArray& url) { return openAddress(url, 0); }
