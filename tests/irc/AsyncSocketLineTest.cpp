// Line mode: lines cut from reads split anywhere, the line limit, the half
// line at close, lineEnd and lineMode changed while lines are delivered.
#include "ClientSocket.h"
#include "ScriptedPeer.h"
#include "SocketProbe.h"

#include <gtest/gtest.h>

using namespace sockpeers;

namespace {

// A connected line-mode socket and its scripted peer.
struct LineSession {
  explicit LineSession(const QByteArray& lineEnd = "\r\n") : probe(s) {
    s.setLineMode(true);
    s.setLineEnd(lineEnd);
    s.setAddr("127.0.0.1");
    s.setPort(peer.portText());
    s.open();
    EXPECT_TRUE(peer.accept());
    EXPECT_TRUE(probe.waitFor("connected 0"));
  }
  // Each chunk reaches the socket in a read of its own.
  void chunks(const QList<QByteArray>& chunks) {
    for (const QByteArray& c : chunks) EXPECT_TRUE(peer.sendChunk(c, s.hSocket()));
  }

  ScriptedPeer peer;
  ClientSocket s;
  SocketProbe probe;
};

}  // namespace

TEST(AsyncSocketLine, LinesFromReadsSplitAnywhere) {
  struct Case {
    const char* name;
    QByteArray lineEnd;
    QList<QByteArray> chunks;
    QList<QByteArray> lines;  // what onDataAvailable reads, in order
  };
  const Case cases[] = {
      {"two lines in one read", "\r\n", {"one\r\ntwo\r\n"}, {"one\r\n", "two\r\n"}},
      {"line end split", "\r\n", {"one\r", "\ntwo\r\n"}, {"one\r\n", "two\r\n"}},
      {"line in three reads", "\r\n", {"o", "ne", "\r\n"}, {"one\r\n"}},
      {"empty lines", "\r\n", {"\r\n\r\n"}, {"\r\n", "\r\n"}},
      {"LF keeps the CR", "\n", {"x\r\ny\n"}, {"x\r\n", "y\n"}},
      {"lone CR is no line end", "\r\n", {"a\rb\r\n"}, {"a\rb\r\n"}},
      {"many lines, split mid line",
       "\r\n",
       {"l1\r\nl2\r\nl", "3\r\nl4", "\r", "\n"},
       {"l1\r\n", "l2\r\n", "l3\r\n", "l4\r\n"}},
      {"three byte line end split", "<>\n", {"a<", ">", "\nb<>\n"}, {"a<>\n", "b<>\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineSession t(c.lineEnd);
    t.chunks(c.chunks);
    ASSERT_TRUE(t.probe.waitData(c.lines.size()));
    EXPECT_EQ(t.probe.data, c.lines);
  }
}

TEST(AsyncSocketLine, HalfLineIsDeliveredBeforeClose) {
  LineSession t;
  t.chunks({"done\r\nhalf li", "ne"});
  t.peer.close();
  ASSERT_TRUE(t.probe.waitFor("closed 0"));
  EXPECT_EQ(t.probe.events, QStringList({"connected 0", "data done\r\n", "data half line", "closed 0"}));
}

TEST(AsyncSocketLine, OverlongLineIsDroppedOrKeptByHandler) {
  const QByteArray longPart(70000, 'x');
  for (const bool handler : {false, true}) {
    SCOPED_TRACE(handler);
    LineSession t;
    QList<int> reported;
    if (handler)
      t.s.onLineLimitExceeded = [&](AsyncSocket*, int length, bool& clear) {
        reported << length;
        clear = false;
      };
    t.peer.send(longPart);
    t.peer.send("\r\nnext\r\n");
    ASSERT_TRUE(t.probe.waitFor("data next\r\n"));
    const QByteArray first = t.probe.data.first();
    if (handler) {
      // Kept: the whole line arrives once its end comes.
      EXPECT_EQ(first, longPart + "\r\n");
      ASSERT_FALSE(reported.isEmpty());
      EXPECT_GT(reported.first(), 65536);
    } else {
      // Dropped: what is delivered is shorter than the line, never more.
      EXPECT_LT(first.size(), longPart.size());
      EXPECT_TRUE(first.endsWith("\r\n"));
    }
    EXPECT_EQ(t.probe.data.last(), "next\r\n");
  }
}

TEST(AsyncSocketLine, LineEndChangedInsideHandlerKeepsFollowingBytes) {
  // As at the end of registration: LF lines first, then CR LF from the
  // handler of the last LF line on, all in one read.
  LineSession t("\n");
  t.probe.onData = [&](const QByteArray& line) {
    if (line.startsWith("376")) t.s.setLineEnd("\r\n");
  };
  t.chunks({"375 motd\n376 end\r\nPING :x\r\nPRIVMSG a\nb\r\n"});
  ASSERT_TRUE(t.probe.waitData(4));
  EXPECT_EQ(t.probe.data, QList<QByteArray>({"375 motd\n", "376 end\r\n", "PING :x\r\n", "PRIVMSG a\nb\r\n"}));
}

TEST(AsyncSocketLine, LineModeSwitchedWithBytesBuffered) {
  // Off inside a handler: the rest arrives as raw data, in order.
  {
    LineSession t;
    t.probe.onData = [&](const QByteArray& line) {
      if (line == "RAW\r\n") t.s.setLineMode(false);
    };
    t.chunks({"RAW\r\nbinary\r\nmore"});
    ASSERT_TRUE(t.probe.waitText("more"));
    EXPECT_EQ(t.probe.data.first(), "RAW\r\n");
    EXPECT_EQ(t.probe.data.mid(1).join(), "binary\r\nmore");
  }
  // Switched off and on again before the socket's own message ran: the
  // buffered lines are delivered as lines.
  {
    LineSession t;
    t.probe.onData = [&](const QByteArray& line) {
      if (line == "FLIP\r\n") {
        t.s.setLineMode(false);
        t.s.setLineMode(true);
      }
    };
    t.chunks({"FLIP\r\na\r\nb\r\n"});
    ASSERT_TRUE(t.probe.waitData(3));
    EXPECT_EQ(t.probe.data, QList<QByteArray>({"FLIP\r\n", "a\r\n", "b\r\n"}));
  }
}

TEST(AsyncSocketLine, LineModeSwitchedOnBeforeReading) {
  // A raw reader that turns line mode on instead of reading: what had
  // arrived comes as lines.
  LineSession t;
  t.s.setLineMode(false);
  QList<QByteArray> lines;
  t.s.onDataAvailable = [&](AsyncSocket* s, quint16) {
    if (!t.s.lineMode()) {
      t.s.setLineMode(true);
      return;
    }
    lines << s->receiveText();
  };
  t.chunks({"a\r\nb\r\n"});
  ASSERT_TRUE(waitFor([&] { return lines.size() == 2; }));
  EXPECT_EQ(lines, QList<QByteArray>({"a\r\n", "b\r\n"}));
}

TEST(AsyncSocketLine, HandlerRunningTheEventLoopKeepsOrder) {
  // A handler that waits in a nested event loop (a dialog, say) while more
  // lines arrive: every line comes once, in order.
  LineSession t;
  t.probe.onData = [&](const QByteArray& line) {
    if (line == "first\r\n") {
      EXPECT_TRUE(t.peer.sendChunk("second\r\nthi", t.s.hSocket()));
    }
  };
  t.chunks({"first\r\n"});
  t.chunks({"rd\r\n"});
  ASSERT_TRUE(t.probe.waitData(3));
  EXPECT_EQ(t.probe.data, QList<QByteArray>({"first\r\n", "second\r\n", "third\r\n"}));
}

TEST(AsyncSocketLine, ReaderThatLeavesALineDoesNotStallTheSocket) {
  LineSession t;
  QList<QByteArray> taken;
  int calls = 0;
  t.s.onDataAvailable = [&](AsyncSocket* s, quint16) {
    ++calls;
    if (calls == 1) return;  // leaves the first line unread
    char buf[3];
    const int n = s->receive(buf, sizeof buf);  // reads in small pieces
    if (n > 0) taken << QByteArray(buf, n);
  };
  t.chunks({"skip\r\nabcdef\r\n"});
  ASSERT_TRUE(waitFor([&] { return taken.join() == "abcdef\r\n"; }));
  EXPECT_EQ(taken, QList<QByteArray>({"abc", "def", "\r\n"}));
}

TEST(AsyncSocketLine, LineEditAndEcho) {
  {
    LineSession t;
    t.s.setLineEdit(true);
    t.chunks({"ab\bc\td\r\n"});
    ASSERT_TRUE(t.probe.waitData(1));
    EXPECT_EQ(t.probe.data.first(), "ac      d\r\n");
  }
  {
    LineSession t;
    t.s.setLineEcho(true);
    t.chunks({"echo me\r\n"});
    EXPECT_EQ(t.peer.receive(9), "echo me\r\n");
  }
}
