// The real InspIRCd on 127.0.0.1, on a free port, as a second kind of IRC
// server beside ngircd: no MOTD file, no ident or name lookups, and limits
// high enough for several loopback clients. start() returns once the server
// accepts connections; the destructor stops it.
//
// Bare, it knows no capabilities (CAP is an unknown command to it). With
// services it loads the IRCv3 modules (cap, multi-prefix, server-time,
// message-tags, sasl) and links the real Anope services on loopback, which
// hold the accounts and take SASL logins. With tls it has a TLS port beside
// the plain one, with a self-signed certificate for 127.0.0.1.
#pragma once

#include <QProcess>
#include <memory>

#include "RealPeers.h"

namespace ircpeer {

struct InspircdOptions {
  bool services = false;
  bool tls = false;
};

class InspircdServer : public sockpeers::RealServer {
 public:
  explicit InspircdServer(InspircdOptions options = {}) : options_(options) {}
  ~InspircdServer() override;

  // False with error() when inspircd (or anope) is missing or does not come
  // up; with services, true once they have linked.
  bool start();
  // With services: registers the account with NickServ; false when the
  // services did not confirm it.
  bool registerAccount(const QByteArray& account, const QByteArray& password);
  // What the services logged so far (their log file).
  QByteArray servicesLog() const;
  // With tls: the port that speaks TLS only (certificateFile() holds its
  // certificate).
  QByteArray tlsPortText() const { return QByteArray::number(tlsPort_); }

 private:
  bool startServices();

  InspircdOptions options_;
  quint16 linkPort_ = 0;
  quint16 tlsPort_ = 0;
  std::unique_ptr<QProcess> services_;
};

}  // namespace ircpeer
