// The player as the desktop sees it: playerctl (as media keys and panel
// widgets do) against the real player window playing a real stream.
#include "DesktopFixture.h"

#include <QProcess>
#include <QTest>

namespace {

using MediaControlsTest = DesktopTest;

TEST_F(MediaControlsTest, PlayerctlPlaysPausesAndStopsTheStreamAndSeesItsTitle) {
  serveStation({"A - B"});
  PlayerWindow& f = createPlayer("Volume=40\n");
  EXPECT_EQ(run("busctl", {"--user", "get-property", "org.mpris.MediaPlayer2.davozazu", "/org/mpris/MediaPlayer2",
                           "org.mpris.MediaPlayer2", "Identity"}),
            "s \"daVozazu\"");
  EXPECT_EQ(playerctl({"status"}), "Stopped");
  EXPECT_DOUBLE_EQ(playerctl({"volume"}).toDouble(), 0.4);
  // Nothing plays: pause and stop change nothing, not even a word.
  playerctl({"pause"});
  playerctl({"stop"});
  QTest::qWait(100);
  EXPECT_EQ(f.statusLabel->text(), "bereit");

  playerctl({"play-pause"});
  ASSERT_TRUE(waitUntil([&] { return channelIsActive(f.streamHandle) == CHANNEL_PLAYING; }));
  ASSERT_TRUE(waitUntil([&] {
    return playerctl({"metadata", "--format", "{{status}}|{{title}}|{{album}}"}) == "Playing|A - B|Rock & Pop";
  }));

  // Pause is the window's Pause; play-pause then starts the live stream
  // afresh, as the window's Play does.
  playerctl({"play-pause"});
  ASSERT_TRUE(waitUntil([&] { return channelIsActive(f.streamHandle) == CHANNEL_PAUSED; }));
  EXPECT_EQ(f.statusLabel->text(), "pausiert");
  ASSERT_TRUE(waitUntil([&] { return playerctl({"status"}) == "Paused"; }));
  playerctl({"play-pause"});
  ASSERT_TRUE(waitUntil([&] { return channelIsActive(f.streamHandle) == CHANNEL_PLAYING; }));
  EXPECT_EQ(requestsForStream(), 2);

  playerctl({"stop"});
  ASSERT_TRUE(waitUntil([&] { return channelIsActive(f.streamHandle) == CHANNEL_STOPPED; }));
  ASSERT_TRUE(waitUntil([&] { return playerctl({"status"}) == "Stopped"; }));
  // A stopped player names no title.
  EXPECT_EQ(playerctl({"metadata", "--format", "{{title}}|{{album}}"}), "|");

  playerctl({"play"});
  ASSERT_TRUE(waitUntil([&] { return channelIsActive(f.streamHandle) == CHANNEL_PLAYING; }));
  ASSERT_TRUE(waitUntil([&] { return playerctl({"status"}) == "Playing"; }));
  // Play on a playing stream keeps it: no new connection.
  playerctl({"play"});
  QTest::qWait(100);
  EXPECT_EQ(requestsForStream(), 3);
  EXPECT_TRUE(answers_.boxes.isEmpty());
}

// Started by autoplay, the player has never asked for the connection
// type; Play from the desktop after a pause plays the paused station again
// instead of asking.
TEST_F(MediaControlsTest, PlayAfterAPauseResumesThePausedStationWithoutAsking) {
  serveStation({"A - B"});
  const QByteArray url = QByteArray::fromStdString(server_.url("/stream"));
  writeFile("kvurls.ini", "[Stream]\nDSL=" + url + "\nModem=http://127.0.0.1:9/\n");
  writeFile("kvconfig.ini", "[Programm]\nPlayKlick=-1\nStream_Auto_Play=0\n");
  PlayerWindow& f = createForm();
  ASSERT_TRUE(waitUntil([&] { return playerctl({"status"}) == "Playing"; }));
  playerctl({"pause"});
  ASSERT_TRUE(waitUntil([&] { return channelIsActive(f.streamHandle) == CHANNEL_PAUSED; }));
  ASSERT_TRUE(waitUntil([&] { return playerctl({"status"}) == "Paused"; }));
  playerctl({"play"});
  ASSERT_TRUE(waitUntil([&] { return channelIsActive(f.streamHandle) == CHANNEL_PLAYING; }));
  EXPECT_EQ(answers_.selectShown, 0);
  EXPECT_EQ(requestsForStream(), 2);
  EXPECT_EQ(f.playChoice, -1);
  EXPECT_TRUE(answers_.boxes.isEmpty());
}

TEST_F(MediaControlsTest, VolumeGoesBothWays) {
  serveStation({"A - B"});
  PlayerWindow& f = createPlayer();
  f.playButton->click();
  ASSERT_TRUE(waitUntil([&] { return channelIsActive(f.streamHandle) == CHANNEL_PLAYING; }));

  const struct {
    const char* asked;
    int bar;
  } cases[] = {{"0.25", 25}, {"1", 100}, {"0", 0}, {"1.5", 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    playerctl({"volume", c.asked});
    EXPECT_TRUE(waitUntil([&] { return f.volumeBar->position() == c.bar; }));
  }
  f.volume50Action->trigger();
  EXPECT_DOUBLE_EQ(playerctl({"volume"}).toDouble(), 0.5);
}

// What a panel widget sees without asking: every change arrives as a
// PropertiesChanged signal.
TEST_F(MediaControlsTest, ChangesMadeInTheWindowReachTheDesktopUnasked) {
  serveStation({"Eins", "Zwei"});
  PlayerWindow& f = createPlayer("Volume=80\n");
  QProcess follower;
  follower.start("playerctl", {"--player=davozazu", "--follow", "metadata", "--format",
                               "{{status}}|{{title}}|{{album}}|{{volume * 100}}"});
  ASSERT_TRUE(follower.waitForStarted());
  QStringList seen;
  const auto sees = [&](const QString& line) {
    return waitUntil([&] {
      while (follower.canReadLine()) seen << QString::fromUtf8(follower.readLine()).trimmed();
      return seen.contains(line);
    });
  };

  f.playButton->click();
  EXPECT_TRUE(sees("Playing|Eins|Rock & Pop|80.0")) << seen.join('\n').toStdString();
  EXPECT_TRUE(sees("Playing|Zwei|Rock & Pop|80.0")) << seen.join('\n').toStdString();
  f.volume25Action->trigger();
  EXPECT_TRUE(sees("Playing|Zwei|Rock & Pop|25.0")) << seen.join('\n').toStdString();
  f.pauseButton->click();
  EXPECT_TRUE(sees("Paused|Zwei|Rock & Pop|25.0")) << seen.join('\n').toStdString();
  follower.kill();
  follower.waitForFinished();
}

TEST_F(MediaControlsTest, RaiseShowsTheHiddenWindow) {
  serveStation({"A - B"});
  PlayerWindow& f = createPlayer();
  f.hide();
  run("dbus-send", {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.davozazu", "/org/mpris/MediaPlayer2",
                    "org.mpris.MediaPlayer2.Raise"});
  EXPECT_TRUE(waitUntil([&] { return f.isVisible(); }));
}

}  // namespace
