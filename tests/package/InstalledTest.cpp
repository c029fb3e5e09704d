// The Debian package as a listener gets it: installed with apt-get, the
// player started as the menu starts it, with a fresh home on an Xvfb
// display, and purged again; and a station's own package made by
// scripts/station-package from a station folder. Installing into the
// system needs root (as in CI); elsewhere these tests are skipped, and
// tests/package/check-package still runs the unpacked player.
#include "../player/PlayerFixture.h"
#include "../player/RealProgram.h"
#include "HttpPeer.h"
#include "Version.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <unistd.h>

namespace {

struct Result {
  int code = -1;
  QString out;
  QString err;
};

Result run(const QString& program, const QStringList& arguments, int timeoutMs = 600000) {
  QProcess process;
  process.start(program, arguments);
  Result result;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    result.err = program + " did not end";
    return result;
  }
  result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = QString::fromUtf8(process.readAllStandardOutput());
  result.err = QString::fromUtf8(process.readAllStandardError());
  return result;
}

QString buildDir() { return QDir(binDir()).absoluteFilePath(".."); }

const QString kPageProgram = "/usr/libexec/davozazu/davozazu-browser";

// Whether a process of program runs, by the executables in /proc.
bool programRuns(const QString& program) {
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs))
    if (QFileInfo(QString("/proc/%1/exe").arg(pid)).symLinkTarget() == program) return true;
  return false;
}

class InstalledPlayerTest : public RealProgramTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "installing a package into the system needs root";
    ASSERT_NO_FATAL_FAILURE(RealProgramTest::SetUp());
  }

  void TearDown() override {
    if (!package_.isEmpty()) run("dpkg", {"--purge", package_});
  }

  // Installs deb as a user does, with apt-get.
  void install(const QString& deb) {
    const Result installed =
        run("apt-get", {"-o", "DPkg::Lock::Timeout=600", "install", "-y", "-q", "--no-install-recommends", deb});
    ASSERT_EQ(installed.code, 0) << installed.out << installed.err;
    package_ = run("dpkg-deb", {"-f", deb, "Package"}).out.trimmed();
    const Result listed = run("dpkg", {"-L", package_});
    ASSERT_EQ(listed.code, 0) << listed.err;
    files_ = listed.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_TRUE(files_.contains("/usr/bin/davozazu"));
    ASSERT_TRUE(files_.contains(kPageProgram));
  }

  // Purges the package and finds nothing of it left outside the home.
  void purgeAndFindNothingLeft() {
    const Result purged = run("dpkg", {"--purge", package_});
    ASSERT_EQ(purged.code, 0) << purged.err;
    package_.clear();
    for (const QString& file : files_) {
      if (QFileInfo(file).isDir()) continue;
      EXPECT_FALSE(QFileInfo::exists(file)) << file;
    }
    for (const char* folder : {"/usr/share/davozazu", "/usr/libexec/davozazu", "/usr/share/doc/davozazu"})
      EXPECT_FALSE(QFileInfo::exists(folder)) << folder;
  }

  // The player as the menu entry starts it, in a fresh session of the
  // test's home: no program folder of its own.
  void start(QProcess& process) {
    QProcessEnvironment env = nextStartEnvironment(xvfb_.display());
    for (const char* name :
         {"DAVOZAZU_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"})
      env.remove(name);
    env.insert("HOME", home());
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    launchProgram(process, env, "/usr/bin/davozazu");
    ASSERT_TRUE(process.waitForStarted(kWaitMs));
  }

  void end(QProcess& process) {
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(kWaitMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
  }

  QString userFolder() const { return home() + "/.config/davozazu"; }

  void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QString package_;
  QStringList files_;
};

const char* const kHead = "ICY 200 OK\r\nicy-name:Test\r\nicy-br:128\r\ncontent-type:audio/mpeg\r\n\r\n";

IcyResponse page(const std::string& title) {
  return httpAnswer("200 OK", "<html><head><title>" + title + "</title></head><body>" + title + "</body></html>",
                    BodyLength::Given, "Content-Type: text/html; charset=utf-8\r\n");
}

TEST_F(InstalledPlayerTest, TheDemoPackagePlaysShowsAPageAndPurgesWithoutARest) {
  // The installed defaults name the demo station on port 8008.
  IcyServer demo;
  demo.route("/dsl", station(kHead));
  demo.route("/page.html", page("Neues vom Testsender"));
  ASSERT_TRUE(demo.listen(8008)) << "port 8008 is taken (a demo station of ./run?)";
  const QStringList debs = QDir(buildDir()).entryList({"davozazu_*.deb"}, QDir::Files);
  ASSERT_EQ(debs.size(), 1) << "tests/package/make-package makes it";
  install(QDir(buildDir()).absoluteFilePath(debs.first()));

  Program player;
  start(player);
  ASSERT_TRUE(atspi("press", player, {"davozazu", "DSL-Stream abspielen"}));
  ASSERT_TRUE(waitUntil([&] { return playsTheTone(audio(1)); }, kWaitMs));
  // The first start filled the user's program folder from the defaults.
  for (const char* file : {"kvconfig.ini", "kvurls.ini", "kvrlg.jpg", "skins/standard/kvskin.bmp"})
    EXPECT_TRUE(QFileInfo::exists(userFolder() + "/" + file)) << file;
  EXPECT_EQ(QFile(userFolder() + "/kvconfig.ini").permissions() & 0x0077, 0);
  end(player);

  // A news link to a page on loopback, opened from the "Aktuelles" menu: the
  // installed player finds its page program.
  writeFile(userFolder() + "/kvurls.ini", "[Stream]\r\nDSL=http://127.0.0.1:8008/dsl\r\nModem=\r\n\r\n[Testseite]\r\n"
                                          "url=http://127.0.0.1:8008/page.html\r\n");
  Program again;
  start(again);
  ASSERT_TRUE(atspi("press", again, {"davozazu", "Aktuelle Inhalte des Radios"}));
  // The menu holds the link last: Up from the top comes round to it.
  ASSERT_TRUE(chooseFromMenu({"Up", "Return"}));
  ASSERT_TRUE(atspi("wait-window", again, {"Browser - Testseite"}));
  ASSERT_TRUE(atspi("text", again, {"Browser - Testseite", "label:0", "Neues vom Testsender"}));
  EXPECT_TRUE(programRuns(kPageProgram));
  end(again);
  EXPECT_TRUE(waitUntil([] { return !programRuns(kPageProgram); }, kWaitMs));

  purgeAndFindNothingLeft();
  EXPECT_TRUE(QFileInfo::exists(userFolder() + "/kvconfig.ini"));  // the user's own files stay
}

TEST_F(InstalledPlayerTest, AStationsPackageStartsWithTheStationsNameAndStream) {
  IcyServer server;
  server.route("/live", station(kHead));
  ASSERT_TRUE(server.listen());
  const QByteArray base = QByteArray::fromStdString(server.url("/"));
  const QString folder = filePath("station");
  // Written the Windows way: CRLF and Windows-1252 ("W\xfcste").
  writeFile(folder + "/kvconfig.ini",
            "[Radio]\r\nname=Radio W\xfcste Welle\r\nurl=" + base +
                "\r\nplayer-name=Testwelle-Player\r\n\r\n[Programm]\r\nStream_Auto_Play=0\r\n");
  const QByteArray links = "[Stream]\r\nDSL=" + base + "live\r\nModem=\r\n\r\n[Testwelle im Netz]\r\nurl=" + base +
                           "news.html\r\n";
  writeFile(folder + "/kvurls.ini", links);

  const Result made = run(qEnvironmentVariable("DAVOZAZU_SOURCE_DIR") + "/scripts/station-package",
                          {"--output", filePath("out"), folder}, 1800000);
  ASSERT_EQ(made.code, 0) << made.err;
  const QString deb = made.out.trimmed().section('\n', -1);
  EXPECT_EQ(QFileInfo(deb).fileName(), "radio-wueste-welle_" DAVOZAZU_VERSION "_amd64.deb");
  install(deb);
  QFile entry("/usr/share/applications/davozazu.desktop");
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  EXPECT_TRUE(entry.readAll().contains("\nName=Radio Wüste Welle\n"));
  // The station's texts pass the validators and lintian as the plain package does.
  const Result desktop = run("desktop-file-validate", {entry.fileName()});
  EXPECT_EQ(desktop.code, 0) << desktop.out;
  const Result appstream =
      run("appstreamcli", {"validate", "--no-net", "/usr/share/metainfo/de.davozazu.radio_wueste_welle.metainfo.xml"});
  EXPECT_EQ(appstream.code, 0) << appstream.out;
  const Result lintian = run("lintian", {deb});
  EXPECT_FALSE(QRegularExpression("^[EW]: ", QRegularExpression::MultilineOption).match(lintian.out).hasMatch())
      << lintian.out;
  QFile installedLinks("/usr/share/davozazu/kvurls.ini");
  ASSERT_TRUE(installedLinks.open(QIODevice::ReadOnly));
  EXPECT_EQ(installedLinks.readAll(), links);

  // The first start plays the station's own address and names the station.
  Program player;
  start(player);
  ASSERT_TRUE(waitUntil([&] { return playsTheTone(audio(1)); }, kWaitMs));
  ASSERT_TRUE(atspi("press", player, {"davozazu", "Info"}));
  EXPECT_TRUE(atspi("text", player, {"About....", "label:0", "Radio Wüste Welle Homepage"}));
  end(player);
  purgeAndFindNothingLeft();
}

}  // namespace
