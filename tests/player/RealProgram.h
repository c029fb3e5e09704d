// What the end-to-end tests share: the real program started on an Xvfb
// display of the test's own, and the tools that drive it as a user would.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

inline constexpr int kWaitMs = 20000;

// The programs lie beside the test program.
QString binDir();

// Whether the disk output at path carries a second of the 440 Hz tone.
bool playsTheTone(const QString& path);

// An Xvfb server of this test on a display number of its own. Low numbers
// are left alone: other programs on the machine run X servers there, some
// without lock files.
class Xvfb {
 public:
  Xvfb();
  ~Xvfb() {
    process_.terminate();
    process_.waitForFinished(kWaitMs);
  }
  QString display() const { return display_; }

 private:
  QProcess process_;
  QString display_;
};

// A started program that a failed test does not leave running.
class Program : public QProcess {
 public:
  ~Program() override {
    if (state() == NotRunning) return;
    kill();
    waitForFinished(kWaitMs);
  }
};

// Runs xdotool on display; what it printed, trimmed.
QString runXdotool(const QString& display, const QStringList& arguments);

// Runs atspi-driver on the windows of the process pid (see its usage); what
// it printed goes to output. The event loop runs meanwhile: a test may
// serve the program it drives.
testing::AssertionResult runAtspiDriver(const QString& command, qint64 pid, const QStringList& arguments,
                                        QString* output = nullptr);
