#include "RealProgram.h"

#include "TestAudio.h"
#include "Waiting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <cmath>

QString binDir() { return qEnvironmentVariable("DAVOZAZU_BIN_DIR", QCoreApplication::applicationDirPath()); }

bool playsTheTone(const QString& path) {
  const ToneMeasure tone = measureTone(DiskOutput(path.toStdString()).leftChannel(0, 2), 44100, 4096);
  return tone.samples > 44100 && std::abs(tone.frequency - 440) < 5 && tone.rms > 1000;
}

Xvfb::Xvfb() {
  const int first = 300 + int(QCoreApplication::applicationPid() % 600);
  for (int number = first; number < first + 40 && display_.isEmpty(); ++number) {
    if (QFile::exists(QString("/tmp/.X%1-lock").arg(number)) ||
        QFile::exists(QString("/tmp/.X11-unix/X%1").arg(number)))
      continue;
    // Xvfb writes the number to -displayfd once it takes connections; it
    // ends at once when the number was taken meanwhile.
    process_.start("Xvfb", {QString(":%1").arg(number), "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten",
                            "tcp", "-noreset"});
    if (!process_.waitForStarted(kWaitMs)) return;
    QDeadlineTimer deadline(kWaitMs);
    while (!process_.canReadLine() && process_.state() == QProcess::Running && !deadline.hasExpired())
      process_.waitForReadyRead(200);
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
  if (printed.endsWith('\n')) printed.chop(1);
  if (output) *output = printed;
  if (driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << call << ":\n" << driver.readAllStandardError().constData();
}
