// Settings against faults from outside: a writer killed at any moment, a
// power cut after a write, a kvconfig.ini of another user, a read-only
// program folder, a folder path with blanks and umlauts. The writes run in
// davozazu-settings-writer, the real settings code in a process of its own
// that can be killed and can run as another user.
#include "SettingsStates.h"
#include "Waiting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file calls this program makes while `syncCalls` is set, in order.
QStringList* syncCalls = nullptr;

QString openedPath(int fd) { return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd)); }

}  // namespace

// Each records, then does what the C library does.
extern "C" int fsync(int fd) {
  static const auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  if (syncCalls) syncCalls->append("fsync " + openedPath(fd));
  return next(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static const auto next = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
  if (syncCalls) syncCalls->append(QStringLiteral("rename %1 %2").arg(QFile::decodeName(from), QFile::decodeName(to)));
  return next(from, to);
}

namespace {

constexpr uid_t kNobody = 65534;

const QByteArray kFirstConfig =
    "[Radio]\r\nname=Mein Radio\r\nurl=http://example.org/\r\n[Programm]\r\nVolume=80\r\nUpdateID=0123456789abcdef\r\n"
    "[Fenster]\r\nPl_x=100\r\nPl_y=200\r\n";

// Large enough that a write takes a while and a kill can land inside it.
QByteArray firstUrls() {
  QByteArray bytes = "[Stream]\r\nDSL=http://dsl/\r\nModem=http://modem/\r\n";
  for (int i = 0; i < 3000; ++i)
    bytes += "[Link " + QByteArray::number(i) + "]\r\nurl=http://example.org/news/" + QByteArray::number(i) + "\r\n";
  return bytes;
}

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void put(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// Both files of one settings set.
struct Snapshot {
  QByteArray config;
  QByteArray urls;
};

Snapshot snapshot(const QString& folder) {
  return {contents(folder + "/kvconfig.ini"), contents(folder + "/kvurls.ini")};
}

// Fills folder with the first files and writes set `which` over them.
void prepare(const QString& folder, int which) {
  ASSERT_TRUE(QDir().mkpath(folder));
  put(folder + "/kvconfig.ini", kFirstConfig);
  put(folder + "/kvurls.ini", firstUrls());
  QString error;
  ASSERT_TRUE(writeSettingsState(folder, which, &error)) << error.toStdString();
}

QString writerPath() { return qEnvironmentVariable("DAVOZAZU_BIN_DIR") + "/davozazu-settings-writer"; }

// Everything in folder besides the two settings files.
QStringList leftovers(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  names.removeAll("kvconfig.ini");
  names.removeAll("kvurls.ini");
  return names;
}

TEST(SettingsFaults, KilledAtRandomMomentsTheFilesHoldOneSetOrTheOther) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("home");
  prepare(dir.filePath("set1"), 1);
  prepare(folder, 0);
  const Snapshot sets[] = {snapshot(folder), snapshot(dir.filePath("set1"))};
  ASSERT_NE(sets[0].config, sets[1].config);
  ASSERT_NE(sets[0].urls, sets[1].urls);

  // The kills spread over the time the writer takes to start and write
  // four times (set 1, 0, 1, 0), however fast this build of it runs. Where
  // the machine got slower since, so that 200 kills did not come both
  // before and after writes went through, more follow over a span twice as
  // long each time.
  QElapsedTimer clock;
  clock.start();
  QProcess timing;
  timing.start(writerPath(), {folder, "4"});
  ASSERT_TRUE(timing.waitForFinished() && timing.exitCode() == 0);
  auto span = quint32(std::max<qint64>(clock.nsecsElapsed() / 1000, 1000));

  int seen[2][2] = {};  // [file][set]
  const auto sawBothSets = [&] { return seen[0][0] && seen[0][1] && seen[1][0] && seen[1][1]; };
  for (int round = 0; round < 200 || !sawBothSets(); ++round) {
    SCOPED_TRACE(round);
    ASSERT_LT(round, 230) << "the kills never came both before and after writes went through";
    if (round >= 200) span = std::min<quint32>(span * 2, 10'000'000);
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(writerPath(), {folder});
    ASSERT_TRUE(writer.waitForStarted());
    QThread::usleep(QRandomGenerator::global()->bounded(span));
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished());
    ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << "the writer ended before the kill";
    const Snapshot now = snapshot(folder);
    const int config = now.config == sets[0].config ? 0 : now.config == sets[1].config ? 1 : -1;
    const int urls = now.urls == sets[0].urls ? 0 : now.urls == sets[1].urls ? 1 : -1;
    ASSERT_NE(config, -1) << "kvconfig.ini is neither set:\n" << now.config.toStdString();
    ASSERT_NE(urls, -1) << "kvurls.ini is neither set (" << now.urls.size() << " bytes)";
    ++seen[0][config];
    ++seen[1][urls];
    // The temporary file of a write cut short is all a kill leaves.
    for (const QString& name : leftovers(folder)) {
      EXPECT_TRUE(name.startsWith("kvconfig.ini.") || name.startsWith("kvurls.ini.")) << name.toStdString();
      QFile::remove(folder + '/' + name);
    }
  }
}

// After a power cut the new file must be whole: it is on disk before the
// rename puts it in place, and the rename is on disk once the folder is.
TEST(SettingsFaults, TheNewFileIsSyncedBeforeTheRenameAndTheFolderAfterIt) {
  QTemporaryDir dir;
  const QString folder = QDir(dir.path()).canonicalPath();
  put(folder + "/kvconfig.ini", kFirstConfig);
  QStringList calls;
  syncCalls = &calls;
  const bool written = ProgramSettings(folder).setVolume(40);
  syncCalls = nullptr;
  ASSERT_TRUE(written);

  calls = calls.filter(folder);
  ASSERT_EQ(calls.size(), 3) << calls.join('\n').toStdString();
  const QString temporary = calls[0].section(' ', 1);
  EXPECT_TRUE(calls[0].startsWith("fsync " + folder + "/kvconfig.ini.")) << calls[0].toStdString();
  EXPECT_EQ(calls[1], "rename " + temporary + ' ' + folder + "/kvconfig.ini");
  EXPECT_EQ(calls[2], "fsync " + folder);
}

// A user's writer meets files and folders it may not change: the write
// fails with the file's name in the message and nothing on disk changes.
TEST(SettingsFaults, FilesAndFoldersTheUserMayNotChangeStayAsTheyWere) {
  ASSERT_EQ(geteuid(), 0u) << "this test runs the writer as another user, which needs root";
  const struct {
    const char* name;
    uid_t folderOwner;
    uid_t filesOwner;
    const char* named;
  } cases[] = {
      {"kvconfig.ini of another user in the user's folder", kNobody, 0, "kvconfig.ini"},
      {"the user's files in a folder the user may not write", 0, kNobody, "kvconfig.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath("home");
    prepare(folder, 0);
    const Snapshot before = snapshot(folder);
    for (const QString& name : {QString(), QString("/kvconfig.ini"), QString("/kvurls.ini")}) {
      const uid_t owner = name.isEmpty() ? c.folderOwner : c.filesOwner;
      ASSERT_EQ(chown(QFile::encodeName(folder + name).constData(), owner, owner), 0);
    }
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0755), 0);

    QProcess writer;
    writer.start(writerPath(), {folder, "1", "--uid", QString::number(kNobody)});
    ASSERT_TRUE(writer.waitForFinished());
    EXPECT_EQ(writer.exitCode(), 1);
    const QString error = QString::fromUtf8(writer.readAllStandardError());
    EXPECT_TRUE(error.contains(c.named) && error.contains("kann nicht")) << error.toStdString();
    EXPECT_EQ(snapshot(folder).config, before.config);
    EXPECT_EQ(snapshot(folder).urls, before.urls);
    EXPECT_EQ(leftovers(folder), QStringList());
  }
}

TEST(SettingsFaults, AFolderPathWithBlanksAndUmlautsIsWrittenLikeAnyOther) {
  QTemporaryDir dir;
  prepare(dir.filePath("plain"), 0);
  const QString folder = dir.filePath(QStringLiteral("Eigene Dateien/Müßiggang Ö/daVozazu Radio"));
  prepare(folder, 0);

  QProcess writer;
  writer.setProcessChannelMode(QProcess::ForwardedChannels);
  writer.start(writerPath(), {folder, "2"});  // set 1, then set 0 again
  ASSERT_TRUE(writer.waitForFinished());
  EXPECT_EQ(writer.exitCode(), 0);
  EXPECT_EQ(snapshot(folder).config, snapshot(dir.filePath("plain")).config);
  EXPECT_EQ(snapshot(folder).urls, snapshot(dir.filePath("plain")).urls);
  EXPECT_EQ(ProgramSettings(folder).socksPassword(), "geheim");
  EXPECT_EQ(leftovers(folder), QStringList());
}

}  // namespace
