#include "InspircdServer.h"

#include <QFile>

namespace ircpeer {

bool InspircdServer::start() {
  return launch("inspircd", [this](quint16 port) {
    const QByteArray dir = this->dir().toUtf8();
    QFile config(this->dir() + "/inspircd.conf");
    if (config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      config.write("<server name=\"irc.test.local\" description=\"test server\" network=\"Test\">\n"
                   "<admin name=\"test\" nick=\"test\" email=\"test@test.local\">\n"
                   "<bind address=\"127.0.0.1\" port=\"" + QByteArray::number(port) + "\" type=\"clients\">\n"
                   "<connect allow=\"*\" timeout=\"60\" pingfreq=\"120\" localmax=\"100\" globalmax=\"100\""
                   " threshold=\"100\" resolvehostnames=\"no\" useident=\"no\">\n"
                   "<pid file=\"" + dir + "/inspircd.pid\">\n"
                   "<log method=\"file\" type=\"* -USERINPUT -USEROUTPUT\" level=\"default\" target=\"" + dir +
                   "/inspircd.log\">\n");
    }
    // In the foreground; the tests run as root, which it refuses otherwise.
    return QStringList{"--nofork", "--runasroot", "--config=" + this->dir() + "/inspircd.conf"};
  });
}

}  // namespace ircpeer
