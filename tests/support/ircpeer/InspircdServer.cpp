/*
 * Runs InspIRCd, and optionally Anope services linked to it, for the tests. start() picks the link
 * and TLS ports, makes the certificate, and hands launch() a lambda that writes inspircd.conf for
 * whichever client port it is tried on; with services it then writes services.conf from
 * servicesConfig() and waits until the link has synced. The server's link block and the services'
 * uplink block must agree on address, port, name and kLinkPassword. registerAccount() talks raw
 * IRC on a plain socket, and servicesLog() lets waits and tests read what Anope logged.
 */
#include "InspircdServer.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>

#include "ScriptedPeer.h"

namespace ircpeer {

namespace {

// Used as both sendpass and recvpass on the server side and as the uplink password of the
// services, so one value authenticates the link in both directions.
constexpr char kLinkPassword[] = "linkpw";

// The services' configuration: the uplink, NickServ with instant
// registration and no mail, and SASL.
QByteArray servicesConfig(const QByteArray& dir, quint16 linkPort) {
  // Renders one brace block, e.g. block("mail", {{"usemail", "no"}}) gives "mail\n{\n\tusemail =
  // no\n}\n"; values go in as given, so string values must be wrapped by q first.
  const auto block = [](const char* name, std::initializer_list<std::pair<const char*, QByteArray>> items) {
    QByteArray text = QByteArray(name) + "\n{\n";
    for (const auto& [key, value] : items) text += "\t" + QByteArray(key) + " = " + value + "\n";
    return text + "}\n";
  };
  const auto q = [](const QByteArray& text) { return '"' + text + '"'; };
  // The uplink port is the servers bind that start() adds to inspircd.conf, and the serverinfo
  // name is the one its link and uline blocks name.
  return block("uplink", {{"host", q("127.0.0.1")},
                          {"ipv6", "no"},
                          {"ssl", "no"},
                          {"port", QByteArray::number(linkPort)},
                          {"password", q(kLinkPassword)}}) +
         block("serverinfo", {{"name", q("services.test.local")},
                              {"description", q("Services")},
                              {"id", q("00A")},
                              {"pid", q(dir + "/anope.pid")},
                              {"motd", q(dir + "/services.motd")}}) +
         block("module",
               {{"name", q("inspircd3")}, {"use_server_side_mlock", "yes"}, {"use_server_side_topiclock", "yes"}}) +
         block("networkinfo", {{"networkname", q("Test")},
                               {"nicklen", "31"},
                               {"userlen", "10"},
                               {"hostlen", "64"},
                               {"chanlen", "32"},
                               {"modelistsize", "100"},
                               {"vhost_chars", q("abcdefghijklmnopqrstuvwxyz0123456789.-")},
                               {"allow_undotted_vhosts", "false"},
                               {"disallow_start_or_end", q(".-")}}) +
         block("options", {{"casemap", q("rfc1459")},
                           {"strictpasswords", "no"},
                           {"badpasslimit", "0"},
                           {"readtimeout", "5s"},
                           {"warningtimeout", "4h"},
                           {"timeoutcheck", "3s"},
                           {"retrywait", "2s"}}) +
         block("mail", {{"usemail", "no"}}) +
         block("log", {{"target", q("services.log")},
                       {"admin", q("*")},
                       {"commands", q("*")},
                       {"servers", q("*")},
                       {"users", q("*")},
                       {"other", q("*")}}) +
         block("module", {{"name", q("db_flatfile")}, {"database", q("anope.db")}, {"fork", "no"}}) +
         block("module", {{"name", q("enc_sha256")}}) +
         block("service", {{"nick", q("NickServ")},
                           {"user", q("services")},
                           {"host", q("services.test.local")},
                           {"gecos", q("Nickname Registration Service")}}) +
         block("module", {{"name", q("nickserv")},
                          {"client", q("NickServ")},
                          {"forceemail", "no"},
                          {"confirmemailchanges", "no"},
                          {"defaults", q("ns_secure hide_email")},
                          {"regdelay", "0s"},
                          {"expire", "0"},
                          {"guestnickprefix", q("Guest")},
                          {"passlen", "32"},
                          {"killquick", "20s"},
                          {"kill", "60s"},
                          {"releasetimeout", "1m"},
                          {"enforceruser", q("enforcer")},
                          {"enforcerhost", q("services.test.local")}}) +
         block("module", {{"name", q("ns_register")}, {"registration", q("none")}}) +
         block("command", {{"service", q("NickServ")}, {"name", q("REGISTER")}, {"command", q("nickserv/register")}}) +
         block("module", {{"name", q("m_sasl")}});
}

// Reads lines from socket until one contains text (or the time is up).
bool readUntil(QTcpSocket& socket, const QByteArray& text) {
  // Lines read before the match are consumed and dropped; each round reads every complete line,
  // then blocks up to 50 ms for more data, until the 20000 ms deadline.
  return sockpeers::waitFor(
      [&] {
        while (socket.canReadLine()) {
          if (socket.readLine().contains(text)) return true;
        }
        socket.waitForReadyRead(50);
        return false;
      },
      20000);
}

}  // namespace

// The services go down here, before the base destructor stops inspircd, and get SIGKILL if SIGTERM
// has not ended them within 20000 ms.
InspircdServer::~InspircdServer() {
  if (services_) {
    services_->terminate();
    if (!services_->waitForFinished(20000)) {
      services_->kill();
      services_->waitForFinished(20000);
    }
  }
}

bool InspircdServer::start() {
  // Both ports are picked before launch() because the config lambda reads them; unlike the client
  // port, they are not picked anew on a retry.
  if (options_.services) linkPort_ = sockpeers::freePort();
  if (options_.tls) {
    // The certificate must exist before the config names its files.
    if (!makeCertificate()) return false;
    tlsPort_ = sockpeers::freePort();
  }
  // launch() may call this lambda several times, once per client port it tries, and each call
  // rewrites inspircd.conf.
  const bool up = launch("inspircd", [this](quint16 port) {
    const QByteArray dir = this->dir().toUtf8();
    QByteArray config = "<server name=\"irc.test.local\" description=\"test server\" network=\"Test\" id=\"0AA\">\n"
                        "<admin name=\"test\" nick=\"test\" email=\"test@test.local\">\n"
                        "<bind address=\"127.0.0.1\" port=\"" +
                        QByteArray::number(port) +
                        "\" type=\"clients\">\n"
                        "<connect allow=\"*\" timeout=\"60\" pingfreq=\"120\" localmax=\"100\" globalmax=\"100\""
                        " threshold=\"100\" resolvehostnames=\"no\" useident=\"no\">\n"
                        "<pid file=\"" +
                        dir +
                        "/inspircd.pid\">\n"
                        "<log method=\"file\" type=\"* -USERINPUT -USEROUTPUT\" level=\"default\" target=\"" +
                        dir + "/inspircd.log\">\n";
    if (options_.services) {
      // Anope connects to this port as its uplink; it is the only bind of type servers.
      config += "<bind address=\"127.0.0.1\" port=\"" + QByteArray::number(linkPort_) + "\" type=\"servers\">\n";
      // hidechans: the services refuse a server without it.
      for (const char* module : {"spanningtree", "services_account", "cap", "ircv3", "ircv3_servertime",
                                 "ircv3_ctctags", "namesx", "sasl", "hidechans"})
        config += "<module name=\"" + QByteArray(module) + "\">\n";
      // Names and passwords must match servicesConfig(); the uline marks the services server and
      // the sasl tag sends SASL exchanges to it.
      config += "<link name=\"services.test.local\" ipaddr=\"127.0.0.1\" port=\"" + QByteArray::number(linkPort_) +
                "\" allowmask=\"127.0.0.0/8\" sendpass=\"" + kLinkPassword + "\" recvpass=\"" + kLinkPassword +
                "\">\n<uline server=\"services.test.local\" silent=\"yes\">\n"
                "<sasl target=\"services.test.local\" requiressl=\"no\">\n";
    }
    if (options_.tls) {
      // The key, certificate and DH files are the ones makeCertificate() wrote into the same
      // folder.
      config += "<module name=\"ssl_gnutls\">\n"
                "<sslprofile name=\"tls\" provider=\"gnutls\" certfile=\"" +
                dir + "/cert.pem\" keyfile=\"" + dir + "/key.pem\" dhfile=\"" + dir +
                "/dh.pem\" hash=\"sha256\">\n"
                "<bind address=\"127.0.0.1\" port=\"" +
                QByteArray::number(tlsPort_) + "\" type=\"clients\" sslprofile=\"tls\">\n";
    }
    QFile file(this->dir() + "/inspircd.conf");
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(config);
    // In the foreground; the tests run as root, which it refuses otherwise.
    return QStringList{"--nofork", "--runasroot", "--config=" + this->dir() + "/inspircd.conf"};
  });
  // Both client ports are opened together: the TLS one is there with the
  // plain one.
  return up && (!options_.tls || sockpeers::waitFor([this] { return sockpeers::portAccepts(tlsPort_); })) &&
         (!options_.services || startServices());
}

bool InspircdServer::startServices() {
  // Without the anope executable the start fails.
  const QString anope = QStandardPaths::findExecutable("anope", {"/usr/sbin", "/usr/bin"});
  if (anope.isEmpty()) return false;
  const QString folder = dir() + "/services";
  // The db and logs folders are made first since Anope is pointed at them through --dbdir and
  // --logdir.
  QDir().mkpath(folder + "/db");
  QDir().mkpath(folder + "/logs");
  QFile config(folder + "/services.conf");
  if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  config.write(servicesConfig(folder.toUtf8(), linkPort_));
  config.close();
  // An empty MOTD file, since the serverinfo block names it.
  QFile(folder + "/services.motd").open(QIODevice::WriteOnly);
  services_ = std::make_unique<QProcess>();
  services_->setProcessChannelMode(QProcess::MergedChannels);
  services_->start(anope,
                   {"--nofork", "--confdir=" + folder, "--dbdir=" + folder + "/db", "--logdir=" + folder + "/logs",
                    "--modulesdir=/usr/lib/anope", "--localedir=/usr/share/anope/locale"});
  // Started only means the process runs; the link itself is checked through the log below, with
  // its own 30000 ms deadline.
  if (!services_->waitForStarted(20000)) return false;
  // Linked once the services have taken the server's burst.
  return sockpeers::waitFor([this] { return servicesLog().contains("irc.test.local (test server) is done syncing"); },
                            30000);
}

QByteArray InspircdServer::servicesLog() const {
  QByteArray log;
  // Every file in the logs folder is read in name order and joined, so a match does not depend on
  // which file name Anope writes to.
  for (const QFileInfo& file : QDir(dir() + "/services/logs").entryInfoList(QDir::Files, QDir::Name)) {
    QFile f(file.filePath());
    if (f.open(QIODevice::ReadOnly)) log += f.readAll();
  }
  return log;
}

bool InspircdServer::registerAccount(const QByteArray& account, const QByteArray& password) {
  QTcpSocket socket;
  // A plain client connection, not the TLS port.
  socket.connectToHost("127.0.0.1", port());
  if (!socket.waitForConnected(20000)) return false;
  socket.write("NICK " + account + "\r\nUSER " + account + " 0 * :" + account + "\r\n");
  // The server has no MOTD file, so 422 is the last reply of its welcome and the nick is
  // registered with the server by then.
  if (!readUntil(socket, " 422 ")) return false;
  // regdelay 0s and registration none in servicesConfig() let the nick register at once; the mail
  // address is sent though mail is off.
  socket.write("PRIVMSG NickServ :REGISTER " + password + " " + account + "@test.local\r\n");
  // "Nickname <account> registered.", the name in bold.
  const bool registered = readUntil(socket, " registered.");
  // QUIT is flushed before the socket goes out of scope, so the server sees it whether or not the
  // registration was confirmed.
  socket.write("QUIT\r\n");
  socket.waitForBytesWritten(5000);
  return registered;
}

}  // namespace ircpeer
