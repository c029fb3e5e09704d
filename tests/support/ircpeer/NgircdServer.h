// The real ngircd on 127.0.0.1, on a free port, with the loopback test
// configuration: a MOTD or none (then it answers 422), and ident queries on
// or off (with them on it asks port 113 of the client's address before it
// welcomes the client). start() returns once the server accepts
// connections; the destructor stops it.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace ircpeer {

struct NgircdOptions {
  bool motd = true;
  bool ident = false;
};

class NgircdServer {
 public:
  explicit NgircdServer(NgircdOptions options = {});
  ~NgircdServer();

  // False with errorString() when ngircd is missing or does not come up.
  bool start();
  QString errorString() const { return error_; }
  quint16 port() const { return port_; }
  QByteArray portText() const { return QByteArray::number(port_); }
  QByteArray serverName() const { return "irc.test.local"; }
  // The lines of the MOTD file (when there is one).
  static QList<QByteArray> motdLines();

 private:
  bool writeConfig();
  bool startOnce();
  void stop();

  NgircdOptions options_;
  QTemporaryDir dir_;
  QProcess process_;
  quint16 port_ = 0;
  QString error_;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 FreeLoopbackPort();

}  // namespace ircpeer
