// The player against a stream server that fails in the ways real ones do:
// killed in mid-stream and started again, stalled for 20 seconds and more, sending
// garbage after a good start. The status word follows each, the window's
// thread keeps running its event loop, and the next Play plays.
#include "IcyServer.h"
#include "PlayerFixture.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

namespace {

const std::string kHead = "ICY 200 OK\r\nicy-name:Fault FM\r\nicy-br:128\r\ncontent-type:audio/mpeg\r\n\r\n";

// The longest time the event loop of this thread went without running a
// 20 ms timer, while it lives.
class EventLoopWatch {
 public:
  EventLoopWatch() {
    since_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this] { longest_ = std::max(longest_, since_.restart()); });
    timer_.start(20);
  }
  qint64 longestMs() const { return std::max(longest_, since_.elapsed()); }

 private:
  QTimer timer_;
  QElapsedTimer since_;
  qint64 longest_ = 0;
};

class StreamFaultTest : public PlayerTest {
 protected:
  // Serves the tone station under /dsl, and `fault` under /fault.
  static void serve(IcyServer& server, uint16_t port, const IcyResponse& fault) {
    server.route("/dsl", station(kHead));
    server.route("/fault", fault);
    ASSERT_TRUE(server.listen(port));
  }
  // Serves fault, makes the windows with /fault as the DSL stream and
  // presses Play.
  PlayerWindow& playFault(IcyServer& server, const IcyResponse& fault) {
    serve(server, 0, fault);
    writeUrls(server, "/fault");
    // Without the automatic reconnect (tested on its own), so that each
    // fault's own status word stays and the user's next Play is what plays.
    writeFile("kvconfig.ini", "[Programm]\nPlayKlick=0\nReconnect=0\n");
    PlayerWindow& f = createForm();
    f.playButton->click();
    return f;
  }
  static testing::AssertionResult statusBecomes(PlayerWindow& f, const QString& word, int timeoutMs = 20000) {
    if (waitUntil([&] { return f.statusLabel->text() == word; }, timeoutMs)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the status reads " << f.statusLabel->text().toStdString() << ", not "
                                       << word.toStdString();
  }
  void writeUrls(const IcyServer& server, const char* path) {
    writeFile("kvurls.ini", QByteArray("[Stream]\nDSL=") + server.url(path).c_str() + "\nModem=\n");
  }

  EventLoopWatch watch_;
};

TEST_F(StreamFaultTest, ServerKilledInMidStreamAndStartedAgain) {
  auto server = std::make_unique<IcyServer>();
  PlayerWindow& f = playFault(*server, station(kHead));
  const uint16_t port = server->port();
  ASSERT_TRUE(statusBecomes(f, "abspielen"));

  server.reset();  // every connection cut at once
  EXPECT_TRUE(statusBecomes(f, "bereit"));
  EXPECT_TRUE(answers_.boxes.isEmpty()) << "an ended stream is no error to report";

  // Play while the server is down: the refusal is reported.
  f.playButton->click();
  ASSERT_TRUE(openEnded(f));
  ASSERT_EQ(answers_.boxes.size(), 1);
  EXPECT_TRUE(answers_.boxes[0].text.endsWith("[ #31: no internet connection could be opened ]"));
  answers_.boxes.clear();

  IcyServer restarted;
  serve(restarted, port, station(kHead));
  f.playButton->click();
  EXPECT_TRUE(statusBecomes(f, "abspielen"));
  EXPECT_TRUE(answers_.boxes.isEmpty());
  EXPECT_LT(watch_.longestMs(), 10000);
}

TEST_F(StreamFaultTest, ServerStalledForTwentySeconds) {
  IcyResponse stalling = station(kHead);
  stalling.stallAfter = 64 * 1024;  // after the burst and a few seconds
  IcyServer server;
  PlayerWindow& f = playFault(server, stalling);
  ASSERT_TRUE(statusBecomes(f, "abspielen"));

  // A stalled stream is still the playing one until the audio library
  // gives up on the silent server; then the stream has ended. Nothing in
  // between, and no message: the stream had played.
  QStringList words{"abspielen"};
  QElapsedTimer stalled;
  stalled.start();
  while (stalled.elapsed() < 20000 || words.last() != "bereit") {
    waitUntil([] { return false; }, 100);
    if (f.statusLabel->text() != words.last()) words << f.statusLabel->text();
    ASSERT_LT(stalled.elapsed(), 60000) << "the stalled stream never ends: " << words.join(", ").toStdString();
  }
  EXPECT_EQ(words, QStringList({"abspielen", "bereit"}));
  EXPECT_TRUE(answers_.boxes.isEmpty());

  server.release();
  f.playButton->click();
  EXPECT_TRUE(statusBecomes(f, "abspielen"));
  const QString before = f.timeLabel->text();
  EXPECT_TRUE(waitUntil([&] { return f.timeLabel->text() != before; }, 10000)) << "the time does not go on";
  EXPECT_LT(watch_.longestMs(), 10000);
}

TEST_F(StreamFaultTest, GarbageAfterAGoodStart) {
  IcyResponse garbage = station(kHead);
  garbage.loop = false;
  QByteArray noise(256 * 1024, Qt::Uninitialized);
  QRandomGenerator(17).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
  garbage.audio += noise.toStdString();
  IcyServer server;
  PlayerWindow& f = playFault(server, garbage);
  ASSERT_TRUE(statusBecomes(f, "abspielen"));
  // The noise is played out or skipped; then the stream has ended.
  EXPECT_TRUE(statusBecomes(f, "bereit", 60000));
  EXPECT_TRUE(answers_.boxes.isEmpty());

  writeUrls(server, "/dsl");
  f.readStreamUrls();
  f.playButton->click();
  EXPECT_TRUE(statusBecomes(f, "abspielen"));
  EXPECT_LT(watch_.longestMs(), 10000);
}

}  // namespace
