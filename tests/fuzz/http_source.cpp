// The stream's HTTP/ICY answer through the real transfer: a loopback server
// answers every request with the input, the source reads the body in reads
// of random sizes. Any answer ends (no hang), the header lines are kept
// without their line ends, and an ICY body splits into the same audio bytes
// as the demux gives for it in one piece.
//
// Input: the server's whole answer, status line, header lines and body.
#include <cstdint>
#include <random>
#include <string>

#include "FuzzSupport.h"
#include "HttpSource.h"
#include "LoopbackServer.h"

namespace {

fuzz::LoopbackServer* server = nullptr;

// An answer the source reads as plain ICY: status, headers, blank line and
// a body that is neither chunked nor compressed nor of a given length.
std::optional<uint32_t> plainIcyMetaint(const std::string& answer, std::string* body) {
  if (answer.rfind("ICY 200 OK\r\n", 0) != 0) return std::nullopt;
  const size_t end = answer.find("\r\n\r\n");
  if (end == std::string::npos) return std::nullopt;
  const std::string head = answer.substr(0, end + 2);
  std::optional<uint32_t> metaint;  // the first one counts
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
    if (!metaint) metaint = uint32_t(std::stoul(digits));
  }
  *body = answer.substr(end + 4);
  return metaint.value_or(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  server = new fuzz::LoopbackServer;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  server->setAnswer(answer);
  HttpSource::Limits limits;
  // The server answers at once and closes: the limits only end a fault,
  // and must not end an answer that a loaded machine was slow to pass on.
  limits.connectTimeout = std::chrono::seconds(5);
  limits.silenceTimeout = std::chrono::seconds(5);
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
  if (const auto metaint = plainIcyMetaint(answer, &body)) {
    std::string expected;
    IcyDemux(*metaint).feed(
        body.data(), body.size(), [&](const char* bytes, size_t n) { expected.append(bytes, n); }, [](std::string) {});
    FUZZ_CHECK(source.error() == 0 && audio == expected);
  }
  return 0;
}
