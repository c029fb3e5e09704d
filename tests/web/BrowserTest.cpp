// The browser window with its page program on a real X display, showing
// pages of a local server.
#include "../player/PlayerFixture.h"
#include "HttpPeer.h"
#include "TWebBrowser.h"
#include "f_browser_.h"
#include "f_chat_.h"

#include <QAccessible>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <signal.h>

namespace {

struct Page {
  std::string path;
  std::string title;
  QColor colour;
};

const Page kFirst{"/first.html", "Erste Seite", QColor(0, 128, 255)};
const Page kSecond{"/second.html", "Zweite Seite", QColor(255, 160, 0)};

IcyResponse pageAnswer(const Page& page) {
  return httpAnswer("200 OK",
                    "<html><head><title>" + page.title + "</title></head><body style=\"margin:0;background:" +
                        page.colour.name().toStdString() + "\"></body></html>",
                    BodyLength::Given, "Content-Type: text/html; charset=utf-8\r\n");
}

// Resident memory of a process in kB, from /proc.
long residentKb(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

// The colour on the screen in the middle of the page area.
QColor pageColour(const Tf_browser& window) {
  const QWidget* area = window.webbrowser;
  const QPoint middle = area->mapToGlobal(area->rect().center());
  return QGuiApplication::primaryScreen()->grabWindow(0, middle.x(), middle.y(), 1, 1).toImage().pixelColor(0, 0);
}

bool showsPage(const Tf_browser& window, const Page& page) {
  return window.Label1->text() == QString::fromStdString(page.title) && pageColour(window) == page.colour;
}

class BrowserTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    ASSERT_TRUE(server.listen());
    server.route(kFirst.path, pageAnswer(kFirst));
    server.route(kSecond.path, pageAnswer(kSecond));
  }
  QByteArray url(const Page& page) const { return QByteArray::fromStdString(server.url(page.path)); }

  IcyServer server;
};

}  // namespace

TEST(BrowserWindow, StartsEmptyAtTheTopLeftWithFourFifthsOfTheScreen) {
  Tf_browser window;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(window.geometry(), QRect(0, 0, qRound(0.8 * screen.width()), qRound(0.8 * screen.height())));
  EXPECT_EQ(window.windowTitle(), "Browser");
  EXPECT_EQ(window.Label1->text(), "?");
  EXPECT_EQ(window.FlatPanel1->text(), " bereit...");
  EXPECT_FALSE(window.backctrl->isEnabled());
  EXPECT_FALSE(window.StopCtrl->isEnabled());
  EXPECT_FALSE(window.FrwrdCtrl->isEnabled());
  EXPECT_TRUE(window.FlatSpeedButton4->isEnabled());
  EXPECT_FALSE(window.webbrowser->Running());
  const QStringList hints{"Zurück", "Abbrechen", "Vorwärts", "Neuladen"};
  const QList<QAbstractButton*> buttons{window.backctrl, window.StopCtrl, window.FrwrdCtrl, window.FlatSpeedButton4};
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
  EXPECT_FALSE(window.webbrowser->Running());
}

TEST_F(BrowserTest, NewsLinkShowsPagesWithHistoryAndComesBackAfterThePageProgramEnded) {
  writeFile("kvurls.ini", "[Stream]\n[News]\nurl=" + url(kFirst) + "\n");
  TForm1& f = createForm();
  ASSERT_EQ(f.LinkEntries[1].Caption, "News");
  const long playerBefore = residentKb(QCoreApplication::applicationPid());

  f.LinkEntries[1].MenuItem->trigger();
  EXPECT_EQ(f_browser->windowTitle(), "Browser - News");
  EXPECT_TRUE(f_browser->isVisible());
  ASSERT_TRUE(waitUntil([] { return showsPage(*f_browser, kFirst); })) << f_browser->Label1->text().toStdString();
  EXPECT_TRUE(waitUntil([] { return f_browser->pb1->isHidden() && !f_browser->StopCtrl->isEnabled(); }));
  EXPECT_FALSE(f_browser->backctrl->isEnabled());
  EXPECT_EQ(f_browser->windowTitle(), "Browser - News");  // the page does not change the caption

  // The page engine's memory is the page program's, not the player's.
  const long playerAfter = residentKb(QCoreApplication::applicationPid());
  const long pageProgram = residentKb(f_browser->webbrowser->ProcessId());
  std::printf("resident memory: player %ld kB before, %ld kB after the page; page program %ld kB\n", playerBefore,
              playerAfter, pageProgram);
  EXPECT_LT(playerAfter - playerBefore, 20 * 1024);

  f_browser->webbrowser->Navigate(QUrl(QString::fromLatin1(url(kSecond))));
  ASSERT_TRUE(waitUntil([] { return showsPage(*f_browser, kSecond); }));
  EXPECT_TRUE(waitUntil([] { return f_browser->backctrl->isEnabled(); }));
  EXPECT_FALSE(f_browser->FrwrdCtrl->isEnabled());
  f_browser->backctrl->click();
  ASSERT_TRUE(waitUntil([] { return showsPage(*f_browser, kFirst); }));
  EXPECT_TRUE(waitUntil([] { return f_browser->FrwrdCtrl->isEnabled(); }));

  f_browser->close();
  EXPECT_FALSE(f_browser->isVisible());

  const qint64 pid = f_browser->webbrowser->ProcessId();
  ASSERT_GT(pid, 0);
  ::kill(pid_t(pid), SIGKILL);
  ASSERT_TRUE(waitUntil([] { return !f_browser->webbrowser->Running(); }));
  f.LinkEntries[1].MenuItem->trigger();
  EXPECT_TRUE(f_browser->isVisible());
  EXPECT_TRUE(waitUntil([] { return showsPage(*f_browser, kFirst); }));
  EXPECT_NE(f_browser->webbrowser->ProcessId(), pid);

  // The page program ends with the player.
  const qint64 last = f_browser->webbrowser->ProcessId();
  destroyForm();
  EXPECT_TRUE(waitUntil([last] { return !QFile::exists(QStringLiteral("/proc/%1").arg(last)); }));
}

TEST_F(BrowserTest, WebChatOpensInTheBrowser) {
  writeFile("kvurls.ini", "[Stream]\n");
  writeFile("kvconfig.ini", "[Radio]\nChatURL=" + url(kSecond) + "\n");
  TForm1& f = createForm();
  f.b_chat->click();
  EXPECT_EQ(f_browser->windowTitle(), "Browser - CHAT");
  EXPECT_TRUE(waitUntil([] { return showsPage(*f_browser, kSecond); }));
  EXPECT_FALSE(f_chat->isVisible());
}
