/*
 * Runs one HTTP fetch on a thread of its own and reports back through the HandOff callbacks.
 * start() runs execute(), which drives a single easy handle in a curl multi handle. The header
 * callback keeps the latest Content-Length. The first body bytes, or the end of an answer without
 * a body, call beginBody(), which checks the length, records status and type, and opens a
 * QSaveFile or clears the string. append() stores data in blocks and after each one waits in
 * progress() until the UI thread calls progressHandled() or stop() is called. stop_ and
 * progressPending_ are set under progressMutex_ and signalled through progressDone_.
 */
#include "HttpFetchThread.h"

#include "CurlTransfer.h"

#include <QSaveFile>
#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// Blocks handed to the target and to the progress event.
constexpr size_t kBlockSize = 1025;
// A server that takes the connection but never sends gives up after a
// while, so that the next update can start.
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kSilenceSeconds = 60;

bool startsWithNoCase(const QByteArray& text, const char* prefix) { return text.toLower().startsWith(prefix); }

// The text of a Content-Length header as a length; none when it is not a
// plain decimal number.
std::optional<qint64> parseLength(const std::string& text) {
  // Example: " 1234\r\n" gives begin 1 and end 4, so four digits and the value 1234. Blank or
  // empty text finds no begin and gives none.
  const size_t begin = text.find_first_not_of(" \t");
  const size_t end = text.find_last_not_of(" \t\r\n");
  // At most 18 digits keeps value * 10 + digit within qint64.
  if (begin == std::string::npos || end - begin + 1 > 18) return std::nullopt;
  qint64 value = 0;
  for (size_t i = begin; i <= end; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::string fetchAddress(const QByteArray& url) {
  std::string scheme = "http://";
  QByteArray rest = url;
  if (startsWithNoCase(url, "http://")) {
    rest = url.mid(7);
  } else if (startsWithNoCase(url, "https://")) {
    scheme = "https://";
    rest = url.mid(8);
  }
  const qsizetype slash = rest.indexOf('/');
  const QByteArray host = slash < 0 ? rest : rest.left(slash);
  const QByteArray path = slash < 0 ? QByteArray("/") : rest.mid(slash);
  if (host.isEmpty()) return {};
  return scheme + host.toStdString() + path.toStdString();
}

// The multi handle exists from construction, so stop() can wake it even before the thread starts.
HttpFetchThread::HttpFetchThread(Request request, HandOff handOff)
    : request_(std::move(request)), handOff_(std::move(handOff)), multi_(curl_multi_init()) {}

// The thread uses multi_, so it must be stopped and joined before the handle is freed.
HttpFetchThread::~HttpFetchThread() {
  stop();
  join();
  curl_multi_cleanup(multi_);
}

void HttpFetchThread::start() {
  thread_ = std::thread([this] { execute(); });
}

void HttpFetchThread::stop() {
  {
    std::lock_guard lock(progressMutex_);
    // Setting the flag under the mutex keeps a waiter in progress() from missing the notification.
    stop_ = true;
  }
  progressDone_.notify_all();
  // Interrupts curl_multi_poll at once instead of waiting for its timeout.
  curl_multi_wakeup(multi_);
}

void HttpFetchThread::progressHandled() {
  {
    std::lock_guard lock(progressMutex_);
    progressPending_ = false;
  }
  progressDone_.notify_all();
}

void HttpFetchThread::join() {
  if (thread_.joinable()) thread_.join();
}

void HttpFetchThread::execute() {
  // success is set before ended() is called, and HttpFetch reads it only after join().
  success = transfer();
  handOff_.ended(this);
}

CURL* HttpFetchThread::newTransfer(const std::string& url, curl_slist*& headers) {
  CURL* easy = newCurlTransfer(url);
  // HTTP/1.0 answers cannot use chunked encoding, so their length comes from Content-Length or
  // from the connection closing.
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // Below 1 byte per second for kSilenceSeconds, curl gives the transfer up.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kSilenceSeconds);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, long(kBlockSize));
  if (!request_.agent.isEmpty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, request_.agent.constData());
  if (!request_.referer.isEmpty()) curl_easy_setopt(easy, CURLOPT_REFERER, request_.referer.constData());
  // The password is sent only together with a user name.
  if (!request_.userName.isEmpty()) {
    curl_easy_setopt(easy, CURLOPT_USERNAME, request_.userName.constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, request_.password.constData());
  }
  // curl reads this list during the transfer, so transfer() frees it only after the handle is
  // removed.
  headers = curl_slist_append(headers, ("Accept: " + request_.acceptTypes).constData());
  if (!request_.useCache) {
    headers = curl_slist_append(headers, "Pragma: no-cache");
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
  }
  if (!request_.postQuery.isEmpty()) {
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(request_.postQuery.size()));
    // curl does not copy POSTFIELDS; request_ lives as long as the transfer.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request_.postQuery.constData());
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpFetchThread::onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpFetchThread::onWrite);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  return easy;
}

bool HttpFetchThread::transfer() {
  const std::string address = fetchAddress(request_.url);
  // A stop before the start fails without touching the network.
  if (address.empty() || stop_) return false;
  curl_slist* headers = nullptr;
  easy_ = newTransfer(address, headers);
  curl_multi_add_handle(multi_, easy_);
  CURLcode result = CURLE_OK;
  for (bool running = true; running && !stop_;) {
    int active = 0;
    curl_multi_perform(multi_, &active);
    int queued = 0;
    // Every queued message is drained; a done message ends the loop.
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      result = message->data.result;
      running = false;
    }
    // Sleeps until there is activity, curl_multi_wakeup, or at most 1000 ms.
    if (running) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
  // An answer without a body starts its (empty) body at its end; a
  // transfer that got no answer fails.
  if (!stop_ && !failed_ && !bodyBegun_) {
    // Example: a 204 answer, or a Content-Length of 0, completes successfully with nothing
    // written.
    if (result == CURLE_OK)
      beginBody();
    else
      failed_ = true;
  }
  curl_multi_remove_handle(multi_, easy_);
  curl_easy_cleanup(easy_);
  easy_ = nullptr;
  curl_slist_free_all(headers);

  bool success = !stop_ && !failed_;
  if (request_.toFile) {
    // Every byte counted in totalSize must have arrived, and the file must commit.
    success = success && totalSize == bytesRead && file_ && file_->commit();
    // Not committed: the temporary file goes and the target stays as it was.
    file_.reset();
  } else {
    // An answer with an empty body fails a string fetch.
    success = success && bytesRead > 0;
  }
  return success;
}

size_t HttpFetchThread::onHeader(char* data, size_t size, size_t count, void* self) {
  auto* worker = static_cast<HttpFetchThread*>(self);
  const std::string line(data, size * count);
  // Each response, also that of a redirect, has its own length.
  if (line.compare(0, 5, "HTTP/") == 0) worker->contentLength_.reset();
  static const std::string kLengthName = "content-length:";
  if (line.size() >= kLengthName.size()) {
    std::string name = line.substr(0, kLengthName.size());
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // The name is matched in any case; a later header of the same name replaces the kept text.
    // Example: "Content-Length: 42\r\n" keeps " 42\r\n" for parseLength.
    if (name == kLengthName) worker->contentLength_ = line.substr(kLengthName.size());
  }
  return size * count;
}

size_t HttpFetchThread::onWrite(char* data, size_t size, size_t count, void* self) {
  auto* worker = static_cast<HttpFetchThread*>(self);
  // Returning 0 makes curl end the transfer with a write error.
  if (!worker->bodyBegun_ && !worker->beginBody()) return 0;
  return worker->append(data, size * count) ? size * count : 0;
}

// The answer's head is complete: its length decides whether the body is
// wanted, and a download to file opens its temporary file.
bool HttpFetchThread::beginBody() {
  // Setting the flag first means beginBody runs at most once per transfer, even when it fails.
  bodyBegun_ = true;
  if (stop_) return false;
  if (!contentLength_) {
    // A missing length is accepted unless binaryData asks for one; a length that does not parse
    // always fails.
    if (request_.binaryData) return !(failed_ = true);
  } else if (std::optional<qint64> length = parseLength(*contentLength_)) {
    totalSize = *length;
  } else {
    return !(failed_ = true);
  }
  bytesRead = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &statusCode);
  const char* type = nullptr;
  if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) contentType = type;
  if (request_.toFile) {
    // A non-2xx status fails before a file is opened, so the target is never touched.
    if (statusCode < 200 || statusCode > 299) return !(failed_ = true);
    file_ = std::make_unique<QSaveFile>(request_.fileName);
    if (!file_->open(QIODevice::WriteOnly)) return !(failed_ = true);
  } else {
    // An announced length over the limit fails before any body is kept.
    if (totalSize > kMaxStringSize) return !(failed_ = true);
    result.clear();
  }
  return true;
}

bool HttpFetchThread::append(const char* data, size_t size) {
  for (size_t done = 0; done < size;) {
    if (stop_) return false;
    // Example: 3000 bytes become blocks of 1025, 1025 and 950, each followed by a stop check and a
    // progress step.
    const size_t block = std::min(kBlockSize, size - done);
    if (request_.toFile) {
      if (file_->write(data + done, qint64(block)) != qint64(block)) return !(failed_ = true);
    } else {
      // This also bounds answers that announced no length.
      if (result.size() + qint64(block) > kMaxStringSize) return !(failed_ = true);
      result.append(data + done, qsizetype(block));
    }
    done += block;
    bytesRead += qint64(block);
    if (request_.withProgress) progress();
  }
  return true;
}

// Runs the progress event on the user-interface thread and waits for it,
// or for a stop.
void HttpFetchThread::progress() {
  std::unique_lock lock(progressMutex_);
  // Marked pending before the hand-off, so a progressHandled() that comes quickly is not lost.
  progressPending_ = true;
  lock.unlock();
  handOff_.progress(this);
  lock.lock();
  // Waking on stop_ too means an abort, or a component going away with the queued step dropped,
  // does not leave the worker waiting forever.
  progressDone_.wait(lock, [this] { return !progressPending_ || stop_; });
}
