// The player against a stream server that goes away and comes back, and
// against playlist addresses served on loopback.
#include "AudioEngine.h"
#include "IcyServer.h"
#include "PlayerFixture.h"
#include "TestAudio.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>

namespace {

// The head of a working station: an ICY status line, a name and an audio/mpeg type.
const std::string kStationHead = "ICY 200 OK\r\nicy-name:Radio X\r\ncontent-type:audio/mpeg\r\n\r\n";

// Serves the text as an HTTP/1.0 body with an exact Content-Length, so the client can tell where
// the playlist ends.
IcyResponse playlistAnswer(const std::string& contentType, const std::string& text) {
  IcyResponse response;
  response.head = "HTTP/1.0 200 OK\r\nContent-Type: " + contentType +
                  "\r\nContent-Length: " + std::to_string(text.size()) + "\r\n\r\n";
  response.audio = text;
  return response;
}

// The fixture keeps the first server's port in port_ so that a restarted server answers at the
// address already written into kvurls.ini.
class ReconnectTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // port_ is 0 here, so the first server listens on any free port, which is then kept in port_.
    ASSERT_TRUE(startServer(station(kStationHead)));
    port_ = server_->port();
    writeFile("kvurls.ini", "[Stream]\nDSL=" + url("/live") + "\n");
  }

  // A new server on the same port (any port the first time); false when it
  // cannot listen.
  bool startServer(const IcyResponse& live) {
    // Replacing the pointer destroys the previous server first. The new one routes only /live, so
    // routes that a test added earlier are gone.
    server_ = std::make_unique<IcyServer>();
    server_->route("/live", live);
    return server_->listen(port_);
  }
  // Every connection closes and the port refuses, as when a server goes down.
  void killServer() { server_.reset(); }

  QByteArray url(const char* path) const { return "http://127.0.0.1:" + QByteArray::number(port_) + path; }
  int requestsFor(const std::string& path) const {
    int count = 0;
    // The trailing space matches the path exactly, so "/live" does not count "/live2". Only the
    // current server's requests are counted, so the count starts again at 0 after each
    // startServer.
    for (const std::string& request : server_->requests()) count += request.starts_with("GET " + path + " ");
    return count;
  }
  PlayerWindow& playing() {
    PlayerWindow& f = createForm();
    f.dslButton->click();
    // Playing is reached through the DSL button, which kvurls.ini points at /live.
    EXPECT_TRUE(waitUntil([&] { return f.statusLabel->text() == QString("abspielen"); }, 10000))
        << f.statusLabel->text();
    return f;
  }
  bool connecting(PlayerWindow& f) {
    return waitUntil([&] { return f.statusLabel->text() == QString("Verbinde..."); }, 20000);
  }

  std::unique_ptr<IcyServer> server_;
  uint16_t port_ = 0;
};

TEST_F(ReconnectTest, TheStreamComesBackOnItsOwnWithoutBlockingTheWindow) {
  PlayerWindow& f = playing();
  // Kept so the test can show that the stalled attempt does not yet replace the stream.
  const AudioHandle dropped = f.streamHandle;
  killServer();
  ASSERT_TRUE(connecting(f)) << f.statusLabel->text();

  // The server is back, but answers the first attempt with its head only:
  // the attempt waits for audio while the window goes on ticking.
  IcyResponse silent = station(kStationHead);
  silent.stallAfter = 0;
  ASSERT_TRUE(startServer(silent));
  ASSERT_TRUE(waitUntil([&] { return requestsFor("/live") == 1; }, 20000));
  // The spy starts only after the stalled request has arrived. Two ticks then show that the event
  // loop runs while the attempt waits.
  QSignalSpy ticks(f.tagTimer, &QTimer::timeout);
  EXPECT_TRUE(waitUntil([&] { return ticks.count() >= 2; })) << "the window stood still during the attempt";
  EXPECT_EQ(f.statusLabel->text(), "Verbinde...");
  EXPECT_EQ(f.streamHandle, dropped);

  // Letting the stalled answer go on must be enough to play, with no second request made.
  server_->release();
  ASSERT_TRUE(waitUntil([&] { return f.statusLabel->text() == QString("abspielen"); }, 20000)) << f.statusLabel->text();
  EXPECT_NE(f.streamHandle, dropped);
  EXPECT_EQ(requestsFor("/live"), 1);
  // A reconnect must not open any message box.
  EXPECT_TRUE(answers_.boxes.isEmpty());
}

TEST_F(ReconnectTest, StopAnotherStreamOrTheSettingEndTheAttempts) {
  IcyServer other;
  other.route("/other", station(kStationHead));
  ASSERT_TRUE(other.listen());
  struct Case {
    const char* name;
    QByteArray config;
    std::function<void(PlayerWindow&)> userAction;
    const char* status;
  };
  const Case cases[] = {
      {"Stop during the pause", "", [](PlayerWindow& f) { f.stopButton->click(); }, "bereit"},
      {"another stream", "", [&](PlayerWindow& f) { f.startStream(QByteArray::fromStdString(other.url("/other"))); },
       "abspielen"},
      {"Reconnect off", "[Programm]\nReconnect=0\n", nullptr, "bereit"},
  };
  // Each case stops the reconnect attempts in a different way, restarts the server on the same
  // port, and expects no request for /live to reach it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before playing() creates the form. An empty config leaves reconnecting at whatever
    // it does without the setting.
    writeFile("kvconfig.ini", c.config);
    PlayerWindow& f = playing();
    killServer();
    if (c.userAction) {
      ASSERT_TRUE(connecting(f)) << f.statusLabel->text();
      c.userAction(f);
    } else {
      // With Reconnect=0 there is no "Verbinde..." phase: the window should go straight to
      // "bereit".
      ASSERT_TRUE(waitUntil([&] { return f.statusLabel->text() == QString("bereit"); }, 20000))
          << f.statusLabel->text();
    }
    ASSERT_TRUE(startServer(station(kStationHead)));
    EXPECT_TRUE(waitUntil([&] { return f.statusLabel->text() == c.status; })) << f.statusLabel->text();
    // Longer than the first pauses together.
    QTest::qWait(4000);
    // The count refers to the restarted server only, so 0 means no attempt was made after the
    // restart.
    EXPECT_EQ(requestsFor("/live"), 0);
    EXPECT_EQ(f.statusLabel->text(), c.status);
    // Each case builds a fresh window, which reads the config just written.
    destroyForm();
  }
  EXPECT_TRUE(answers_.boxes.isEmpty());
}

TEST_F(ReconnectTest, PlaylistEntriesAreTriedInOrderUntilOnePlays) {
  // Nothing listens on a free port, so this entry fails at connect time.
  const QByteArray refused = "http://127.0.0.1:" + QByteArray::number(freeLoopbackPort()) + "/";
  const std::string missing = url("/missing").toStdString();
  const std::string live = url("/live").toStdString();
  // The order is refused, missing, live. Success must therefore cost exactly one request to
  // /missing and one to /live.
  server_->route("/station.pls",
                 playlistAnswer("audio/x-scpls", "[playlist]\nNumberOfEntries=3\nFile1=" + refused.toStdString() +
                                                     "\nFile2=" + missing + "\nFile3=" + live + "\nVersion=2\n"));
  // /tune-in has no playlist extension and is recognised by its type alone.
  server_->route("/tune-in",
                 playlistAnswer("audio/x-mpegurl", "#EXTM3U\n#EXTINF:-1,X\n" + missing + "\n" + live + "\n"));
  // Served as text/plain but recognised by its .m3u name; with no entries it fails with #6 and the
  // reason from the playlist reader.
  server_->route("/empty.m3u", playlistAnswer("text/plain", "#EXTM3U\n"));
  // Every entry fails, so the error given is the connection error #31, not the format error.
  server_->route("/dead.m3u8", playlistAnswer("audio/x-mpegurl", refused.toStdString() + "\n" + missing + "\n"));

  const QString failure = "Stream kann nicht abgespielt werden!\n\n"
                          "|| Es ist möglich, dass zur Zeit kein Programm gesendet wird,\n"
                          "|| oder dass ihr PC keine Verbindung zum Radio-Server aufbauen kann.\n"
                          "|| ";
  const std::pair<const char*, QString> cases[] = {
      {"/station.pls", {}},
      {"/tune-in", {}},  // a playlist by its type only
      {"/empty.m3u", failure + "[ #6: unsupported format ]\n|| Die Wiedergabeliste nennt keine Stream-Adresse."},
      {"/dead.m3u8", failure + "[ #31: no internet connection could be opened ]"},
      {"/missing.pls", failure + "[ #31: no internet connection could be opened ]"},
  };
  PlayerWindow& f = createForm();
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(path);
    const int liveBefore = requestsFor("/live");
    const int missingBefore = requestsFor("/missing");
    f.tagTimer->stop();  // no tick while a box is open
    f.startStream(url(path));
    ASSERT_TRUE(openEnded(f));
    f.tagTimer->start();
    if (message.isEmpty()) {
      ASSERT_NE(f.streamHandle, 0u);
      EXPECT_EQ(requestsFor("/missing"), missingBefore + 1);
      EXPECT_EQ(requestsFor("/live"), liveBefore + 1);
      ASSERT_TRUE(waitUntil([&] { return f.statusLabel->text() == QString("abspielen"); }, 10000))
          << f.statusLabel->text();
      EXPECT_TRUE(answers_.boxes.isEmpty());
    } else {
      EXPECT_EQ(f.streamHandle, 0u);
      ASSERT_EQ(answers_.boxes.size(), 1);
      EXPECT_EQ(answers_.boxes[0].text, message);
      // A failing playlist must never reach /live.
      EXPECT_EQ(requestsFor("/live"), liveBefore);
      answers_.boxes.clear();
    }
  }
}

}  // namespace

namespace {

// A playlist filling the 64 KiB a playlist may have: as many entries as fit,
// each to a server that takes the connection and never answers.
std::string deadServersPlaylist(const IcyServer& silent) {
  std::string text = "[playlist]\n";
  // Lines are added until the next one would push the text past 64 KiB, so the text stays at or
  // under that size.
  for (int n = 1;; ++n) {
    const std::string line = "File" + std::to_string(n) + "=" + silent.url("/dead" + std::to_string(n)) + "\n";
    if (text.size() + line.size() > 64 * 1024) break;
    text += line;
  }
  return text;
}

class DeadServersTest : public ReconnectTest {
 protected:
  void SetUp() override {
    ReconnectTest::SetUp();
    IcyResponse nothing;
    nothing.stallAfter = 0;  // takes the request, sends not a byte
    // 2000 routes so that each entry's path has a route on the silent server.
    for (int n = 1; n <= 2000; ++n) silent_.route("/dead" + std::to_string(n), nothing);
    ASSERT_TRUE(silent_.listen());
    playlist_ = deadServersPlaylist(silent_);
    server_->route("/dead.pls", playlistAnswer("audio/x-scpls", playlist_));
  }
  void TearDown() override {
    ReconnectTest::TearDown();
    // Limits are reset after the base TearDown; release then stop ends the stalled connections, so
    // the silent server can shut down.
    audioSetTransferLimits({});
    silent_.release();
    silent_.stop();
  }
  // Each request on the silent server is one playlist entry tried.
  size_t attempts() const { return silent_.requests().size(); }

  IcyServer silent_;
  std::string playlist_;
};

TEST_F(DeadServersTest, APlaylistHasOneDeadlineAndACapOnTheEntriesTried) {
  // More than a thousand entries, so the cap, not the length of the list, must be what ends the
  // first open.
  ASSERT_GT(std::count(playlist_.begin(), playlist_.end(), '\n'), 1000);
  createForm();  // the audio output
  // A flag that stays false, so nothing but the limits ends the open.
  const std::atomic<bool> never{false};
  using Clock = std::chrono::steady_clock;

  // Entries that fail fast: no more than the cap are tried.
  HttpSource::Limits quick;
  quick.connectTimeout = std::chrono::milliseconds(200);
  audioSetTransferLimits(quick);
  // With a one-hour deadline and a 200 ms connect timeout, only the cap on entries can end the
  // open.
  OpenedStream opened = openStream(url("/dead.pls"), never, Clock::now() + std::chrono::hours(1));
  EXPECT_EQ(opened.handle, 0u);
  EXPECT_EQ(opened.error, AUDIO_ERROR_NO_INTERNET);
  EXPECT_EQ(attempts(), size_t(kMaxPlaylistEntriesTried));

  // Entries that each would wait the full connect timeout: the deadline ends
  // the open within the first of them.
  audioSetTransferLimits({});
  const size_t before = attempts();
  const Clock::time_point start = Clock::now();
  // The default limits would let the first entry wait its full connect timeout, so a 500 ms
  // deadline must end the open during that entry. The open should take well under 8 s and make
  // exactly one more attempt.
  opened = openStream(url("/dead.pls"), never, start + std::chrono::milliseconds(500));
  EXPECT_EQ(opened.handle, 0u);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
  EXPECT_EQ(attempts(), before + 1);
}

// While the open hangs the window lives: Stop or another stream gives it up
// at once, and the end of the window does not wait for the dead server.
TEST_F(DeadServersTest, StopOrAnotherStreamGivesUpAHangingOpen) {
  struct Case {
    const char* name;
    std::function<void(PlayerWindow&)> action;
    const char* status;
  };
  const Case cases[] = {
      {"Stop", [](PlayerWindow& f) { f.stopButton->click(); }, "gestoppt"},
      {"Pause",
       [](PlayerWindow& f) {
         // The button is enabled by hand so the click reaches the pause handler while the open is
         // still connecting.
         f.pauseButton->setEnabled(true);
         f.pauseButton->click();
       },
       "pausiert"},
      {"another stream", [this](PlayerWindow& f) { f.startStream(url("/live")); }, "Verbinde..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerWindow& f = createForm();
    const size_t before = attempts();
    f.startStream(url("/dead.pls"));
    EXPECT_EQ(f.statusLabel->text(), "Verbinde...");
    EXPECT_TRUE(f.stopButton->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return attempts() > before; }, 20000));
    EXPECT_EQ(f.statusLabel->text(), "Verbinde...");  // the ticks go on
    c.action(f);
    EXPECT_EQ(f.statusLabel->text(), c.status);
    // Only the switch to another stream ends with playing: its own open must finish and reach
    // "abspielen".
    if (std::string(c.name) == "another stream") {
      ASSERT_TRUE(openEnded(f));
      ASSERT_TRUE(waitUntil([&] { return f.statusLabel->text() == QString("abspielen"); }, 20000))
          << f.statusLabel->text();
    } else {
      EXPECT_FALSE(f.opening.running());
    }
    EXPECT_TRUE(answers_.boxes.isEmpty());
    // The window's end is timed to show that it does not wait for the hanging connection.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    destroyForm();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8))
        << "the end waited for the dead server";
    // One request per case shows that the hanging open was given up within its first entry.
    EXPECT_EQ(attempts(), before + 1);
  }
}

}  // namespace
