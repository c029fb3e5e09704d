// What the end-to-end tests share: the real program started on an Xvfb
// display of the test's own, and the tools that drive it as a user would.
#pragma once

#include <QHash>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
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

// A scratch folder for the real program: home (DAVOZAZU_HOME, "home" below
// the folder unless named otherwise) for its files, and runtime/
// (XDG_RUNTIME_DIR, private as a session's is) for its lock and socket.
class ScratchFolder {
 public:
  explicit ScratchFolder(const QString& home = QStringLiteral("home"));
  // Whether both folders were made.
  bool made() const { return made_; }
  QString filePath(const QString& name) const { return dir_.filePath(name); }
  QString home() const { return home_; }
  QString runtime() const { return dir_.filePath(QStringLiteral("runtime")); }
  // Replaces the file name in home.
  void write(const QString& name, const QByteArray& bytes) const;
  // The file name in home; empty if there is none.
  QByteArray read(const QString& name) const;
  // The pid written into the single-instance lock.
  qint64 lockHolder() const;
  // SDL's disk output of the program's start-th start, counted from 1.
  QString audio(int start) const;
  // The environment of the program's next start on the X display: on
  // xcb, with these folders, its sound into the next audio().
  QProcessEnvironment nextStartEnvironment(const QString& display);

 private:
  QTemporaryDir dir_;
  QString home_;
  bool made_ = false;
  int starts_ = 0;
};

// Starts program (the one built beside the test program unless named) with
// env, its errors into the test's; returns without waiting for it.
void launchProgram(QProcess& process, const QProcessEnvironment& env, const QString& program = binDir() + "/davozazu");

// The real program on an Xvfb display of the test's own with a scratch
// folder, driven over the accessibility bus that atspi-run-test gives the
// test program.
class RealProgramTest : public testing::Test, protected ScratchFolder {
 protected:
  explicit RealProgramTest(const QString& home = QStringLiteral("home")) : ScratchFolder(home) {}
  void SetUp() override;

  // Starts the program on the display with the scratch folder; extra adds
  // to its environment or replaces entries. launch() returns at once,
  // start() once the process runs.
  void launch(QProcess& process, const QHash<QString, QString>& extra = {});
  void start(QProcess& process, const QHash<QString, QString>& extra = {});
  // A tray at the top right of the screen, as a desktop panel offers one.
  void startTray();

  QString xdotool(const QStringList& arguments) const { return runXdotool(xvfb_.display(), arguments); }
  // The X window captioned caption, once there is one ("" if none came).
  QString xWindow(const QString& caption) const;
  // Where the X window id is on the screen.
  QRect geometry(const QString& id) const;
  // The open menu of the program (a top-level window of the program's name
  // larger than the tray icon), or "".
  QString openMenu() const;
  // Waits for the program's menu to open and chooses from it with keys, as
  // a user does without a mouse.
  testing::AssertionResult chooseFromMenu(const QStringList& keys) const;
  testing::AssertionResult atspi(const QString& command, const QProcess& process, const QStringList& arguments,
                                 QString* output = nullptr) const {
    return runAtspiDriver(command, process.processId(), arguments, output);
  }

  Xvfb xvfb_;
  Program tray_;
};
