/*
 * Starts ngircd through launch(): each try on a new client port rewrites ngircd.conf, an optional
 * MOTD file and, with tls, an [SSL] section on its own port; start() then also waits for that TLS
 * port to accept.
 */
#include "NgircdServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include "ScriptedPeer.h"

namespace ircpeer {

// The MOTD text, used both to write the file and for tests to compare against.
QList<QByteArray> NgircdServer::motdLines() { return {"Welcome to the loopback test server.", "Second MOTD line."}; }

bool NgircdServer::start() {
  // The certificate is made once, before any attempt.
  if (options_.tls && !makeCertificate()) return false;
  const bool up = launch("ngircd", [this](quint16 port) {
    // ngircd drops its privileges to nobody: the pid file's folder must be
    // writable for it.
    const QByteArray dir = this->dir().toUtf8();
    // conf.d is the folder IncludeDir names, and run holds the pid file.
    QDir(this->dir()).mkpath("run");
    QDir(this->dir()).mkpath("conf.d");
    QFile::setPermissions(this->dir() + "/run", QFileDevice::Permissions(0x7777));
    // Without the file the server has no MOTD and answers 422.
    if (options_.motd) {
      QFile motd(this->dir() + "/ngircd.motd");
      if (motd.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        for (const QByteArray& line : motdLines()) motd.write(line + '\n');
      }
    }
    // One switch sets both DNS and Ident below.
    const QByteArray identLookups = options_.ident ? "yes" : "no";
    QByteArray tls;
    if (options_.tls) {
      // Picked inside the lambda, so each retry on a new client port also gets a fresh TLS port.
      tlsPort_ = sockpeers::freePort();
      tls = "[SSL]\n"
            "\tCertFile = " +
            dir +
            "/cert.pem\n"
            "\tKeyFile = " +
            dir +
            "/key.pem\n"
            "\tDHFile = " +
            dir +
            "/dh.pem\n"
            "\tPorts = " +
            QByteArray::number(tlsPort_) + "\n";
    }
    QFile config(this->dir() + "/ngircd.conf");
    if (config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      // The server drops to nobody:nogroup, which is why its folders and files are opened to
      // others; MaxConnectionsIP and MaxPenaltyTime at 0 lift the per-address cap and the flood
      // penalty for several fast loopback clients.
      config.write("[Global]\n"
                   "\tName = irc.test.local\n"
                   "\tInfo = test server\n"
                   "\tAdminInfo1 = test\n"
                   "\tAdminInfo2 = loopback\n"
                   "\tAdminEMail = test@test.local\n"
                   "\tListen = 127.0.0.1\n"
                   "\tPorts = " +
                   QByteArray::number(port) +
                   "\n"
                   "\tMotdFile = " +
                   dir +
                   "/ngircd.motd\n"
                   "\tPidFile = " +
                   dir +
                   "/run/ngircd.pid\n"
                   "\tServerUID = nobody\n"
                   "\tServerGID = nogroup\n"
                   "[Limits]\n"
                   "\tMaxConnectionsIP = 0\n"
                   "\tMaxNickLength = 30\n"
                   "\tMaxPenaltyTime = 0\n"
                   "[Options]\n"
                   // ngircd only asks for ident together with the name lookup.
                   "\tDNS = " +
                   identLookups +
                   "\n"
                   "\tIdent = " +
                   identLookups +
                   "\n"
                   "\tPAM = no\n"
                   "\tIncludeDir = " +
                   dir +
                   "/conf.d\n"
                   "[Channel]\n"
                   "\tName = #test\n"
                   "\tTopic = Predefined test channel topic\n" +
                   tls);
    }
    // -n keeps ngircd in the foreground so QProcess tracks it; -f names the config.
    return QStringList{"-n", "-f", this->dir() + "/ngircd.conf"};
  });
  // Both ports are opened together: the TLS one is there with the plain one.
  return up && (!options_.tls || sockpeers::waitFor([this] { return sockpeers::portAccepts(tlsPort_); }));
}

}  // namespace ircpeer
