// The first copy's local socket against real clients: the show request is
// answered, anything else is dropped without being buffered.
#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <atomic>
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
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(first.TryFirst());
    QObject::connect(&first, &SingleInstance::ShowRequested, [this] { ++showRequests; });
  }
  QString socketPath() const { return QDir(dir.path()).filePath(QStringLiteral("daVozazu.socket")); }
  // Bytes the first copy holds from its clients.
  qint64 bufferedOnServer() const {
    qint64 bytes = 0;
    for (const QLocalSocket* peer : first.findChildren<QLocalSocket*>()) bytes += peer->bytesAvailable();
    return bytes;
  }

  QTemporaryDir dir;
  SingleInstance first{dir.path()};
  int showRequests = 0;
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
    showRequests = 0;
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
          if (client.state() == QLocalSocket::ConnectedState) leastUnsent = std::min(leastUnsent, client.bytesToWrite());
          return client.state() == QLocalSocket::UnconnectedState;
        },
        20000);
    EXPECT_TRUE(dropped) << "the client is still connected";
    EXPECT_LE(mostBuffered, 5);
    // What left the client sits at most in the system's socket buffers.
    EXPECT_LT(c.sent.size() - leastUnsent, 1 << 20) << "bytes the first copy let in";
    EXPECT_EQ(showRequests, c.shown ? 1 : 0);
    EXPECT_EQ(answer.toStdString(), c.shown ? "ok\n" : "");
    EXPECT_TRUE(waitUntil([&] { return first.findChildren<QLocalSocket*>().isEmpty(); }))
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
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ExeGroup | QFile::ExeOther));
  ASSERT_EQ(chmod(QFile::encodeName(socketPath()).constData(), 0777), 0);
  const struct {
    const char* name;
    uid_t uid;
    int exitCode;
  } cases[] = {{"same user", geteuid(), 0}, {"nobody", 65534, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    showRequests = 0;
    const pid_t child = requestShowAs(c.uid, QFile::encodeName(socketPath()));
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_TRUE(waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    EXPECT_EQ(showRequests, c.exitCode == 0 ? 1 : 0);
  }
}

TEST_F(SingleInstanceTest, ASecondCopyGetsTheWindowShown) {
  // The second copy waits blocking, as at its start; the first answers in
  // this thread's event loop.
  std::atomic<int> answered{-1};
  std::thread second([&] { answered = SingleInstance(dir.path()).AskFirstToShow() ? 1 : 0; });
  const bool done = waitUntil([&] { return answered != -1; });
  second.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(showRequests, 1);
}

}  // namespace
