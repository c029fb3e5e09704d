/*
 * Drives HttpFetch against a local IcyServer and checks both the request it sends and the
 * callbacks it reports. record() hooks all four callbacks of a download into an Outcome. The
 * fixture's fetch() helper starts getString() or getFile(), polls until running() is false, and
 * checks that exactly one done or error callback fired and that succeeded() agrees with it. Tests
 * that set waitThread read the outcome as soon as the start call returns, so the download has
 * already ended by then. The target in a temporary folder is often filled with old content first,
 * so a failed download can be shown to keep it and to leave no extra file.
 */
#include "HttpFetch.h"
#include "HttpFetchThread.h"
#include "HttpPeer.h"
#include "TestAudio.h"
#include "Waiting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What one download reported.
struct Outcome {
  // Which final callback fired last; None means none has fired, so a silent download can be told
  // from a failed one.
  enum Kind { None, File, String, Error } kind = None;
  QString fileName;
  // Stays -1 until onDoneFile reports the size of the written file.
  qint64 fileSize = -1;
  QByteArray result;
  // Every onProgress call in arrival order, so tests can check that bytesRead only grows and ends
  // at the total.
  QList<std::pair<qint64, qint64>> progress;  // totalSize, Readed
  // The sender of each progress call, kept so a test can show it is another object than the
  // HttpFetch itself.
  QList<QObject*> progressSenders;
  // Counts done and error callbacks together; fetch() expects exactly one per download.
  int events = 0;
};

// Both fetch and outcome are captured by reference and must outlive the download. Calling it again
// on the same fetch replaces the earlier lambdas, which lets the abort test record a second
// download into a fresh Outcome.
void record(HttpFetch& fetch, Outcome& outcome) {
  // Progress senders are only recorded here, not checked, because they need not be fetch.
  fetch.onProgress = [&outcome](QObject* sender, qint64 totalSize, qint64 bytesRead) {
    outcome.progress.append({totalSize, bytesRead});
    outcome.progressSenders.append(sender);
  };
  // Each final callback must name the HttpFetch itself as sender.
  fetch.onDoneFile = [&outcome, &fetch](QObject* sender, const QString& fileName, qint64 fileSize) {
    EXPECT_EQ(sender, &fetch);
    outcome.kind = Outcome::File;
    outcome.fileName = fileName;
    outcome.fileSize = fileSize;
    ++outcome.events;
  };
  fetch.onDoneString = [&outcome, &fetch](QObject* sender, const QByteArray& result) {
    EXPECT_EQ(sender, &fetch);
    outcome.kind = Outcome::String;
    outcome.result = result;
    ++outcome.events;
  };
  fetch.onError = [&outcome, &fetch](QObject* sender) {
    EXPECT_EQ(sender, &fetch);
    outcome.kind = Outcome::Error;
    ++outcome.events;
  };
}

// Returns a marker text when the file cannot be opened, so a missing target fails a comparison
// with a readable value instead of matching empty content.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class HttpFetchTest : public testing::Test {
 protected:
  // Each test gets a server on its own loopback port; if it cannot listen, the test stops here.
  void SetUp() override { ASSERT_TRUE(server_.listen()); }

  // Runs one download of `url` to the end.
  Outcome fetch(const std::string& url, bool toFile, bool binaryData) {
    // Lives only for this call, so the download must have ended before the helper returns.
    HttpFetch fetch;
    Outcome outcome;
    record(fetch, outcome);
    fetch.url = QByteArray::fromStdString(url);
    fetch.binaryData = binaryData;
    // Set even for string downloads, so the rule cases can check that getString() never writes the
    // target.
    fetch.fileName = target();
    if (toFile)
      fetch.getFile();
    else
      fetch.getString();
    // A timeout fails the test but still returns the outcome, so the remaining checks report what
    // did arrive.
    EXPECT_TRUE(waitUntil([&] { return !fetch.running(); }));
    EXPECT_EQ(outcome.events, 1);
    // succeeded() is true exactly when the final callback was not onError.
    EXPECT_EQ(fetch.succeeded(), outcome.kind != Outcome::Error);
    return outcome;
  }
  QString target() const { return folder_.filePath("kvurls.ini"); }
  // Only the target is left in the folder: no temporary file.
  QStringList filesInFolder() const { return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden); }

  // Listens from SetUp on; each test routes its own paths and reads the recorded request heads.
  IcyServer server_;
  // QTemporaryDir removes the folder with its files when the fixture is destroyed.
  QTemporaryDir folder_;
};

// The first GET must carry every header set on the fetch. The second shows that each header
// disappears once its field is cleared, and that Accept follows acceptTypes.
TEST_F(HttpFetchTest, RequestHeadOfAGet) {
  server_.route("/a", httpAnswer("200 OK", "x"));
  HttpFetch fetch;
  fetch.url = QByteArray::fromStdString(server_.url("/a"));
  fetch.agent = "daVozazu 1.1a";
  fetch.referer = "http://from.example/";
  fetch.userName = "user";
  fetch.password = "secret";
  fetch.waitThread = true;
  fetch.getString();
  ASSERT_EQ(server_.requests().size(), 1u);
  const std::string head = server_.requests()[0];
  // An HTTP/1.0 request line naming only the path.
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET /a HTTP/1.0");
  for (const char* line : {"\r\nUser-Agent: daVozazu 1.1a\r\n", "\r\nAccept: */*\r\n", "\r\nPragma: no-cache\r\n",
                           "\r\nCache-Control: no-cache\r\n", "\r\nReferer: http://from.example/\r\n",
                           "\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n"})
    EXPECT_NE(head.find(line), std::string::npos) << line << " in\n" << head;
  // A GET has no body, so no Content-Type is sent.
  EXPECT_EQ(head.find("Content-Type"), std::string::npos);

  // No agent, another accept list, the cache allowed.
  fetch.agent.clear();
  fetch.acceptTypes = "text/plain";
  fetch.useCache = true;
  fetch.referer.clear();
  // Clearing userName alone drops Authorization, although password is still set.
  fetch.userName.clear();
  fetch.getString();
  ASSERT_EQ(server_.requests().size(), 2u);
  const std::string second = server_.requests()[1];
  EXPECT_NE(second.find("\r\nAccept: text/plain\r\n"), std::string::npos) << second;
  for (const char* absent : {"User-Agent", "Pragma", "Cache-Control", "Referer", "Authorization"})
    EXPECT_EQ(second.find(absent), std::string::npos) << absent << " in\n" << second;
}

// A non-empty postQuery turns the request into a POST whose body is the query exactly as given.
TEST_F(HttpFetchTest, RequestOfAPost) {
  server_.route("/form", httpAnswer("200 OK", "thanks"));
  HttpFetch fetch;
  Outcome outcome;
  record(fetch, outcome);
  fetch.url = QByteArray::fromStdString(server_.url("/form"));
  fetch.postQuery = "id=1&text=a%20b";
  fetch.waitThread = true;
  fetch.getString();
  EXPECT_EQ(outcome.result, "thanks");
  ASSERT_EQ(server_.requests().size(), 1u);
  const std::string request = server_.requests()[0];
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "POST /form HTTP/1.0");
  EXPECT_NE(request.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << request;
  // Everything after the first blank line is the body, byte for byte.
  EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), "id=1&text=a%20b");
}

// One row of the success and failure table: the server's answer, how it is fetched, and what must
// come of it.
struct RuleCase {
  const char* name;
  IcyResponse answer;
  bool toFile;
  bool binaryData;
  Outcome::Kind expected;
  std::string received;  // the file's or the string's content on success
};

TEST_F(HttpFetchTest, SuccessAndFailureRules) {
  const std::string body = sampleBody(3000);
  IcyResponse broken = httpAnswer("200 OK", body);
  // The server closes the connection after 1500 of the 3000 announced bytes.
  broken.closeAfter = 1500;
  IcyResponse badLength = httpAnswer("200 OK", "");
  // A Content-Length that starts with digits but is not a number. The body is exactly twelve
  // bytes, so a parser that read only the leading digits would accept it.
  badLength.head = "HTTP/1.0 200 OK\r\nContent-Length: 12abc\r\n\r\n";
  badLength.audio = "twelve bytes";
  // One byte over kMaxStringSize. The cases show that this limit binds only getString(); a file
  // download of the same size succeeds.
  const std::string tooLong = sampleBody(HttpFetchThread::kMaxStringSize + 1);
  // Read across the table: a file download needs a Content-Length that the body fully meets,
  // except that an empty body without a length gives an empty file. A string download accepts a
  // missing length, chunked encoding, an error page or a broken-off body, but not an empty body,
  // one over the limit, or binaryData without a length.
  const RuleCase cases[] = {
      {"length, file", httpAnswer("200 OK", body), true, true, Outcome::File, body},
      {"too long, string", httpAnswer("200 OK", tooLong), false, false, Outcome::Error, {}},
      {"too long, no length, string", httpAnswer("200 OK", tooLong, BodyLength::None), false, false, Outcome::Error, {}},
      {"too long, file", httpAnswer("200 OK", tooLong), true, true, Outcome::File, tooLong},
      {"length, string", httpAnswer("200 OK", body), false, true, Outcome::String, body},
      {"no length, string", httpAnswer("200 OK", body, BodyLength::None), false, false, Outcome::String, body},
      {"no length, string, binary", httpAnswer("200 OK", body, BodyLength::None), false, true, Outcome::Error, {}},
      {"no length, file", httpAnswer("200 OK", body, BodyLength::None), true, false, Outcome::Error, {}},
      {"no length, empty file", httpAnswer("200 OK", "", BodyLength::None), true, false, Outcome::File, ""},
      {"no length, file, binary", httpAnswer("200 OK", body, BodyLength::None), true, true, Outcome::Error, {}},
      {"chunked, string", httpAnswer("200 OK", body, BodyLength::Chunked), false, false, Outcome::String, body},
      {"chunked, file, binary", httpAnswer("200 OK", body, BodyLength::Chunked), true, true, Outcome::Error, {}},
      {"broken off, file", broken, true, true, Outcome::Error, {}},
      {"broken off, string", broken, false, false, Outcome::String, body.substr(0, 1500)},
      {"error page, string", httpAnswer("404 Not Found", "<p>gone</p>"), false, false, Outcome::String, "<p>gone</p>"},
      {"error page, file", httpAnswer("404 Not Found", "<p>gone</p>"), true, true, Outcome::Error, {}},
      {"empty, string", httpAnswer("200 OK", ""), false, false, Outcome::Error, {}},
      {"empty with length, file", httpAnswer("200 OK", ""), true, true, Outcome::File, ""},
      {"length not a number, string", badLength, false, false, Outcome::Error, {}},
      {"length not a number, file", badLength, true, false, Outcome::Error, {}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing first lets the write below start from an empty file.
    QFile::remove(target());
    {
      // The inner scope closes the file before the download runs.
      QFile old(target());
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("[Stream]\nDSL=old\n");
    }
    // Routing the same path again replaces the previous case's answer.
    server_.route("/rule", c.answer);
    const Outcome outcome = fetch(server_.url("/rule"), c.toFile, c.binaryData);
    EXPECT_EQ(outcome.kind, c.expected);
    if (c.expected == Outcome::File) {
      EXPECT_EQ(outcome.fileName, target());
      EXPECT_EQ(outcome.fileSize, qint64(c.received.size()));
      EXPECT_EQ(readFile(target()), QByteArray::fromStdString(c.received));
    } else {
      // A failed or string download leaves the target as it was.
      EXPECT_EQ(readFile(target()), "[Stream]\nDSL=old\n");
    }
    if (c.expected == Outcome::String) {
      EXPECT_EQ(outcome.result, QByteArray::fromStdString(c.received));
    }
    // Neither success nor failure may leave a temporary file next to the target.
    EXPECT_EQ(filesInFolder(), QStringList{"kvurls.ini"});
  }
}

TEST_F(HttpFetchTest, AddressesAndRedirects) {
  server_.route("/", httpAnswer("200 OK", "root"));
  server_.route("/x", httpAnswer("200 OK", "x"));
  // hopN redirects to hop(N-1), so hopN needs N redirects to reach hop0; hop5 ends at the page and
  // hop6 is one redirect too many.
  for (int hop = 1; hop <= 6; ++hop)
    server_.route("/hop" + std::to_string(hop), redirectTo("/hop" + std::to_string(hop - 1)));
  server_.route("/hop0", httpAnswer("200 OK", "arrived"));
  const std::string port = std::to_string(server_.port());
  const struct {
    std::string url;
    Outcome::Kind kind;
    const char* result;
  } cases[] = {
      {"HTTP://127.0.0.1:" + port + "/x", Outcome::String, "x"},
      {"http://127.0.0.1:" + port, Outcome::String, "root"},
      {"127.0.0.1:" + port + "/x", Outcome::String, "x"},
      {server_.url("/hop5"), Outcome::String, "arrived"},  // five redirects are followed
      {server_.url("/hop6"), Outcome::Error, ""},          // the sixth is not
      {"http:///x", Outcome::Error, ""},
      {"http://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/", Outcome::Error, ""},  // nobody listens
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const Outcome outcome = fetch(c.url, false, false);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.result, c.result);
  }
  // Request 1 comes from the second case, whose URL has no path; it is sent as GET /. The first
  // case shows an upper-case scheme is accepted, and the third shows a URL without a scheme is
  // taken as http.
  const std::vector<std::string> requests = server_.requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET / HTTP/1.0");
}

// A target in a folder that does not exist ends in onError, even though the server answers 200.
TEST_F(HttpFetchTest, AFileThatCannotBeWrittenFails) {
  server_.route("/a", httpAnswer("200 OK", "data"));
  HttpFetch fetch;
  Outcome outcome;
  record(fetch, outcome);
  fetch.url = QByteArray::fromStdString(server_.url("/a"));
  fetch.fileName = folder_.filePath("no-such-folder/kvurls.ini");
  fetch.waitThread = true;
  fetch.getFile();
  EXPECT_EQ(outcome.kind, Outcome::Error);
}

TEST_F(HttpFetchTest, Https) {
  TlsPeer tls;
  ASSERT_TRUE(tls.start({{"news.txt", "secure news"}}));
  // Untrusted certificate: fails; trusted: the text arrives.
  EXPECT_EQ(fetch(tls.url("/news.txt"), false, false).kind, Outcome::Error);
  // Naming the peer's certificate file in CURL_CA_BUNDLE is what makes the second fetch trust it.
  // Unsetting it right after keeps later downloads from trusting it.
  qputenv("CURL_CA_BUNDLE", QByteArray::fromStdString(tls.certificateFile()));
  const Outcome outcome = fetch(tls.url("/news.txt"), false, false);
  qunsetenv("CURL_CA_BUNDLE");
  EXPECT_EQ(outcome.kind, Outcome::String);
  EXPECT_EQ(outcome.result, "secure news");
}

// With 5000 bytes and steps of at most 1025 bytes, at least five progress calls are needed. Each
// carries the announced total, and bytesRead grows to exactly 5000.
TEST_F(HttpFetchTest, ProgressComesInBlocksInOrderFromTheWorker) {
  const std::string body = sampleBody(5000);
  server_.route("/a", httpAnswer("200 OK", body));
  HttpFetch fetch;
  Outcome outcome;
  record(fetch, outcome);
  fetch.url = QByteArray::fromStdString(server_.url("/a"));
  fetch.fileName = target();
  fetch.waitThread = true;
  fetch.getFile();
  EXPECT_EQ(outcome.kind, Outcome::File);
  ASSERT_GE(outcome.progress.size(), 5);
  qint64 previous = 0;
  for (const auto& [total, bytesRead] : outcome.progress) {
    EXPECT_EQ(total, 5000);
    EXPECT_GT(bytesRead, previous);
    EXPECT_LE(bytesRead - previous, 1025);
    previous = bytesRead;
  }
  EXPECT_EQ(previous, 5000);
  // Unlike the final callbacks, progress is reported with another sender than the HttpFetch.
  EXPECT_NE(outcome.progressSenders[0], &fetch);
}

TEST_F(HttpFetchTest, AbortMidTransferAndASecondStartIgnored) {
  const std::string body = sampleBody(10000);
  IcyResponse stalling = httpAnswer("200 OK", body);
  // The server sends 4000 of 10000 bytes, then holds the connection until release().
  stalling.stallAfter = 4000;
  server_.route("/slow", stalling);
  // Old target content that the aborted download must keep.
  QFile old(target());
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();

  HttpFetch fetch;
  Outcome outcome;
  record(fetch, outcome);
  fetch.url = QByteArray::fromStdString(server_.url("/slow"));
  fetch.fileName = target();
  // Without waitThread, getFile() returns at once and the download runs while the test polls.
  fetch.getFile();
  ASSERT_TRUE(waitUntil([&] { return !outcome.progress.isEmpty() && outcome.progress.last().second == 4000; }));
  fetch.getFile();  // ignored
  // A getString() while the download runs is ignored as well; only one request reaches the server.
  fetch.getString();
  // Ends the running download with exactly one onError and no partial file left.
  fetch.abort();
  ASSERT_TRUE(waitUntil([&] { return !fetch.running(); }));
  EXPECT_EQ(outcome.kind, Outcome::Error);
  EXPECT_EQ(outcome.events, 1);
  EXPECT_EQ(readFile(target()), "old");
  EXPECT_EQ(filesInFolder(), QStringList{"kvurls.ini"});
  EXPECT_EQ(server_.requests().size(), 1u);

  // A second start while the first runs: the first completes normally.
  server_.release();
  Outcome second;
  // A fresh Outcome replaces the callbacks, so the first download's events stay apart from the
  // second's.
  record(fetch, second);
  fetch.getFile();
  // Issued while the getFile() above is running, so it adds no request.
  fetch.getFile();
  ASSERT_TRUE(waitUntil([&] { return !fetch.running(); }));
  EXPECT_EQ(second.kind, Outcome::File);
  EXPECT_EQ(second.events, 1);
  EXPECT_EQ(readFile(target()), QByteArray::fromStdString(body));
  EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(HttpFetchTest, DestroyingARunningDownloadEndsItWithoutEvents) {
  IcyResponse stalling = httpAnswer("200 OK", sampleBody(10000));
  stalling.stallAfter = 2000;
  server_.route("/slow", stalling);
  server_.route("/silent", httpAnswer("200 OK", "never"));
  Outcome outcome;
  {
    // Leaving this block destroys fetch while the server holds at 2000 bytes. No done or error
    // callback may fire, not even later from queued events.
    HttpFetch fetch;
    record(fetch, outcome);
    fetch.url = QByteArray::fromStdString(server_.url("/slow"));
    fetch.getString();
    ASSERT_TRUE(waitUntil([&] { return !outcome.progress.isEmpty() && outcome.progress.last().second == 2000; }));
  }
  {
    // Waiting in the progress hand-over: its worker is released too.
    HttpFetch fetch;
    fetch.url = QByteArray::fromStdString(server_.url("/slow"));
    bool progressed = false;
    // This fetch records nothing else; its worker may be waiting to hand over progress when fetch
    // is destroyed.
    fetch.onProgress = [&](QObject*, qint64, qint64) { progressed = true; };
    fetch.getString();
    // Waits only until the request reaches the server, then destroys fetch mid-transfer.
    ASSERT_TRUE(waitUntil([&] { return server_.requests().size() == 2; }));
  }
  // Runs queued events once, so a late callback from the first download would have reached outcome
  // before the check.
  QCoreApplication::processEvents();
  EXPECT_EQ(outcome.events, 0);
}

}  // namespace
