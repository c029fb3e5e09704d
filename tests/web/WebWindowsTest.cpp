// The update check and the link-file update on the program's real windows,
// made and wired as at start-up, against a local server.
#include "AboutWindow.h"
#include "AppWindows.h"
#include "BrowserProtocol.h"
#include "BrowserWindow.h"
#include "HttpPeer.h"
#include "LinkUpdateWindow.h"
#include "PlayerWindow.h"
#include "ProgramFolder.h"
#include "TestAudio.h"
#include "UpdateCheck.h"
#include "UpdateNotice.h"
#include "Version.h"
#include "Waiting.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

// Takes the links the program opens in the desktop's browser.
class LinkCatcher : public QObject {
  Q_OBJECT

 public:
  // QDesktopServices::setUrlHandler routes openUrl calls for http links to open() instead of a
  // browser. The destructor removes the handler so it never points at a destroyed object.
  LinkCatcher() { QDesktopServices::setUrlHandler("http", this, "open"); }
  ~LinkCatcher() override { QDesktopServices::unsetUrlHandler("http"); }
  QList<QUrl> opened;

 public slots:
  // Must be a slot with this name, because setUrlHandler is given the slot by name.
  void open(const QUrl& url) { opened.append(url); }
};

namespace {

// Answers every message box and remembers its text.
class BoxAnswerer {
 public:
  // Every 10 ms the timer looks for a modal message box. It checks that the box shows plain text,
  // records the text and presses OK, so no test blocks on a dialog.
  BoxAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        // Boxes with exactly this text are clicked away but not recorded.
        if (box->text() != "already initialized") texts.append(box->text());
        box->button(QMessageBox::Ok)->click();
      }
    });
    timer_.start(10);
  }
  QStringList texts;

 private:
  QTimer timer_;
};

class WebWindows : public testing::Test {
 protected:
  // Deletes both settings files in the program folder, so each test starts from no configuration.
  void SetUp() override {
    ASSERT_TRUE(server_.listen());
    for (const char* name : {"kvconfig.ini", "kvurls.ini"}) QFile::remove(ProgramFolder::file(name));
  }
  // The windows go first. The update address is then pointed at a loopback port other than this
  // test's server, so a test that does not set it does not ask a server that no longer exists.
  void TearDown() override {
    program_.reset();
    qputenv("DAVOZAZU_UPDATE_URL", "http://127.0.0.1:9");
  }

  // Truncate replaces any earlier content entirely.
  static void writeFile(const char* name, const QByteArray& bytes) {
    QFile file(ProgramFolder::file(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  // Returns a marker text when the file is missing, so a comparison fails with a readable value.
  static QByteArray readFile(const char* name) {
    QFile file(ProgramFolder::file(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  // Builds all windows as at start-up and waits for the update check begun there to end, so tests
  // see its result.
  void start() {
    program_ = std::make_unique<AppWindows>();
    ASSERT_TRUE(waitUntil([] { return !updateNotice->fetch->running(); }));
  }
  // server_.url("") gives the server's base address, to which the update path is appended.
  void askTheServer() { qputenv("DAVOZAZU_UPDATE_URL", QByteArray::fromStdString(server_.url(""))); }
  // The answer to the update check of the installation kId.
  static constexpr const char* kId = "00000000cafe0001";
  // Routes the exact update request for kId and version 1.1a, then stores kId as the
  // installation's UpdateID so start() sends that request.
  void answerUpdate(const IcyResponse& answer) {
    askTheServer();
    server_.route(std::string("/software/kvpl/update.php?id=") + kId + "&ver=1.1a", answer);
    writeFile("kvconfig.ini", QByteArray("[Programm]\nUpdateID=") + kId + "\n");
  }
  // Gives the news menu in order, with "-" for each separator.
  static QStringList menuTexts() {
    QStringList texts;
    for (QAction* action : playerWindow->newsMenu->actions()) texts << (action->isSeparator() ? "-" : action->text());
    return texts;
  }

  IcyServer server_;
  BoxAnswerer boxes_;
  // Declared last, so it is destroyed before boxes_ and server_ when no test has reset it.
  std::unique_ptr<AppWindows> program_;
};

// Two stream links and one news link.
const QByteArray kOldLinks = "[Stream]\nDSL=http://old/dsl\nModem=http://old/modem\n[News]\nurl=http://old/news\n";
// The new file changes every link and adds a Charts section, which becomes a second menu entry
// after a separator.
const QByteArray kNewLinks = "[Stream]\nDSL=http://new/dsl\nModem=http://new/modem\n[News]\nurl=http://new/"
                             "news\n[Charts]\nurl=http://new/charts\n";

TEST_F(WebWindows, LinkUpdateReplacesTheFileAndRebuildsTheMenu) {
  server_.route("/kvurls.ini", httpAnswer("200 OK", kNewLinks.toStdString()));
  writeFile("kvconfig.ini", "[Radio]\nupdate-url=" + QByteArray::fromStdString(server_.url("/kvurls.ini")) + "\n");
  writeFile("kvurls.ini", kOldLinks);
  start();
  EXPECT_FALSE(linkUpdateWindow->isVisible());
  EXPECT_EQ(linkUpdateWindow->windowTitle(), "Links / Stream-Server - Update");
  EXPECT_EQ(linkUpdateWindow->infoLabel->text(), " bereit...");
  ASSERT_TRUE(playerWindow->updateLinksAction->isEnabled());
  // Built from the old file: the update item, a separator, then one entry per link section.
  EXPECT_EQ(menuTexts(), QStringList({"Links updaten...", "-", "News"}));

  // Shows the window and starts the link download.
  playerWindow->updateLinksAction->trigger();
  EXPECT_TRUE(linkUpdateWindow->isVisible());
  ASSERT_TRUE(waitUntil([] { return !linkUpdateWindow->fetch->running(); }));
  EXPECT_EQ(linkUpdateWindow->infoLabel->text(), " Fertig! || Links wurden geupdated!!");
  EXPECT_EQ(linkUpdateWindow->progressBar->value(), 100);
  EXPECT_EQ(readFile("kvurls.ini"), kNewLinks);
  EXPECT_EQ(playerWindow->dslUrl, "http://new/dsl");
  EXPECT_EQ(playerWindow->modemUrl, "http://new/modem");
  // The menu is rebuilt from the new file without restarting the program.
  EXPECT_EQ(menuTexts(), QStringList({"Links updaten...", "-", "News", "-", "Charts"}));
  // The link download sends the program's User-Agent.
  const std::string request = server_.requests().back();
  EXPECT_NE(request.find("\r\nUser-Agent: daVozazu 1.1a\r\n"), std::string::npos) << request;

  // The new link opens in the built-in browser, not the desktop's.
  LinkCatcher links;
  // Triggering the last entry, Charts, must open the built-in browser and pass nothing to the
  // desktop's http handler.
  playerWindow->newsMenu->actions().last()->trigger();
  EXPECT_EQ(browserWindow->windowTitle(), "Browser - Charts");
  EXPECT_TRUE(browserWindow->isVisible());
  EXPECT_EQ(links.opened, QList<QUrl>{});

  // A click on the panel hides the window.
  QTest::mouseClick(linkUpdateWindow->infoLabel, Qt::LeftButton);
  // The mouse click on the info label hides the window.
  EXPECT_FALSE(linkUpdateWindow->isVisible());
  // A successful update shows no message box.
  EXPECT_EQ(boxes_.texts, QStringList());
}

TEST_F(WebWindows, AFailedLinkUpdateLeavesTheFileAsItWas) {
  IcyResponse broken = httpAnswer("200 OK", kNewLinks.toStdString());
  // The server closes the connection after 40 bytes of the file.
  broken.closeAfter = 40;
  // 300 MB announced and sent for as long as the player reads.
  IcyResponse huge;
  huge.head = "HTTP/1.0 200 OK\r\nContent-Length: 314572800\r\n\r\n";
  huge.audio = kNewLinks.toStdString();
  huge.loop = true;
  // A valid link file followed by a line over 1 MiB, so only its size can reject it.
  const std::string overMiB = kNewLinks.toStdString() + "; " + std::string(1024 * 1024, 'x') + "\n";
  // Each case must fail in the same way: the error text is shown, the file and menu stay
  // unchanged, and no extra file is left.
  const struct {
    const char* name;
    IcyResponse answer;
  } cases[] = {
      {"broken off", broken},
      {"not found", httpAnswer("404 Not Found", "<html>Not Found</html>")},
      {"a link file as the body of an error", httpAnswer("403 Forbidden", kNewLinks.toStdString())},
      {"no length", httpAnswer("200 OK", kNewLinks.toStdString(), BodyLength::None)},
      {"300 MB with its length", huge},
      {"a link file beyond 1 MiB", httpAnswer("200 OK", overMiB)},
      {"a portal's login page",
       httpAnswer("200 OK",
                  "<!DOCTYPE html>\n<html><head><title>Hotel WLAN</title></head><body>\n[Stream]\n"
                  "<form action=\"/login\">url=<input name=\"room\"></form></body></html>\n",
                  BodyLength::Given, "Content-Type: text/html\r\n")},
      {"a text that names no stream or link", httpAnswer("200 OK", "[Stream]\nDSL=\n[News]\ntitle=x\n")},
      {"binary bytes", httpAnswer("200 OK", std::string("[Stream]\nDSL=http://new/dsl\n\0\1\2", 30))},
  };
  // Each case starts a fresh program and destroys it at the end, so no state passes to the next
  // case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.route("/kvurls.ini", c.answer);
    writeFile("kvconfig.ini", "[Radio]\nupdate-url=" + QByteArray::fromStdString(server_.url("/kvurls.ini")) + "\n");
    writeFile("kvurls.ini", kOldLinks);
    start();
    playerWindow->updateLinksAction->trigger();
    ASSERT_TRUE(waitUntil([] { return !linkUpdateWindow->fetch->running(); }));
    EXPECT_EQ(linkUpdateWindow->infoLabel->text(), " Ein Fehler ist beim Download aufgetreten!!");
    EXPECT_EQ(readFile("kvurls.ini"), kOldLinks);
    // Matches any temporary or backup file named after the link file; only the file itself may
    // remain.
    EXPECT_EQ(QDir(ProgramFolder::path()).entryList({"*kvurls*"}, QDir::Files | QDir::Hidden),
              QStringList{"kvurls.ini"});
    EXPECT_EQ(playerWindow->dslUrl, "http://old/dsl");
    EXPECT_EQ(menuTexts(), QStringList({"Links updaten...", "-", "News"}));
    program_.reset();
  }
}

TEST_F(WebWindows, UpdateAtStartUpRunsHidden) {
  server_.route("/kvurls.ini", httpAnswer("200 OK", kNewLinks.toStdString()));
  writeFile("kvconfig.ini",
            "[Radio]\nupdate-at-startup=1\nupdate-url=" + QByteArray::fromStdString(server_.url("/kvurls.ini")) + "\n");
  writeFile("kvurls.ini", kOldLinks);
  start();
  // With update-at-startup set, the update runs during start-up without showing the window.
  ASSERT_TRUE(waitUntil([] { return !linkUpdateWindow->fetch->running(); }));
  EXPECT_FALSE(linkUpdateWindow->isVisible());
  EXPECT_EQ(readFile("kvurls.ini"), kNewLinks);
  EXPECT_EQ(menuTexts(), QStringList({"Links updaten...", "-", "News", "-", "Charts"}));
  // Destroyed so the second part can start a fresh program with another configuration.
  program_.reset();

  // Without an update address the item is off, and the start-up update
  // fails before the file is touched.
  writeFile("kvconfig.ini", "[Radio]\nupdate-at-startup=1\n");
  writeFile("kvurls.ini", kOldLinks);
  start();
  // Without update-url the menu item is disabled, yet the start-up update still runs and fails.
  EXPECT_FALSE(playerWindow->updateLinksAction->isEnabled());
  ASSERT_TRUE(waitUntil([] { return !linkUpdateWindow->fetch->running(); }));
  EXPECT_FALSE(linkUpdateWindow->isVisible());
  EXPECT_EQ(linkUpdateWindow->infoLabel->text(), " Ein Fehler ist beim Download aufgetreten!!");
  EXPECT_EQ(readFile("kvurls.ini"), kOldLinks);
}

TEST_F(WebWindows, AClickDuringAnUpdateResetsTheWindowWithoutASecondDownload) {
  IcyResponse stalling = httpAnswer("200 OK", kNewLinks.toStdString());
  // The server sends 50 bytes of the file, then holds the connection until release().
  stalling.stallAfter = 50;
  server_.route("/kvurls.ini", stalling);
  writeFile("kvconfig.ini", "[Radio]\nupdate-url=" + QByteArray::fromStdString(server_.url("/kvurls.ini")) + "\n");
  writeFile("kvurls.ini", kOldLinks);
  start();
  // Counted after start(), so the update-check request is not part of the later difference.
  const size_t before = server_.requests().size();
  playerWindow->updateLinksAction->trigger();
  ASSERT_TRUE(waitUntil([] { return linkUpdateWindow->progressBar->value() > 0; }));
  // The label shows bytes read and the announced size, here 50 of the file's length.
  EXPECT_EQ(linkUpdateWindow->infoLabel->text(),
            QString("Downloaden... || geladen: 50/%1 bytes").arg(kNewLinks.size()));
  linkUpdateWindow->hide();
  // Triggering again while the download is held resets the window to its first text and an empty
  // bar but starts no second request.
  playerWindow->updateLinksAction->trigger();
  EXPECT_TRUE(linkUpdateWindow->isVisible());
  EXPECT_EQ(linkUpdateWindow->infoLabel->text(), " baue Verbindung auf...");
  EXPECT_EQ(linkUpdateWindow->progressBar->value(), 0);
  server_.release();
  ASSERT_TRUE(waitUntil([] { return !linkUpdateWindow->fetch->running(); }));
  EXPECT_EQ(readFile("kvurls.ini"), kNewLinks);
  // Exactly one request for both triggers together.
  EXPECT_EQ(server_.requests().size(), before + 1);

  // Progress of 512 of 1024 bytes.
  linkUpdateWindow->onFetchProgress(nullptr, 1024, 512);
  EXPECT_EQ(linkUpdateWindow->infoLabel->text(), "Downloaden... || geladen: 512/1024 bytes");
  EXPECT_EQ(linkUpdateWindow->progressBar->value(), 50);
}

TEST_F(WebWindows, UpdateAnswers) {
  const std::string notice(300, 'N');
  // window says whether the notice window opens; boxes lists the message-box texts expected, in
  // order.
  const struct {
    const char* name;
    IcyResponse answer;
    bool window;
    QStringList boxes;
  } cases[] = {
      {"newer version", httpAnswer("200 OK", "0"), true, {}},
      {"zero and a line break", httpAnswer("200 OK", "0\r\n"), false, {"0\r\n"}},
      {"up to date", httpAnswer("200 OK", "1"), false, {}},
      {"empty", httpAnswer("200 OK", ""), false, {}},
      {"a notice", httpAnswer("200 OK", "Bitte neu laden: <b>jetzt</b>"), false, {"Bitte neu laden: <b>jetzt</b>"}},
      {"a long notice", httpAnswer("200 OK", notice), false, {QString::fromStdString(notice)}},
      {"a notice in plain text",
       httpAnswer("200 OK", "Neu: 1.2", BodyLength::Given, "Content-Type: text/plain; charset=utf-8\r\n"),
       false,
       {"Neu: 1.2"}},
      // Whatever is not the server's plain answer counts as no answer.
      {"error page", httpAnswer("500 Internal Server Error", "Server kaputt"), false, {}},
      {"not found", httpAnswer("404 Not Found", "0"), false, {}},
      {"a portal's login page",
       httpAnswer("200 OK", "<html><body>Bitte anmelden</body></html>", BodyLength::Given,
                  "Content-Type: text/html; charset=utf-8\r\n"),
       false,
       {}},
      {"HTML without a type", httpAnswer("200 OK", "\n<!DOCTYPE html>\n<html><p>Fehler</p></html>"), false, {}},
      {"a picture", httpAnswer("200 OK", "GIF89a..", BodyLength::Given, "Content-Type: image/gif\r\n"), false, {}},
  };
  // Written once for all cases; the update check never changes it.
  writeFile("kvurls.ini", kOldLinks);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answerUpdate(c.answer);
    boxes_.texts.clear();
    start();
    // Waits until at least the expected boxes have appeared, then 50 ms more, so an extra box or
    // the window would also show.
    ASSERT_TRUE(waitUntil([&] { return boxes_.texts.size() >= c.boxes.size(); }));
    QTest::qWait(50);
    EXPECT_EQ(updateNotice->isVisible(), c.window);
    EXPECT_EQ(boxes_.texts, c.boxes);
    program_.reset();
  }
  // No server at all: nothing is shown, and the exit does not wait.
  qputenv("DAVOZAZU_UPDATE_URL", "http://127.0.0.1:" + QByteArray::number(freeLoopbackPort()));
  boxes_.texts.clear();
  start();
  EXPECT_FALSE(updateNotice->isVisible());
  EXPECT_TRUE(boxes_.texts.isEmpty());
}

// The update server is the builder's choice; a build without one asks
// nobody (DAVOZAZU_UPDATE_URL still names one).
TEST_F(WebWindows, WithoutAnUpdateServerNothingIsAsked) {
  // Meaningful only in a build whose DAVOZAZU_UPDATE_SERVER is empty; otherwise the assertion
  // stops the test.
  ASSERT_STREQ(DAVOZAZU_UPDATE_SERVER, "") << "this build names an update server";
  // Without the variable, updateServer() falls back to the build's server, which is empty here.
  qunsetenv("DAVOZAZU_UPDATE_URL");
  EXPECT_EQ(updateServer(), QByteArray());
  writeFile("kvurls.ini", kOldLinks);
  start();
  // No request is made: the fetch never ran and its url stays empty.
  EXPECT_FALSE(updateNotice->fetch->running());
  EXPECT_TRUE(updateNotice->fetch->url.isEmpty());
  EXPECT_FALSE(updateNotice->isVisible());
  program_.reset();
  // The ID is still written, although no check used it.
  EXPECT_TRUE(readFile("kvconfig.ini").contains("UpdateID=")) << "the installation keeps its ID";
}

TEST_F(WebWindows, TheNoticeWindow) {
  answerUpdate(httpAnswer("200 OK", "0"));
  writeFile("kvurls.ini", kOldLinks);
  start();
  ASSERT_TRUE(updateNotice->isVisible());
  EXPECT_EQ(updateNotice->windowTitle(), "Update verfügbar!");
  EXPECT_EQ(updateNotice->size(), QSize(289, 173));
  EXPECT_EQ(updateNotice->messageView->toPlainText(),
            "Eine neue Version des Players ist \nverfügbar!\n\nSchauen Sie auf der Homepage des \n"
            "Internetradios (Link im Info-Dialog), ob \ndieses schon eine \naktualisierte Version zum Download \n"
            "bereitstellt!");
  EXPECT_TRUE(updateNotice->messageView->isReadOnly());
  EXPECT_EQ(updateNotice->buttonPanel->height(), 53);
  EXPECT_EQ(updateNotice->buttonPanel->palette().color(QPalette::Window), QColor(214, 233, 214));
  EXPECT_EQ(updateNotice->okButton->text(), "OK");
  EXPECT_EQ(updateNotice->aboutButton->text(), "Info-Dialog");
  EXPECT_EQ(updateNotice->muteCheckBox->text(), "Dieses Fenster für dieses Update nicht mehr anzeigen");
  // The about button opens the about window.
  updateNotice->aboutButton->click();
  EXPECT_TRUE(aboutWindow->isVisible());
}

TEST_F(WebWindows, TheMuteHoldsAcrossRuns) {
  answerUpdate(httpAnswer("200 OK", "0"));
  writeFile("kvurls.ini", kOldLinks);
  start();
  ASSERT_TRUE(updateNotice->isVisible());
  updateNotice->okButton->click();  // not ticked: no mute
  EXPECT_FALSE(updateNotice->isVisible());
  program_.reset();
  // Closing without the tick stores "?" as the last version got, so the notice shows again on the
  // next run.
  EXPECT_TRUE(readFile("kvconfig.ini").contains("UpdateLastVGot=?"));

  start();
  ASSERT_TRUE(updateNotice->isVisible());
  // Ticking stores the running version 1.1a; evaluateUpdateAnswer gives Nothing for "0" when the
  // stored and running versions match.
  updateNotice->muteCheckBox->setChecked(true);
  updateNotice->okButton->click();
  program_.reset();
  EXPECT_TRUE(readFile("kvconfig.ini").contains("UpdateLastVGot=1.1a"));

  start();
  // The same "0" answer no longer opens the notice.
  EXPECT_FALSE(updateNotice->isVisible());
}

TEST_F(WebWindows, TheInstallationId) {
  askTheServer();
  writeFile("kvurls.ini", kOldLinks);
  const QRegularExpression sixteenHex("^[0-9a-f]{16}$");
  QByteArrayList ids;
  for (int run = 0; run < 2; ++run) {
    // Removing the config makes the program create a new ID on this run.
    QFile::remove(ProgramFolder::file("kvconfig.ini"));
    start();
    program_.reset();
    const QByteArray config = readFile("kvconfig.ini");
    // "UpdateID=" has 9 characters, so the 16 characters after it are the ID.
    const QByteArray id = config.mid(config.indexOf("UpdateID=") + 9, 16);
    EXPECT_TRUE(sixteenHex.match(QString::fromLatin1(id)).hasMatch()) << config.toStdString();
    const std::string request = server_.requests().back();
    // The request line carries the ID and the running version as query parameters.
    EXPECT_EQ(request.substr(0, request.find("\r\n")),
              "GET /software/kvpl/update.php?id=" + id.toStdString() + "&ver=1.1a HTTP/1.0");
    EXPECT_NE(request.find("\r\nUser-Agent: daVozazu 1.1a\r\n"), std::string::npos);
    ids << id;
  }
  // Two fresh installations get different IDs.
  EXPECT_NE(ids[0], ids[1]);

  // A stored ID longer than 16 characters is sent and kept cut.
  writeFile("kvconfig.ini", "[Programm]\nUpdateID=0123456789abcdefXYZ\n");
  start();
  program_.reset();
  // Only the first 16 characters are sent, and the file is rewritten with the cut ID.
  EXPECT_NE(server_.requests().back().find("?id=0123456789abcdef&ver="), std::string::npos);
  EXPECT_TRUE(readFile("kvconfig.ini").contains("UpdateID=0123456789abcdef\n"));
}

// "0" gives Notice unless the last version got equals the running one. Any other non-blank text,
// even "00", gives Message, and blank text gives Nothing.
TEST(UpdateCheck, AnswerRules) {
  EXPECT_EQ(evaluateUpdateAnswer("0", "?", "1.1a"), UpdateAnswer::Notice);
  EXPECT_EQ(evaluateUpdateAnswer("0", "1.1a", "1.1a"), UpdateAnswer::Nothing);
  EXPECT_EQ(evaluateUpdateAnswer("0", "1.0", "1.1a"), UpdateAnswer::Notice);
  EXPECT_EQ(evaluateUpdateAnswer("00", "1.1a", "1.1a"), UpdateAnswer::Message);
  EXPECT_EQ(evaluateUpdateAnswer(" ", "?", "1.1a"), UpdateAnswer::Nothing);
  // The path follows the base directly, so the base is given with its trailing slash.
  EXPECT_EQ(updateRequestUrl("http://u.example/", "abc", "1.1a"),
            "http://u.example/software/kvpl/update.php?id=abc&ver=1.1a");
}

// A page's title or status text cannot turn round the window's text.
TEST(BrowserProtocol, TextsFromThePageLoseDirectionControls) {
  // Only the two escaped sequences are dropped. The spaces around them stay, giving "News txt.exe
  // !".
  const BrowserMessage title = decodeBrowserMessage(encodeBrowserMessage("title", {"News \xe2\x80\xae"
                                                                                   "txt.exe \xe2\x81\xa7!"}));
  EXPECT_EQ(title.text(0), "News txt.exe !");
}

}  // namespace

#include "WebWindowsTest.moc"
