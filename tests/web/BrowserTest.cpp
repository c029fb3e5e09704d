// The browser window with its page program on a real X display, showing
// pages of a local server; run once on a bare X server and once under a
// window manager (DAVOZAZU_TEST_WINDOW_MANAGER names it). What the page
// program shows is checked on the screen, by whole regions.
#include "../player/PlayerFixture.h"
#include "BrowserProtocol.h"
#include "BrowserWindow.h"
#include "ChatWindow.h"
#include "HttpPeer.h"
#include "PageProgramServer.h"
#include "PageView.h"
#include "ResidentMemory.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProgressBar>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <signal.h>

namespace {

struct Page {
  std::string path;
  std::string title;
  QColor colour;
};

const Page kFirst{"/first.html", "Erste Seite", QColor(0, 128, 255)};
const Page kSecond{"/second.html", "Zweite Seite", QColor(255, 160, 0)};
// A page all of one colour that is one link to a local file, and that
// names in its title the last key it was typed.
const Page kGreen{"/green.html", "Grün", QColor(0, 200, 0)};
const QColor kRed(200, 0, 0);

IcyResponse pageAnswer(const Page& page, const std::string& body = {}) {
  return httpAnswer("200 OK",
                    "<html><head><title>" + page.title + "</title></head><body style=\"margin:0;background:" +
                        page.colour.name().toStdString() + "\">" + body + "</body></html>",
                    BodyLength::Given, "Content-Type: text/html; charset=utf-8\r\n");
}

// The window that has the X server's input focus.
WId inputFocus() {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
  xdotool.waitForFinished();
  return WId(xdotool.readAllStandardOutput().trimmed().toULongLong());
}

// Resident memory of a process and all its descendants in kB.
long treeResidentKb(qint64 pid) {
  long total = residentKilobytes(pid);
  QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
  if (children.open(QIODevice::ReadOnly))
    for (const QByteArray& child : children.readAll().split(' '))
      if (!child.trimmed().isEmpty()) total += treeResidentKb(child.trimmed().toLongLong());
  return total;
}

bool underWindowManager() { return !qEnvironmentVariableIsEmpty("DAVOZAZU_TEST_WINDOW_MANAGER"); }

QImage screenShot() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

QRect onScreen(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

// How many pixels of region (the whole shot by default) have colour.
int pixelsOf(const QImage& shot, const QColor& colour, QRect region = {}) {
  region = region.isNull() ? shot.rect() : region.intersected(shot.rect());
  int count = 0;
  for (int y = region.top(); y <= region.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = region.left(); x <= region.right(); ++x)
      count += qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x])) == colour.rgb();
  }
  return count;
}

QRect pageArea() { return onScreen(browserWindow->pageView); }

// The page area shows nothing but colour, and nothing else on the screen has
// it.
bool pageFillsPageArea(const QColor& colour) {
  const QImage shot = screenShot();
  const QRect area = pageArea();
  const int inside = pixelsOf(shot, colour, area);
  return inside == area.width() * area.height() && pixelsOf(shot, colour) == inside;
}

bool showsPage(const Page& page) {
  return browserWindow->titleLabel->text() == QString::fromStdString(page.title) && pageFillsPageArea(page.colour);
}

class BrowserTest : public PlayerTest {
 protected:
  void SetUp() override {
    // Xvfb has no graphics card: the engine's drawing on the software one
    // holds up a fresh page's input now and then.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
      qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    PlayerTest::SetUp();
    ASSERT_TRUE(server_.listen());
    ASSERT_TRUE(localFiles_.isValid());
    redFile_ = localFiles_.filePath(QStringLiteral("red.html"));
    QFile red(redFile_);
    ASSERT_TRUE(red.open(QIODevice::WriteOnly));
    red.write("<html><head><title>Lokal</title></head><body style=\"background:#c80000\"></body></html>");
    red.close();
    server_.route(kFirst.path, pageAnswer(kFirst));
    server_.route(kSecond.path, pageAnswer(kSecond));
    server_.route(kGreen.path,
                  pageAnswer(kGreen, "<a href=\"" + QUrl::fromLocalFile(redFile_).toString().toStdString() +
                                         "\" style=\"display:block;width:100vw;height:100vh\"></a>"
                                         "<script>document.addEventListener('keydown',"
                                         " e => { document.title = 'Taste ' + e.key })</script>"));
  }
  QByteArray url(const Page& page) const { return QByteArray::fromStdString(server_.url(page.path)); }

  // Shows page from the first link of a link file naming it.
  PlayerWindow& openGreenPage() {
    writeFile("kvurls.ini", "[Stream]\n[Grün]\nurl=" + url(kGreen) + "\n");
    PlayerWindow& f = createForm();
    f.linkEntries[1].menuItem->trigger();
    return f;
  }

  static void type(const char* keys) {
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QString::fromLatin1(keys)});
  }

  IcyServer server_;
  QTemporaryDir localFiles_;
  QString redFile_;
};

}  // namespace

TEST(BrowserWindow, StartsEmptyAtTheTopLeftWithFourFifthsOfTheScreen) {
  BrowserWindow window;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(window.geometry(), QRect(0, 0, qRound(0.8 * screen.width()), qRound(0.8 * screen.height())));
  EXPECT_EQ(window.windowTitle(), "Browser");
  EXPECT_EQ(window.titleLabel->text(), "?");
  EXPECT_EQ(window.statusLabel->text(), " bereit...");
  EXPECT_FALSE(window.backButton->isEnabled());
  EXPECT_FALSE(window.stopButton->isEnabled());
  EXPECT_FALSE(window.forwardButton->isEnabled());
  EXPECT_TRUE(window.reloadButton->isEnabled());
  EXPECT_FALSE(window.pageView->running());
  const QStringList hints{"Zurück", "Abbrechen", "Vorwärts", "Neuladen"};
  const QList<QAbstractButton*> buttons{window.backButton, window.stopButton, window.forwardButton,
                                        window.reloadButton};
  for (int i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i]->toolTip(), hints[i]);
    EXPECT_FALSE(buttons[i]->icon().isNull()) << hints[i].toStdString();
  }
  for (QWidget* control : window.findChildren<QWidget*>()) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << control->objectName().toStdString();
  }
  // Closing a window that never showed a page starts no page program.
  window.show();
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.pageView->running());
}

// The player's end of the page program's socket, with this test program in
// the page program's place.
TEST(PageProgramServer, LetsInOnlyTheAdmittedProcessOnceAndDropsEndlessLines) {
  QTemporaryDir runtime;
  const QString path = runtime.filePath(QStringLiteral("page.socket"));
  PageProgramServer server;
  QByteArrayList verbs;
  QObject::connect(&server, &PageProgramServer::received, [&verbs](const BrowserMessage& m) { verbs << m.verb; });
  ASSERT_TRUE(server.listen(path));

  const auto refused = [&path] {
    QLocalSocket socket;
    bool ended = false;
    QObject::connect(&socket, &QLocalSocket::disconnected, [&ended] { ended = true; });
    socket.connectToServer(path);
    return waitUntil([&] { return ended || socket.state() == QLocalSocket::UnconnectedState; }) &&
           socket.readAll().isEmpty();
  };
  EXPECT_TRUE(refused()) << "nobody is admitted yet";
  server.admit(QCoreApplication::applicationPid() + 1);
  EXPECT_TRUE(refused()) << "another process is admitted";

  server.admit(QCoreApplication::applicationPid());
  server.send(encodeBrowserMessage("navigate", {"http://127.0.0.1/"}));
  QLocalSocket first;
  first.connectToServer(path);
  ASSERT_TRUE(waitUntil([&] { return first.canReadLine(); }));
  EXPECT_EQ(first.readLine(), "navigate http%3A%2F%2F127.0.0.1%2F\n");
  EXPECT_TRUE(refused()) << "a second connection";
  ASSERT_EQ(first.state(), QLocalSocket::ConnectedState);
  first.write(encodeBrowserMessage("title", {"Seite"}));
  EXPECT_TRUE(waitUntil([&] { return verbs == QByteArrayList{"title"}; }));

  // Line after line without an end: dropped once past the limit.
  first.write(QByteArray(browserLineLimit, 'x'));
  first.write(QByteArray(browserLineLimit, 'x') + '\n');
  EXPECT_TRUE(waitUntil([&] { return first.state() == QLocalSocket::UnconnectedState; }));
  EXPECT_EQ(verbs, QByteArrayList{"title"});
}

TEST_F(BrowserTest, NewsLinkShowsPagesWithHistoryAndComesBackAfterThePageProgramEnded) {
  writeFile("kvurls.ini", "[Stream]\n[News]\nurl=" + url(kFirst) + "\n");
  PlayerWindow& f = createForm();
  ASSERT_EQ(f.linkEntries[1].caption, "News");
  const long playerBefore = residentKilobytes(QCoreApplication::applicationPid());

  f.linkEntries[1].menuItem->trigger();
  EXPECT_EQ(browserWindow->windowTitle(), "Browser - News");
  EXPECT_TRUE(browserWindow->isVisible());
  ASSERT_TRUE(waitUntil([] { return showsPage(kFirst); })) << browserWindow->titleLabel->text().toStdString();
  EXPECT_TRUE(
      waitUntil([] { return browserWindow->progressBar->isHidden() && !browserWindow->stopButton->isEnabled(); }));
  EXPECT_FALSE(browserWindow->backButton->isEnabled());
  EXPECT_EQ(browserWindow->windowTitle(), "Browser - News");  // the page does not change the caption

  // What the page costs, and where.
  const long playerAfter = residentKilobytes(QCoreApplication::applicationPid());
  const long pageProgram = residentKilobytes(browserWindow->pageView->processId());
  std::printf("resident memory: player %ld kB before, %ld kB after the page; page program %ld kB, with the"
              " engine's helper processes %ld kB\n",
              playerBefore, playerAfter, pageProgram, treeResidentKb(browserWindow->pageView->processId()));
  // The page engine lives in the page program: the player never loads it
  // (its own memory is measured in the benchmarks, not here).
  QFile maps(QStringLiteral("/proc/self/maps"));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  EXPECT_FALSE(maps.readAll().contains("libQt6WebEngine"));

  browserWindow->pageView->navigate(QUrl(QString::fromLatin1(url(kSecond))));
  ASSERT_TRUE(waitUntil([] { return showsPage(kSecond); }));
  EXPECT_TRUE(waitUntil([] { return browserWindow->backButton->isEnabled(); }));
  EXPECT_FALSE(browserWindow->forwardButton->isEnabled());
  browserWindow->backButton->click();
  ASSERT_TRUE(waitUntil([] { return showsPage(kFirst); }));
  EXPECT_TRUE(waitUntil([] { return browserWindow->forwardButton->isEnabled(); }));

  browserWindow->close();
  EXPECT_FALSE(browserWindow->isVisible());

  const qint64 pid = browserWindow->pageView->processId();
  ASSERT_GT(pid, 0);
  ::kill(pid_t(pid), SIGKILL);
  ASSERT_TRUE(waitUntil([] { return !browserWindow->pageView->running(); }));
  f.linkEntries[1].menuItem->trigger();
  EXPECT_TRUE(browserWindow->isVisible());
  EXPECT_TRUE(waitUntil([] { return showsPage(kFirst); }));
  EXPECT_NE(browserWindow->pageView->processId(), pid);

  // The page program ends with the player.
  const qint64 last = browserWindow->pageView->processId();
  destroyForm();
  EXPECT_TRUE(waitUntil([last] { return !QFile::exists(QStringLiteral("/proc/%1").arg(last)); }));
}

TEST_F(BrowserTest, PageLivesInThePageAreaOfTheWindow) {
  openGreenPage();
  ASSERT_TRUE(waitUntil([] { return showsPage(kGreen); })) << browserWindow->titleLabel->text().toStdString();
  EXPECT_EQ(pixelsOf(screenShot(), kGreen.colour, onScreen(browserWindow->toolBar)), 0) << "the toolbar is covered";
  EXPECT_EQ(pixelsOf(screenShot(), kGreen.colour, onScreen(browserWindow->statusLabel)), 0)
      << "the status line is covered";

  // The frame, title bar included, starts at the top-left corner of the
  // screen; under a window manager the title bar shows above the window.
  EXPECT_TRUE(waitUntil([] { return browserWindow->frameGeometry().topLeft() == QPoint(0, 0); }))
      << browserWindow->frameGeometry().x() << "," << browserWindow->frameGeometry().y();
  if (underWindowManager()) {
    ASSERT_GT(browserWindow->geometry().top(), 0);
    const QRect titleBar(0, 0, browserWindow->frameGeometry().width(), browserWindow->geometry().top());
    const QImage withTitle = screenShot().copy(titleBar);
    const QColor background = screenShot().pixelColor(browserWindow->frameGeometry().right() + 10, 10);
    EXPECT_LT(pixelsOf(withTitle, background), titleBar.width() * titleBar.height() / 2) << "no title bar on screen";
  }

  // Moved, the window takes its page along.
  const QRect before = pageArea();
  browserWindow->move(160, 120);
  EXPECT_TRUE(waitUntil([&] { return pageArea() != before && pageFillsPageArea(kGreen.colour); }))
      << pixelsOf(screenShot(), kGreen.colour, before) << " page pixels left at the old place";

  // Keys reach the page only while the browser window is active: the X
  // server hands them to the window with the input focus.
  QLineEdit other;
  other.setAccessibleName(QStringLiteral("Andere Eingabe"));
  other.setGeometry(900, 650, 200, 30);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(waitUntil([&] { return other.isActiveWindow() && inputFocus() == other.winId(); }));
  type("ab");
  ASSERT_TRUE(waitUntil([&] { return other.text() == "ab"; })) << other.text().toStdString();
  EXPECT_EQ(browserWindow->titleLabel->text(), QString::fromStdString(kGreen.title))
      << "the page took keys of another window";
  browserWindow->activateWindow();
  EXPECT_TRUE(waitUntil([] {
    return browserWindow->isActiveWindow() && inputFocus() == browserWindow->pageView->pageWindow();
  })) << inputFocus()
      << " has the keyboard, not the page " << browserWindow->pageView->pageWindow();

  // Closed, nothing of the page stays on the screen.
  other.close();
  browserWindow->close();
  EXPECT_TRUE(waitUntil([] { return pixelsOf(screenShot(), kGreen.colour) == 0; }))
      << pixelsOf(screenShot(), kGreen.colour) << " page pixels left";
}

// Only web pages open: from a link, the browser loads nothing else and says
// so; neither does a page's own link to a local file.
TEST_F(BrowserTest, OpensWebPagesOnly) {
  const QByteArray red = QFile::encodeName(redFile_);
  const struct {
    QByteArray url;
    QString shown;
  } refused[] = {
      {"javascript:void(document.title='geladen')", "javascript:"},
      {"file://" + red, "file:"},
      {red, "file:"},
      {"data:text/html,<body style='background:red'>geladen</body>", "data:"},
      {"view-source:" + url(kGreen), "view-source:"},
      {"chrome://gpu", "chrome:"},
      {"about:blank", "about:"},
      {"ftp://127.0.0.1/red.html", "ftp:"},
  };
  QByteArray links = "[Stream]\n[Grün]\nurl=" + url(kGreen) + "\n";
  for (int i = 0; i < int(std::size(refused)); ++i)
    links += "[Link" + QByteArray::number(i) + "]\nurl=" + refused[i].url + "\n";
  writeFile("kvurls.ini", links);
  PlayerWindow& f = createForm();
  f.linkEntries[1].menuItem->trigger();
  ASSERT_TRUE(waitUntil([] { return showsPage(kGreen); }));
  ASSERT_TRUE(waitUntil([] { return browserWindow->statusLabel->text() == " Fertig"; }));

  for (int i = 0; i < int(std::size(refused)); ++i) {
    f.linkEntries[2 * i + 3].menuItem->trigger();
    EXPECT_EQ(browserWindow->statusLabel->text(), " Diese Adresse wird nicht geöffnet: " + refused[i].shown)
        << refused[i].url.toStdString();
  }
  // Still the same page: reloaded, it is the green one again.
  browserWindow->reloadButton->click();
  EXPECT_TRUE(waitUntil([] { return browserWindow->statusLabel->text() == " Fertig" && showsPage(kGreen); }));
  EXPECT_FALSE(browserWindow->backButton->isEnabled());

  // The page is one link to a local file.
  const QPoint middle = pageArea().center();
  QProcess::execute(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y()),
                     QStringLiteral("click"), QStringLiteral("1")});
  EXPECT_TRUE(waitUntil([] {
    return browserWindow->statusLabel->text() == " Diese Adresse wird nicht geöffnet: file:";
  })) << browserWindow->statusLabel->text().toStdString();
  EXPECT_TRUE(showsPage(kGreen));
  EXPECT_EQ(pixelsOf(screenShot(), kRed), 0);
}

// Nobody but the page program the player started drives the window.
TEST_F(BrowserTest, OtherConnectionsToThePageProgramSocketAreRefused) {
  openGreenPage();
  ASSERT_TRUE(waitUntil([] { return showsPage(kGreen); }));
  const qint64 pageProgram = browserWindow->pageView->processId();
  const QString path = browserSocketPath(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                                         QCoreApplication::applicationPid());
  const long playerBefore = residentKilobytes(QCoreApplication::applicationPid());

  // A second connection, from this process: closed without a word.
  QLocalSocket second;
  second.connectToServer(path);
  EXPECT_TRUE(waitUntil([&] { return second.state() == QLocalSocket::UnconnectedState; }));
  EXPECT_TRUE(second.readAll().isEmpty());

  // Another process sending one endless line.
  QProcess endless;
  endless.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                            QStringLiteral("import socket, sys\n"
                                                           "s = socket.socket(socket.AF_UNIX)\n"
                                                           "s.connect(sys.argv[1])\n"
                                                           "try:\n"
                                                           "    for _ in range(200): s.sendall(b'x' * 1048576)\n"
                                                           "except OSError:\n"
                                                           "    print('refused')\n"),
                                            path});
  ASSERT_TRUE(waitUntil([&] { return endless.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(endless.readAllStandardOutput(), "refused\n");
  EXPECT_LT(residentKilobytes(QCoreApplication::applicationPid()) - playerBefore, 16 * 1024);

  // The page program goes on as before.
  browserWindow->pageView->navigate(QUrl(QString::fromLatin1(url(kSecond))));
  EXPECT_TRUE(waitUntil([] { return showsPage(kSecond); }));
  EXPECT_EQ(browserWindow->pageView->processId(), pageProgram);
  EXPECT_EQ(browserWindow->windowTitle(), "Browser - Grün");
}

TEST_F(BrowserTest, WebChatOpensInTheBrowser) {
  writeFile("kvurls.ini", "[Stream]\n");
  writeFile("kvconfig.ini", "[Radio]\nChatURL=" + url(kSecond) + "\n");
  PlayerWindow& f = createForm();
  f.chatButton->click();
  EXPECT_EQ(browserWindow->windowTitle(), "Browser - CHAT");
  EXPECT_TRUE(waitUntil([] { return showsPage(kSecond); }));
  EXPECT_EQ(chatWindow, nullptr) << "the chat window was made";
}

TEST_F(BrowserTest, WebChatOpensWebPagesOnly) {
  writeFile("kvurls.ini", "[Stream]\n");
  writeFile("kvconfig.ini", "[Radio]\nChatURL=javascript:void(document.title='geladen')\n");
  PlayerWindow& f = createForm();
  f.chatButton->click();
  EXPECT_EQ(browserWindow->statusLabel->text(), " Diese Adresse wird nicht geöffnet: javascript:");
  EXPECT_FALSE(browserWindow->pageView->running());
  EXPECT_EQ(chatWindow, nullptr) << "the chat window was made";
}
