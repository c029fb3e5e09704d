// Line mode throughput: a local peer sends 100,000 lines of 100 bytes as
// fast as it can; the socket delivers them one onDataAvailable per line to
// a reader that takes each with receiveText, as the IRC engine does.
// Reported: lines per second (wall clock) and the socket thread's CPU time.
#include "ClientSocket.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <thread>

namespace {

constexpr int kLines = 100000;

QByteArray payload() {
  QByteArray line = ":nick!user@host PRIVMSG #chan :";
  line += QByteArray(98 - line.size(), 'x') + "\r\n";
  QByteArray all;
  all.reserve(line.size() * kLines);
  for (int i = 0; i < kLines; ++i) all += line;
  return all;
}

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

void bmLineModeFlood(benchmark::State& state) {
  const QByteArray data = payload();
  double cpu = 0;
  long long lines = 0;
  for (auto _ : state) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(listener, 1);
    socklen_t len = sizeof sa;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);

    std::thread peer([&] {
      const int conn = ::accept(listener, nullptr, nullptr);
      qsizetype done = 0;
      while (done < data.size()) {
        const ssize_t n = ::send(conn, data.constData() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += n;
      }
      ::close(conn);
    });

    ClientSocket s;
    int received = 0;
    bool closed = false;
    s.setLineMode(true);
    s.onDataAvailable = [&](AsyncSocket* sender, quint16) {
      if (sender->receiveText().size() == 100) ++received;
    };
    s.onSessionClosed = [&](AsyncSocket*, quint16) { closed = true; };
    s.setAddr("127.0.0.1");
    s.setPort(QByteArray::number(ntohs(sa.sin_port)));
    const double cpuStart = threadCpuSeconds();
    s.open();
    while (!closed) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    cpu += threadCpuSeconds() - cpuStart;
    peer.join();
    ::close(listener);
    if (received != kLines) state.SkipWithError("lines lost");
    lines += received;
  }
  state.SetItemsProcessed(lines);
  state.counters["cpu_us_per_1000_lines"] = benchmark::Counter(cpu * 1e9 / lines);
  state.counters["lines_per_cpu_s"] = benchmark::Counter(lines / cpu);
}
BENCHMARK(bmLineModeFlood)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
