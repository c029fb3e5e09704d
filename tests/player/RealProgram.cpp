/*
 * Provides the shared machinery for the end-to-end tests: an Xvfb server on a display number of
 * its own, runners for xdotool and the atspi-driver script, a scratch folder with home, runtime
 * and per-start audio paths, and the fixture that joins them. SetUp checks the accessibility
 * variable, the display and the folders before any test launches the program. Every launch builds
 * its environment through nextStartEnvironment, so each start writes its sound into a new numbered
 * file. The menu helpers find the program's popup through xdotool and drive it with keystrokes.
 */
#include "RealProgram.h"

#include "TestAudio.h"
#include "Waiting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cmath>

// The environment variable wins when set; otherwise the test program's own folder is used.
QString binDir() { return qEnvironmentVariable("DAVOZAZU_BIN_DIR", QCoreApplication::applicationDirPath()); }

bool playsTheTone(const QString& path) {
  // Passes only with more than 44100 samples (the second the header speaks of at that rate), a
  // frequency within 5 Hz of 440 and an rms above 1000.
  const ToneMeasure tone = measureTone(DiskOutput(path.toStdString()).leftChannel(0, 2), 44100, 4096);
  return tone.samples > 44100 && std::abs(tone.frequency - 440) < 5 && tone.rms > 1000;
}

Xvfb::Xvfb() {
  // Numbers start at 300 plus the pid modulo 600, so they lie between 300 and 899. For example,
  // pid 12345 gives 345, so numbers 645 to 684 are tried.
  const int first = 300 + int(QCoreApplication::applicationPid() % 600);
  // Up to 40 numbers are tried; the loop stops as soon as display_ is set.
  for (int number = first; number < first + 40 && display_.isEmpty(); ++number) {
    // A number with a lock file or a socket in /tmp is skipped without starting Xvfb.
    if (QFile::exists(QString("/tmp/.X%1-lock").arg(number)) ||
        QFile::exists(QString("/tmp/.X11-unix/X%1").arg(number)))
      continue;
    // Xvfb writes the number to -displayfd once it takes connections; it
    // ends at once when the number was taken meanwhile.
    process_.start("Xvfb", {QString(":%1").arg(number), "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten",
                            "tcp", "-noreset"});
    // If Xvfb cannot start at all, display_ stays empty, and SetUp reports that.
    if (!process_.waitForStarted(kWaitMs)) return;
    QDeadlineTimer deadline(kWaitMs);
    // Polls in 200 ms steps for the displayfd line, stopping early if the server exits.
    while (!process_.canReadLine() && process_.state() == QProcess::Running && !deadline.hasExpired())
      process_.waitForReadyRead(200);
    // An empty line from a server that has exited means the number was taken, so the next number
    // is tried. An empty line from a server still running means the deadline passed, and the
    // search gives up.
    const QByteArray ready = process_.readLine().trimmed();
    if (!ready.isEmpty())
      display_ = ":" + ready;
    else if (process_.state() != QProcess::NotRunning)
      return;
  }
}

QString runXdotool(const QString& display, const QStringList& arguments) {
  QProcess tool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  tool.setProcessEnvironment(env);
  tool.start("xdotool", arguments);
  // On timeout the tool is killed, but whatever it had already printed is still returned.
  if (!tool.waitForFinished(kWaitMs)) tool.kill();
  return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

testing::AssertionResult runAtspiDriver(const QString& command, qint64 pid, const QStringList& arguments,
                                        QString* output) {
  QProcess driver;
  driver.start("/usr/bin/python3",
               QStringList{qEnvironmentVariable("DAVOZAZU_SOURCE_DIR") + "/tests/support/atspi/atspi-driver", command,
                           QString::number(pid)} +
                   arguments);
  const QString call = "atspi-driver " + command + " " + arguments.join(' ');
  // The driver keeps its own deadline of kWaitMs.
  if (!waitUntil([&] { return driver.state() == QProcess::NotRunning; }, 2 * kWaitMs)) {
    driver.kill();
    driver.waitForFinished(kWaitMs);
    return testing::AssertionFailure() << call << ": no answer";
  }
  QString printed = QString::fromUtf8(driver.readAllStandardOutput());
  // Only one trailing newline is removed, so blank lines inside the output are kept.
  if (printed.endsWith('\n')) printed.chop(1);
  if (output) *output = printed;
  if (driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0) return testing::AssertionSuccess();
  // A failed or crashed driver reports the call together with its stderr.
  return testing::AssertionFailure() << call << ":\n" << driver.readAllStandardError().constData();
}

ScratchFolder::ScratchFolder(const QString& home) : home_(dir_.filePath(home)) {
  // made_ is true only if the temporary folder exists, both home and runtime were created, and
  // runtime was set to owner-only access.
  made_ = dir_.isValid() && QDir().mkpath(home_) && QDir().mkpath(runtime()) &&
          QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void ScratchFolder::write(const QString& name, const QByteArray& bytes) const {
  QFile file(home_ + '/' + name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.fileName();
  file.write(bytes);
}

QByteArray ScratchFolder::read(const QString& name) const {
  QFile file(home_ + '/' + name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 ScratchFolder::lockHolder() const {
  QFile lock(runtime() + "/daVozazu.lock");
  // Gives 0 when the lock is missing or its first line is not a number.
  return lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed().toLongLong() : 0;
}

QString ScratchFolder::audio(int start) const { return dir_.filePath(QString("audio-%1.raw").arg(start)); }

QProcessEnvironment ScratchFolder::nextStartEnvironment(const QString& display) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DAVOZAZU_HOME", home_);
  env.insert("XDG_RUNTIME_DIR", runtime());
  env.insert("SDL_AUDIODRIVER", "disk");
  // Pre-increment makes the first start write audio-1.raw. Every call advances the count, even
  // when the program then fails to start.
  env.insert("SDL_DISKAUDIOFILE", audio(++starts_));
  return env;
}

void launchProgram(QProcess& process, const QProcessEnvironment& env, const QString& program) {
  process.setProcessEnvironment(env);
  // The program's stderr goes into the test's output; stdout stays readable on process.
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(program, QStringList());
}

void RealProgramTest::SetUp() {
  ASSERT_TRUE(qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
      << "run this program through tests/support/atspi/atspi-run-test";
  ASSERT_FALSE(xvfb_.display().isEmpty()) << "Xvfb is needed";
  // The lock line can appear before the server takes clients, so this polls until
  // getdisplaygeometry prints something.
  ASSERT_TRUE(waitUntil([&] { return !xdotool({"getdisplaygeometry"}).isEmpty(); }, kWaitMs))
      << "Xvfb takes no connections on " << xvfb_.display().toStdString();
  ASSERT_TRUE(made()) << "no scratch folder in " << filePath("").toStdString();
}

void RealProgramTest::launch(QProcess& process, const QHash<QString, QString>& extra) {
  QProcessEnvironment env = nextStartEnvironment(xvfb_.display());
  // Extra entries are inserted after the defaults, so they replace, for example, DISPLAY or
  // SDL_DISKAUDIOFILE.
  for (auto entry = extra.begin(); entry != extra.end(); ++entry) env.insert(entry.key(), entry.value());
  launchProgram(process, env);
}

void RealProgramTest::start(QProcess& process, const QHash<QString, QString>& extra) {
  launch(process, extra);
  ASSERT_TRUE(process.waitForStarted(kWaitMs));
}

void RealProgramTest::startTray() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", xvfb_.display());
  tray_.setProcessEnvironment(env);
  tray_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  tray_.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
  ASSERT_TRUE(tray_.waitForStarted(kWaitMs));
}

QString RealProgramTest::xWindow(const QString& caption) const {
  QString id;
  waitUntil(
      [&] {
        // The caption is anchored at both ends, and only the first matching id is kept.
        return !(id = xdotool({"search", "--name", "^" + caption + "$"}).section('\n', 0, 0)).isEmpty();
      },
      kWaitMs);
  return id;
}

QRect RealProgramTest::geometry(const QString& id) const {
  const QString shell = xdotool({"getwindowgeometry", "--shell", id});
  const auto value = [&](const QString& key) {
    // Parses xdotool's KEY=value shell lines. A missing key gives an empty capture, which toInt
    // turns into 0.
    return QRegularExpression("^" + key + "=(-?\\d+)$", QRegularExpression::MultilineOption)
        .match(shell)
        .captured(1)
        .toInt();
  };
  return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

QString RealProgramTest::openMenu() const {
  for (const QString& id :
       xdotool({"search", "--maxdepth", "1", "--onlyvisible", "--class", "^da-Vozazu$"}).split('\n'))
    if (!id.isEmpty() && xdotool({"getwindowname", id}) == "daVozazu 1.1a" && geometry(id).width() > 40) return id;
  return {};
}

testing::AssertionResult RealProgramTest::chooseFromMenu(const QStringList& keys) const {
  QString menu;
  if (!waitUntil([&] { return !(menu = openMenu()).isEmpty(); }, kWaitMs))
    return testing::AssertionFailure() << "no menu opened";
  // Another window of the program (the browser's page) may hold the focus.
  xdotool({"windowfocus", "--sync", menu});
  // The 80 ms delay between keys gives the menu time to react to each one.
  xdotool(QStringList{"key", "--delay", "80"} + keys);
  // Success requires the menu to close, which shows that the keys chose an item.
  if (!waitUntil([&] { return openMenu().isEmpty(); }, kWaitMs))
    return testing::AssertionFailure() << "the menu stayed open";
  return testing::AssertionSuccess();
}
