// The stream's HTTP/ICY answer through the real transfer: a loopback server
// answers every request with the input, the source reads the body in reads
// of random sizes. Any answer ends (no hang), the header lines are kept
// without their line ends, and an ICY body splits into the same audio bytes
// as the demux gives for it in one piece.
//
// Input: the server's whole answer, status line, header lines and body.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "FuzzSupport.h"
#include "HttpSource.h"

namespace {

// Answers every connection with the current answer and closes it. It is
// also the proxy of every transfer, so that redirects to any address come
// back here and never leave the machine.
class LoopbackServer {
 public:
  LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    FUZZ_CHECK(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0);
    FUZZ_CHECK(::listen(listener_, 16) == 0);
    FUZZ_CHECK(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    port_ = ntohs(address.sin_port);
    std::thread([this] { Serve(); }).detach();
  }
  int port() const { return port_; }
  void SetAnswer(std::string answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
  }

 private:
  void Serve() {
    for (;;) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      std::string answer;
      {
        std::lock_guard lock(mutex_);
        answer = answer_;
      }
      // The request first, so that the client reads the answer rather than
      // a reset; a client that sends nothing is answered after a moment.
      std::string request;
      char buffer[4096];
      pollfd readable{connection, POLLIN, 0};
      while (request.find("\r\n\r\n") == std::string::npos && ::poll(&readable, 1, 200) > 0) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, size_t(n));
      }
      for (size_t at = 0; at < answer.size();) {
        const ssize_t n = ::send(connection, answer.data() + at, answer.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += size_t(n);
      }
      ::shutdown(connection, SHUT_WR);
      while (::poll(&readable, 1, 1000) > 0 && ::recv(connection, buffer, sizeof buffer, 0) > 0) {
      }
      ::close(connection);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string answer_;
};

LoopbackServer* server = nullptr;

// An answer the source reads as plain ICY: status, headers, blank line and
// a body that is neither chunked nor compressed nor of a given length.
std::optional<uint32_t> PlainIcyMetaint(const std::string& answer, std::string* body) {
  if (answer.rfind("ICY 200 OK\r\n", 0) != 0) return std::nullopt;
  const size_t end = answer.find("\r\n\r\n");
  if (end == std::string::npos) return std::nullopt;
  const std::string head = answer.substr(0, end + 2);
  uint32_t metaint = 0;
  size_t at = 0;
  for (size_t line = 0; (at = head.find("\r\n", line)) != std::string::npos; line = at + 2) {
    const std::string text = head.substr(line, at - line);
    if (line == 0) continue;
    // Only the one header that matters, in the simplest spelling.
    const std::string name = "icy-metaint:";
    if (text.rfind(name, 0) != 0) return std::nullopt;
    const std::string digits = text.substr(name.size());
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    metaint = uint32_t(std::stoul(digits));
  }
  *body = answer.substr(end + 4);
  return metaint;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  server = new LoopbackServer;
  const std::string proxy = "http://127.0.0.1:" + std::to_string(server->port());
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"})
    setenv(name, proxy.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  server->SetAnswer(answer);
  HttpSource::Limits limits;
  limits.connectTimeout = std::chrono::milliseconds(500);
  limits.silenceTimeout = std::chrono::milliseconds(500);
  limits.maxHeaderBytes = 1024;
  HttpSource source("http://radio.invalid/stream", true, limits);

  std::minstd_rand sizes{uint32_t(size)};
  std::string audio;
  uint8_t buffer[4096];
  while (size_t n = source.read(buffer, std::uniform_int_distribution<size_t>(1, sizeof buffer)(sizes)))
    audio.append(reinterpret_cast<const char*>(buffer), n);
  FUZZ_CHECK(audio.size() <= size);

  const HttpSource::Tags tags = source.tags();
  for (const std::string& line : tags.headerLines)
    FUZZ_CHECK(!line.empty() && line.back() != '\n' && line.back() != '\r');

  std::string body;
  if (const auto metaint = PlainIcyMetaint(answer, &body)) {
    std::string expected;
    IcyDemux(*metaint).feed(
        body.data(), body.size(), [&](const char* bytes, size_t n) { expected.append(bytes, n); },
        [](std::string) {});
    FUZZ_CHECK(source.error() == 0 && audio == expected);
  }
  return 0;
}
