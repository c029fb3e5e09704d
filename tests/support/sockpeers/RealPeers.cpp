/*
 * Support for real server programs in tests: RealServer finds an executable, starts it on a free
 * loopback port through an argument generator, and can stop, pause, crash and restart it, while
 * DanteServer and MicrosocksServer supply SOCKS setups. launch() keeps the program path and
 * generator so startOnPort() and restart() can rerun them, and error_ holds the reason of the last
 * failure. ensureSocksUser() prepares the system account for SOCKS logins, and makeCertificate()
 * writes the TLS files that a server's config then names.
 */
#include "RealPeers.h"

#include "ScriptedPeer.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <functional>

namespace sockpeers {

namespace {

bool writeFile(const QString& path, const QByteArray& text) {
  QFile f(path);
  // True only when every byte was written.
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Returns the exit code, or -1 when the program did not start or did not exit normally; stdin is
// closed after the input so a program that reads it sees its end.
int runQuiet(const QString& program, const QStringList& args, const QByteArray& input = {}) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(20000)) return -1;
  if (!input.isEmpty()) p.write(input);
  p.closeWriteChannel();
  p.waitForFinished(20000);
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

bool portAccepts(quint16 port) {
  // A connection that succeeds is closed at once; the probe only tells whether something listens.
  const int fd = connectLoopback(port);
  if (fd != -1) ::close(fd);
  return fd != -1;
}

// An empty string means success; otherwise it holds the reason.
QString ensureSocksUser() {
  if (::getpwnam(kSocksUser)) {
    // Make sure the password is the one the tests use.
    if (runQuiet("chpasswd", {}, QByteArray(kSocksUser) + ':' + kSocksPassword + '\n') != 0) return "chpasswd failed";
    return {};
  }
  // A failed useradd still counts when the user exists afterwards.
  if (runQuiet("useradd", {"-M", "-s", "/usr/sbin/nologin", kSocksUser}) != 0 && !::getpwnam(kSocksUser))
    return "useradd failed (the tests need root)";
  if (runQuiet("chpasswd", {}, QByteArray(kSocksUser) + ':' + kSocksPassword + '\n') != 0) return "chpasswd failed";
  return {};
}

RealServer::RealServer() {
  // Servers that drop their privileges must still read their folder.
  QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                         QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

RealServer::~RealServer() { stop(); }

// With no process it does nothing; a process that already ended is only released.
void RealServer::stop() {
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning) {
    process_->terminate();  // SIGTERM to the server we started
    if (!process_->waitForFinished(20000)) {
      process_->kill();
      process_->waitForFinished(20000);
    }
  }
  process_.reset();
}

bool RealServer::launch(const QString& program, const std::function<QStringList(quint16 port)>& arguments) {
  const QString path = QStandardPaths::findExecutable(program, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
  if (path.isEmpty()) {
    error_ = program + " is not installed";
    return false;
  }
  path_ = path;
  makeArguments_ = arguments;
  // A port found free can be taken by a parallel test before the server
  // binds it: then try another one.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Each attempt rebuilds the arguments for its new port, so any config the generator writes
    // follows the port.
    port_ = freePort();
    if (startOnPort()) return true;
  }
  // After five failures nothing is left running, and error_ keeps the last attempt's reason.
  stop();
  return false;
}

bool RealServer::startOnPort() {
  stop();
  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->start(path_, makeArguments_(port_));
  if (!process_->waitForStarted(20000)) {
    error_ = path_ + " did not start";
    return false;
  }
  // Ends early when the process exits, so a server that fails at once does not hold up the full
  // 20000 ms; only a still-running process with an accepting port counts.
  const bool up = waitFor([&] { return process_->state() == QProcess::NotRunning || portAccepts(port_); }, 20000);
  if (up && process_->state() == QProcess::Running) return true;
  // The merged output of the process goes into the error.
  error_ = path_ + " did not listen: " + QString::fromLocal8Bit(process_->readAll());
  return false;
}

QString RealServer::certificateFile() const { return dir() + "/cert.pem"; }

bool RealServer::makeCertificate() {
  // An EC key and the fixed DH group: made at once, where generated DH
  // parameters would hold the server's start up for seconds.
  const QList<QStringList> commands = {
      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
       "/CN=irc.test.local", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir() + "/key.pem", "-out",
       certificateFile()},
      {"genpkey", "-genparam", "-algorithm", "DH", "-pkeyopt", "group:ffdhe2048", "-out", dir() + "/dh.pem"}};
  for (const QStringList& arguments : commands) {
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start("openssl", arguments);
    // A timeout, crash or nonzero exit of either command fails the whole step.
    if (!openssl.waitForFinished(20000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
      return false;
  }
  // Read by the server after it dropped its privileges.
  for (const char* name : {"/key.pem", "/cert.pem", "/dh.pem"})
    QFile::setPermissions(dir() + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadOther);
  return true;
}

void RealServer::pause() {
  // SIGSTOP freezes the server with its connections still open, so clients get silence rather than
  // a close until resume() sends SIGCONT.
  if (process_) ::kill(pid_t(process_->processId()), SIGSTOP);
}

void RealServer::resume() {
  if (process_) ::kill(pid_t(process_->processId()), SIGCONT);
}

void RealServer::crash() {
  if (!process_) return;
  // SIGKILL with no shutdown; process_ is kept so restart() can stop and replace it on the same
  // port_.
  process_->kill();
  process_->waitForFinished(20000);
}

// Reuses port_ and the stored generator, so clients can reconnect to the same port.
bool RealServer::restart() { return startOnPort(); }

bool DanteServer::start(bool login) {
  return launch("danted", [this, login](quint16 port) {
    const QByteArray conf = "logoutput: " + dir().toUtf8() +
                            "/danted.log\n"
                            "internal: 127.0.0.1 port = " +
                            QByteArray::number(port) +
                            "\n"
                            "external: lo\n"
                            "clientmethod: none\n"
                            "socksmethod: " +
                            (login ? "username" : "none") +
                            "\n"
                            "user.privileged: root\n"
                            "user.unprivileged: nobody\n"
                            // One keyword per line: dante's parser stumbles over some rules
                            // written on a single line.
                            "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  log: error\n}\n"
                            "socks pass {\n  from: 127.0.0.0/8 to: 127.0.0.0/8\n  command: connect\n"
                            "  log: error connect disconnect\n}\n"
                            "socks block {\n  from: 0.0.0.0/0 to: 0.0.0.0/0\n  log: connect error\n}\n";
    writeFile(dir() + "/danted.conf", conf);
    return QStringList{"-f", dir() + "/danted.conf", "-p", dir() + "/danted.pid"};
  });
}

QByteArray DanteServer::log() const {
  QFile file(dir() + "/danted.log");
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool MicrosocksServer::start(bool login) {
  return launch("microsocks", [login](quint16 port) {
    QStringList args{"-i", "127.0.0.1", "-p", QString::number(port), "-b", "127.0.0.1"};
    // The same kSocksUser and kSocksPassword that ensureSocksUser() gives the system account.
    if (login) args << "-u" << kSocksUser << "-P" << kSocksPassword;
    return args;
  });
}

}  // namespace sockpeers
