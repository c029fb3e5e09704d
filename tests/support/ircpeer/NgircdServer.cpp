#include "NgircdServer.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>

#include "Wait.h"

namespace ircpeer {

quint16 FreeLoopbackPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

NgircdServer::NgircdServer(NgircdOptions options) : options_(options) {}

NgircdServer::~NgircdServer() { stop(); }

QList<QByteArray> NgircdServer::motdLines() {
  return {"Welcome to the loopback test server.", "Second MOTD line."};
}

bool NgircdServer::writeConfig() {
  // ngircd drops its privileges to nobody: the folder must be open to it
  // and the pid file's folder writable.
  QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                         QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                         QFileDevice::ExeGroup);
  QDir(dir_.path()).mkpath("run");
  QDir(dir_.path()).mkpath("conf.d");
  QFile::setPermissions(dir_.filePath("run"), QFileDevice::Permissions(0x7777));
  if (options_.motd) {
    QFile motd(dir_.filePath("ngircd.motd"));
    if (!motd.open(QIODevice::WriteOnly)) return false;
    for (const QByteArray& line : motdLines()) motd.write(line + '\n');
  }
  QFile config(dir_.filePath("ngircd.conf"));
  if (!config.open(QIODevice::WriteOnly)) return false;
  const QByteArray dir = dir_.path().toUtf8();
  const QByteArray yesNo = options_.ident ? "yes" : "no";
  config.write("[Global]\n"
               "\tName = irc.test.local\n"
               "\tInfo = test server\n"
               "\tAdminInfo1 = test\n"
               "\tAdminInfo2 = loopback\n"
               "\tAdminEMail = test@test.local\n"
               "\tListen = 127.0.0.1\n"
               "\tPorts = " + QByteArray::number(port_) + "\n"
               "\tMotdFile = " + dir + "/ngircd.motd\n"
               "\tPidFile = " + dir + "/run/ngircd.pid\n"
               "\tServerUID = nobody\n"
               "\tServerGID = nogroup\n"
               "[Limits]\n"
               "\tMaxConnectionsIP = 0\n"
               "\tMaxNickLength = 30\n"
               "\tMaxPenaltyTime = 0\n"
               "[Options]\n"
               "\tDNS = " + yesNo + "\n"
               "\tIdent = " + yesNo + "\n"
               "\tPAM = no\n"
               "\tIncludeDir = " + dir + "/conf.d\n"
               "[Channel]\n"
               "\tName = #test\n"
               "\tTopic = Predefined test channel topic\n");
  return true;
}

bool NgircdServer::start() {
  const QString program = QStandardPaths::findExecutable("ngircd", {"/usr/sbin", "/usr/bin"});
  if (program.isEmpty()) {
    error_ = "ngircd is not installed";
    return false;
  }
  if (!dir_.isValid()) {
    error_ = "no temporary folder";
    return false;
  }
  // Another test may take the free port before ngircd binds it: try again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeLoopbackPort();
    if (!writeConfig()) {
      error_ = "cannot write the ngircd configuration";
      return false;
    }
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, {"-n", "-f", dir_.filePath("ngircd.conf")});
    if (!process_.waitForStarted(10000)) {
      error_ = "ngircd does not start: " + process_.errorString();
      return false;
    }
    const bool accepting = WaitUntil([this] {
      if (process_.state() != QProcess::Running) return true;
      QTcpSocket probe;
      probe.connectToHost(QHostAddress::LocalHost, port_);
      return probe.waitForConnected(200);
    });
    if (accepting && process_.state() == QProcess::Running) return true;
    error_ = "ngircd did not come up: " + QString::fromUtf8(process_.readAll());
    stop();
  }
  return false;
}

void NgircdServer::stop() {
  if (process_.state() == QProcess::NotRunning) return;
  ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
  if (!process_.waitForFinished(10000)) {
    process_.kill();
    process_.waitForFinished(10000);
  }
}

}  // namespace ircpeer
