// Real servers started on free loopback ports for the socket tests: the
// dante and microsocks SOCKS servers (ngircd: ircpeer::NgircdServer). Each runs
// in the foreground as a child process and is stopped by its destructor.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace sockpeers {

// The system user the login tests use with the SOCKS servers; created with
// useradd/chpasswd when missing (the tests run as root).
inline constexpr char kSocksUser[] = "socksuser";
inline constexpr char kSocksPassword[] = "s3cret";
// Empty when the user exists or was created, else what went wrong.
QString ensureSocksUser();
// Whether a connection to the loopback port is accepted now.
bool portAccepts(quint16 port);

class RealServer {
 public:
  virtual ~RealServer();
  quint16 port() const { return port_; }
  QByteArray portText() const { return QByteArray::number(port_); }
  // Why the last start failed (program missing, exited, never listened).
  const QString& error() const { return error_; }
  // Ends the server at once (SIGKILL), as a crash does.
  void crash();
  // Holds the server (SIGSTOP) and lets it go on (SIGCONT): meanwhile it
  // reads nothing, as a busy server that has not come round to a client.
  void pause();
  void resume();
  // Starts it again on the same port; true once the port accepts.
  bool restart();
  // The server's self-signed certificate for 127.0.0.1 (PEM), once
  // makeCertificate made it: a client trusts it to accept the server.
  QString certificateFile() const;

 protected:
  RealServer();
  // Writes the configuration for Port (writeConfig) and starts Program;
  // true once the port accepts connections.
  bool launch(const QString& program, const std::function<QStringList(quint16 port)>& arguments);
  QString dir() const { return dir_.path(); }
  void stop();
  // cert.pem, key.pem and dh.pem in the server's folder, readable by a
  // server that dropped its privileges.
  bool makeCertificate();

 private:
  bool startOnPort();

  QTemporaryDir dir_;
  QString path_;
  std::function<QStringList(quint16 port)> makeArguments_;
  std::unique_ptr<QProcess> process_;
  quint16 port_ = 0;
  QString error_;
};

class DanteServer : public RealServer {
 public:
  // SOCKS 5 and 4 with no login, or SOCKS 5 with the system user's login.
  bool start(bool login);
  // dante's log so far: one line for each connection it passed on.
  QByteArray log() const;
};

class MicrosocksServer : public RealServer {
 public:
  bool start(bool login);
};

}  // namespace sockpeers
