// The player against a real stream server on loopback, played through the
// audio library (SDL's disk driver in the test run).
#include "IcyServer.h"
#include "PlayerFixture.h"
#include "TestAudio.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

// Each test gets a loopback server with a metadata station at /dsl (metaint 4096), a station at
// /modem without metaint, an audiocast at /audiocast, and an HTML page of 20000 bytes at /page.
class PlaybackTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    server_.route("/dsl", station("ICY 200 OK\r\nicy-name:Radio X\r\nicy-genre:Pop\r\nicy-br:128\r\n"
                                  "content-type:audio/mpeg\r\nicy-metaint:4096\r\n\r\n",
                                  "A - B"));
    server_.route("/modem", station("ICY 200 OK\r\nicy-name:Radio X <klein>\r\nicy-br:32\r\n"
                                    "content-type:audio/mpeg\r\n\r\n"));
    server_.route("/audiocast", station("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nx-audiocast-name:N\r\n"
                                        "x-audiocast-description:D\r\nx-audiocast-genre:G\r\n"
                                        "x-audiocast-bitrate:64\r\n\r\n"));
    IcyResponse page;
    page.head = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
    page.audio = std::string(20000, 'x');
    server_.route("/page", page);
    // The server listens only after all routes are set, and a failed listen stops the test in
    // SetUp.
    ASSERT_TRUE(server_.listen());
  }
  void TearDown() override {
    PlayerTest::TearDown();
    server_.stop();
  }

  QByteArray url(const char* path) { return QByteArray::fromStdString(server_.url(path)); }
  // Lines end in LF only, and an empty modem still writes an empty "Modem=" key.
  void writeUrls(const QByteArray& dsl, const QByteArray& modem) {
    writeFile("kvurls.ini", "[Stream]\nDSL=" + dsl + "\nModem=" + modem + "\n");
  }
  // The trailing space after the path keeps "/dsl" from also counting a request such as "GET /dslx
  // ". Two fetches of /dsl give 2.
  int requestsFor(const std::string& path) {
    int count = 0;
    for (const std::string& request : server_.requests()) count += request.starts_with("GET " + path + " ");
    return count;
  }

  IcyServer server_;
};

TEST_F(PlaybackTest, PlaysTheChosenStreamAndShowsItsTags) {
  writeUrls(url("/dsl"), url("/modem"));
  writeFile("kvconfig.ini", "[Programm]\nPlayKlick=0\n");
  PlayerWindow& f = createForm();
  f.playButton->click();
  // The open runs in the background, so the status shows the connecting text before openEnded
  // returns.
  EXPECT_EQ(f.statusLabel->text(), "Verbinde...");
  ASSERT_TRUE(openEnded(f));
  ASSERT_NE(f.streamHandle, 0u);
  EXPECT_EQ(requestsFor("/dsl"), 1);
  ASSERT_TRUE(waitUntil([&] { return f.statusLabel->text() == QString("abspielen"); }, 10000))
      << f.statusLabel->text().toStdString();
  // The 128 comes from the icy-br header, and the suffix names the spectrum mode.
  EXPECT_EQ(f.progressLabel->text(), "128 kbps - (Visu #3)");
  EXPECT_TRUE(f.pauseButton->isEnabled());
  EXPECT_TRUE(f.stopButton->isEnabled());
  // Station name, genre and stream title are joined with " * ". The title only arrives once the
  // metadata block after the first 4096 audio bytes is read.
  ASSERT_TRUE(waitUntil([&] { return f.tags.infoText == QByteArray("Radio X * Pop * A - B"); }, 10000))
      << f.tags.infoText.constData();
  EXPECT_TRUE(f.tags.tagDump.contains("icy-br = 128\r\n"));
  ASSERT_TRUE(waitUntil([&] { return f.timeLabel->text() != "00:00:00"; }, 20000));
  EXPECT_TRUE(answers_.boxes.isEmpty());

  // A paused stream is silent: the ticks keep "pausiert".
  f.pauseButton->click();
  EXPECT_EQ(f.statusLabel->text(), "pausiert");
  // The tick is called by hand with the tag timer as sender, to check that a paused stream keeps
  // its status.
  f.onTagTick(f.tagTimer);
  EXPECT_EQ(f.statusLabel->text(), "pausiert");

  // ISDN replaces the stream: the DSL one is freed first.
  const AudioHandle dsl = f.streamHandle;
  f.modemStreamAction->trigger();
  // The DSL channel is already inactive right after the trigger, before the new open has ended.
  EXPECT_EQ(channelIsActive(dsl), 0);
  ASSERT_TRUE(openEnded(f));
  ASSERT_NE(f.streamHandle, 0u);
  EXPECT_NE(f.streamHandle, dsl);
  EXPECT_EQ(channelIsActive(dsl), 0);
  EXPECT_EQ(requestsFor("/modem"), 1);
  // The modem station sends no genre and no metadata, so two fields are empty and leave a double
  // blank before the last star.
  ASSERT_TRUE(waitUntil([&] { return f.tags.infoText == QByteArray("Radio X <klein> *  * "); }, 10000))
      << f.tags.infoText.constData();
  ASSERT_TRUE(waitUntil([&] { return f.progressLabel->text() == QString("32 kbps - (Visu #3)"); }, 10000))
      << f.progressLabel->text().toStdString();

  // Stop keeps the handle and the elapsed time; the next tick is idle.
  const QString elapsed = f.timeLabel->text();
  f.stopButton->click();
  EXPECT_EQ(f.statusLabel->text(), "gestoppt");
  EXPECT_NE(f.streamHandle, 0u);
  ASSERT_TRUE(waitUntil([&] { return f.statusLabel->text() == QString("bereit"); }, 10000))
      << f.statusLabel->text().toStdString();
  EXPECT_EQ(f.progressLabel->text(), "www.davozazu.de");
  // The stop does not reset the elapsed time shown.
  EXPECT_EQ(f.timeLabel->text(), elapsed);

  // Play always connects anew.
  f.playAction->trigger();
  ASSERT_TRUE(openEnded(f));
  // The count rises to 2, so a second play fetches the stream again rather than resuming the
  // stopped handle.
  EXPECT_EQ(requestsFor("/dsl"), 2);
  ASSERT_TRUE(waitUntil([&] { return f.statusLabel->text() == QString("abspielen"); }, 10000))
      << f.statusLabel->text().toStdString();
  EXPECT_TRUE(answers_.boxes.isEmpty());
}

TEST_F(PlaybackTest, WithTheSpectrumOffTheSkinShowsInItsBox) {
  writeUrls(url("/dsl"), url("/modem"));
  writeFile("kvconfig.ini", "[Programm]\nVisu=-1\n");
  PlayerWindow& f = createForm();
  f.dslButton->click();
  ASSERT_TRUE(waitUntil([&] { return f.statusLabel->text() == QString("abspielen"); }, 10000)) << f.statusLabel->text();
  QTest::qWait(200);  // many spectrum periods
  // With Visu=-1 no spectrum frame is ever stored, even after 200 ms of running.
  EXPECT_TRUE(f.specFrame.isNull()) << "the box was painted over the skin";
}

// A display timer runs only for what the window shows: while a stream is
// loaded the spectrum's ticks also step the ticker, which keeps its own
// pace; stopped, with the spectrum off or hidden, the spectrum's timer rests.
TEST_F(PlaybackTest, OneDisplayTimerServesBothBoxesWhileAStreamPlays) {
  writeUrls(url("/dsl"), url("/modem"));
  writeFile("kvconfig.ini", "[Programm]\nVisu=2\nReconnect=0\n");
  PlayerWindow& f = createForm();
  using Timers = std::pair<bool, bool>;  // the spectrum's, the ticker's
  const auto running = [&] { return Timers(f.spectrumTimer->isActive(), f.tickerTimer->isActive()); };
  // Before any stream is loaded, only the ticker's own timer runs.
  EXPECT_EQ(running(), Timers(false, true));
  f.dslButton->click();
  ASSERT_TRUE(openEnded(f));
  EXPECT_EQ(running(), Timers(true, false));
  ASSERT_TRUE(waitUntil([&] { return f.statusLabel->text() == QString("abspielen"); }, 10000)) << f.statusLabel->text();
  ASSERT_TRUE(waitUntil([&] { return !f.specFrame.isNull() && f.scrollOffset < 100; }, 20000));
  // Ten steps of the ticker take ten of its periods, not ten spectrum ticks.
  const int offset = f.scrollOffset;
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(waitUntil([&] { return f.scrollOffset >= offset + 10; }, 10000));
  // Ten steps span at least nine ticker periods. One spectrum period is taken off because the
  // first step can fall on an early spectrum tick. With a 100 ms ticker and a 25 ms spectrum, the
  // floor is 875 ms.
  EXPECT_GE(clock.elapsed(), 9 * f.tickerTimer->interval() - f.spectrumTimer->interval());

  f.hide();
  // Hiding the window stops both timers. Showing it again restarts only the spectrum timer, since
  // a stream is still loaded.
  EXPECT_EQ(running(), Timers(false, false));
  f.show();
  EXPECT_EQ(running(), Timers(true, false));
  f.pauseButton->click();
  // Pausing keeps the stream loaded, so the spectrum timer goes on serving both boxes.
  EXPECT_EQ(running(), Timers(true, false));
  f.visuMode = 6;
  f.onSpectrumDoubleClicked();  // off
  EXPECT_EQ(running(), Timers(false, true));
  f.onSpectrumDoubleClicked();  // mode 0
  EXPECT_EQ(running(), Timers(true, false));
  f.stopButton->click();
  EXPECT_EQ(running(), Timers(false, true));

  // A stream that ends by itself hands the ticker back within a tag tick.
  f.dslButton->click();
  ASSERT_TRUE(openEnded(f));
  EXPECT_EQ(running(), Timers(true, false));
  // Taking the server down ends the stream from outside, and the tag tick must notice this and
  // switch the timers back.
  server_.stop();
  EXPECT_TRUE(waitUntil([&] { return running() == Timers(false, true); }, 15000));
}

// This reads the file that SDL's disk audio driver writes to the path in SDL_DISKAUDIOFILE.
DiskOutput playedOutput() { return DiskOutput(qEnvironmentVariable("SDL_DISKAUDIOFILE").toStdString()); }

// Level of the last 0.2 s that the output played (full scale 32768).
double recentLevel() {
  const DiskOutput output = playedOutput();
  const uint64_t window = 8820 * 4;  // 0.2 s of 16-bit stereo at 44.1 kHz
  // The size is rounded down to whole 4-byte stereo frames, so the window below starts on a frame.
  const uint64_t size = output.size() / 4 * 4;
  // Less than 0.2 s of output (35280 bytes) counts as silence.
  if (size < window) return 0;
  // The last 8820 frames give exactly one RMS window, and its value is the level returned.
  const std::vector<double> rms = windowRms(output.leftChannel(size - window, 2), 8820);
  return rms.empty() ? 0 : rms.back();
}

TEST_F(PlaybackTest, TheVolumeReachesThePlayingAndTheNextStream) {
  writeUrls(url("/dsl"), url("/modem"));
  PlayerWindow& f = createForm();
  f.dslButton->click();
  ASSERT_TRUE(waitUntil([] { return recentLevel() > 1000; })) << recentLevel();
  f.muteAction->trigger();
  EXPECT_EQ(f.volumeBar->position(), 0);
  // Muting must drive the bar to 0 and the output below 20, a level far under the 1000 required
  // above.
  ASSERT_TRUE(waitUntil([] { return recentLevel() < 20; })) << recentLevel();
  // the next stream starts at the bar's position
  f.modemButton->click();
  ASSERT_TRUE(waitUntil([&] { return f.statusLabel->text() == QString("abspielen"); }));
  // For 1.5 s of output, however long this machine takes to play them.
  const uint64_t heard = playedOutput().size();
  double loudest = 0;
  ASSERT_TRUE(waitUntil([&] {
    loudest = std::max(loudest, recentLevel());
    // 44100 frames of 4 bytes times 3/2 is 264600 bytes, which is 1.5 s of audio. The loudest
    // window seen over that span is kept.
    return playedOutput().size() >= heard + 44100 * 4 * 3 / 2;
  }));
  EXPECT_LT(loudest, 20);
  f.volume100Action->trigger();
  ASSERT_TRUE(waitUntil([] { return recentLevel() > 1000; })) << recentLevel();
}

TEST_F(PlaybackTest, AnAudiocastStreamIsDescribedByItsHttpHeaders) {
  writeUrls(url("/audiocast"), "");
  writeFile("kvconfig.ini", "[Programm]\nVisu=-1\n");
  PlayerWindow& f = createForm();
  f.dslButton->click();
  ASSERT_TRUE(waitUntil([&] { return f.statusLabel->text() == QString("abspielen"); }, 10000))
      << f.statusLabel->text().toStdString();
  // With no ICY headers, the x-audiocast name, description and genre fill the info text.
  EXPECT_EQ(f.tags.infoText, "N * D * G");
  // No "(Visu #n)" suffix follows the bitrate because the spectrum is off.
  EXPECT_EQ(f.progressLabel->text(), "64 kbps");
  EXPECT_TRUE(f.tags.isAudiocast);
}

TEST_F(PlaybackTest, AStreamThatCannotPlayIsReportedWithTheLibraryError) {
  const QByteArray unreachable = "http://127.0.0.1:" + QByteArray::number(freeLoopbackPort()) + "/";
  // The first URL is a free port where nothing listens, /missing has no route, and /page answers
  // with HTML that is not audio.
  const std::pair<QByteArray, const char*> cases[] = {
      {unreachable, "[ #31: no internet connection could be opened ]"},
      {url("/missing"), "[ #31: no internet connection could be opened ]"},
      {url("/page"), "[ #6: unsupported format ]"},
  };
  writeUrls(url("/dsl"), "");
  PlayerWindow& f = createForm();
  for (const auto& [badUrl, error] : cases) {
    // Each round starts from a playing DSL stream, so the bad URL has to replace a live handle.
    f.dslButton->click();
    ASSERT_TRUE(openEnded(f));
    ASSERT_NE(f.streamHandle, 0u);
    // No tag tick while the box is open, however long it takes to answer.
    f.tagTimer->stop();
    f.startStream(badUrl);
    ASSERT_TRUE(openEnded(f));
    ASSERT_TRUE(waitUntil([&] { return !answers_.boxes.isEmpty(); }));
    // After the failure the handle is cleared and not kept from the previous stream.
    EXPECT_EQ(f.streamHandle, 0u) << badUrl.constData();
    ASSERT_EQ(answers_.boxes.size(), 1) << badUrl.constData();
    EXPECT_EQ(answers_.boxes[0].text, "Stream kann nicht abgespielt werden!\n\n"
                                      "|| Es ist möglich, dass zur Zeit kein Programm gesendet wird,\n"
                                      "|| oder dass ihr PC keine Verbindung zum Radio-Server aufbauen kann.\n"
                                      "|| " +
                                          QString(error));
    // While the box is up the status still shows connecting. Only after the tag timer restarts
    // does it fall back to ready.
    EXPECT_EQ(f.statusLabel->text(), "Verbinde...");
    f.tagTimer->start();
    ASSERT_TRUE(waitUntil([&] { return f.statusLabel->text() == QString("bereit"); }, 10000))
        << f.statusLabel->text().toStdString();
    // The boxes are cleared so that the next case's size check sees only its own box.
    answers_.boxes.clear();
  }
}

TEST_F(PlaybackTest, AutoplayStartsTheConfiguredStream) {
  writeUrls(url("/dsl"), url("/modem"));
  // Each tuple gives the setting, then how many DSL and modem fetches it adds. "0" picks DSL, "1"
  // picks modem, and "-1" or "2" start nothing.
  const std::tuple<const char*, int, int> cases[] = {{"1", 0, 1}, {"0", 1, 0}, {"-1", 0, 0}, {"2", 0, 0}};
  int dsl = 0, modem = 0;
  for (const auto& [value, dslStarts, modemStarts] : cases) {
    writeFile("kvconfig.ini", QByteArray("[Programm]\nStream_Auto_Play=") + value + "\n");
    PlayerWindow& f = createForm();
    ASSERT_TRUE(openEnded(f));
    // The server keeps every request across the forms, so the expected counts are running totals.
    dsl += dslStarts;
    modem += modemStarts;
    EXPECT_EQ(requestsFor("/dsl"), dsl) << value;
    EXPECT_EQ(requestsFor("/modem"), modem) << value;
    EXPECT_EQ(f.streamHandle != 0, dslStarts + modemStarts > 0) << value;
    // Autoplay must start the stream directly and never show the selection dialog.
    EXPECT_EQ(answers_.selectShown, 0);
    destroyForm();
  }
}

}  // namespace
