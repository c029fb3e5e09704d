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

bool writeFile(const QString& Path, const QByteArray& Text) {
  QFile f(Path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Text) == Text.size();
}

int runQuiet(const QString& Program, const QStringList& Args, const QByteArray& Input = {}) {
  QProcess p;
  p.start(Program, Args);
  if (!p.waitForStarted(20000)) return -1;
  if (!Input.isEmpty()) p.write(Input);
  p.closeWriteChannel();
  p.waitForFinished(20000);
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

bool portAccepts(quint16 Port) {
  const int fd = connectLoopback(Port);
  if (fd != -1) ::close(fd);
  return fd != -1;
}

QString ensureSocksUser() {
  if (::getpwnam(kSocksUser)) {
    // Make sure the password is the one the tests use.
    if (runQuiet("chpasswd", {}, QByteArray(kSocksUser) + ':' + kSocksPassword + '\n') != 0)
      return "chpasswd failed";
    return {};
  }
  if (runQuiet("useradd", {"-M", "-s", "/usr/sbin/nologin", kSocksUser}) != 0 &&
      !::getpwnam(kSocksUser))
    return "useradd failed (the tests need root)";
  if (runQuiet("chpasswd", {}, QByteArray(kSocksUser) + ':' + kSocksPassword + '\n') != 0)
    return "chpasswd failed";
  return {};
}

RealServer::RealServer() {
  // Servers that drop their privileges must still read their folder.
  QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther);
}

RealServer::~RealServer() { stop(); }

void RealServer::stop() {
  if (!Process) return;
  if (Process->state() != QProcess::NotRunning) {
    Process->terminate();  // SIGTERM to the server we started
    if (!Process->waitForFinished(20000)) {
      Process->kill();
      Process->waitForFinished(20000);
    }
  }
  Process.reset();
}

bool RealServer::launch(const QString& Program,
                        const std::function<QStringList(quint16 Port)>& Arguments) {
  const QString path = QStandardPaths::findExecutable(Program, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
  if (path.isEmpty()) {
    Error = Program + " is not installed";
    return false;
  }
  Path = path;
  MakeArguments = Arguments;
  // A port found free can be taken by a parallel test before the server
  // binds it: then try another one.
  for (int attempt = 0; attempt < 5; ++attempt) {
    Port = freePort();
    if (startOnPort()) return true;
  }
  stop();
  return false;
}

bool RealServer::startOnPort() {
  stop();
  Process = std::make_unique<QProcess>();
  Process->setProcessChannelMode(QProcess::MergedChannels);
  Process->start(Path, MakeArguments(Port));
  if (!Process->waitForStarted(20000)) {
    Error = Path + " did not start";
    return false;
  }
  const bool up = waitFor(
      [&] { return Process->state() == QProcess::NotRunning || portAccepts(Port); }, 20000);
  if (up && Process->state() == QProcess::Running) return true;
  Error = Path + " did not listen: " + QString::fromLocal8Bit(Process->readAll());
  return false;
}

QString RealServer::certificateFile() const { return dir() + "/cert.pem"; }

bool RealServer::makeCertificate() {
  // An EC key and the fixed DH group: made at once, where generated DH
  // parameters would hold the server's start up for seconds.
  const QList<QStringList> commands = {
      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
       "-subj", "/CN=irc.test.local", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir() + "/key.pem",
       "-out", certificateFile()},
      {"genpkey", "-genparam", "-algorithm", "DH", "-pkeyopt", "group:ffdhe2048", "-out", dir() + "/dh.pem"}};
  for (const QStringList& arguments : commands) {
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start("openssl", arguments);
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
  if (Process) ::kill(pid_t(Process->processId()), SIGSTOP);
}

void RealServer::resume() {
  if (Process) ::kill(pid_t(Process->processId()), SIGCONT);
}

void RealServer::crash() {
  if (!Process) return;
  Process->kill();
  Process->waitForFinished(20000);
}

bool RealServer::restart() { return startOnPort(); }

bool DanteServer::start(bool Login) {
  return launch("danted", [this, Login](quint16 Port) {
    const QByteArray conf =
        "logoutput: " + dir().toUtf8() + "/danted.log\n"
        "internal: 127.0.0.1 port = " + QByteArray::number(Port) + "\n"
        "external: lo\n"
        "clientmethod: none\n"
        "socksmethod: " + (Login ? "username" : "none") + "\n"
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

bool MicrosocksServer::start(bool Login) {
  return launch("microsocks", [Login](quint16 Port) {
    QStringList args{"-i", "127.0.0.1", "-p", QString::number(Port), "-b", "127.0.0.1"};
    if (Login) args << "-u" << kSocksUser << "-P" << kSocksPassword;
    return args;
  });
}

}  // namespace sockpeers
