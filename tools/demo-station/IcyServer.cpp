/*
 * Serves scripted ICY/HTTP responses over loopback TCP. An acceptor thread gives each connection
 * its own thread, which reads the request head and any announced body, records it, looks up the
 * route by the request-line path and streams the response. Body interleaves audio with metadata
 * blocks, and both the streaming loop and icyBody use it, so they produce the same byte sequence.
 * Routes, recorded requests, open sockets and the stop and release flags share one mutex, and one
 * condition variable wakes stalled or paced connections.
 */
#include "IcyServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

std::string icyMetadataBlock(const std::string& payload) {
  // Length is counted in 16-byte units, rounded up and capped at 255. A 20-byte payload gives
  // (20+15)/16 = 2, so 32 bytes follow the length byte; an empty payload gives a lone 0 byte.
  size_t length = std::min<size_t>((payload.size() + 15) / 16, 255);
  std::string block(1, char(uint8_t(length)));
  block += payload.substr(0, length * 16);
  block.resize(1 + length * 16, '\0');
  return block;
}

// Produces a response's body: audio bytes with the metadata blocks that
// fall due between them.
namespace {

// Keeps its place in the audio and the countdown to the next block across calls, so successive
// next() calls continue one unbroken body.
class Body {
 public:
  explicit Body(const IcyResponse& response) : response_(response), untilMeta_(response.metaint) {}

  // Appends up to maxAudio audio bytes (and the blocks due) to out;
  // returns the audio bytes added, 0 at the end of the body.
  size_t next(size_t maxAudio, std::string& out) {
    const std::string& audio = response_.audio;
    size_t added = 0;
    while (added < maxAudio) {
      if (position_ == audio.size()) {
        // The empty check stops a looping response with no audio from spinning forever.
        if (!response_.loop || audio.empty()) break;
        position_ = 0;
      }
      size_t run = std::min(maxAudio - added, audio.size() - position_);
      // Runs end at the block boundary, e.g. metaint 8192 with 100 bytes left and maxAudio 4096
      // gives a run of 100, then the block.
      if (response_.metaint) run = std::min<size_t>(run, untilMeta_);
      out.append(audio, position_, run);
      position_ += run;
      added += run;
      if (response_.metaint && (untilMeta_ -= run) == 0) {
        // Block indices keep counting across repeats of the audio.
        out += icyMetadataBlock(response_.metadata ? response_.metadata(blockIndex_) : std::string());
        ++blockIndex_;
        untilMeta_ = response_.metaint;
      }
    }
    return added;
  }

 private:
  const IcyResponse& response_;
  size_t position_ = 0;
  uint64_t untilMeta_;
  uint64_t blockIndex_ = 0;
};

// The Content-Length of a request head, at most 64 KB; 0 when none.
size_t requestBodySize(const std::string& head) {
  // A lowercased copy lets the header name match in any case; requiring "\r\n" before it means
  // only the start of a header line can match.
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  const size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  // 17 is the length of "\r\ncontent-length:"; strtoul skips leading spaces and yields 0 for an
  // unparseable value.
  return std::min<size_t>(std::strtoul(lower.c_str() + at + 17, nullptr, 10), 65536);
}

}  // namespace

std::string icyBody(const IcyResponse& response, size_t limit) {
  Body body(response);
  std::string out;
  // Works in steps of 4096 audio bytes, so out can overshoot limit by a step plus a block; the
  // overshoot is trimmed below.
  while (out.size() < limit && body.next(4096, out) > 0) {
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

IcyServer::IcyServer() = default;

IcyServer::~IcyServer() { stop(); }

bool IcyServer::listen(uint16_t port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return false;
  int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // getsockname reads back the port the system chose when port is 0.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(listener_);
    listener_ = -1;
    return false;
  }
  port_ = ntohs(address.sin_port);
  // The acceptor starts only after port_ is set.
  acceptor_ = std::thread([this] { acceptLoop(); });
  return true;
}

std::string IcyServer::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

void IcyServer::route(const std::string& path, IcyResponse response) {
  std::lock_guard lock(mutex_);
  // Connections hold their own shared_ptr, so replacing a route leaves a response being served
  // untouched.
  routes_[path] = std::make_shared<const IcyResponse>(std::move(response));
}

void IcyServer::release() {
  std::lock_guard lock(mutex_);
  // released_ is never reset, so after release() every later stall passes at once.
  released_ = true;
  wake_.notify_all();
}

std::vector<std::string> IcyServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void IcyServer::stop() {
  {
    std::lock_guard lock(mutex_);
    // A second call, or a server that never listened, returns here; the destructor relies on this.
    if (stopping_ || listener_ < 0) return;
    stopping_ = true;
    // Shutting down sockets wakes threads blocked in recv or send; each serving thread closes its
    // own socket.
    for (int socket : sockets_) ::shutdown(socket, SHUT_RDWR);
    wake_.notify_all();
  }
  ::shutdown(listener_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  ::close(listener_);
  for (Connection& connection : connections_) connection.thread.join();
  connections_.clear();
}

void IcyServer::acceptLoop() {
  for (;;) {
    // Accepts outside the lock; the lock is taken only once a connection or failure is in hand.
    int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(mutex_);
    if (stopping_) {
      if (socket >= 0) ::close(socket);
      return;
    }
    if (socket < 0) continue;
    int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockets_.push_back(socket);
    // Threads of closed connections are joined as new ones come.
    std::erase_if(connections_, [](Connection& connection) {
      if (!*connection.done) return false;
      connection.thread.join();
      return true;
    });
    // The thread sets done after serve returns, so the join in the erase above waits only for a
    // finishing thread.
    auto done = std::make_shared<std::atomic<bool>>(false);
    connections_.push_back({std::thread([this, socket, done] {
                              serve(socket);
                              *done = true;
                            }),
                            done});
  }
}

bool IcyServer::sendAll(int socket, const char* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; partial sends advance the
    // pointer.
    ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

void IcyServer::serve(int socket) {
  std::string request;
  char buffer[4096];
  // Reads until the blank line or 64 KB; an early close leaves the request served as received.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, size_t(n));
  }
  // A request body (a POST's form) is recorded with its head.
  const size_t headEnd = request.find("\r\n\r\n");
  if (headEnd != std::string::npos) {
    const size_t bodySize = requestBodySize(request.substr(0, headEnd));
    // E.g. a head ending at 100 with Content-Length 30 needs 134 bytes in total.
    while (request.size() < headEnd + 4 + bodySize) {
      ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, size_t(n));
    }
  }
  std::shared_ptr<const IcyResponse> response;
  {
    std::lock_guard lock(mutex_);
    if (requests_.size() == kMaxRecordedRequests) requests_.erase(requests_.begin());
    requests_.push_back(request);
    size_t begin = request.find(' ');
    // The path is the second space-separated word, "GET /dsl HTTP/1.0" giving "/dsl"; a query
    // string stays part of it and must match a route exactly.
    size_t end = begin == std::string::npos ? begin : request.find(' ', begin + 1);
    if (end != std::string::npos) {
      auto it = routes_.find(request.substr(begin + 1, end - begin - 1));
      if (it != routes_.end()) response = it->second;
    }
  }
  if (!response) {
    auto notFound = std::make_shared<IcyResponse>();
    // The whole 404 page sits in head; its Body has no audio, so the loop ends after the head.
    notFound->head = "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<html><body>Not Found</body></html>";
    response = notFound;
  }

  using Clock = std::chrono::steady_clock;
  bool open = sendAll(socket, response->head.data(), response->head.size());
  Body body(*response);
  uint64_t sent = 0, audioSent = 0;
  const auto start = Clock::now();
  std::string out;
  while (open) {
    // A stall on a chunk boundary, including 0 before any body byte, waits here.
    if (sent == response->stallAfter) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return released_ || stopping_; });
      if (stopping_) break;
    }
    size_t allowance = response->chunk;
    if (response->bytesPerSecond) {
      double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      // Allowance grows as burst plus rate times elapsed time: burst 32000 at 16000 B/s allows
      // 40000 after 0.5 s. Only audio counts, so metadata blocks are not paced.
      auto allowed = uint64_t(double(response->burst) + double(response->bytesPerSecond) * elapsed);
      if (audioSent >= allowed) {
        std::unique_lock lock(mutex_);
        // Polls every 20 ms; stop() wakes it early.
        wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopping_; });
        if (stopping_) break;
        continue;
      }
      allowance = size_t(std::min<uint64_t>(allowance, allowed - audioSent));
    }
    out.clear();
    size_t audio = body.next(allowance, out);
    if (out.empty()) break;
    audioSent += audio;
    size_t offset = 0;
    // A stall inside this chunk sends up to it, waits, then sends the rest from offset.
    if (response->stallAfter > sent && response->stallAfter < sent + out.size()) {
      size_t cut = size_t(response->stallAfter - sent);
      open = sendAll(socket, out.data(), cut);
      offset = cut;
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return released_ || stopping_; });
      if (stopping_) break;
    }
    // E.g. sent 8000, an 8209-byte chunk and closeAfter 10000 send 2000 more bytes, then close.
    if (response->closeAfter < sent + out.size()) {
      size_t cut = size_t(response->closeAfter - sent);
      if (cut > offset) sendAll(socket, out.data() + offset, cut - offset);
      break;
    }
    open = open && sendAll(socket, out.data() + offset, out.size() - offset);
    sent += out.size();
  }
  std::lock_guard lock(mutex_);
  // Removed under the lock before close, so stop() never shuts down a descriptor number already
  // reused.
  std::erase(sockets_, socket);
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
}
