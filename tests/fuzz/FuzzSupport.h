// What every fuzz target shares: a Qt application on the offscreen platform
// (fonts, images and sockets need one), a scratch folder of the process, and
// a check that stops the run with the failed property.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Removed at exit; a fuzz run writes its files here, in memory where the
// system has a RAM folder (the INI writes sync every file).
inline QString scratchFolder() {
  static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                               ? QStringLiteral("/dev/shm/fuzz-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/fuzz-XXXXXX"));
  return dir.path();
}

inline QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratchFolder()));
    return new QGuiApplication(argc, argv);
  }();
  return *app;
}

// The bytes of rest up to its first NUL byte (all of it when there is
// none), removed from rest with the NUL: inputs hold several fields that way.
inline QByteArray takeField(QByteArray& rest) {
  const qsizetype end = rest.indexOf('\0');
  const QByteArray field = end < 0 ? rest : rest.left(end);
  rest = end < 0 ? QByteArray() : rest.mid(end + 1);
  return field;
}

// A property that must hold for every input: a failure aborts, so libFuzzer
// keeps the input as a crash.
#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)

}  // namespace fuzz

// The start-up of a target that needs the Qt application.
#define FUZZ_WITH_QT_APP                               \
  extern "C" int LLVMFuzzerInitialize(int*, char***) { \
    fuzz::app();                                       \
    return 0;                                          \
  }
