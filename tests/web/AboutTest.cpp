// The about and credits windows with the station's files in a scratch
// program folder.
#include "AboutWindow.h"
#include "CreditsWindow.h"
#include "LinkLabel.h"
#include "ProgramFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A failed ASSERT_TRUE returns only from this helper. The calling test goes on, with the failure
// recorded.
void write(const QString& name, const QByteArray& bytes) {
  QFile file(ProgramFolder::file(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name;
  file.write(bytes);
}

class AboutTest : public testing::Test {
 protected:
  // Each test starts without a config or a logo, so the windows fall back to their defaults unless
  // the test writes these files. mkpath makes sure the folder exists for those writes.
  void SetUp() override {
    QDir().mkpath(ProgramFolder::path());
    for (const char* name : {"kvconfig.ini", "kvrlg.jpg"}) QFile::remove(ProgramFolder::file(name));
  }
};

TEST_F(AboutTest, NamesTheStationWithItsHomepageAndLogo) {
  struct Case {
    const char* name;
    QByteArray config;
    QString caption;
    QString url;
  };
  // An empty config gives the built-in name and homepage. The third case stores ü and ß as single
  // Windows-1252 bytes, which are not valid UTF-8, and the caption must still show them.
  const Case cases[] = {
      {"defaults", "", "vu Diza Ziziz Homepage", "http://www.davozazu.de/"},
      {"UTF-8 umlauts", "[Radio]\nname=Radio M\xc3\xbcnchen\nurl=http://muenchen.example/\n", "Radio München Homepage",
       "http://muenchen.example/"},
      {"Windows-1252 umlauts", "[Radio]\nname=S\xfc\xdf\nurl=http://suess.example/x\n", "Süß Homepage",
       "http://suess.example/x"},
  };
  // One 418x60 logo serves all three cases; each window must show it at exactly that size.
  QImage logo(418, 60, QImage::Format_RGB32);
  logo.fill(Qt::darkRed);
  ASSERT_TRUE(logo.save(ProgramFolder::file("kvrlg.jpg"), "JPG"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("kvconfig.ini", c.config);
    AboutWindow about;
    EXPECT_EQ(about.stationLink->text(), c.caption);
    EXPECT_EQ(about.stationLink->url(), QUrl(c.url));
    EXPECT_EQ(about.stationLogo->pixmap().size(), QSize(418, 60));
  }
}

TEST_F(AboutTest, TheDescriptionAndTheLinks) {
  AboutWindow about;
  EXPECT_EQ(about.windowTitle(), "About....");
  EXPECT_EQ(about.size(), QSize(418, 318));
  const QStringList lines = about.descriptionView->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 29);
  EXPECT_EQ(lines[0], "daVozazu 1.1a");
  EXPECT_EQ(lines[2], "Der da-Vozazu spielt die Audio-Streams von Internet-Radios ab, ohne dass ein ");
  EXPECT_EQ(lines[5], "Wenn beim Klick auf \"DSL-Stream\" oder \"ISDN-Stream\" eine Fehlermeldung ");
  EXPECT_EQ(lines[10], "da-Vozazu-Support-Forum posten.");
  EXPECT_EQ(lines[17], "Für Probleme wie Datenverlust, Abstürtze und Fehlfunktionen wird keine Haftung ");
  EXPECT_EQ(lines[20], "-------");
  for (const char* library : {"Qt", "mpg123", "FAAD2", "Vorbis", "Opus", "FLAC", "libcurl", "SDL2", "KissFFT"})
    EXPECT_TRUE(lines[27].contains(library)) << library;
  EXPECT_TRUE(lines[28].contains("TDaveda"));
  EXPECT_TRUE(about.descriptionView->isReadOnly());
  EXPECT_EQ(about.homepageLink->url(), QUrl("http://www.davozazu.de/"));
  EXPECT_EQ(about.forumLink->url(), QUrl("http://www.davozazu.de/forum/"));
  EXPECT_FALSE(about.banner->pixmap().isNull());
  for (const char* library : {"Qt 6", "mpg123", "FAAD2", "Vorbis", "Opus", "FLAC", "libcurl", "SDL2", "KissFFT"})
    EXPECT_TRUE(AboutWindow::licenceText().contains(library)) << library;

  // The spy counts creditsRequested: one OK click must raise it once. The licences button must
  // show the child named licences.
  QSignalSpy credits(&about, &AboutWindow::creditsRequested);
  about.okButton->click();
  EXPECT_EQ(credits.count(), 1);
  about.licencesButton->click();
  EXPECT_TRUE(about.findChild<QWidget*>("licences")->isVisible());
}

// The logo is shown whole: at its own size in the strip at the bottom,
// which grows with a taller logo; one beyond the window's width is scaled
// down to it.
TEST_F(AboutTest, TheLogoIsShownWholeAtItsOwnSize) {
  // The strip starts at y 258 and is at least 60 high, so the small and design-sized logos keep
  // the height at 318. The tall logo gives 258 + 150 = 408. The too-large one, four times 418
  // wide, is scaled to 418x120, which keeps its aspect, and gives 378.
  const struct {
    const char* name;
    QSize logo;
    QSize shown;
    int windowHeight;
  } cases[] = {
      {"the design's size", {418, 60}, {418, 60}, 318},
      {"small", {120, 30}, {120, 30}, 318},
      {"tall", {300, 150}, {300, 150}, 408},
      {"too large", {1672, 480}, {418, 120}, 378},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImage logo(c.logo, QImage::Format_RGB32);
    logo.fill(QColor(200, 0, 0));
    ASSERT_TRUE(logo.save(ProgramFolder::file("kvrlg.jpg"), "JPG"));
    AboutWindow about;
    EXPECT_EQ(about.size(), QSize(418, c.windowHeight));
    EXPECT_EQ(about.stationLogo->pixmap().size(), c.shown);
    // On the window's face: every pixel of the logo, centred, and nothing
    // of it cut off.
    const QImage face = about.grab().toImage();
    // Centres the logo in the strip. For the small case, x = (418 − 120) / 2 = 149 and y = 258 +
    // (318 − 258 − 30) / 2 = 273.
    const QRect where(QPoint((418 - c.shown.width()) / 2, 258 + (c.windowHeight - 258 - c.shown.height()) / 2),
                      c.shown);
    ASSERT_TRUE(face.rect().contains(where));
    int red = 0;
    for (int y = where.top(); y <= where.bottom(); ++y)
      for (int x = where.left(); x <= where.right(); ++x) red += face.pixelColor(x, y).red() > 150;
    // The red > 150 test and the 5% allowance leave room for colours that the lossy JPEG coding
    // moves away from 200.
    EXPECT_GE(red, where.width() * where.height() * 95 / 100);
  }
}

// A link label turns navy while the pointer is on it (its text then shows
// blue pixels, none before or after).
TEST_F(AboutTest, LinkLabelsTurnNavyUnderThePointer) {
  AboutWindow about;
  about.show();
  LinkLabel* link = about.homepageLink;
  // Counts a pixel as navy when its blue exceeds both red and green by more than 50.
  const auto navyPixels = [&] {
    const QImage face = link->grab().toImage();
    int count = 0;
    for (int y = 0; y < face.height(); ++y)
      for (int x = 0; x < face.width(); ++x) {
        const QColor pixel = face.pixelColor(x, y);
        count += pixel.blue() > pixel.red() + 50 && pixel.blue() > pixel.green() + 50;
      }
    return count;
  };
  const QColor before = link->palette().color(QPalette::WindowText);
  EXPECT_EQ(navyPixels(), 0);
  // The enter and leave events go straight to the label, so no real pointer has to move.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(link, &enter);
  EXPECT_GT(navyPixels(), 20);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(link, &leave);
  EXPECT_EQ(navyPixels(), 0);
  EXPECT_EQ(link->palette().color(QPalette::WindowText), before);
}

TEST_F(AboutTest, AMissingOrBrokenLogoLeavesItsPlaceEmpty) {
  // An empty array writes nothing, so the first round has no logo file at all, since SetUp removed
  // it. The second round has a file that cannot be decoded as a picture.
  for (const QByteArray& bytes : {QByteArray(), QByteArray("\xff\xd8 not a picture")}) {
    if (!bytes.isEmpty()) write("kvrlg.jpg", bytes);
    AboutWindow about;
    EXPECT_TRUE(about.stationLogo->pixmap().isNull()) << bytes;
  }
}

TEST_F(AboutTest, TheCreditsWindow) {
  CreditsWindow credits;
  EXPECT_EQ(credits.size(), QSize(562, 286));
  EXPECT_NEAR(credits.windowOpacity(), 235 / 255.0, 0.01);
  const QImage face = credits.grab().toImage();
  // Samples one pixel near the top-left corner and one near the bottom-right corner of the
  // window's drawn face.
  EXPECT_EQ(face.pixelColor(2, 0).rgb(), QColor(255, 251, 240).rgb());
  EXPECT_EQ(face.pixelColor(face.width() - 3, face.height() - 2).blue(), 240);
}

TEST_F(AboutTest, EveryControlHasAnAccessibleName) {
  AboutWindow about;
  CreditsWindow credits;
  for (QWidget* window : std::initializer_list<QWidget*>{&about, &credits})
    for (QWidget* control : window->findChildren<QWidget*>()) {
      // Only labels, buttons and plain text views must carry a name; other widgets are skipped.
      if (!control->inherits("QLabel") && !control->inherits("QAbstractButton") && !control->inherits("QPlainTextEdit"))
        continue;
      EXPECT_FALSE(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name).isEmpty())
          << control->objectName() << " " << control->metaObject()->className();
    }
}

}  // namespace
