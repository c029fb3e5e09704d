// Title notifications against a notification server of the test's own on
// the private session bus, fed by the real player window and stream.
#include "DesktopFixture.h"
#include "NotificationServer.h"

#include "OptionsDialog.h"
#include "TitleNotifier.h"

#include <QAccessible>
#include <QTest>

namespace {

using TitleNotifierTest = DesktopTest;

TEST_F(TitleNotifierTest, EachNewTitleReplacesThePreviousNotification) {
  NotificationServer server({"body", "body-markup"});
  serveStation({"Eins", "Zwei"});
  PlayerWindow& f = createPlayer("TitelMeldung=1\n");
  f.playButton->click();
  ASSERT_TRUE(waitUntil([&] { return server.received.size() == 2; })) << server.received.size();
  EXPECT_EQ(server.received[0].appName, "daVozazu");
  EXPECT_EQ(server.received[0].summary, "Eins");
  // This server reads markup in the body: the station's "&" is escaped.
  EXPECT_EQ(server.received[0].body, "Rock &amp; Pop");
  EXPECT_EQ(server.received[0].replacesId, 0u);
  EXPECT_EQ(server.received[1].summary, "Zwei");
  EXPECT_EQ(server.received[1].replacesId, 101u);

  // The same title again and again is told once; a pause tells nothing.
  QTest::qWait(1000);
  f.pauseButton->click();
  QTest::qWait(1000);
  EXPECT_EQ(server.received.size(), 2);
  // A stopped stream forgets its title: played again, its first title is
  // told again, even where it was the last one told.
  f.playButton->click();
  ASSERT_TRUE(waitUntil([&] { return server.received.size() == 3; })) << server.received.size();
  EXPECT_EQ(server.received[2].summary, "Eins");
  f.stopButton->click();
  ASSERT_TRUE(waitUntil([&] { return f.statusLabel->text() == "bereit"; }));
  f.playButton->click();
  ASSERT_TRUE(waitUntil([&] { return server.received.size() == 4; })) << server.received.size();
  EXPECT_EQ(server.received[3].summary, "Eins");
}

// A title from the stream is one line of text: its markup is escaped in
// the summary as in the body where the server reads markup, and a line
// break in it shows as a mark.
TEST_F(TitleNotifierTest, TitleMarkupAndLineBreaksStayText) {
  const struct {
    QStringList capabilities;
    QString summary;
    QString body;
  } cases[] = {
      {{"body", "body-markup"}, QString::fromUtf16(u"&lt;b&gt;Eins&lt;/b&gt; &amp; \u2424 Zwei"), "Rock &amp; Pop"},
      {{"body"}, QString::fromUtf16(u"<b>Eins</b> & \u2424 Zwei"), "Rock & Pop"},
  };
  serveStation({QString::fromUtf16(u"<b>Eins</b> & \u2029 Zwei")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capabilities.join(',').toStdString());
    NotificationServer server(c.capabilities);
    PlayerWindow& f = createPlayer("TitelMeldung=1\n");
    f.playButton->click();
    ASSERT_TRUE(waitUntil([&] { return !server.received.isEmpty(); }));
    EXPECT_EQ(server.received[0].summary, c.summary);
    EXPECT_EQ(server.received[0].body, c.body);
    destroyForm();
  }
}

TEST_F(TitleNotifierTest, OffUntilTurnedOnInTheOptions) {
  NotificationServer server({"body"});
  serveStation({"Eins", "Zwei"});
  PlayerWindow& f = createPlayer();
  f.playButton->click();
  ASSERT_TRUE(waitUntil([&] { return f.tags.infoText.endsWith("Eins"); })) << f.tags.infoText.constData();

  f.optionsButton->click();
  ASSERT_TRUE(optionsDialog->isVisible());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(optionsDialog->titleNotificationCheck)->text(QAccessible::Name),
            "Neuen Titel als Desktop-Meldung anzeigen");
  EXPECT_FALSE(optionsDialog->titleNotificationCheck->isChecked());
  optionsDialog->titleNotificationCheck->setChecked(true);
  optionsDialog->okButton->click();
  EXPECT_TRUE(readFile("kvconfig.ini").contains("TitelMeldung=1"));

  // The title seen while it was off is not told late; the next one is, and
  // a server without markup gets the station's name as it is.
  ASSERT_TRUE(waitUntil([&] { return !server.received.isEmpty(); }));
  EXPECT_EQ(server.received[0].summary, "Zwei");
  EXPECT_EQ(server.received[0].body, "Rock & Pop");
  EXPECT_EQ(server.received.size(), 1);

  f.optionsButton->click();
  EXPECT_TRUE(optionsDialog->titleNotificationCheck->isChecked());
  optionsDialog->cancelButton->click();
}

// Without a notification server the player goes on playing and keeps
// asking at each new title.
TEST_F(TitleNotifierTest, NoNotificationServerCostsNothing) {
  serveStation({"Eins", "Zwei"});
  PlayerWindow& f = createPlayer("TitelMeldung=1\n");
  f.playButton->click();
  ASSERT_TRUE(waitUntil([&] { return f.tags.infoText.endsWith("Eins"); }));
  NotificationServer server({"body"});
  ASSERT_TRUE(waitUntil([&] { return !server.received.isEmpty(); }));
  EXPECT_EQ(server.received[0].summary, "Zwei");
  EXPECT_EQ(channelIsActive(f.streamHandle), CHANNEL_PLAYING);
}

}  // namespace

#include "TitleNotifierTest.moc"
