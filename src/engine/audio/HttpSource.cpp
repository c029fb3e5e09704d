/*
 * Runs one HTTP transfer through a curl multi handle on whichever thread calls read(). read()
 * hands out buffered audio bytes and, once none are left, calls drive(), which resumes a paused
 * transfer, lets curl work and polls for at most 250 ms. curl passes each header line to header()
 * and each body chunk to write(), which splits it through IcyDemux into pending_ audio and the
 * latest metadata block, pausing the transfer once 64 KiB are unread. Header lines and metadata
 * are kept under tagsMutex_, so tags() can copy them from another thread; abort() sets a flag and
 * wakes the poll.
 */
#include "HttpSource.h"

#include <strings.h>

#include <cstring>
#include <mutex>

#include "AudioApi.h"
#include "CurlTransfer.h"
#include "ErrorMapping.h"
#include "Version.h"

namespace {

constexpr const char* kUserAgent = "daVozazu " DAVOZAZU_VERSION;
// Audio bytes buffered before the transfer is paused (TCP then holds back
// the server).
constexpr size_t kMaxPending = 64 * 1024;

// The value of the header `name` (without its colon) in lines, blanks
// around it removed; empty when absent.
std::string headerValue(const std::vector<std::string>& lines, const char* name) {
  // Index 0 is the status line and is skipped; the name must be followed directly by a colon and
  // is compared without case, so "ICY-MetaInt: 8192" gives "8192".
  size_t n = std::strlen(name);
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() > n && line[n] == ':' && strncasecmp(line.data(), name, n) == 0) {
      size_t begin = line.find_first_not_of(" \t", n + 1);
      if (begin == std::string::npos) return {};
      size_t end = line.find_last_not_of(" \t");
      return line.substr(begin, end - begin + 1);
    }
  }
  return {};
}

// icy-metaint as a positive 31-bit number; 0 (no metadata) when it is
// missing, negative, not a number or absurdly large.
uint32_t parseMetaint(const std::string& value) {
  // More than ten characters cannot fit 31 bits, and only digits pass. Example: "8192" gives 8192,
  // "2147483648" gives 0 because it exceeds 0x7fffffff.
  if (value.empty() || value.size() > 10) return 0;
  uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + uint64_t(c - '0');
  }
  return n <= 0x7fffffff ? uint32_t(n) : 0;
}

}  // namespace

HttpSource::HttpSource(const std::string& url, bool requestMetadata, Limits limits) : limits_(limits) {
  easy_ = newCurlTransfer(url);
  multi_ = curl_multi_init();
  curl_easy_setopt(easy_, CURLOPT_USERAGENT, kUserAgent);
  // An HTTP status of 400 or more then fails the transfer, and drive() maps that result through
  // audioErrorFromCurl.
  curl_easy_setopt(easy_, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, long(limits_.connectTimeout.count()));
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpSource::onHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpSource::onWrite);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  // SHOUTcast-style servers answer "ICY 200 OK".
  static curl_slist* aliases = curl_slist_append(nullptr, "ICY 200 OK");
  curl_easy_setopt(easy_, CURLOPT_HTTP200ALIASES, aliases);
  curl_slist* request = nullptr;
  if (requestMetadata) request = curl_slist_append(request, "Icy-MetaData: 1");
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, request);
  // Kept so that the destructor can free the custom request header list.
  requestHeaders_ = request;
  curl_multi_add_handle(multi_, easy_);
  // Starts the silence clock, so drive() can give up on a server that never answers.
  lastData_ = std::chrono::steady_clock::now();
}

HttpSource::~HttpSource() {
  curl_multi_remove_handle(multi_, easy_);
  curl_easy_cleanup(easy_);
  curl_multi_cleanup(multi_);
  curl_slist_free_all(requestHeaders_);
}

void HttpSource::abort() {
  aborted_ = true;
  // Wakes a curl_multi_poll waiting in drive() on the reading thread, so an abort from another
  // thread takes effect at once.
  curl_multi_wakeup(multi_);
}

HttpSource::Tags HttpSource::tags() const {
  std::lock_guard lock(tagsMutex_);
  return tags_;
}

size_t HttpSource::onHeader(char* data, size_t size, size_t count, void* self) {
  return static_cast<HttpSource*>(self)->header(data, size * count);
}

size_t HttpSource::onWrite(char* data, size_t size, size_t count, void* self) {
  return static_cast<HttpSource*>(self)->write(data, size * count);
}

size_t HttpSource::header(const char* data, size_t size) {
  // Returning less than size makes curl fail the transfer; this is how an abort or an oversized
  // header stops it.
  if (aborted_) return 0;
  std::string line(data, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // Every response (also a redirect's) starts a new list.
  bool status = line.compare(0, 5, "HTTP/") == 0 || line.compare(0, 4, "ICY ") == 0;
  // The count restarts with each status line, so every response of a redirect chain gets the full
  // maxHeaderBytes.
  if (status) headerBytes_ = 0;
  headerBytes_ += size;
  if (headerBytes_ > limits_.maxHeaderBytes) {
    headerTooLarge_ = true;
    return 0;
  }
  // Any header line after the blank line (the next response of a redirect) clears the flag again,
  // so only a header block that was ended counts as complete.
  if (line.empty()) {
    headerComplete_ = true;
    return size;
  }
  headerComplete_ = false;
  std::lock_guard lock(tagsMutex_);
  if (status) tags_.headerLines.clear();
  tags_.headerLines.push_back(std::move(line));
  return size;
}

void HttpSource::startBody() {
  bodyStarted_ = true;
  std::lock_guard lock(tagsMutex_);
  // Runs on the first body chunk, when the last response's headers are in; metaint 0 makes the
  // demux pass every byte through as audio.
  demux_ = IcyDemux(parseMetaint(headerValue(tags_.headerLines, "icy-metaint")));
}

size_t HttpSource::write(const char* data, size_t size) {
  if (aborted_) return 0;
  // The transfer is resumed by drive(), which read() calls only once pending_ has been drained.
  if (pending_.size() - pendingPos_ >= kMaxPending) {
    paused_ = true;
    return CURL_WRITEFUNC_PAUSE;  // curl keeps this chunk and hands it again
  }
  if (!bodyStarted_) startBody();
  lastData_ = std::chrono::steady_clock::now();
  // Everything was already read, so the buffer restarts empty instead of growing.
  if (pendingPos_ > 0 && pendingPos_ == pending_.size()) {
    pending_.clear();
    pendingPos_ = 0;
  }
  demux_.feed(
      data, size, [this](const char* audio, size_t n) { pending_.append(audio, n); },
      [this](std::string block) {
        std::lock_guard lock(tagsMutex_);
        tags_.metadata = std::move(block);
      });
  return size;
}

void HttpSource::finish(int code) {
  done_ = true;
  // Only the first code is kept, so a later finish cannot replace the cause.
  if (error_ == AUDIO_OK) error_ = code;
}

void HttpSource::drive() {
  if (paused_) {
    paused_ = false;
    curl_easy_pause(easy_, CURLPAUSE_CONT);
  }
  int running = 0;
  curl_multi_perform(multi_, &running);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CURLcode result = msg->data.result;
    // After an abort the end counts as AUDIO_OK; a transfer that ended without the blank line
    // after its headers, or with too large a header, is treated as no answer.
    if (aborted_)
      finish(AUDIO_OK);
    else if (headerTooLarge_ || (result == CURLE_OK && !headerComplete_))
      finish(AUDIO_ERROR_NO_INTERNET);  // no complete answer
    else
      finish(audioErrorFromCurl(result));
  }
  // With audio waiting or the transfer over, there is no timeout check and no poll, so read()
  // returns at once.
  if (done_ || aborted_ || buffered()) return;
  auto silent = std::chrono::steady_clock::now() - lastData_;
  // Before the body, the connect time is added: with the default limits that is 10000 + 15000 ms =
  // 25 s until the first body byte, then 15 s of silence at most.
  auto limit = bodyStarted_ ? limits_.silenceTimeout : limits_.connectTimeout + limits_.silenceTimeout;
  if (silent > limit) {
    finish(AUDIO_ERROR_NO_INTERNET);
    return;
  }
  // Waits at most 250 ms, so the silence limit is checked again at least that often.
  curl_multi_poll(multi_, nullptr, 0, 250, nullptr);
}

bool HttpSource::waitForBody() {
  while (!bodyStarted_ && !done_ && !aborted_) drive();
  // False when the transfer ended or was aborted before any body byte; error() then tells why.
  return bodyStarted_ && !aborted_;
}

size_t HttpSource::read(uint8_t* buffer, size_t size) {
  // Silence is counted from here: while nobody read, the server was held
  // back on purpose.
  lastData_ = std::chrono::steady_clock::now();
  while (!aborted_) {
    if (buffered()) {
      size_t n = std::min(size, pending_.size() - pendingPos_);
      std::memcpy(buffer, pending_.data() + pendingPos_, n);
      pendingPos_ += n;
      if (pendingPos_ == pending_.size()) {
        pending_.clear();
        pendingPos_ = 0;
      }
      return n;
    }
    // An ended transfer returns 0 only after pending_ is drained, so audio received before the end
    // is still read.
    if (done_) return 0;
    drive();
  }
  // An abort also returns 0, like the end of the stream; aborted() tells the two apart.
  return 0;
}
