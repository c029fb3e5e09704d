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
constexpr auto kConnectTimeout = std::chrono::seconds(10);
constexpr auto kTransferTimeout = std::chrono::seconds(20);
// How often a transfer looks whether it was cancelled.
constexpr int kCancelCheckMs = 50;

using Clock = std::chrono::steady_clock;

// What one open may spend: it ends at its deadline or when cancelled.
struct OpenBudget {
  const std::atomic<bool>& cancelled;
  Clock::time_point deadline;
  bool over() const { return cancelled || Clock::now() >= deadline; }
};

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

// Runs the transfer until it ends or the budget is over; the transfer's
// code, CURLE_OPERATION_TIMEDOUT when the budget ended it.
CURLcode performWithin(CURL* easy, const OpenBudget& budget) {
  CURLM* multi = curl_multi_init();
  curl_multi_add_handle(multi, easy);
  CURLcode code = CURLE_OPERATION_TIMEDOUT;
  for (int running = 1; running && !budget.over();) {
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &queued))
      if (message->msg == CURLMSG_DONE) code = message->data.result;
    if (running) curl_multi_poll(multi, nullptr, 0, kCancelCheckMs, nullptr);
  }
  curl_multi_remove_handle(multi, easy);
  curl_multi_cleanup(multi);
  return code;
}

FetchedPlaylist fetchPlaylist(const QByteArray& url, const OpenBudget& budget) {
  FetchedPlaylist result;
  CURL* easy = newCurlTransfer(url.toStdString());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "daVozazu " DAVOZAZU_VERSION);
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(std::chrono::milliseconds(kConnectTimeout).count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(std::chrono::milliseconds(kTransferTimeout).count()));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &result.body);
  const CURLcode code = performWithin(easy, budget);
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

OpenedStream openAddress(const QByteArray& url, int depth, const OpenBudget& budget);

OpenedStream openEntries(const FetchedPlaylist& playlist, const QByteArray& url, int depth, const OpenBudget& budget) {
  const PlaylistEntries entries = readPlaylist(playlist.body, url);
  if (entries.urls.isEmpty()) return {0, AUDIO_ERROR_FORMAT, entries.error};
  OpenedStream last;
  for (const QByteArray& entry :
       entries.urls.first(std::min<qsizetype>(entries.urls.size(), kMaxPlaylistEntriesTried))) {
    if (budget.over()) break;
    last = openAddress(entry, depth + 1, budget);
    if (last.handle) break;
  }
  return last;
}

OpenedStream openAddress(const QByteArray& url, int depth, const OpenBudget& budget) {
  const bool followPlaylists = depth < kMaxPlaylistDepth;
  if (followPlaylists && isPlaylistUrl(url)) {
    const FetchedPlaylist playlist = fetchPlaylist(url, budget);
    if (playlist.error != AUDIO_OK) return {0, playlist.error, playlist.detail};
    return openEntries(playlist, url, depth, budget);
  }
  if (const AudioHandle handle =
          streamOpenUrlUntil(url.constData(), STREAM_OPEN_METADATA, budget.cancelled, budget.deadline))
    return {handle, AUDIO_OK, {}};
  const int error = audioLastError();
  // The server answered with something that is not audio: a playlist is
  // known by its type. This costs a second request only when the first
  // could not play.
  if (error == AUDIO_ERROR_FORMAT && followPlaylists) {
    const FetchedPlaylist playlist = fetchPlaylist(url, budget);
    if (playlist.error == AUDIO_OK && isPlaylistContentType(playlist.contentType))
      return openEntries(playlist, url, depth, budget);
  }
  return {0, error, {}};
}

}  // namespace

OpenedStream openStream(const QByteArray& url, const std::atomic<bool>& cancelled, Clock::time_point deadline) {
  OpenedStream result = openAddress(url, 0, {cancelled, deadline});
  // What opened after the cancel is not wanted.
  if (result.handle && cancelled) {
    streamFree(result.handle);
    result = {0, AUDIO_ERROR_NO_INTERNET, {}};
  }
  return result;
}
