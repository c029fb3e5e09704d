// Answers of the scripted HTTP server (IcyServer) for download tests, and a
// real TLS server for HTTPS.
#pragma once

#include "IcyServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <map>
#include <string>

// How an answer tells the length of its body.
enum class BodyLength {
  Given,    // Content-Length: the body's size
  None,     // no length: the body ends when the connection closes
  Chunked,  // HTTP/1.1 chunked transfer coding, chunks of 100 bytes
};

// An answer with `status` ("200 OK", "404 Not Found", ...), the extra
// header lines `headers` (each ending in "\r\n") and `body`.
IcyResponse httpAnswer(const std::string& status, const std::string& body, BodyLength length = BodyLength::Given,
                       const std::string& headers = {});
// A redirect to `location`.
IcyResponse redirectTo(const std::string& location);
// `size` bytes of text that differ from line to line.
std::string sampleBody(size_t size);

// openssl s_server on a free loopback port with a certificate of its own,
// serving files from a folder ("HTTP/1.0 200 ok", no length).
class TlsPeer {
 public:
  ~TlsPeer();
  // Writes the files and starts the server; false when it does not listen.
  bool start(const std::map<std::string, std::string>& files);
  std::string url(const std::string& path) const;
  // The certificate to trust (CURL_CA_BUNDLE).
  std::string certificateFile() const;

 private:
  QTemporaryDir folder_;
  QProcess server_;
  uint16_t port_ = 0;
};
