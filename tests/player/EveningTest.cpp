// An evening with the real program on Xvfb with a system tray, driven as a
// user drives it: the first start from the shipped defaults, the stream
// question, the update notice, the chat with a second client on ngircd and a
// query, the options (a skin tried, cancelled, then chosen; a SOCKS proxy the
// chat goes through), the news links and their update, "Beenden" from the
// tray menu; then a second start that finds everything as it was left.
#include "Config.h"
#include "HttpPeer.h"
#include "IcyServer.h"
#include "NgircdServer.h"
#include "PlayerFixture.h"
#include "RealPeers.h"
#include "RealProgram.h"
#include "TestAudio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cmath>

namespace {

const QString kPlayer = "davozazu";
const QString kChat = "Chat - daVozazu";
const QByteArray kNick = "Abendgast";
const QByteArray kChannel = "#abend";
const QString kOptions = "Optionen";
const QString kProgress = "label:2";
// The skins' sizes: the main window takes the size of its skin.
const QSize kStandardSize(300, 110);
const QSize kKapselSize(340, 120);
// Where the user leaves the windows (the screen is 1280 x 800).
const QPoint kPlayerPlace(20, 650);
const QPoint kChatPlace(600, 320);

std::string page(const std::string& title) {
  return "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1></body></html>";
}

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
    return waitUntil(
        [&] {
          while (socket_.canReadLine()) {
            const QByteArray line = socket_.readLine().trimmed();
            if (line.startsWith("PING ")) send("PONG " + line.mid(5));
            lines.append(QString::fromUtf8(line));
          }
          for (const QString& line : lines)
            if (pattern.match(line).hasMatch()) return true;
          return false;
        },
        kWaitMs);
  }
  QStringList lines;

 private:
  QTcpSocket socket_;
};

class EveningTest : public RealProgramTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealProgramTest::SetUp());
    ASSERT_TRUE(irc_.start()) << irc_.error().toStdString();
    ASSERT_TRUE(socks_.start(false)) << socks_.error().toStdString();
    ASSERT_TRUE(updates_.listen(QHostAddress::LocalHost));
    startTray();

    server_.route("/dsl", station("ICY 200 OK\r\nicy-name:Abend\r\nicy-br:128\r\ncontent-type:audio/mpeg\r\n\r\n"));
    server_.route("/nachrichten",
                  httpAnswer("200 OK", page("Nachrichten"), BodyLength::Given, "Content-Type: text/html\r\n"));
    server_.route("/abendblatt",
                  httpAnswer("200 OK", page("Abendblatt"), BodyLength::Given, "Content-Type: text/html\r\n"));
    ASSERT_TRUE(server_.listen());
    streams_ = "[Stream]\nDSL=" + QByteArray::fromStdString(server_.url("/dsl")) + "\nModem=\n";
    updatedLinks_ = streams_ + "\n[Abendblatt]\nurl=" + QByteArray::fromStdString(server_.url("/abendblatt")) + "\n";
    server_.route("/kvurls.ini", httpAnswer("200 OK", updatedLinks_.toStdString()));
    fillProgramFolder();
  }

  // The program folder as the installation fills it, with the station and
  // the chat server of this test.
  void fillProgramFolder() {
    QProcess copy;
    copy.start("cp", {"-r", binDir() + "/skins", binDir() + "/kvrlg.jpg", binDir() + "/kvconfig.ini", home()});
    ASSERT_TRUE(copy.waitForFinished(kWaitMs) && copy.exitCode() == 0) << copy.readAllStandardError().constData();
    QByteArray config = read("kvconfig.ini");
    config.replace("update-url=", "update-url=" + QByteArray::fromStdString(server_.url("/kvurls.ini")));
    config += "\n[Chat]\nServer=127.0.0.1\nPort=" + irc_.portText() + "\nChannel=" + kChannel + "\nNick=" + kNick +
              "\n";
    write("kvconfig.ini", config);
    write("kvurls.ini",
          streams_ + "\n[Nachrichten]\nurl=" + QByteArray::fromStdString(server_.url("/nachrichten")) + "\n");
  }

  void start(QProcess& process) {
    RealProgramTest::start(process,
                           {{"DAVOZAZU_UPDATE_URL", QString("http://127.0.0.1:%1").arg(updates_.serverPort())}});
  }

  // Keys that must arrive as key events, to the window captioned caption.
  void keys(const QString& caption, const QString& key) {
    const QString id = xWindow(caption);
    xdotool({"windowfocus", "--sync", id});
    xdotool({"key", "--clearmodifiers", key});
  }
  QRect place(const QString& caption) { return geometry(xWindow(caption)); }
  testing::AssertionResult sizeBecomes(const QString& caption, QSize size) {
    QRect seen;
    if (waitUntil([&] { return (seen = place(caption)).size() == size; }, kWaitMs)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << caption.toStdString() << " is " << seen.width() << "x" << seen.height();
  }

  // A click in the middle of a control, for what AT-SPI cannot select.
  void click(const QProcess& process, const QString& caption, const QString& control, const QString& repeat = "1") {
    QString box;
    ASSERT_TRUE(atspi("extents", process, {caption, control}, &box));
    const QStringList v = box.split(' ');
    xdotool({"mousemove", "--sync", QString::number(v[0].toInt() + v[2].toInt() / 2),
             QString::number(v[1].toInt() + v[3].toInt() / 2)});
    xdotool({"click", "--repeat", repeat, "--delay", "80", "1"});
  }

  // Opens the tray icon's menu with the right mouse button.
  void openTrayMenu() {
    QRect panel;
    ASSERT_TRUE(waitUntil([&] { return (panel = geometry(xWindow("panel"))).width() >= 20; }, kWaitMs))
        << "no icon in the tray";
    xdotool({"mousemove", "--sync", QString::number(panel.center().x()), QString::number(panel.center().y())});
    xdotool({"click", "3"});
  }
  // "Beenden", the tray menu's last item.
  void quitFromTray() {
    openTrayMenu();
    ASSERT_TRUE(chooseFromMenu({"Up", "Return"}));
  }

  int browserRequests(const std::string& path) const {
    int count = 0;
    for (const std::string& request : server_.requests()) count += request.rfind("GET " + path + " ", 0) == 0;
    return count;
  }
  QByteArray setting(const QByteArray& key) const {
    return QRegularExpression("^" + QRegularExpression::escape(key) + "=(.*?)\r?$", QRegularExpression::MultilineOption)
        .match(QString::fromUtf8(read("kvconfig.ini")))
        .captured(1)
        .toUtf8();
  }

  // The fields of /proc/<pid>/stat after the command's name; empty once
  // the process is gone.
  static QList<QByteArray> stat(const QString& pid) {
    QFile file("/proc/" + pid + "/stat");
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = file.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
  }
  // The processes started by pid, and theirs.
  static QStringList descendants(qint64 pid) {
    QStringList found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
      const QList<QByteArray> fields = stat(entry);
      if (fields.size() > 1 && fields[1].toLongLong() == pid) found << entry << descendants(entry.toLongLong());
    }
    return found;
  }
  // Whether one of pids still runs (an ended process waiting to be reaped
  // does not).
  static bool anyRuns(const QStringList& pids) {
    return std::any_of(pids.begin(), pids.end(), [](const QString& pid) {
      const QList<QByteArray> fields = stat(pid);
      return !fields.isEmpty() && fields[0] != "Z";
    });
  }

  IcyServer server_;
  UpdateServer updates_{"0"};
  ircpeer::NgircdServer irc_;
  sockpeers::DanteServer socks_;
  QByteArray streams_, updatedLinks_;
};

TEST_F(EveningTest, AnEveningAndTheNextStartFindsEverythingAsItWasLeft) {
  Program player;
  start(player);

  // 1. The first Play asks for the stream type; DSL plays.
  ASSERT_TRUE(atspi("press", player, {kPlayer, "Play"}));
  ASSERT_TRUE(atspi("press", player, {"Stream-Auswahl", "DSL"}));
  ASSERT_TRUE(waitUntil([&] { return playsTheTone(audio(1)); }, kWaitMs));

  // 2. The update server says "0": the notice, muted for this version.
  ASSERT_TRUE(atspi("wait-window", player, {"Update verfügbar!"}));
  ASSERT_EQ(updates_.requests.size(), 1);
  EXPECT_TRUE(updates_.requests[0].startsWith("GET /software/kvpl/update.php?id=")) << updates_.requests[0].constData();
  ASSERT_TRUE(atspi("press", player, {"Update verfügbar!", "Dieses Fenster für dieses Update nicht mehr anzeigen"}));
  ASSERT_TRUE(atspi("press", player, {"Update verfügbar!", "OK"}));

  // 3. The chat: join, a coloured message each way, a private message
  // answered in the query window.
  Chatter gast;
  ASSERT_TRUE(gast.connectTo(irc_.port(), "Gast"));
  gast.send("JOIN " + kChannel);
  ASSERT_TRUE(gast.waitFor(QRegularExpression("JOIN :?" + kChannel)));
  ASSERT_TRUE(atspi("press", player, {kPlayer, "Chat"}));
  ASSERT_TRUE(atspi("press", player, {kChat, "Verbinden"}));
  const QRegularExpression joined("^:" + kNick + "!\\S+ JOIN :?" + kChannel + "$");
  ASSERT_TRUE(gast.waitFor(joined));
  ASSERT_TRUE(atspi("set-text", player, {kChat, "Eingabe", "\0034rot am Abend"}));
  keys(kChat, "Return");
  ASSERT_TRUE(gast.waitFor(QRegularExpression("PRIVMSG " + kChannel + " :\0034rot am Abend$")));
  gast.send("PRIVMSG " + kChannel + " :\00312blau zurück");
  EXPECT_TRUE(atspi("text", player, {kChat, "text:0", ".*blau zurück.*"}));
  gast.send("PRIVMSG " + kNick + " :nur für dich");
  ASSERT_TRUE(atspi("text", player, {"Querys", "Query-Text", ".*nur für dich.*"}));
  ASSERT_TRUE(atspi("set-text", player, {"Querys", "Eingabe", "danke"}));
  keys("Querys", "Return");
  ASSERT_TRUE(gast.waitFor(QRegularExpression("^:" + kNick + "!\\S+ PRIVMSG Gast :danke$")));

  // 4. Options: "kapsel" tried and cancelled, then chosen with OK together
  // with a SOCKS proxy; the chat connects again through it.
  ASSERT_TRUE(sizeBecomes(kPlayer, kStandardSize));
  ASSERT_TRUE(atspi("press", player, {kPlayer, "Konfiguration / Einstellungen"}));
  ASSERT_TRUE(atspi("press", player, {kOptions, "page tab:3"}));
  click(player, kOptions, "kapsel");
  ASSERT_TRUE(atspi("press", player, {kOptions, "Skin übernehmen"}));
  ASSERT_TRUE(sizeBecomes(kPlayer, kKapselSize));
  ASSERT_TRUE(atspi("press", player, {kOptions, "Abbrechen"}));
  ASSERT_TRUE(sizeBecomes(kPlayer, kStandardSize));
  EXPECT_EQ(setting("Skin"), "standard");

  ASSERT_TRUE(atspi("press", player, {kPlayer, "Konfiguration / Einstellungen"}));
  ASSERT_TRUE(atspi("press", player, {kOptions, "page tab:3"}));
  click(player, kOptions, "kapsel");
  ASSERT_TRUE(atspi("press", player, {kOptions, "page tab:2"}));
  ASSERT_TRUE(atspi("set-text", player, {kOptions, "Server", "127.0.0.1"}));
  ASSERT_TRUE(atspi("set-text", player, {kOptions, "Port", socks_.portText()}));
  ASSERT_TRUE(atspi("press", player, {kOptions, "OK"}));
  ASSERT_TRUE(sizeBecomes(kPlayer, kKapselSize));
  EXPECT_EQ(setting("Skin"), "kapsel");

  const QByteArray ircTarget = "127.0.0.1." + irc_.portText();
  EXPECT_FALSE(socks_.log().contains(ircTarget)) << "the chat went through the proxy before it was set";
  ASSERT_TRUE(atspi("press", player, {kChat, "Verbindung unterbrechen"}));
  ASSERT_TRUE(gast.waitFor(QRegularExpression("^:" + kNick + "!\\S+ (PART|QUIT) ")))
      << gast.lines.join("\n").toStdString();
  gast.lines.clear();
  ASSERT_TRUE(atspi("press", player, {kChat, "Verbinden"}));
  ASSERT_TRUE(gast.waitFor(joined));
  EXPECT_TRUE(socks_.log().contains(ircTarget)) << socks_.log().constData();

  // 5. A news link opens in the browser; "Links updaten..." fetches new
  // links, and the menu offers them.
  ASSERT_TRUE(atspi("press", player, {kPlayer, "Aktuelle Inhalte des Radios"}));
  ASSERT_TRUE(chooseFromMenu({"Down", "Down", "Return"}));
  ASSERT_TRUE(atspi("wait-window", player, {"Browser - Nachrichten"}));
  ASSERT_TRUE(waitUntil([&] { return browserRequests("/nachrichten") > 0; }, kWaitMs));
  ASSERT_TRUE(atspi("press", player, {kPlayer, "Aktuelle Inhalte des Radios"}));
  ASSERT_TRUE(chooseFromMenu({"Down", "Return"}));
  ASSERT_TRUE(waitUntil([&] { return read("kvurls.ini") == updatedLinks_; }, kWaitMs))
      << read("kvurls.ini").constData();
  ASSERT_TRUE(atspi("press", player, {kPlayer, "Aktuelle Inhalte des Radios"}));
  ASSERT_TRUE(chooseFromMenu({"Down", "Down", "Return"}));
  ASSERT_TRUE(atspi("wait-window", player, {"Browser - Abendblatt"}));
  ASSERT_TRUE(waitUntil([&] { return browserRequests("/abendblatt") > 0; }, kWaitMs));

  // The windows' places, the spectrum mode and the volume, as a user
  // leaves them; the player goes where no other window covers it (there is
  // no window manager to raise it on a click).
  xdotool(
      {"windowmove", "--sync", xWindow(kPlayer), QString::number(kPlayerPlace.x()), QString::number(kPlayerPlace.y())});
  xdotool({"windowmove", "--sync", xWindow(kChat), QString::number(kChatPlace.x()), QString::number(kChatPlace.y())});
  ASSERT_TRUE(waitUntil([&] { return place(kPlayer).topLeft() == kPlayerPlace; }, kWaitMs));
  const QString modeText = R"(128 kbps - \(Visu #\d\))";
  QString before, mode;
  ASSERT_TRUE(atspi("text", player, {kPlayer, kProgress, modeText}, &before));
  click(player, kPlayer, "..:Visu:..  [ Doppelklick zum Ändern ]", "2");
  ASSERT_TRUE(
      atspi("text", player, {kPlayer, kProgress, "(?!" + QRegularExpression::escape(before) + "$)" + modeText}, &mode))
      << "a double click did not change the spectrum mode";
  click(player, kPlayer, "Lautstärke");

  // 6. "Beenden" from the tray menu: the settings are written, the channel
  // is left and nothing stays behind (the page program, audio threads).
  const QStringList helpers = descendants(player.processId());
  EXPECT_FALSE(helpers.isEmpty()) << "the page program is not a child of the player";
  quitFromTray();
  // It may have ended while the menu was driven: waitForFinished() would
  // call that a failure.
  ASSERT_TRUE(waitUntil([&] { return player.state() == QProcess::NotRunning; }, kWaitMs));
  EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(player.exitCode(), 0);
  // The page program's own helpers end with it, a moment later.
  EXPECT_TRUE(waitUntil([&] { return !anyRuns(helpers); }, kWaitMs))
      << "left running: " << helpers.join(' ').toStdString();
  ASSERT_TRUE(
      gast.waitFor(QRegularExpression("^:" + kNick + "!\\S+ PART " + kChannel + " :-- daVozazu Chat System --")));
  const QByteArray volume = setting("Volume");
  EXPECT_NE(volume, QByteArray::number(defaults::kVolume)) << "the click on the volume bar changed nothing";
  for (const char* key : {"Nick=Abendgast", "Channel=#abend", "UpdateLastVGot=1.1a", "PlayKlick=0", "Skin=kapsel"})
    EXPECT_TRUE(read("kvconfig.ini").contains(key)) << key << "\n" << read("kvconfig.ini").constData();

  // 7. The second start finds everything as it was left.
  Program again;
  start(again);
  ASSERT_TRUE(waitUntil([&] { return place(kPlayer) == QRect(kPlayerPlace, kKapselSize); }, kWaitMs))
      << "the player is at " << place(kPlayer).x() << "," << place(kPlayer).y();
  ASSERT_TRUE(atspi("press", again, {kPlayer, "Play"}));
  ASSERT_TRUE(waitUntil([&] { return playsTheTone(audio(2)); }, kWaitMs)) << "the stream type was asked again";
  EXPECT_TRUE(atspi("text", again, {kPlayer, kProgress, QRegularExpression::escape(mode)}));
  ASSERT_TRUE(atspi("press", again, {kPlayer, "Chat"}));
  EXPECT_TRUE(waitUntil([&] { return place(kChat).topLeft() == kChatPlace; }, kWaitMs))
      << "the chat is at " << place(kChat).x() << "," << place(kChat).y();
  gast.lines.clear();
  const int proxied = socks_.log().count(ircTarget);
  ASSERT_TRUE(atspi("press", again, {kChat, "Verbinden"}));
  ASSERT_TRUE(gast.waitFor(joined)) << "nick or channel were not kept";
  EXPECT_GT(socks_.log().count(ircTarget), proxied) << "the chat did not go through the proxy";
  ASSERT_EQ(updates_.requests.size(), 2);
  EXPECT_TRUE(xdotool({"search", "--onlyvisible", "--name", "^Update verfügbar!$"}).isEmpty())
      << "the muted update notice came again";
  quitFromTray();
  ASSERT_TRUE(waitUntil([&] { return again.state() == QProcess::NotRunning; }, kWaitMs));
  EXPECT_EQ(setting("Volume"), volume);
  EXPECT_EQ(setting("Skin"), "kapsel");
  EXPECT_EQ(QFile(home() + "/kvconfig.ini").permissions() & 0x0077, 0) << "kvconfig.ini is readable by others";
}

}  // namespace
