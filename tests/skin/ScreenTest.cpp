// The skinned main window on a real X display: its shape, pixel-exact
// drawing (also at a whole scale factor), the drag that snaps to the work
// area, and the display timers.
#include "../player/PlayerFixture.h"
#include "Config.h"
#include "DisplayText.h"
#include "IcyServer.h"
#include "PlayerWindow.h"
#include "ProgramFolder.h"
#include "Skin.h"
#include "StreamInfoWindow.h"
#include "StreamTags.h"
#include "VisuDrawing.h"
#include "WindowShape.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A program folder of this program's own, with the shipped skins.
class ProgramFolderEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    qputenv("DAVOZAZU_HOME", home_.path().toLocal8Bit());
    const QString source = qEnvironmentVariable("DAVOZAZU_SOURCE_DIR") + "/assets/skins";
    for (const char* skin : {"standard", "kapsel"}) {
      QDir().mkpath(home_.filePath(QString("skins/") + skin));
      for (const char* file : {"kvskin.bmp", "kvskin.ini", "kvinfo.txt"})
        ASSERT_TRUE(
            QFile::copy(source + "/" + skin + "/" + file, home_.filePath(QString("skins/") + skin + "/" + file)));
    }
  }

 private:
  QTemporaryDir home_;
};

const auto* const environment = testing::AddGlobalTestEnvironment(new ProgramFolderEnvironment);

void writeConfig(const QByteArray& programm, const QByteArray& dsl = "http://127.0.0.1:1/") {
  QFile config(ProgramFolder::file("kvconfig.ini"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
  config.write("[Programm]\r\n" + programm + "\r\n[Fenster]\r\nPl_x=200\r\nPl_y=150\r\n");
  QFile urls(ProgramFolder::file("kvurls.ini"));
  ASSERT_TRUE(urls.open(QIODevice::WriteOnly | QIODevice::Truncate));
  urls.write("[Stream]\r\nDSL=" + dsl + "\r\n");
}

// Whether a label shows its whole text in its own font.
testing::AssertionResult showsWholeText(const QLabel* label) {
  const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
  const int room = label->contentsRect().width();
  if (needed <= room) return testing::AssertionSuccess();
  return testing::AssertionFailure() << label->objectName().toStdString() << " \"" << label->text().toStdString()
                                     << "\" needs " << needed << " pixels in " << label->font().family().toStdString()
                                     << " and has " << room;
}

class Screen : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run-test";
    desktop_.setWindowFlags(Qt::FramelessWindowHint);
    desktop_.setAutoFillBackground(true);
    QPalette palette = desktop_.palette();
    palette.setColor(QPalette::Window, kDesktop);
    desktop_.setPalette(palette);
    desktop_.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&desktop_));
  }

  PlayerWindow& open(const QByteArray& skin, const QByteArray& dsl = "http://127.0.0.1:1/") {
    writeConfig("Skin=" + skin, dsl);
    form_ = std::make_unique<PlayerWindow>();
    QObject::connect(form_.get(), &PlayerWindow::tagDumpRequested, streamInfo_.get(), &StreamInfoWindow::showTagDump);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    return *form_;
  }

  // Plays a station sending the given bitrate and waits until the bitrate
  // label shows it with the current visualisation number.
  void play(IcyServer& server, const char* bitrate) {
    server.route("/dsl", station(std::string("ICY 200 OK\r\nicy-name:Radio X\r\nicy-br:") + bitrate +
                                 "\r\ncontent-type:audio/mpeg\r\n\r\n"));
    ASSERT_TRUE(server.listen());
    StationUrls(ProgramFolder::path()).setStreams(QByteArray::fromStdString(server.url("/dsl")), QByteArray());
  }

  // The screen as device pixels, and how many of them make one pixel.
  static QImage screenshot(qreal* ratio) {
    const QPixmap grab = QGuiApplication::primaryScreen()->grabWindow(0);
    *ratio = grab.devicePixelRatio();
    return grab.toImage().convertToFormat(QImage::Format_RGB32);
  }

  static void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << "xdotool " << arguments.join(' ').toStdString();
  }

  // Moves the real pointer and waits until the X server has it there.
  void pointerTo(QPoint p) {
    const qreal r = form_->devicePixelRatioF();
    xdotool({"mousemove", QString::number(int(p.x() * r)), QString::number(int(p.y() * r))});
    EXPECT_TRUE(waitUntil([p] { return QCursor::pos() == p; }))
        << "pointer at " << QCursor::pos().x() << "," << QCursor::pos().y() << " not " << p.x() << "," << p.y();
  }

  // Drags the pointer from one point of the screen to another with the
  // left button held, as a user would.
  void drag(QPoint from, QPoint to) {
    pointerTo(from);
    xdotool({"mousedown", "1"});
    pointerTo((from + to) / 2);
    pointerTo(to);
    xdotool({"mouseup", "1"});
  }

  const QColor kDesktop{0, 200, 0};
  QWidget desktop_;
  ModalAnswerer answers_;
  std::unique_ptr<StreamInfoWindow> streamInfo_ = std::make_unique<StreamInfoWindow>();
  std::unique_ptr<PlayerWindow> form_;
};

TEST_F(Screen, PixelsOutsideTheShapeShowTheDesktopAndInsideTheSkinPixelForPixel) {
  for (const char* skin : {"kapsel", "standard"}) {
    SCOPED_TRACE(skin);
    PlayerWindow& f = open(skin);
    QImage picture(ProgramFolder::file(QString("skins/%1/kvskin.bmp").arg(skin)));
    ASSERT_EQ(f.size(), picture.size());
    QImage shaped = picture;
    const QRegion shape = buildWindowRegion(shaped);
    const QRect window = f.geometry();

    // Points of the picture that no control covers.
    QRegion bare(picture.rect());
    for (QWidget* child : f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child != f.skinPicture && child->isVisible()) bare -= child->geometry();

    qreal ratio = 1;
    QImage screen;
    const auto check = [&]() -> int {
      screen = screenshot(&ratio);
      int wrong = 0;
      for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3) {
          const QPoint p(x, y);
          QRgb expected;
          if (!shape.contains(p))
            expected = kDesktop.rgb();
          else if (bare.contains(p))
            expected = picture.pixel(p) | 0xff000000;
          else
            continue;
          // Every device pixel of the skin pixel shows it: nothing is smoothed.
          for (int dy = 0; dy < int(ratio); ++dy)
            for (int dx = 0; dx < int(ratio); ++dx) {
              const QPoint d = (window.topLeft() + p) * ratio + QPoint(dx, dy);
              if (screen.pixel(d) != expected) ++wrong;
            }
        }
      return wrong;
    };
    int wrong = -1;
    for (QDeadlineTimer deadline(20000); wrong != 0 && !deadline.hasExpired(); QTest::qWait(50)) wrong = check();
    EXPECT_EQ(wrong, 0) << "pixels differ; device pixel ratio " << ratio;
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    EXPECT_EQ(ratio, scale.isEmpty() ? 1.0 : scale.toDouble());
    EXPECT_FALSE(shape.contains(QPoint(0, picture.height() - 1)));
    EXPECT_GT(shape.rectCount(), 1);
    form_.reset();
  }
}

TEST_F(Screen, DraggingThePictureMovesTheWindowAndSnapsItToTheWorkArea) {
  PlayerWindow& f = open("standard");
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint grip(170, 100);  // skin picture, no control over it
  ASSERT_EQ(f.childAt(grip), f.skinPicture);

  struct Move {
    QPoint by;
    QPoint expected;  // window position after the drag, relative to the start
  };
  QPoint start = f.pos();
  // Free: exactly where the pointer took it.
  drag(start + grip, start + grip + QPoint(37, 21));
  EXPECT_TRUE(waitUntil([&] { return f.pos() == start + QPoint(37, 21); }))
      << "at " << f.pos().x() << "," << f.pos().y();

  // Within 15 pixels of the left and top edges: onto them.
  start = f.pos();
  drag(start + grip, grip + area.topLeft() + QPoint(12, 9));
  EXPECT_TRUE(waitUntil([&] { return f.pos() == area.topLeft(); })) << "at " << f.pos().x() << "," << f.pos().y();

  // Within 15 pixels of the right and bottom edges: onto them.
  start = f.pos();
  const QPoint bottomRight = area.bottomRight() + QPoint(1, 1) - QPoint(f.width(), f.height());
  drag(start + grip, grip + bottomRight + QPoint(-14, -13));
  EXPECT_TRUE(waitUntil([&] { return f.pos() == bottomRight; })) << "at " << f.pos().x() << "," << f.pos().y();

  // A press on a control never moves the window.
  start = f.pos();
  const QPoint onButton = f.aboutButton->geometry().center();
  drag(start + onButton, start + onButton + QPoint(-60, -60));
  // Once the release has arrived, every move before it has been handled.
  EXPECT_TRUE(waitUntil([] { return QGuiApplication::mouseButtons() == Qt::NoButton; }));
  EXPECT_EQ(f.pos(), start);
  EXPECT_FALSE(f.skinPicture->dragging());
}

TEST_F(Screen, HiddenWindowRunsNoDisplayTimerAndShowingResumesTheTicker) {
  PlayerWindow& f = open("standard");
  EXPECT_TRUE(waitUntil([&] { return f.scrollOffset > 3; }));
  EXPECT_TRUE(f.tickerTimer->isActive());
  f.hide();
  EXPECT_FALSE(f.tickerTimer->isActive());
  EXPECT_FALSE(f.spectrumTimer->isActive());
  EXPECT_TRUE(f.tagTimer->isActive());
  const int offset = f.scrollOffset;
  f.show();
  EXPECT_TRUE(f.tickerTimer->isActive());
  EXPECT_TRUE(waitUntil([&] { return f.scrollOffset > offset; }));
  EXPECT_LT(f.scrollOffset, offset + 50);  // went on from where it was
}

// The X server's word counts: a window under another one or off every screen
// is not drawn, one uncovered again is.
TEST_F(Screen, CoveredOrOffScreenWindowRunsNoDisplayTimer) {
  PlayerWindow& f = open("standard");
  ASSERT_TRUE(f.tickerTimer->isActive());
  QWidget cover;
  cover.setWindowFlags(Qt::FramelessWindowHint);
  cover.setGeometry(f.geometry().adjusted(-10, -10, 10, 10));
  cover.show();
  EXPECT_TRUE(waitUntil([&] { return !f.tickerTimer->isActive(); }));
  EXPECT_FALSE(f.spectrumTimer->isActive());
  cover.hide();
  EXPECT_TRUE(waitUntil([&] { return f.tickerTimer->isActive(); }));

  const QPoint start = f.pos();
  f.move(QGuiApplication::primaryScreen()->geometry().bottomRight() + QPoint(50, 50));
  EXPECT_TRUE(waitUntil([&] { return !f.tickerTimer->isActive(); }));
  f.move(start);
  EXPECT_TRUE(waitUntil([&] { return f.tickerTimer->isActive(); }));
}

TEST_F(Screen, WindowKeptInTheTrayAtStartDrawsNothing) {
  writeConfig("Skin=standard\r\nZeige_Start=0");
  form_ = std::make_unique<PlayerWindow>();
  ASSERT_FALSE(form_->isVisible());
  EXPECT_FALSE(form_->tickerTimer->isActive());
  EXPECT_FALSE(form_->spectrumTimer->isActive());
}

TEST_F(Screen, DoubleClicksStepTheSpectrumAndOpenTheStreamInfo) {
  PlayerWindow& f = open("standard");
  f.tags.tagDump = "icy-name = Radio X\r\nicy-br = 128\r\n";
  QTest::mouseDClick(f.tickerBox, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(streamInfo_->isVisible());
  EXPECT_EQ(streamInfo_->tagView->toPlainText(), "icy-name = Radio X\nicy-br = 128\n");
  EXPECT_EQ(streamInfo_->windowTitle(), "Stream-Info");

  f.visuMode = 2;
  std::vector<int> modes;
  for (int i = 0; i < 8; ++i) {
    QTest::mouseDClick(f.spectrumBox, Qt::LeftButton, {}, QPoint(5, 5));
    modes.push_back(f.visuMode);
  }
  EXPECT_EQ(modes, (std::vector<int>{3, 4, 5, 6, -1, 0, 1, 2}));
}

// The widest line of the bitrate label: a three-digit bitrate and the last
// visualisation number; and the homepage of the shipped configuration.
TEST_F(Screen, ShippedSkinsShowTheWholeHomepageAndBitrateLine) {
  const QString shippedConfig = qEnvironmentVariable("DAVOZAZU_SOURCE_DIR") + "/assets/kvconfig.ini";
  for (const char* skin : {"standard", "kapsel"}) {
    SCOPED_TRACE(skin);
    QFile::remove(ProgramFolder::file("kvconfig.ini"));
    ASSERT_TRUE(QFile::copy(shippedConfig, ProgramFolder::file("kvconfig.ini")));
    ProgramSettings config(ProgramFolder::path());
    ASSERT_TRUE(config.file().writeString("Programm", "Skin", skin));
    ASSERT_TRUE(config.setVisu(6));
    IcyServer server;
    play(server, "320");
    form_ = std::make_unique<PlayerWindow>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));

    const QLabel* progress = form_->progressLabel;
    EXPECT_EQ(progress->text(), displayText(shortUrl(config.radioUrl())));
    EXPECT_TRUE(showsWholeText(progress));
    form_->dslButton->click();
    EXPECT_TRUE(waitUntil([&] { return progress->text() == "320 kbps - (Visu #7)"; }))
        << progress->text().toStdString();
    EXPECT_TRUE(showsWholeText(progress));
    form_.reset();
    server.stop();
  }
}

// The double click shows the new number itself, without waiting for the
// tag poll: the poll's timer is stopped before each click.
TEST_F(Screen, DoubleClickOnTheSpectrumShowsTheNewVisuNumberAtOnce) {
  writeConfig("Skin=standard\r\nVisu=4");
  IcyServer server;
  play(server, "128");
  form_ = std::make_unique<PlayerWindow>();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  form_->dslButton->click();
  const QLabel* progress = form_->progressLabel;
  ASSERT_TRUE(waitUntil([&] { return progress->text() == "128 kbps - (Visu #5)"; })) << progress->text().toStdString();

  for (const char* expected : {"128 kbps - (Visu #6)", "128 kbps - (Visu #7)", "128 kbps", "128 kbps - (Visu #1)"}) {
    form_->tagTimer->stop();
    QTest::mouseDClick(form_->spectrumBox, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(progress->text(), expected);
    EXPECT_TRUE(showsWholeText(progress));
  }
  form_.reset();
  server.stop();
}

TEST_F(Screen, WhilePlayingTheSpectrumDrawsBarsOnScreenAndStopWipesThem) {
  IcyServer server;
  server.route("/dsl", station("ICY 200 OK\r\nicy-name:Radio X\r\nicy-br:128\r\ncontent-type:audio/mpeg\r\n\r\n"));
  ASSERT_TRUE(server.listen());
  PlayerWindow& f = open("standard", QByteArray::fromStdString(server.url("/dsl")));
  ASSERT_EQ(f.visuMode, 2);
  f.dslButton->click();
  ASSERT_TRUE(waitUntil([&] { return f.streamHandle != 0u; }, 20000)) << f.statusLabel->text();

  // A bar pixel (green 80) of the frame, and the same pixel on the screen.
  const auto barOnScreen = [&] {
    if (f.specFrame.isNull()) return false;
    qreal ratio = 1;
    const QImage screen = screenshot(&ratio);
    for (int y = 0; y < f.specFrame.height(); ++y)
      for (int x = 0; x < f.specFrame.width(); ++x)
        if (qGreen(f.specFrame.pixel(x, y)) == 80 &&
            screen.pixel((f.mapToGlobal(f.spectrumBox->geometry().topLeft()) + QPoint(x, y)) * ratio) ==
                f.specFrame.pixel(x, y))
          return true;
    return false;
  };
  EXPECT_TRUE(waitUntil(barOnScreen));
  const int offset = f.scrollOffset;
  EXPECT_TRUE(waitUntil([&] { return f.scrollOffset > offset + 2; }));

  ASSERT_TRUE(waitUntil([&] { return f.stopButton->isEnabled(); }));
  f.stopButton->click();
  EXPECT_TRUE(f.specFrame.isNull());
  const QPoint corner = f.spectrumBox->geometry().topLeft() + QPoint(1, 1);
  const QRgb skin = f.skinPicture->picture().pixel(corner) | 0xff000000;
  EXPECT_TRUE(waitUntil([&] {
    qreal ratio = 1;
    return screenshot(&ratio).pixel(f.mapToGlobal(corner) * ratio) == skin;
  }));
  form_.reset();
  server.stop();
}

// The ticker's and the spectrum's frames are drawn past the widgets'
// repaints; the screen shows them all the same, and a control lying over a
// box stays on top of it.
TEST_F(Screen, TickerAndSpectrumFramesReachTheScreenPixelForPixel) {
  IcyServer server;
  server.route("/dsl", station("ICY 200 OK\r\nicy-name:Radio X\r\nicy-br:128\r\ncontent-type:audio/mpeg\r\n\r\n"));
  ASSERT_TRUE(server.listen());
  PlayerWindow& f = open("standard", QByteArray::fromStdString(server.url("/dsl")));
  f.dslButton->click();
  ASSERT_TRUE(waitUntil([&] { return f.spectrumTimer->isActive() && !f.specFrame.isNull(); }, 20000))
      << f.statusLabel->text().toStdString();
  // The test takes the ticks itself, so that the frames hold still.
  f.tagTimer->stop();
  f.spectrumTimer->stop();
  auto& cover = *new QLabel(&f);  // the window owns it
  cover.setAutoFillBackground(true);
  QPalette palette = cover.palette();
  palette.setColor(QPalette::Window, Qt::magenta);
  cover.setPalette(palette);
  const QRect ticker = f.tickerBox->geometry();
  cover.setGeometry(ticker.x(), ticker.y(), ticker.width() / 3, ticker.height());

  // Whether the screen shows box as frame, except where cover lies.
  const auto shows = [&](const QWidget* box, const QImage& frame, QString* mismatch) {
    qreal ratio = 1;
    const QImage screen = screenshot(&ratio);
    const QPoint origin = f.mapToGlobal(box->pos());
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) {
        const QPoint at = box->pos() + QPoint(x, y);
        const QRgb expected = cover.isVisible() && cover.geometry().contains(at) ? qRgb(255, 0, 255)
                                                                                 : frame.pixel(x, y);
        const QRgb seen = screen.pixel((origin + QPoint(x, y)) * ratio);
        if (seen != expected) {
          *mismatch = QString("%1 at %2,%3: %4 on screen, %5 wanted")
                          .arg(box->objectName())
                          .arg(x)
                          .arg(y)
                          .arg(seen, 8, 16)
                          .arg(expected, 8, 16);
          return false;
        }
      }
    return true;
  };
  for (bool covered : {false, true}) {
    SCOPED_TRACE(covered ? "a control over the ticker" : "nothing over the boxes");
    cover.setVisible(covered);
    QString mismatch;
    // The ticks come after the cover is on screen, so that nothing paints
    // it again afterwards.
    EXPECT_TRUE(waitUntil([&] { return shows(f.tickerBox, f.infoFrame, &mismatch); })) << mismatch.toStdString();
    for (int tick = 0; tick < 6; ++tick) {
      f.onTickerTick();
      f.onSpectrumTick();
    }
    EXPECT_TRUE(waitUntil([&] { return shows(f.tickerBox, f.infoFrame, &mismatch); })) << mismatch.toStdString();
    EXPECT_TRUE(waitUntil([&] { return shows(f.spectrumBox, f.specFrame, &mismatch); })) << mismatch.toStdString();
  }
  // A window laid over both boxes for a while and taken away again: the
  // window is exposed, and the boxes show their last frames, not older ones.
  cover.hide();
  QWidget other;
  other.setWindowFlags(Qt::FramelessWindowHint);
  const QRect boxes = f.tickerBox->geometry() | f.spectrumBox->geometry();
  other.setGeometry(QRect(f.mapToGlobal(boxes.topLeft()), boxes.size()));
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  for (int tick = 0; tick < 6; ++tick) {
    f.onTickerTick();
    f.onSpectrumTick();
  }
  other.hide();
  QString mismatch;
  EXPECT_TRUE(waitUntil([&] { return shows(f.tickerBox, f.infoFrame, &mismatch); })) << mismatch.toStdString();
  EXPECT_TRUE(waitUntil([&] { return shows(f.spectrumBox, f.specFrame, &mismatch); })) << mismatch.toStdString();
  form_.reset();
  server.stop();
}

}  // namespace
