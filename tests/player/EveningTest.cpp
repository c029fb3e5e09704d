// An evening with the real program on Xvfb, driven as a user drives it:
// first start from the shipped defaults, the stream question, the update
// notice, the chat with a second client on ngircd and a query answered in
// the query window; at the end what was left is in kvconfig.ini.
#include "IcyServer.h"
#include "NgircdServer.h"
#include "PlayerFixture.h"
#include "RealProgram.h"
#include "TestAudio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cmath>

namespace {

const QString kPlayer = "davozazu";
const QString kChat = "Chat - daVozazu";
const QByteArray kNick = "Abendgast";
const QByteArray kChannel = "#abend";

// The update server: answers every request with body and keeps the request
// lines (the request carries the program's own random id).
class UpdateServer : public QTcpServer {
 public:
  explicit UpdateServer(QByteArray body) : body_(std::move(body)) {
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          if (!socket->canReadLine()) return;
          requests.append(socket->readLine().trimmed());
          socket->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
          socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QList<QByteArray> requests;

 private:
  QByteArray body_;
};

// The second chatter: a plain IRC client that keeps every line it got.
class Chatter {
 public:
  bool connectTo(quint16 port, const QByteArray& nick) {
    socket_.connectToHost("127.0.0.1", port);
    if (!socket_.waitForConnected(kWaitMs)) return false;
    send("NICK " + nick);
    send("USER gast 0 * :Gast");
    return waitFor(QRegularExpression("^:\\S+ 001 "));
  }
  void send(const QByteArray& line) {
    socket_.write(line + "\r\n");
    socket_.flush();
  }
  // Waits for a line matching pattern (looked for in every line so far).
  bool waitFor(const QRegularExpression& pattern) {
    return waitUntil([&] {
      while (socket_.canReadLine()) {
        const QByteArray line = socket_.readLine().trimmed();
        if (line.startsWith("PING ")) send("PONG " + line.mid(5));
        lines.append(QString::fromUtf8(line));
      }
      for (const QString& line : lines)
        if (pattern.match(line).hasMatch()) return true;
      return false;
    }, kWaitMs);
  }
  QStringList lines;

 private:
  QTcpSocket socket_;
};

class EveningTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        << "run this program through tests/support/atspi/atspi-run-test";
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb is needed";
    ASSERT_TRUE(waitUntil([&] { return !xdotool({"getdisplaygeometry"}).isEmpty(); }, kWaitMs));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("runtime")));
    QFile(dir.filePath("runtime")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(irc.start()) << irc.error().toStdString();
    ASSERT_TRUE(updates.listen(QHostAddress::LocalHost));

    server.route("/dsl", station("ICY 200 OK\r\nicy-name:Abend\r\nicy-br:128\r\ncontent-type:audio/mpeg\r\n\r\n"));
    ASSERT_TRUE(server.listen());
    fillProgramFolder();
  }

  // The program folder as the installation fills it, with the station and
  // the chat server of this test.
  void fillProgramFolder() {
    const QString home = dir.filePath("home");
    ASSERT_TRUE(QDir().mkpath(home));
    QProcess copy;
    copy.start("cp", {"-r", binDir() + "/skins", binDir() + "/kvrlg.jpg", binDir() + "/kvconfig.ini", home});
    ASSERT_TRUE(copy.waitForFinished(kWaitMs) && copy.exitCode() == 0) << copy.readAllStandardError().constData();
    QByteArray config = read("kvconfig.ini");
    config += "\n[Chat]\nServer=127.0.0.1\nPort=" + irc.portText() + "\nChannel=" + kChannel + "\nNick=" + kNick +
              "\n";
    write("kvconfig.ini", config);
    write("kvurls.ini", "[Stream]\nDSL=" + QByteArray::fromStdString(server.url("/dsl")) + "\nModem=\n");
  }

  QByteArray read(const QString& name) const {
    QFile file(dir.filePath("home/" + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  void write(const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath("home/" + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }

  void start(QProcess& process) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", xvfb.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DAVOZAZU_HOME", dir.filePath("home"));
    env.insert("DAVOZAZU_UPDATE_URL", QString("http://127.0.0.1:%1").arg(updates.serverPort()));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    env.insert("SDL_AUDIODRIVER", "disk");
    env.insert("SDL_DISKAUDIOFILE", audio(++starts));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(binDir() + "/davozazu", QStringList());
    ASSERT_TRUE(process.waitForStarted(kWaitMs));
  }
  QString audio(int start) const { return dir.filePath(QString("audio-%1.raw").arg(start)); }

  QString xdotool(const QStringList& arguments) { return runXdotool(xvfb.display(), arguments); }

  // The X window of the window captioned caption.
  QString xWindow(const QString& caption) {
    QString id;
    waitUntil([&] { return !(id = xdotool({"search", "--name", "^" + caption + "$"}).section('\n', 0, 0)).isEmpty(); },
              kWaitMs);
    return id;
  }
  // Keys that must arrive as key events, to the window captioned caption.
  void keys(const QString& caption, const QString& key) {
    const QString id = xWindow(caption);
    xdotool({"windowfocus", "--sync", id});
    xdotool({"key", "--clearmodifiers", key});
  }
  testing::AssertionResult atspi(const QString& command, const QProcess& process, const QStringList& arguments,
                                 QString* output = nullptr) {
    return runAtspiDriver(command, process.processId(), arguments, output);
  }

  // The processes whose parent is pid.
  static QStringList children(qint64 pid) {
    QStringList found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
      QFile stat("/proc/" + entry + "/stat");
      if (!stat.open(QIODevice::ReadOnly)) continue;
      const QByteArray text = stat.readAll();
      const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
      if (fields.size() > 1 && fields[1].toLongLong() == pid) found << entry;
    }
    return found;
  }

  Xvfb xvfb;
  QTemporaryDir dir;
  IcyServer server;
  UpdateServer updates{"0"};
  ircpeer::NgircdServer irc;
  int starts = 0;
};

TEST_F(EveningTest, StreamUpdateNoticeChatAndQueryAsAUserDrivesThem) {
  Program player;
  start(player);

  // 1. The first Play asks for the stream type; DSL plays.
  ASSERT_TRUE(atspi("press", player, {kPlayer, "Play"}));
  ASSERT_TRUE(atspi("press", player, {"Stream-Auswahl", "DSL"}));
  ASSERT_TRUE(waitUntil([&] { return playsTheTone(audio(1)); }, kWaitMs));

  // 2. The update server says "0": the notice, muted for this version.
  ASSERT_TRUE(atspi("wait-window", player, {"Update verfügbar!"}));
  ASSERT_EQ(updates.requests.size(), 1);
  EXPECT_TRUE(updates.requests[0].startsWith("GET /software/kvpl/update.php?id=")) << updates.requests[0].constData();
  ASSERT_TRUE(atspi("press", player, {"Update verfügbar!", "Dieses Fenster für dieses Update nicht mehr anzeigen"}));
  ASSERT_TRUE(atspi("press", player, {"Update verfügbar!", "OK"}));

  // 3. The chat: join, a coloured message each way, a private message
  // answered in the query window.
  Chatter gast;
  ASSERT_TRUE(gast.connectTo(irc.port(), "Gast"));
  gast.send("JOIN " + kChannel);
  ASSERT_TRUE(gast.waitFor(QRegularExpression("JOIN :?" + kChannel)));
  ASSERT_TRUE(atspi("press", player, {kPlayer, "Chat"}));
  ASSERT_TRUE(atspi("press", player, {kChat, "Verbinden"}));
  ASSERT_TRUE(gast.waitFor(QRegularExpression("^:" + kNick + "!\\S+ JOIN :?" + kChannel + "$")));
  ASSERT_TRUE(atspi("set-text", player, {kChat, "Eingabe", "\x03" "4rot am Abend"}));
  keys(kChat, "Return");
  ASSERT_TRUE(gast.waitFor(QRegularExpression("PRIVMSG " + kChannel + " :\x03" "4rot am Abend$")));
  gast.send("PRIVMSG " + kChannel + " :\x03" "12blau zurück");
  EXPECT_TRUE(atspi("text", player, {kChat, "text:0", ".*blau zurück.*"}));
  gast.send("PRIVMSG " + kNick + " :nur für dich");
  ASSERT_TRUE(atspi("text", player, {"Querys", "Query-Text", ".*nur für dich.*"}));
  ASSERT_TRUE(atspi("set-text", player, {"Querys", "Eingabe", "danke"}));
  keys("Querys", "Return");
  ASSERT_TRUE(gast.waitFor(QRegularExpression("^:" + kNick + "!\\S+ PRIVMSG Gast :danke$")));

  // The end, as a session's end or SIGTERM ends it (Xvfb has no tray for
  // "Beenden"): the settings are written and nothing stays behind.
  const QStringList helpers = children(player.processId());
  player.terminate();
  ASSERT_TRUE(player.waitForFinished(kWaitMs));
  EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(player.exitCode(), 0);
  for (const QString& pid : helpers) EXPECT_FALSE(QFile::exists("/proc/" + pid)) << "process " << pid.toStdString();
  ASSERT_TRUE(gast.waitFor(QRegularExpression("^:" + kNick + "!\\S+ PART " + kChannel + " :-- daVozazu Chat System --")));
  const QByteArray settings = read("kvconfig.ini");
  for (const char* key : {"Nick=Abendgast", "Channel=#abend", "UpdateLastVGot=1.1a", "PlayKlick=0", "Skin=standard"})
    EXPECT_TRUE(settings.contains(key)) << key << "\n" << settings.constData();
  EXPECT_EQ(QFile(dir.filePath("home/kvconfig.ini")).permissions() & 0x0077, 0)
      << "kvconfig.ini is readable by others";
}

}  // namespace
