// The real ngircd on 127.0.0.1, on a free port, with the loopback test
// configuration: a MOTD or none (then it answers 422), and ident queries on
// or off (with them on it resolves the client's name and asks port 113 of
// the client's address before it welcomes the client), and a TLS port beside
// the plain one when asked for, with a self-signed certificate for
// 127.0.0.1 that no system trusts. start() returns once the server accepts
// connections; the destructor stops it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "RealPeers.h"

namespace ircpeer {

struct NgircdOptions {
  bool motd = true;
  bool ident = false;
  bool tls = false;
};

// While it lives, the TLS library's default trust is this one file in place
// of the system's store (SSL_CERT_FILE), as a user would set it.
class TrustedCertificate {
 public:
  explicit TrustedCertificate(const QString& file) { qputenv("SSL_CERT_FILE", file.toLocal8Bit()); }
  ~TrustedCertificate() { qunsetenv("SSL_CERT_FILE"); }
  TrustedCertificate(const TrustedCertificate&) = delete;
  TrustedCertificate& operator=(const TrustedCertificate&) = delete;
};

class NgircdServer : public sockpeers::RealServer {
 public:
  explicit NgircdServer(NgircdOptions options = {}) : options_(options) {}

  // False with error() when ngircd is missing or does not come up.
  bool start();
  // The lines of the MOTD file (when there is one).
  static QList<QByteArray> motdLines();
  // With tls: the port that speaks TLS only (certificateFile() holds its
  // certificate).
  quint16 tlsPort() const { return tlsPort_; }
  QByteArray tlsPortText() const { return QByteArray::number(tlsPort_); }

 private:
  NgircdOptions options_;
  quint16 tlsPort_ = 0;
};

}  // namespace ircpeer
