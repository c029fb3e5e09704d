#include "HttpPeer.h"

#include "TestAudio.h"

#include <QDeadlineTimer>
#include <QFile>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// Whether something listens on 127.0.0.1:port.
bool accepts(uint16_t port) {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return connected;
}

}  // namespace

IcyResponse httpAnswer(const std::string& status, const std::string& body, BodyLength length,
                       const std::string& headers) {
  IcyResponse response;
  response.chunk = 1000;
  switch (length) {
    case BodyLength::Given:
      response.head = "HTTP/1.0 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
      response.audio = body;
      break;
    case BodyLength::None:
      response.head = "HTTP/1.0 " + status + "\r\n";
      response.audio = body;
      break;
    case BodyLength::Chunked:
      response.head = "HTTP/1.1 " + status + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n";
      for (size_t at = 0; at < body.size(); at += 100) {
        const std::string chunk = body.substr(at, 100);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        response.audio += size + chunk + "\r\n";
      }
      response.audio += "0\r\n\r\n";
      break;
  }
  response.head += "Content-Type: text/plain\r\n" + headers + "\r\n";
  return response;
}

IcyResponse redirectTo(const std::string& location) {
  return httpAnswer("302 Found", "moved", BodyLength::Given, "Location: " + location + "\r\n");
}

std::string sampleBody(size_t size) {
  std::string body;
  for (int line = 0; body.size() < size; ++line) body += "line " + std::to_string(line) + " of the sample\n";
  body.resize(size);
  return body;
}

TlsPeer::~TlsPeer() {
  server_.kill();
  server_.waitForFinished();
}

bool TlsPeer::start(const std::map<std::string, std::string>& files) {
  const QString cert = folder_.filePath("cert.pem"), key = folder_.filePath("key.pem");
  QProcess request;  // its chatter is not shown
  request.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                            "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
  if (!request.waitForFinished() || request.exitCode() != 0) return false;
  for (const auto& [name, content] : files) {
    QFile file(folder_.filePath(QString::fromStdString(name)));
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(content.data(), qint64(content.size()));
  }
  server_.setWorkingDirectory(folder_.path());
  // s_server cannot be given port 0, and a free port may be taken before
  // it binds: then it ends, and another port is tried.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const uint16_t candidate = freeLoopbackPort();
    server_.start("openssl", {"s_server", "-quiet", "-WWW", "-accept", QString("127.0.0.1:%1").arg(candidate), "-cert",
                              cert, "-key", key});
    if (!server_.waitForStarted()) return false;
    for (const QDeadlineTimer deadline(20000); !deadline.hasExpired() && server_.state() == QProcess::Running;) {
      if (accepts(candidate)) {
        port_ = candidate;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    server_.kill();
    server_.waitForFinished();
  }
  return false;
}

std::string TlsPeer::url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }

std::string TlsPeer::certificateFile() const { return folder_.filePath("cert.pem").toStdString(); }
