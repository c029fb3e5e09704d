/*
 * Tests the player program with GoogleTest. A few standalone tests cover TimerHold, the audio
 * error texts and the splash window. The PlayerTest cases first write kvconfig.ini and kvurls.ini
 * into the private program folder, then build the windows with createForm. They drive the windows
 * through clicks, action triggers and hand-made mouse and wheel events. Results are checked on
 * labels, menus, timers, the boxes collected by answers_, and the settings that destroyForm writes
 * back. A second createForm in one test is always preceded by destroyForm, so each build reads
 * freshly written files.
 */
#include "AboutWindow.h"
#include "AudioErrors.h"
#include "BrowserWindow.h"
#include "ChatWindow.h"
#include "ColourCodeHelp.h"
#include "Config.h"
#include "CreditsWindow.h"
#include "LinkUpdateWindow.h"
#include "OptionsDialog.h"
#include "PlayerFixture.h"
#include "QueryWindow.h"
#include "SplashWindow.h"
#include "StreamInfoWindow.h"
#include "StreamTypeDialog.h"
#include "TimerHold.h"
#include "UpdateNotice.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <stdexcept>

namespace {

// The exact text, line breaks and spacing included, of the critical box raised when no usable link
// file exists.
const QString kLinkFileError =
    "URLs konnten wegen eines Fehlers in der Update-Datei nicht \ngeupdated werden!!\nDaher sind jetzt keine "
    "\"Aktuelles\"-Links und Stream-URLs \nverfügbar.\nAus diesem Grund werden die Funktionen des Player "
    "\neingeschränkt, bis eine fehlerfreie Update-Datei verfügbar ist!\n\n|| Melden Sie diesen Fehler am besten "
    "sofort ihrem Internet-Radio!!";

// Turns separators into "-", so a whole menu can be compared as one string list.
QStringList menuCaptions(const QMenu* menu) {
  QStringList captions;
  for (const QAction* action : menu->actions()) captions << (action->isSeparator() ? "-" : action->text());
  return captions;
}

// The hold stops the timer while it exists and starts it again when it goes away. That also
// happens when an exception unwinds the handler.
TEST(TimerHold, StartsTheTimerAgainOnEveryExit) {
  QTimer timer;
  timer.setInterval(300);
  auto handler = [&](bool fail) {
    TimerHold hold(&timer);
    EXPECT_FALSE(timer.isActive());
    if (fail) throw std::runtime_error("tick failed");
  };
  handler(false);
  EXPECT_TRUE(timer.isActive());
  // Stopped by hand, so the next check shows that the restart comes from the throwing exit alone.
  timer.stop();
  EXPECT_THROW(handler(true), std::runtime_error);
  EXPECT_TRUE(timer.isActive());
}

// Known codes give their own text in the form "[ #code: text ]". Codes outside the table, such as
// 38 or -1, get the generic "Unbekannter Fehler" text.
TEST(AudioErrors, TextsOfTheCodes) {
  const std::pair<int, const char*> cases[] = {
      {0, "[ #0: all is OK ]"},
      {31, "[ #31: no internet connection could be opened ]"},
      {36, "[ #36: the channel is a \"decoding channel\" ]"},
      {37, "[ #37: some other mystery error ]"},
      {38, "[ #38: Unbekannter Fehler ]"},
      {-1, "[ #-1: Unbekannter Fehler ]"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(audioErrorText(code), text) << code;
}

// The 245-pixel picture and the 26-pixel text panel stack into the 271-pixel window. The fades
// have finished by the time they return: opacity goes from 0 to 1 and back, and fading out also
// hides the window.
TEST(SplashWindow, FadesInAndOut) {
  SplashWindow splash;
  EXPECT_EQ(splash.size(), QSize(462, 271));
  EXPECT_EQ(splash.windowTitle(), "Lade...");
  EXPECT_EQ(splash.picture->geometry(), QRect(0, 0, 462, 245));
  EXPECT_EQ(splash.textPanel->geometry(), QRect(0, 245, 462, 26));
  EXPECT_EQ(splash.textPanel->text(), " Lade daVozazu");
  EXPECT_EQ(splash.windowOpacity(), 0.0);
  splash.show();
  splash.fadeIn();
  EXPECT_EQ(splash.windowOpacity(), 1.0);
  splash.fadeOut();
  EXPECT_EQ(splash.windowOpacity(), 0.0);
  EXPECT_FALSE(splash.isVisible());
}

// A link file with a [Stream] section keeps the link-file error box away, which the final check on
// answers_ relies on.
TEST_F(PlayerTest, ControlsSitAtTheirDesignPlacesWithTheirHints) {
  writeFile("kvurls.ini", "[Stream]\nDSL=http://127.0.0.1:1/\n");
  PlayerWindow& f = createForm();
  EXPECT_EQ(f.windowTitle(), "davozazu");
  EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(f.size(), QSize(300, 110));
  EXPECT_EQ(QCoreApplication::applicationName(), "daVozazu 1.1a");
  struct Control {
    QWidget* widget;
    QRect geometry;
    const char* hint;
  };
  const Control controls[] = {
      {f.skinPicture, {0, 0, 300, 110}, ""},
      {f.timeLabel, {10, 6, 90, 23}, "Abspiel-Zeit"},
      {f.statusLabel, {9, 27, 90, 17}, ""},
      {f.progressLabel, {104, 27, 70, 14}, ""},
      {f.tickerBox, {102, 7, 183, 17}, "Stream-Info [ Doppelklick für erweiterte Infos ]"},
      {f.spectrumBox, {4, 45, 96, 25}, "..:Visu:..  [ Doppelklick zum Ändern ]"},
      {f.volumeBar, {101, 45, 101, 12}, "Lautstärke"},
      {f.playButton, {16, 74, 20, 22}, "Play"},
      {f.pauseButton, {40, 74, 20, 22}, "Pause"},
      {f.stopButton, {64, 74, 22, 22}, "Stopp - Verbindung unterbrechen"},
      {f.optionsButton, {92, 74, 25, 22}, "Konfiguration / Einstellungen"},
      {f.aboutButton, {120, 74, 22, 22}, "Info"},
      {f.dslButton, {206, 47, 82, 14}, "DSL-Stream abspielen"},
      {f.modemButton, {206, 61, 82, 14}, "ISDN / MODEM - Stream abspielen"},
      {f.chatButton, {206, 75, 82, 13}, "Chat"},
      {f.newsButton, {206, 88, 82, 13}, "Aktuelle Inhalte des Radios"},
      {f.closeButton, {286, 3, 9, 10}, "Fenster schließen"},
  };
  for (const Control& c : controls) {
    const std::string name = c.widget->objectName().toStdString();
    EXPECT_EQ(c.widget->geometry(), c.geometry) << name;
    EXPECT_EQ(c.widget->toolTip(), QString(c.hint)) << name;
    // A screen reader names each control by its caption, or by its hint
    // where it has none.
    const auto* label = qobject_cast<QLabel*>(c.widget);
    const QString spoken = QAccessible::queryAccessibleInterface(c.widget)->text(QAccessible::Name);
    EXPECT_FALSE(spoken.isEmpty()) << name;
    // A label must be spoken by its caption and a control with a hint by its hint. For a control
    // with neither, spoken is compared with itself, so only the non-empty check above applies.
    EXPECT_EQ(spoken, label ? label->text() : *c.hint ? QString(c.hint) : spoken) << name;
  }
  EXPECT_FALSE(f.pauseButton->isEnabled());
  EXPECT_FALSE(f.stopButton->isEnabled());
  EXPECT_EQ(f.timeLabel->text(), "00:00:00");
  EXPECT_FALSE(f.skinPicture->picture().isNull());
  // Intervals in milliseconds of the tag, ticker and spectrum timers.
  EXPECT_EQ(f.tagTimer->interval(), 300);
  EXPECT_EQ(f.tickerTimer->interval(), 40);
  EXPECT_EQ(f.spectrumTimer->interval(), 15);
  EXPECT_TRUE(answers_.boxes.isEmpty());
}

TEST_F(PlayerTest, StartUpShowsIdleTextsAndTheMenus) {
  writeFile("kvconfig.ini",
            "[Radio]\nname=Radio <b>Eins</b>\nurl=http://www.radio-eins.de/\nplayer-name=Eins<i>Player</i> & Co\n");
  writeFile("kvurls.ini", "[Stream]\nDSL=http://127.0.0.1:1/dsl\nModem=http://127.0.0.1:1/modem\n");
  PlayerWindow& f = createForm();
  EXPECT_EQ(f.statusLabel->text(), "bereit");
  EXPECT_EQ(f.progressLabel->text(), "www.radio-eins.de");
  EXPECT_EQ(f.tags.infoText, "[ Eins<i>Player</i> & Co ] powered & coded by www.davozazu.de");
  EXPECT_TRUE(f.tags.bitrateText.isEmpty());
  EXPECT_EQ(f.trayIcon->toolTip().toStdString(), "<p>Eins&lt;i&gt;Player&lt;/i&gt; &amp; Co</p>");
  EXPECT_EQ(f.popupMenu->bannerText(), "Radio <b>Eins</b>");
  // Without an update-url in [Radio], link updating stays off; the exit test shows an update-url
  // turning it on.
  EXPECT_FALSE(f.updateLinksAction->isEnabled());
  EXPECT_TRUE(f.tagTimer->isActive());
  EXPECT_TRUE(f.tickerTimer->isActive());
  EXPECT_FALSE(f.spectrumTimer->isActive());  // nothing plays
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.streamHandle, 0u);

  EXPECT_EQ(menuCaptions(f.popupMenu),
            QStringList({"Fenster anzeigen...", "-", "Streams", "Lautstärke", "-", "Chat", "Titelverlauf...", "-",
                         "Play", "Stopp", "-", "Optionen", "Info / About", "Beenden"}));
  EXPECT_EQ(f.popupMenu->defaultAction(), f.showWindowAction);
  EXPECT_EQ(menuCaptions(f.streamsMenu), QStringList({"DSL-Stream", "ISDN-Stream"}));
  EXPECT_EQ(menuCaptions(f.volumeMenu), QStringList({"100 %", "75 %", "50 %", "25 %", "Stumm ( 0 % )"}));
}

// The window is 300 by 110. A stored x past the right edge becomes screen width - 300, and a
// stored y past the bottom becomes screen height - 140 (110 plus 30). On a 1920-wide screen, x =
// 2420 becomes 1620. A window that starts on the screen but overhangs it stays where it is, and so
// do negative coordinates.
TEST_F(PlayerTest, StoredPositionsOffTheScreenAreBroughtBack) {
  const QSize screen = QApplication::primaryScreen()->geometry().size();
  struct Case {
    QPoint stored, expected;
  };
  const Case cases[] = {
      {{40, 50}, {40, 50}},
      {{screen.width() + 500, 50}, {screen.width() - 300, 50}},
      {{40, screen.height() + 500}, {40, screen.height() - 110 - 30}},
      {{screen.width() + 1, screen.height() + 1}, {screen.width() - 300, screen.height() - 140}},
      {{screen.width() - 100, screen.height() - 50}, {screen.width() - 100, screen.height() - 50}},  // overhangs
      {{-200, -100}, {-200, -100}},
  };
  // A bare [Stream] header is enough to avoid the link-file error box.
  writeFile("kvurls.ini", "[Stream]\n");
  for (const Case& c : cases) {
    writeFile("kvconfig.ini",
              QStringLiteral("[Fenster]\nPl_x=%1\nPl_y=%2\n").arg(c.stored.x()).arg(c.stored.y()).toLatin1());
    EXPECT_EQ(createForm().pos(), c.expected) << c.stored.x() << "," << c.stored.y();
    // Destroyed inside the loop, so each case's window reads its own kvconfig.ini.
    destroyForm();
  }
}

// Missing or non-numeric values fall back to volume 95 and visu 2. Volume is clamped to 0..100, so
// 150 gives 100 and -5 gives 0, and Visu=-1 is kept.
TEST_F(PlayerTest, VolumeAndVisuComeFromTheFileAndAreClamped) {
  const std::tuple<const char*, int, int> cases[] = {{"", 95, 2},
                                                     {"Volume=40\nVisu=-1\n", 40, -1},
                                                     {"Volume=150\n", 100, 2},
                                                     {"Volume=-5\n", 0, 2},
                                                     {"Volume=laut\nVisu=x\n", 95, 2}};
  writeFile("kvurls.ini", "[Stream]\n");
  for (const auto& [lines, volume, visu] : cases) {
    writeFile("kvconfig.ini", QByteArray("[Programm]\n") + lines);
    PlayerWindow& f = createForm();
    EXPECT_EQ(f.volumeBar->position(), volume) << lines;
    EXPECT_EQ(f.visuMode, visu) << lines;
    destroyForm();
    // The clamped value is what gets written back, so the case with 150 stores "Volume=100".
    EXPECT_TRUE(readFile("kvconfig.ini").contains("Volume=" + QByteArray::number(volume))) << lines;
  }
}

// Only the first 16 characters of UpdateID are kept ("XYZ" is dropped). The [Radio] section is
// written back verbatim at the start of the file. An unknown Stream_Auto_Play of 7 plays nothing
// but is written back unchanged, and with no stored play choice PlayKlick is written as -1.
TEST_F(PlayerTest, ExitWritesThePlayerSettingsAndLeavesTheRest) {
  const QByteArray radio = "[Radio]\nname=R\nupdate-url=http://u/\n";
  writeFile("kvconfig.ini", radio + "[Programm]\nUpdateID=0123456789abcdefXYZ\nStream_Auto_Play=7\nZeige_Start=1\n");
  writeFile("kvurls.ini", "[Stream]\n");
  PlayerWindow& f = createForm();
  EXPECT_EQ(f.updateId, "0123456789abcdef");
  EXPECT_TRUE(f.updateLinksAction->isEnabled());
  EXPECT_EQ(f.streamHandle, 0u);  // streamAutoPlay 7 starts nothing
  f.move(123, 45);
  destroyForm();
  ProgramSettings config(folder());
  EXPECT_EQ(config.volume(), 95);
  EXPECT_EQ(config.visu(), 2);
  EXPECT_EQ(config.plX(-1), 123);
  EXPECT_EQ(config.plY(-1), 45);
  EXPECT_EQ(config.playChoice(), -1);
  EXPECT_EQ(config.updateLastVGot(), "?");
  const QByteArray written = readFile("kvconfig.ini");
  EXPECT_TRUE(written.contains("UpdateID=0123456789abcdef") && !written.contains("XYZ")) << written.constData();
  EXPECT_TRUE(written.startsWith(radio)) << written.constData();
  EXPECT_TRUE(written.contains("PlayKlick=-1")) << written.constData();
  EXPECT_TRUE(written.contains("Stream_Auto_Play=7")) << written.constData();
  EXPECT_TRUE(answers_.boxes.isEmpty());
}

TEST_F(PlayerTest, AFailedWriteAtExitIsReported) {
  writeFile("kvurls.ini", "[Stream]\n");
  // A folder in the file's place cannot be replaced by the written file
  // (a read-only folder would not stop root).
  ASSERT_TRUE(QDir(folder()).mkdir("kvconfig.ini"));
  createForm();
  EXPECT_TRUE(answers_.boxes.isEmpty());
  destroyForm();
  // Removed before the assertions below, so a failing ASSERT cannot leave the folder behind for
  // the next test's SetUp.
  QDir(folder()).rmdir("kvconfig.ini");
  ASSERT_EQ(answers_.boxes.size(), 1);
  EXPECT_EQ(answers_.boxes[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(answers_.boxes[0].text.startsWith("Die Einstellungen konnten nicht gespeichert werden!"))
      << answers_.boxes[0].text.toStdString();
}

// Each section with a url key adds a separator and an item, even when the url is empty as in
// [Leer]; [NoLink] has no url key and is skipped. Four sections give 8 entries, with each item at
// an odd index and its separator just before it. An ampersand is doubled in the menu text so it is
// not read as a shortcut marker, while HTML stays as written.
TEST_F(PlayerTest, LinksBecomeTheAktuellesMenu) {
  writeFile("kvurls.ini", "[Stream]\nDSL=http://a/\nurl=http://stream-link/\n[News]\nurl=http://news/\n[Leer]\nurl=\n"
                          "[NoLink]\nfoo=bar\n[Chat & <i>Raum</i>]\nurl=http://chat/\n");
  PlayerWindow& f = createForm();
  EXPECT_TRUE(answers_.boxes.isEmpty());
  EXPECT_EQ(menuCaptions(f.newsMenu),
            QStringList({"Links updaten...", "-", "Stream", "-", "News", "-", "Leer", "-", "Chat && <i>Raum</i>"}));
  ASSERT_EQ(f.linkEntries.size(), 8);
  const std::tuple<int, const char*, const char*> links[] = {{1, "Stream", "http://stream-link/"},
                                                             {3, "News", "http://news/"},
                                                             {5, "Leer", ""},
                                                             {7, "Chat & <i>Raum</i>", "http://chat/"}};
  for (const auto& [index, caption, url] : links) {
    EXPECT_EQ(f.linkEntries[index].caption, caption);
    EXPECT_EQ(f.linkEntries[index].url, url);
    EXPECT_EQ(f.linkEntries[index].menuItem->data().toInt(), index);
    EXPECT_TRUE(f.linkEntries[index - 1].menuItem->isSeparator());
    EXPECT_TRUE(f.linkEntries[index - 1].url.isEmpty());
  }
  EXPECT_EQ(f.dslUrl, "http://a/");

  // Reloading replaces the items rather than adding to them.
  writeFile("kvurls.ini", "[Stream]\nDSL=http://a/\n");
  // With no url key left, nothing follows the update item, not even its separator.
  f.loadLinks();
  EXPECT_TRUE(f.linkEntries.isEmpty());
  EXPECT_EQ(menuCaptions(f.newsMenu), QStringList({"Links updaten..."}));
}

// Two cases raise the critical box: no file at all (the null array), and a file whose only key
// lies outside any section. In both, the DSL and modem URLs stay empty.
TEST_F(PlayerTest, WithoutALinkFileNoStreamCanBeStarted) {
  for (const QByteArray& urls : {QByteArray(), QByteArray("; nur ein Kommentar\nDSL=http://x/\n")}) {
    if (urls.isNull())
      QFile::remove(folder() + "/kvurls.ini");
    else
      writeFile("kvurls.ini", urls);
    PlayerWindow& f = createForm();
    ASSERT_EQ(answers_.boxes.size(), 1);
    EXPECT_EQ(answers_.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answers_.boxes[0].text, kLinkFileError);
    EXPECT_TRUE(f.dslUrl.isEmpty());
    EXPECT_TRUE(f.modemUrl.isEmpty());
    answers_.boxes.clear();

    // A stored choice of 0 stops Play from asking first. Each of the two commands therefore
    // reaches the URL check, giving one box apiece.
    f.playChoice = 0;
    f.playButton->click();
    f.modemButton->click();
    ASSERT_EQ(answers_.boxes.size(), 2);
    for (const auto& box : answers_.boxes) {
      EXPECT_EQ(box.text, "Keine Stream URLs verfügbar!");
      EXPECT_EQ(box.icon, QMessageBox::Information);
    }
    EXPECT_EQ(f.statusLabel->text(), "bereit");
    answers_.boxes.clear();
    destroyForm();
  }
}

// Both URL keys are present but empty, so no link-file box appears at start, yet no stream can
// start.
TEST_F(PlayerTest, PlayAsksForTheConnectionUntilAnswered) {
  writeFile("kvurls.ini", "[Stream]\nDSL=\nModem=\n");
  PlayerWindow& f = createForm();
  answers_.selectAnswer = 3;  // "Keine"
  f.playButton->click();
  EXPECT_EQ(answers_.selectShown, 1);
  ASSERT_EQ(answers_.boxes.size(), 1);
  EXPECT_TRUE(
      answers_.boxes[0].text.startsWith("Wenn Sie keine Internet-Verbindung benutzen, können sie \nlogischerweise"));
  EXPECT_TRUE(answers_.boxes[0].text.endsWith("mindestens ISDN sein."));
  EXPECT_EQ(f.playChoice, -1);

  answers_.boxes.clear();
  answers_.selectAnswer = 0;  // closed without an answer
  f.playAction->trigger();
  EXPECT_EQ(answers_.selectShown, 2);
  EXPECT_TRUE(answers_.boxes.isEmpty());
  EXPECT_EQ(f.playChoice, -1);

  answers_.selectAnswer = 2;  // "Modem-ISDN": the (empty) modem URL is tried
  f.playButton->click();
  EXPECT_EQ(answers_.selectShown, 3);
  EXPECT_EQ(f.playChoice, 1);
  ASSERT_EQ(answers_.boxes.size(), 1);
  EXPECT_EQ(answers_.boxes[0].text, "Keine Stream URLs verfügbar!");

  // Answered once, Play no longer asks; the DSL and ISDN commands never do.
  f.playButton->click();
  f.dslButton->click();
  f.dslStreamAction->trigger();
  EXPECT_EQ(answers_.selectShown, 3);
  destroyForm();
  EXPECT_EQ(ProgramSettings(folder()).playChoice(), 1);
}

// Both buttons are enabled by hand because nothing plays. The next tag tick replaces "pausiert"
// with "bereit". After stop, the running 300 ms tag timer does the same, within the 10-second
// wait.
TEST_F(PlayerTest, PauseAndStopSetTheirWordUntilTheNextTick) {
  writeFile("kvurls.ini", "[Stream]\n");
  PlayerWindow& f = createForm();
  f.pauseButton->setEnabled(true);
  f.stopButton->setEnabled(true);
  f.pauseButton->click();
  EXPECT_EQ(f.statusLabel->text(), "pausiert");
  f.onTagTick(f.tagTimer);
  EXPECT_EQ(f.statusLabel->text(), "bereit");
  f.stopAction->trigger();
  EXPECT_EQ(f.statusLabel->text(), "gestoppt");
  ASSERT_TRUE(waitUntil([&] { return f.statusLabel->text() == QString("bereit"); }, 10000))
      << f.statusLabel->text().toStdString();
  // The tick handler leaves the tag timer running after it returns.
  EXPECT_TRUE(f.tagTimer->isActive());
}

// One mouse event on the volume bar: its kind, its button (or held buttons for a move), its x on
// the bar, and the bar position expected afterwards.
struct VolumeStep {
  enum Kind { Press, Release, Move } kind;
  Qt::MouseButton button;
  int x;
  int expected;
};

// With Volume_Maus=0 the bar follows the pointer one to one until a press. A press fixes the
// offset between volume and x: at volume 80 and x 50, x 40 gives 70 and x 0 gives 30. With
// Volume_Maus=1 only a left drag moves the bar, by the same offset and clamped, so 80 + 20 = 100
// and x -500 gives 0. Right presses and releases do not start or end a drag.
TEST_F(PlayerTest, VolumeFollowsTheMouse) {
  struct Case {
    const char* name;
    bool volumeByMouse;
    int start;
    std::vector<VolumeStep> steps;
  };
  using S = VolumeStep;
  const Case cases[] = {
      {"follows the pointer from start-up",
       false,
       80,
       {{S::Move, Qt::NoButton, 30, 30}, {S::Move, Qt::NoButton, 99, 99}}},
      {"relative to the click",
       false,
       80,
       {{S::Press, Qt::RightButton, 50, 80}, {S::Move, Qt::NoButton, 40, 70}, {S::Move, Qt::NoButton, 0, 30}}},
      {"only while the left button is held",
       true,
       80,
       {{S::Move, Qt::NoButton, 10, 80},
        {S::Press, Qt::LeftButton, 50, 80},
        {S::Move, Qt::LeftButton, 70, 100},
        {S::Move, Qt::LeftButton, 90, 100},
        {S::Move, Qt::LeftButton, -500, 0},
        {S::Release, Qt::LeftButton, 20, 0},
        {S::Move, Qt::NoButton, 60, 0}}},
      {"a right press never drags", true, 50, {{S::Press, Qt::RightButton, 10, 50}, {S::Move, Qt::RightButton, 60, 50}}},
      {"a right release keeps a left drag",
       true,
       50,
       {{S::Press, Qt::LeftButton, 10, 50}, {S::Release, Qt::RightButton, 10, 50}, {S::Move, Qt::LeftButton, 30, 70}}},
  };
  writeFile("kvurls.ini", "[Stream]\n");
  for (const Case& c : cases) {
    writeFile(
        "kvconfig.ini",
        QStringLiteral("[Programm]\nVolume=%1\nVolume_Maus=%2\n").arg(c.start).arg(c.volumeByMouse ? 1 : 0).toLatin1());
    PlayerWindow& f = createForm();
    // Half the bar's height keeps every point on the bar.
    const int y = f.volumeBar->height() / 2;
    for (const VolumeStep& step : c.steps) {
      const QPoint at(step.x, y);
      switch (step.kind) {
        case VolumeStep::Press: QTest::mousePress(f.volumeBar, step.button, {}, at); break;
        case VolumeStep::Release: QTest::mouseRelease(f.volumeBar, step.button, {}, at); break;
        case VolumeStep::Move: {
          // A move carries its held buttons in buttons() with button() set to none, so the event
          // is built by hand to include them.
          QMouseEvent move(QEvent::MouseMove, at, f.volumeBar->mapToGlobal(at), Qt::NoButton, step.button, {});
          QApplication::sendEvent(f.volumeBar, &move);
          break;
        }
      }
      EXPECT_EQ(f.volumeBar->position(), step.expected) << c.name << " at x=" << step.x;
    }
    destroyForm();
  }
}

// The items are triggered out of order so that each one visibly changes the bar. Mute comes last,
// so 0 is the volume saved at exit.
TEST_F(PlayerTest, VolumeMenuSetsTheBar) {
  writeFile("kvurls.ini", "[Stream]\n");
  PlayerWindow& f = createForm();
  const std::pair<QAction*, int> items[] = {{f.volume25Action, 25},
                                            {f.volume100Action, 100},
                                            {f.volume50Action, 50},
                                            {f.volume75Action, 75},
                                            {f.muteAction, 0}};
  for (const auto& [item, volume] : items) {
    item->trigger();
    EXPECT_EQ(f.volumeBar->position(), volume) << item->text().toStdString();
  }
  destroyForm();
  EXPECT_EQ(ProgramSettings(folder()).volume(), 0);
}

// Each notch moves the volume by 5, clamped to 0..100. From 55, twenty notches up reach 100, and
// thirty notches down from 100 stop at 0. Wheel turns over the tray icon reach the same bar.
TEST_F(PlayerTest, TheWheelTurnsTheVolumeFivePerNotch) {
  writeFile("kvurls.ini", "[Stream]\n");
  writeFile("kvconfig.ini", "[Programm]\nVolume=50\n");
  PlayerWindow& f = createForm();
  const auto turn = [&](QObject* target, int angleDelta) {
    const QPointF at(10, f.volumeBar->height() / 2);
    QWheelEvent wheel(at, f.volumeBar->mapToGlobal(at), {}, {0, angleDelta}, Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(target, &wheel);
  };
  // Angle deltas in eighths of a degree: 120 is one notch; a fine wheel
  // sends parts of a notch that count once they add up to one.
  const std::tuple<const char*, QObject*, int, int> steps[] = {
      {"one notch up on the bar", f.volumeBar, 120, 55},   {"two notches down on the bar", f.volumeBar, -240, 45},
      {"half a notch waits", f.volumeBar, 60, 45},         {"the other half completes it", f.volumeBar, 60, 50},
      {"the tray icon turns it too", f.trayIcon, 120, 55}, {"the top is 100", f.trayIcon, 120 * 20, 100},
      {"the bottom is 0", f.volumeBar, -120 * 30, 0},
  };
  for (const auto& [name, target, angleDelta, expected] : steps) {
    turn(target, angleDelta);
    EXPECT_EQ(f.volumeBar->position(), expected) << name;
  }
}

// hasTray is set by hand so the result does not depend on the test machine having a tray. Hiding
// stops the ticker and spectrum timers, but the tag timer keeps running. Without a tray, closing
// minimises instead.
TEST_F(PlayerTest, CloseHidesToTheTrayOrMinimisesWithoutOne) {
  writeFile("kvconfig.ini", "[Programm]\nVisu=-1\n");
  writeFile("kvurls.ini", "[Stream]\n");
  PlayerWindow& f = createForm();
  f.hasTray = true;
  f.closeButton->click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_FALSE(f.tickerTimer->isActive());
  EXPECT_FALSE(f.spectrumTimer->isActive());
  EXPECT_TRUE(f.tagTimer->isActive());
  // The window manager's close does the same as the close button.
  f.show();
  f.close();
  EXPECT_FALSE(f.isVisible());
  emit f.trayIcon->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(f.tickerTimer->isActive());
  EXPECT_FALSE(f.spectrumTimer->isActive());

  f.hasTray = false;
  f.closeButton->click();
  EXPECT_TRUE(f.isMinimized());
  f.showPlayerWindow();
  EXPECT_FALSE(f.isMinimized());
}

// Zeige_Start=1 always shows the window. With 0 it stays hidden only when a tray exists to bring
// it back from. During creation the window is visible exactly when Zeige_Start is 1; showAtStartUp
// decides afterwards.
TEST_F(PlayerTest, StartUpKeepsTheWindowInTheTrayOnlyWhenAsked) {
  writeFile("kvurls.ini", "[Stream]\n");
  const std::tuple<const char*, bool, bool> cases[] = {
      {"1", true, true}, {"1", false, true}, {"0", true, false}, {"0", false, true}};
  for (const auto& [showAtStart, tray, shown] : cases) {
    writeFile("kvconfig.ini", QByteArray("[Programm]\nZeige_Start=") + showAtStart + "\n");
    PlayerWindow& f = createForm();
    EXPECT_EQ(f.isVisible(), QByteArray(showAtStart) == "1") << "during creation, Zeige_Start=" << showAtStart;
    f.hasTray = tray;
    f.showAtStartUp();
    EXPECT_EQ(f.isVisible(), shown) << "Zeige_Start=" << showAtStart << " tray=" << tray;
    destroyForm();
  }
}

TEST_F(PlayerTest, BeendenEndsTheEventLoop) {
  writeFile("kvurls.ini", "[Stream]\n");
  PlayerWindow& f = createForm();
  // Queued with a zero delay, so the quit happens once exec is running and exec can return its 0.
  QTimer::singleShot(0, f.quitAction, &QAction::trigger);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(f.isVisible());
}

// Start-up makes four windows in a fixed order, and the other window pointers stay null until a
// command asks for their window. Destruction runs in the reverse order of creation, including
// windows made later, and resets the pointers to null.
TEST_F(PlayerTest, WindowsAreMadeInTheirOrderOrOnRequestWiredAndDestroyedOnceInReverse) {
  writeFile("kvurls.ini", "[Stream]\n");
  PlayerWindow& f = createForm();
  EXPECT_EQ(program_->createdWindows(),
            QStringList({"PlayerWindow", "LinkUpdateWindow", "StreamTypeDialog", "UpdateNotice"}));
  EXPECT_EQ(playerWindow, &f);
  for (const QWidget* window : QList<const QWidget*>{chatWindow, aboutWindow, optionsDialog, streamInfoWindow,
                                                     browserWindow, colourCodeHelp, queryWindow, creditsWindow})
    EXPECT_EQ(window, nullptr);

  // A window asked for is made once, wired: the stream info window shows
  // what the main window's double click asks for, the second time too.
  f.tags.tagDump = "icy-name = Radio X\r\n";
  f.onTickerDoubleClicked();
  ASSERT_NE(streamInfoWindow, nullptr);
  ASSERT_TRUE(streamInfoWindow->isVisible());
  // The tag dump's "\r\n" line ends show as plain newlines.
  EXPECT_EQ(streamInfoWindow->tagView->toPlainText(), "icy-name = Radio X\n");
  StreamInfoWindow* const made = streamInfoWindow;
  f.tags.tagDump = "icy-name = Radio Y\r\n";
  f.onTickerDoubleClicked();
  EXPECT_EQ(streamInfoWindow, made);
  EXPECT_EQ(streamInfoWindow->tagView->toPlainText(), "icy-name = Radio Y\n");
  // The about window's button reaches the credits window.
  f.aboutAction->trigger();
  ASSERT_NE(aboutWindow, nullptr);
  aboutWindow->okButton->click();
  ASSERT_NE(creditsWindow, nullptr);
  EXPECT_TRUE(creditsWindow->isVisible());
  EXPECT_EQ(program_->createdWindows(),
            QStringList({"PlayerWindow", "LinkUpdateWindow", "StreamTypeDialog", "UpdateNotice", "StreamInfoWindow",
                         "AboutWindow", "CreditsWindow"}));

  QStringList destroyed;
  for (QWidget* window : QList<QWidget*>{playerWindow, linkUpdateWindow, streamTypeDialog, updateNotice,
                                         streamInfoWindow, aboutWindow, creditsWindow})
    QObject::connect(window, &QObject::destroyed,
                     [&destroyed, name = window->metaObject()->className()] { destroyed << name; });
  destroyForm();
  EXPECT_EQ(destroyed, QStringList({"CreditsWindow", "AboutWindow", "StreamInfoWindow", "UpdateNotice",
                                    "StreamTypeDialog", "LinkUpdateWindow", "PlayerWindow"}));
  EXPECT_EQ(playerWindow, nullptr);
  EXPECT_EQ(streamInfoWindow, nullptr);
  EXPECT_EQ(aboutWindow, nullptr);
  EXPECT_EQ(streamTypeDialog, nullptr);
}

// Two skins are installed: "breit" at 340 by 120 and "standard" at 300 by 110. The first row of
// the skin list is expected to be "breit".
TEST_F(PlayerTest, TheOptionsDialogChangesWhatTheMainWindowUses) {
  writeFile("kvurls.ini", "[Stream]\nDSL=http://alt/\n");
  const QImage wide = [] {
    QImage picture(340, 120, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    return picture;
  }();
  ASSERT_TRUE(QDir().mkpath(folder() + "/skins/breit"));
  ASSERT_TRUE(wide.save(folder() + "/skins/breit/kvskin.bmp", "BMP"));
  ASSERT_TRUE(QDir().mkpath(folder() + "/skins/standard"));
  ASSERT_TRUE(wide.scaled(300, 110).save(folder() + "/skins/standard/kvskin.bmp", "BMP"));
  PlayerWindow& f = createForm();
  ASSERT_EQ(f.size(), QSize(300, 110));
  f.optionsButton->click();
  ASSERT_TRUE(optionsDialog->isVisible());

  // "Skin übernehmen" shows the skin at once, "Abbrechen" takes it back.
  optionsDialog->skinList->setCurrentRow(0);
  optionsDialog->applySkinButton->click();
  EXPECT_EQ(f.size(), QSize(340, 120));
  optionsDialog->cancelButton->click();
  EXPECT_EQ(f.size(), QSize(300, 110));

  // OK: the main window reads the settings and the stream URLs again.
  f.optionsAction->trigger();
  optionsDialog->skinList->setCurrentRow(0);
  optionsDialog->playModemRadio->setChecked(true);
  // Opens the stream URL editing before the DSL field is set, so the new URL is among what OK
  // saves.
  optionsDialog->onStreamUrlsClicked();
  optionsDialog->dslStreamEdit->setText("http://neu/");
  optionsDialog->okButton->click();
  EXPECT_EQ(f.size(), QSize(340, 120));
  EXPECT_EQ(f.skin, "breit");
  EXPECT_EQ(f.playChoice, 1);
  EXPECT_EQ(f.dslUrl, "http://neu/");
  EXPECT_TRUE(answers_.boxes.isEmpty());
  // SetUp removes only the settings files, so the skins are deleted here to keep them out of later
  // tests.
  QDir(folder() + "/skins").removeRecursively();
}

// A banner font is one whose text width does not exceed the menu's height. The checks below show
// that the fit is strict: at room exactly as wide as the 11-pixel text, a smaller size is chosen.
// With room for no size at all, as with 20, no font is returned.
TEST_F(PlayerTest, TheMenuBannerFitsTheMenuOrIsLeftOut) {
  writeFile("kvurls.ini", "[Stream]\nDSL=http://a/\n");
  PlayerWindow& f = createForm();
  // The "aktuelles" menu with one item is too short for its banner text.
  for (BannerMenu* menu : {f.newsMenu, f.popupMenu}) {
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const std::optional<QFont> font = BannerMenu::bannerFont(menu->bannerText(), menu->height());
    if (font) {
      EXPECT_LE(QFontMetrics(*font).horizontalAdvance(menu->bannerText()), menu->height()) << menu->bannerText();
    }
    menu->hide();
  }
  // Fonts from 11 down to 7 pixels; none where even the smallest is too long.
  const QString text = "aktuelles";
  const int wide = QFontMetrics(*BannerMenu::bannerFont(text, 1000)).horizontalAdvance(text);
  EXPECT_EQ(BannerMenu::bannerFont(text, 1000)->pixelSize(), 11);
  const std::optional<QFont> smaller = BannerMenu::bannerFont(text, wide);
  ASSERT_TRUE(smaller);
  EXPECT_LT(smaller->pixelSize(), 11);
  EXPECT_FALSE(BannerMenu::bannerFont(text, 20));
}

// With a ChatURL, both chat commands emit chatInBrowserRequested carrying that URL; without one
// they emit chatRequested. The options and about commands emit their request once per button or
// menu item.
TEST_F(PlayerTest, CommandsAskForTheirWindows) {
  writeFile("kvurls.ini", "[Stream]\n");
  for (const QByteArray& chatUrl : {QByteArray("http://chat.example/"), QByteArray()}) {
    writeFile("kvconfig.ini", "[Radio]\nChatURL=" + chatUrl + "\n");
    PlayerWindow& f = createForm();
    QSignalSpy chat(&f, &PlayerWindow::chatRequested);
    QSignalSpy webChat(&f, &PlayerWindow::chatInBrowserRequested);
    QSignalSpy options(&f, &PlayerWindow::optionsRequested);
    QSignalSpy about(&f, &PlayerWindow::aboutRequested);
    f.chatButton->click();
    f.chatAction->trigger();
    if (chatUrl.isEmpty()) {
      EXPECT_EQ(chat.count(), 2);
      EXPECT_EQ(webChat.count(), 0);
    } else {
      EXPECT_EQ(chat.count(), 0);
      ASSERT_EQ(webChat.count(), 2);
      EXPECT_EQ(webChat[0][0].toByteArray(), chatUrl);
      EXPECT_EQ(webChat[1][0].toByteArray(), chatUrl);
    }
    f.optionsButton->click();
    f.optionsAction->trigger();
    f.aboutButton->click();
    f.aboutAction->trigger();
    EXPECT_EQ(options.count(), 2);
    EXPECT_EQ(about.count(), 2);
    destroyForm();
  }
}

}  // namespace
