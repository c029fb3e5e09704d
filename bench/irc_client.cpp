// Lines per second through the IRC engine's server line handler, with a mix
// recorded from a real server (channel messages, joins, parts, numerics) and
// handlers that do nothing.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <vector>

#include "IrcClient.h"

namespace {

// Twelve lines, each ending in CRLF as on the wire; the third mixes Latin-1 and UTF-8 bytes in the
// same message text.
const std::vector<QByteArray> kMix = {
    ":alice!~alice@127.0.0.1 PRIVMSG #dyn :hello channel\r\n",
    ":bob!~bob@127.0.0.1 PRIVMSG #test :back in #test? yes, still joined\r\n",
    ":alice!~alice@127.0.0.1 PRIVMSG #dyn :latin1 \xe9\xe8 and utf8 \xc3\xa9\r\n",
    ":bob!~bob@127.0.0.1 JOIN :#test\r\n",
    ":bobby!~bob@127.0.0.1 PART #dyn :Gone for tea\r\n",
    ":irc.test.local 353 alice = #dyn :bob @alice\r\n",
    ":irc.test.local 366 alice #dyn :End of NAMES list\r\n",
    ":irc.test.local 322 alice #dyn 2 :allowed, new channels have no +t\r\n",
    ":irc.test.local 332 alice #test :Predefined test channel topic\r\n",
    ":alice!~alice@127.0.0.1 PRIVMSG bob :hello bob, private\r\n",
    ":bob!~bob@127.0.0.1 NOTICE alice :private notice\r\n",
    ":bobby!~bob@127.0.0.1 QUIT :\"Bye bye\"\r\n",
};

void bmHandleServerLine(benchmark::State& state) {
  // One engine for all iterations, so any state it keeps between lines carries over as it would on
  // a live connection.
  IrcClient engine;
  engine.ircNick = "me";
  // Every handler is an empty function, so the time measured is parsing and dispatch, not any
  // reaction to a line.
  engine.onServer = [](const QByteArray&) {};
  engine.onChannelMsg = [](const QByteArray&, const QByteArray&, const QByteArray&, const QByteArray&,
                           const QByteArray&) {};
  engine.onPrivMsg = [](const QByteArray&, const QByteArray&, const QByteArray&, const QByteArray&) {};
  engine.onJoin = [](const QByteArray&, const QByteArray&, const QByteArray&) {};
  engine.onPart = [](const QByteArray&, const QByteArray&, const QByteArray&, const QByteArray&) {};
  engine.onNames = [](const QByteArray&, const QByteArray&) {};
  engine.onList = [](const QByteArray&, const QByteArray&, int, bool) {};
  engine.onTopic = [](const QByteArray&, const QByteArray&, const QByteArray&) {};
  engine.onNotice = [](const QByteArray&, const QByteArray&) {};
  engine.onQuit = [](const QByteArray&, const QByteArray&) {};
  std::size_t next = 0;
  for (auto _ : state) {
    engine.handleServerLine(kMix[next]);
    // Wraps to 0 after the twelfth line without a modulo, cycling through the mix in order.
    next = next + 1 == kMix.size() ? 0 : next + 1;
  }
  // Each iteration handles one line, so items per second are lines per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bmHandleServerLine);

}  // namespace

BENCHMARK_MAIN();
