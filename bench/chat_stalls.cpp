// Event-loop stalls while the chat is busy: a local IRC server thread sends
// 1,000 coloured channel lines per second, each on its own, for 30 seconds
// to the real engine of the shown chat window, while a 10 ms timer runs in
// the same event loop. Reported: how late the timer fired at worst and at
// the 99th percentile, the lines shown and the process memory afterwards.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "ChatWindow.h"
#include "IrcClient.h"
#include "ProgramFolder.h"
#include "ResidentMemory.h"

namespace {

constexpr int kLinesPerSecond = 1000;
constexpr int kSeconds = 30;
constexpr int kTickMs = 10;

// A listening loopback socket; the port is the system's choice.
struct Listener {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  quint16 port = 0;
  Listener() {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
      qFatal("no loopback listener");
    port = ntohs(sa.sin_port);
  }
  ~Listener() { ::close(fd); }
};

bool sendAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// Welcomes the client, waits for its join and then sends the channel lines
// at their pace; `finished` is set when all are sent.
void serveChannel(const Listener& listener, std::atomic<bool>& finished) {
  const int conn = ::accept(listener.fd, nullptr, nullptr);
  QByteArray received;
  const auto receiveUntil = [&](const QByteArray& piece) {
    char buffer[4096];
    while (!received.contains(piece)) {
      const ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      received.append(buffer, n);
    }
  };
  receiveUntil("USER ");
  sendAll(conn, ":srv 001 bench :Welcome\r\n:srv 376 bench :End of MOTD\r\n");
  receiveUntil("Join #bench");  // the engine writes it so
  sendAll(conn, ":bench!u@h JOIN :#bench\r\n");
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kLinesPerSecond * kSeconds; ++i) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000LL / kLinesPerSecond));
    const QByteArray line = ":nick" + QByteArray::number(i % 50) + "!u@h PRIVMSG #bench :\x03" +
                            QByteArray::number(i % 16) + ",1coloured\x03 text with \xc3\xa4 and \002bold\x02 " +
                            QByteArray::number(i) + "\r\n";
    if (!sendAll(conn, line)) break;
  }
  finished = true;
  ::close(conn);
}

void channelFloodWhileShown(benchmark::State& state) {
  for (auto _ : state) {
    Listener listener;
    QFile config(ProgramFolder::file(QStringLiteral("kvconfig.ini")));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("kvconfig.ini not writable");
    config.write("[Chat]\nNick=bench\nChannel=#bench\nServer=127.0.0.1\nPort=" + QByteArray::number(listener.port) +
                 "\n");
    config.close();

    ChatWindow chat("bench");
    chat.show();
    std::atomic<bool> finished = false;
    std::thread server(serveChannel, std::cref(listener), std::ref(finished));

    QList<qint64> lateness;  // microseconds per tick
    QElapsedTimer clock;
    qint64 last = -1;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed() / 1000;
      if (last >= 0) lateness << std::max<qint64>(0, now - last - kTickMs * 1000);
      last = now;
    });
    clock.start();
    tick.start(kTickMs);
    chat.connectAction->trigger();
    while (!finished) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    tick.stop();
    server.join();

    std::sort(lateness.begin(), lateness.end());
    if (lateness.isEmpty()) {
      state.SkipWithError("the timer never fired");
      break;
    }
    state.counters["max_late_ms"] = double(lateness.last()) / 1000.0;
    state.counters["p99_late_ms"] = double(lateness[lateness.size() * 99 / 100]) / 1000.0;
    state.counters["ticks"] = double(lateness.size());
    state.counters["lines_shown"] = double(chat.chatView->document()->blockCount());
    state.counters["rss_MB"] = double(residentKilobytes()) / 1024.0;
  }
}
BENCHMARK(channelFloodWhileShown)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
