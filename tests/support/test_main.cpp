// main() of every test program: GoogleTest first, then a QApplication on the
// offscreen platform (unless the run chose another, e.g. xcb under Xvfb).
// Each program makes its own scratch folders for the player's files, the
// runtime and cache folders and the sound written by the disk output, so it
// runs by hand from build/bin exactly as under ctest, and programs running
// side by side never share a lock or a file.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void setIfUnset(const char* name, const QByteArray& value) {
  if (qEnvironmentVariableIsEmpty(name)) qputenv(name, value);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/davozazu-test-XXXXXX"));
  if (!scratch.isValid()) {
    fprintf(stderr, "test: no scratch folder in %s\n", qPrintable(QDir::tempPath()));
    return 1;
  }
  const auto folder = [&scratch](const char* name) {
    QDir(scratch.path()).mkdir(QLatin1String(name));
    QFile::setPermissions(scratch.filePath(QLatin1String(name)),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFile::encodeName(scratch.filePath(QLatin1String(name)));
  };
  qputenv("DAVOZAZU_HOME", folder("home"));
  qputenv("XDG_RUNTIME_DIR", folder("runtime"));
  qputenv("XDG_CACHE_HOME", folder("cache"));
  qputenv("XDG_CONFIG_HOME", folder("config"));
  qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(scratch.filePath(QStringLiteral("sdl-audio.raw"))));
  setIfUnset("SDL_AUDIODRIVER", "disk");
  setIfUnset("QTWEBENGINE_DISABLE_SANDBOX", "1");
  setIfUnset("DAVOZAZU_SOURCE_DIR", DAVOZAZU_SOURCE_DIR_DEFAULT);
  setIfUnset("DAVOZAZU_BIN_DIR", DAVOZAZU_BIN_DIR_DEFAULT);
  setIfUnset("QT_QPA_PLATFORM", "offscreen");
  // The update check of every player start asks a port where nobody
  // listens, not the real update server.
  setIfUnset("DAVOZAZU_UPDATE_URL", "http://127.0.0.1:9");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
