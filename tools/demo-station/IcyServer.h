// A small ICY/HTTP stream server on 127.0.0.1: each path answers with a
// response head sent byte for byte and a body of audio with ICY metadata
// blocks inserted, paced like a radio station or as fast as the client
// reads, with scripted faults (stall, close). Used by the demo station and
// by the tests.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct IcyResponse {
  std::string head;   // status line, headers and the blank line, as sent
  std::string audio;  // the body's audio bytes
  bool loop = false;  // repeat the audio without end
  // A metadata block follows every metaint audio bytes (0 = none); its
  // payload is metadata(block index), "" for a length byte of 0. Payloads
  // are NUL-padded to a multiple of 16 (at most 255 * 16 bytes).
  uint32_t metaint = 0;
  std::function<std::string(uint64_t)> metadata;
  // Pace of the audio bytes after the first `burst` ones; 0 = no pace.
  uint64_t bytesPerSecond = 0;
  uint64_t burst = 0;
  size_t chunk = 8192;  // bytes per send
  // Faults, counted in body bytes (audio and metadata): stop sending
  // until release() is called, or close the connection.
  uint64_t stallAfter = std::numeric_limits<uint64_t>::max();
  uint64_t closeAfter = std::numeric_limits<uint64_t>::max();
};

// The metadata block for payload: length byte and NUL-padded text.
std::string icyMetadataBlock(const std::string& payload);
// The body of response as it goes out, without pace or faults, up to
// `limit` bytes.
std::string icyBody(const IcyResponse& response, size_t limit);

class IcyServer {
 public:
  IcyServer();
  ~IcyServer();
  IcyServer(const IcyServer&) = delete;
  IcyServer& operator=(const IcyServer&) = delete;

  // Listens on 127.0.0.1:port (0 = a port the system picks); false when
  // that fails.
  bool listen(uint16_t port = 0);
  uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;
  // What path answers; an unknown path gets "404 Not Found".
  void route(const std::string& path, IcyResponse response);
  // Lets stalled connections go on.
  void release();
  // The requests received so far (head and the body its Content-Length
  // announces), in order; a long-running server keeps only the last
  // kMaxRecordedRequests.
  static constexpr size_t kMaxRecordedRequests = 1000;
  std::vector<std::string> requests() const;
  // Closes every connection and stops listening.
  void stop();

 private:
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void acceptLoop();
  void serve(int socket);
  bool sendAll(int socket, const char* data, size_t size);

  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool released_ = false;
  std::map<std::string, std::shared_ptr<const IcyResponse>> routes_;
  std::vector<std::string> requests_;
  std::vector<int> sockets_;
  std::vector<Connection> connections_;  // of the acceptor thread
};
