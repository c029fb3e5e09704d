// The player against a real stream server on loopback, played through the
// audio library (SDL's disk driver in the test run).
#include "IcyServer.h"
#include "PlayerFixture.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two seconds of a 440 Hz tone as MP3, made once with the ffmpeg tool.
const std::string& toneMp3(int kbps) {
  static std::map<int, std::string> tones;
  std::string& tone = tones[kbps];
  if (!tone.empty()) return tone;
  QTemporaryDir dir;
  const QString file = dir.filePath("tone.mp3");
  const int exit = QProcess::execute(
      "ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ac", "2",
                 "-ar", "44100", "-c:a", "libmp3lame", "-b:a", QString("%1k").arg(kbps), "-write_xing", "0", "-id3v2_version", "0", "-f", "mp3", file});
  EXPECT_EQ(exit, 0) << "ffmpeg is needed to make the test stream";
  QFile input(file);
  if (input.open(QIODevice::ReadOnly)) tone = input.readAll().toStdString();
  return tone;
}

IcyResponse station(const std::string& head, int kbps, const std::string& title) {
  IcyResponse response;
  response.head = head;
  response.audio = toneMp3(kbps);
  response.loop = true;
  response.bytesPerSecond = uint64_t(kbps) * 1000 / 8;
  response.burst = response.bytesPerSecond;
  if (!title.empty()) {
    response.metaint = 4096;
    response.metadata = [title](uint64_t) { return "StreamTitle='" + title + "';StreamUrl='';"; };
  }
  return response;
}

// A port on 127.0.0.1 where nothing listens.
uint16_t closedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  return probe.serverPort();
}

class PlaybackTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    server.route("/dsl", station("ICY 200 OK\r\nicy-name:Radio X\r\nicy-genre:Pop\r\nicy-br:128\r\n"
                                 "content-type:audio/mpeg\r\nicy-metaint:4096\r\n\r\n",
                                 128, "A - B"));
    server.route("/modem", station("ICY 200 OK\r\nicy-name:Radio X <klein>\r\nicy-br:32\r\n"
                                   "content-type:audio/mpeg\r\n\r\n",
                                   32, ""));
    server.route("/audiocast", station("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nx-audiocast-name:N\r\n"
                                       "x-audiocast-description:D\r\nx-audiocast-genre:G\r\n"
                                       "x-audiocast-bitrate:64\r\n\r\n",
                                       64, ""));
    IcyResponse page;
    page.head = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
    page.audio = std::string(20000, 'x');
    server.route("/page", page);
    ASSERT_TRUE(server.listen());
  }
  void TearDown() override {
    PlayerTest::TearDown();
    server.stop();
  }

  QByteArray url(const char* path) { return QByteArray::fromStdString(server.url(path)); }
  void writeUrls(const QByteArray& dsl, const QByteArray& modem) {
    writeFile("kvurls.ini", "[Stream]\nDSL=" + dsl + "\nModem=" + modem + "\n");
  }
  int requestsFor(const std::string& path) {
    int count = 0;
    for (const std::string& request : server.requests()) count += request.starts_with("GET " + path + " ");
    return count;
  }

  IcyServer server;
};

TEST_F(PlaybackTest, PlaysTheChosenStreamAndShowsItsTags) {
  writeUrls(url("/dsl"), url("/modem"));
  writeFile("kvconfig.ini", "[Programm]\nPlayKlick=0\n");
  TForm1& f = createForm();
  f.b_play->click();
  ASSERT_NE(f.StreamHandle, 0u);
  EXPECT_EQ(requestsFor("/dsl"), 1);
  QTRY_COMPARE_WITH_TIMEOUT(f.l_status->text(), QString("abspielen"), 10000);
  EXPECT_EQ(f.l_progress->text(), "128 kbps - (Visu #3)");
  EXPECT_TRUE(f.b_pause->isEnabled());
  EXPECT_TRUE(f.b_stop->isEnabled());
  QTRY_COMPARE_WITH_TIMEOUT(f.Tags.InfoText, QByteArray("Radio X * Pop * A - B"), 10000);
  EXPECT_TRUE(f.Tags.TagDump.contains("icy-br = 128\r\n"));
  QTRY_VERIFY_WITH_TIMEOUT(f.l_time->text() != "00:00:00", 20000);
  EXPECT_TRUE(answers.boxes.isEmpty());

  // Pause counts as active: the next tick says "abspielen" again.
  f.b_pause->click();
  EXPECT_EQ(f.l_status->text(), "pausiert");
  QTRY_COMPARE_WITH_TIMEOUT(f.l_status->text(), QString("abspielen"), 10000);

  // ISDN replaces the stream: the DSL one is freed first.
  const AudioHandle dsl = f.StreamHandle;
  f.ISDNStream1->trigger();
  ASSERT_NE(f.StreamHandle, 0u);
  EXPECT_NE(f.StreamHandle, dsl);
  EXPECT_EQ(ChannelIsActive(dsl), 0);
  EXPECT_EQ(requestsFor("/modem"), 1);
  QTRY_COMPARE_WITH_TIMEOUT(f.Tags.InfoText, QByteArray("Radio X <klein> *  * "), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(f.l_progress->text(), QString("32 kbps - (Visu #3)"), 10000);

  // Stop keeps the handle and the elapsed time; the next tick is idle.
  const QString elapsed = f.l_time->text();
  f.b_stop->click();
  EXPECT_EQ(f.l_status->text(), "gestoppt");
  EXPECT_NE(f.StreamHandle, 0u);
  QTRY_COMPARE_WITH_TIMEOUT(f.l_status->text(), QString("bereit"), 10000);
  EXPECT_EQ(f.l_progress->text(), "www.davozazu.de");
  EXPECT_EQ(f.l_time->text(), elapsed);

  // Play always connects anew.
  f.m_play->trigger();
  EXPECT_EQ(requestsFor("/dsl"), 2);
  QTRY_COMPARE_WITH_TIMEOUT(f.l_status->text(), QString("abspielen"), 10000);
  EXPECT_TRUE(answers.boxes.isEmpty());
}

TEST_F(PlaybackTest, AnAudiocastStreamIsDescribedByItsHttpHeaders) {
  writeUrls(url("/audiocast"), "");
  writeFile("kvconfig.ini", "[Programm]\nVisu=-1\n");
  TForm1& f = createForm();
  f.b_dsl->click();
  QTRY_COMPARE_WITH_TIMEOUT(f.l_status->text(), QString("abspielen"), 10000);
  EXPECT_EQ(f.Tags.InfoText, "N * D * G");
  EXPECT_EQ(f.l_progress->text(), "64 kbps");
  EXPECT_TRUE(f.Tags.IsAudiocast);
}

TEST_F(PlaybackTest, AStreamThatCannotPlayIsReportedWithTheLibraryError) {
  const QByteArray unreachable = "http://127.0.0.1:" + QByteArray::number(closedPort()) + "/";
  const std::pair<QByteArray, const char*> cases[] = {
      {unreachable, "[ #31: no internet connection could be opened ]"},
      {url("/missing"), "[ #31: no internet connection could be opened ]"},
      {url("/page"), "[ #6: unsupported format ]"},
  };
  writeUrls(url("/dsl"), "");
  TForm1& f = createForm();
  for (const auto& [badUrl, error] : cases) {
    f.b_dsl->click();
    ASSERT_NE(f.StreamHandle, 0u);
    f.StartStream(badUrl);
    EXPECT_EQ(f.StreamHandle, 0u) << badUrl.constData();
    ASSERT_EQ(answers.boxes.size(), 1) << badUrl.constData();
    EXPECT_EQ(answers.boxes[0].text,
              "Stream kann nicht abgespielt werden!\n\n"
              "|| Es ist möglich, dass zur Zeit kein Programm gesendet wird,\n"
              "|| oder dass ihr PC keine Verbindung zum Radio-Server aufbauen kann.\n"
              "|| " +
                  QString(error));
    EXPECT_EQ(f.l_status->text(), "Verbinde...");
    QTRY_COMPARE_WITH_TIMEOUT(f.l_status->text(), QString("bereit"), 10000);
    answers.boxes.clear();
  }
}

TEST_F(PlaybackTest, AutoplayStartsTheConfiguredStream) {
  writeUrls(url("/dsl"), url("/modem"));
  const std::tuple<const char*, int, int> cases[] = {{"1", 0, 1}, {"0", 1, 0}, {"-1", 0, 0}, {"2", 0, 0}};
  int dsl = 0, modem = 0;
  for (const auto& [value, dslStarts, modemStarts] : cases) {
    writeFile("kvconfig.ini", QByteArray("[Programm]\nStream_Auto_Play=") + value + "\n");
    TForm1& f = createForm();
    dsl += dslStarts;
    modem += modemStarts;
    EXPECT_EQ(requestsFor("/dsl"), dsl) << value;
    EXPECT_EQ(requestsFor("/modem"), modem) << value;
    EXPECT_EQ(f.StreamHandle != 0, dslStarts + modemStarts > 0) << value;
    EXPECT_EQ(answers.selectShown, 0);
    destroyForm();
  }
}

}  // namespace
