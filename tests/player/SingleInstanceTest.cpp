// The first copy's local socket against real clients: the show request is
// answered, anything else is dropped without being buffered.
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PlayerFixture.h"

namespace {

class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(first_.tryFirst());
    QObject::connect(&first_, &SingleInstance::showRequested, [this] { ++showRequests_; });
  }
  QString socketPath() const { return QDir(dir_.path()).filePath(QStringLiteral("daVozazu.socket")); }
  // Bytes the first copy holds from its clients.
  qint64 bufferedOnServer() const {
    qint64 bytes = 0;
    for (const QLocalSocket* peer : first_.findChildren<QLocalSocket*>()) bytes += peer->bytesAvailable();
    return bytes;
  }

  QTemporaryDir dir_;
  SingleInstance first_{dir_.path()};
  int showRequests_ = 0;
};

struct ClientCase {
  const char* name;
  QByteArray sent;
  bool shown;
};

TEST_F(SingleInstanceTest, OnlyTheShowRequestIsAnsweredAndOthersAreDropped) {
  const ClientCase cases[] = {
      {"show request", "show\n", true},
      {"another line", "hello\n", false},
      {"show without line end, then more", "showshowshow", false},
      {"8 MB without a line end", QByteArray(8 << 20, 'x'), false},
  };
  for (const ClientCase& c : cases) {
    SCOPED_TRACE(c.name);
    showRequests_ = 0;
    QLocalSocket client;
    QByteArray answer;
    QObject::connect(&client, &QLocalSocket::readyRead, [&] { answer += client.readAll(); });
    client.connectToServer(socketPath());
    ASSERT_TRUE(waitUntil([&] { return client.state() == QLocalSocket::ConnectedState; }));
    client.write(c.sent);
    qint64 mostBuffered = 0;
    qint64 leastUnsent = c.sent.size();
    const bool dropped = waitUntil(
        [&] {
          mostBuffered = std::max(mostBuffered, bufferedOnServer());
          if (client.state() == QLocalSocket::ConnectedState)
            leastUnsent = std::min(leastUnsent, client.bytesToWrite());
          return client.state() == QLocalSocket::UnconnectedState;
        },
        20000);
    EXPECT_TRUE(dropped) << "the client is still connected";
    EXPECT_LE(mostBuffered, 5);
    // What left the client sits at most in the system's socket buffers.
    EXPECT_LT(c.sent.size() - leastUnsent, 1 << 20) << "bytes the first copy let in";
    EXPECT_EQ(showRequests_, c.shown ? 1 : 0);
    EXPECT_EQ(answer.toStdString(), c.shown ? "ok\n" : "");
    EXPECT_TRUE(waitUntil([&] { return first_.findChildren<QLocalSocket*>().isEmpty(); }))
        << "the first copy keeps the connection";
  }
}

// A child process as user uid sends the show request on path; its exit
// code: 0 answered "ok", 1 dropped without an answer, 2 could not connect.
pid_t requestShowAs(uid_t uid, const QByteArray& path) {
  const pid_t child = fork();
  if (child != 0) return child;
  if (setgid(uid) != 0 || setuid(uid) != 0) _exit(3);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(2);
  if (write(fd, "show\n", 5) != 5) _exit(1);
  char answer[8] = {};
  const ssize_t got = read(fd, answer, sizeof answer - 1);
  _exit(got == 3 && strcmp(answer, "ok\n") == 0 ? 0 : 1);
}

// Another user reaches the socket only where its file mode is not kept
// (root, some file systems); the first copy still drops that user.
TEST_F(SingleInstanceTest, OnlyTheSameUserIsAnswered) {
  ASSERT_EQ(geteuid(), 0u) << "this test runs a client as another user, which needs root";
  ASSERT_TRUE(QFile::setPermissions(
      dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
  ASSERT_EQ(chmod(QFile::encodeName(socketPath()).constData(), 0777), 0);
  const struct {
    const char* name;
    uid_t uid;
    int exitCode;
  } cases[] = {{"same user", geteuid(), 0}, {"nobody", 65534, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    showRequests_ = 0;
    const pid_t child = requestShowAs(c.uid, QFile::encodeName(socketPath()));
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_TRUE(waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    EXPECT_EQ(showRequests_, c.exitCode == 0 ? 1 : 0);
  }
}

TEST_F(SingleInstanceTest, ASecondCopyGetsTheWindowShown) {
  // The second copy waits blocking, as at its start; the first answers in
  // this thread's event loop.
  std::atomic<int> answered{-1};
  std::thread second([&] { answered = SingleInstance(dir_.path()).askFirstToShow() ? 1 : 0; });
  const bool done = waitUntil([&] { return answered != -1; });
  second.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(showRequests_, 1);
}

// Without a usable runtime folder the lock and the socket go to a folder
// of the user's own, never to fixed names in the shared temp folder, where
// another user has laid a live-looking lock, a socket and folders of the
// names the player would pick.
TEST(SingleInstanceFolder, ANeighbourInTheSharedTempFolderCannotStopThePlayer) {
  ASSERT_EQ(geteuid(), 0u) << "this test lays files as another user, which needs root";
  constexpr uid_t kNeighbour = 65534;
  const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR"), savedTemp = qgetenv("TMPDIR"),
                   savedCache = qgetenv("XDG_CACHE_HOME");
  const QString own = QStringLiteral("daVozazu-%1").arg(geteuid());
  const auto neighbourFolder = [&](const QString& path) {
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0777), 0);
    ASSERT_EQ(chown(QFile::encodeName(path).constData(), kNeighbour, kNeighbour), 0);
  };
  struct Case {
    const char* name;
    std::function<void(const QString& shared, const QString& cache)> prepare;
    const char* runtime;  // relative to the shared folder; nullptr: unset
    bool inCache;         // else in <shared>/daVozazu-<uid>
  };
  const Case cases[] = {
      {"no runtime folder", [](const QString&, const QString&) {}, nullptr, false},
      {"a runtime folder of another user",
       [&](const QString& shared, const QString&) { neighbourFolder(shared + "/run"); }, "run", false},
      {"a runtime folder open to all",
       [](const QString& shared, const QString&) {
         QDir().mkpath(shared + "/run");
         chmod(QFile::encodeName(shared + "/run").constData(), 0777);
       },
       "run", false},
      {"the player's folder name taken by another user",
       [&](const QString& shared, const QString&) { neighbourFolder(shared + '/' + own); }, nullptr, true},
      {"the player's folder name a link to a folder of ours",
       [&](const QString& shared, const QString& cache) {
         QDir().mkpath(cache + "/elsewhere");
         chmod(QFile::encodeName(cache + "/elsewhere").constData(), 0700);
         QFile::link(cache + "/elsewhere", shared + '/' + own);
       },
       nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir shared, cache;
    ASSERT_EQ(chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    // The fixed names in the shared folder, laid by the neighbour; the lock
    // names a process that runs (this one).
    for (const char* name : {"daVozazu.lock", "daVozazu.socket", "runtime-root"}) {
      QFile file(shared.filePath(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray::number(QCoreApplication::applicationPid()) + "\ndavozazu\nlocalhost\n");
      file.close();
      ASSERT_EQ(chown(QFile::encodeName(file.fileName()).constData(), kNeighbour, kNeighbour), 0);
    }
    c.prepare(shared.path(), cache.path());
    if (c.runtime)
      qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared.filePath(c.runtime)));
    else
      qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));

    SingleInstance first;
    int shown = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shown; });
    EXPECT_TRUE(first.tryFirst());
    const QString folder = QFileInfo(first.lockPath()).path();
    EXPECT_EQ(folder, (c.inCache ? cache.path() : shared.path()) + '/' + own);
    struct stat info = {};
    ASSERT_EQ(lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A second copy finds the first there and has its window shown.
    std::atomic<int> answered{-1};
    std::thread second([&] {
      SingleInstance copy;
      answered = !copy.tryFirst() && copy.askFirstToShow() ? 1 : 0;
    });
    const bool done = waitUntil([&] { return answered != -1; }, 10000);
    second.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(shown, 1);
  }
  qputenv("XDG_RUNTIME_DIR", savedRuntime);
  qputenv("TMPDIR", savedTemp);
  qputenv("XDG_CACHE_HOME", savedCache);
}

}  // namespace
